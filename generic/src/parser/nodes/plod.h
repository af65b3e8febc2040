// plod.h: the LOD node module (both dialects): a grouping object whose every
// level becomes a child, with its ranges and centre as a QeLOD extension and
// the level the renderer shows as the kind-4 extension; every LOD object
// joins the world's list of LOD objects, which the renderer walks each frame.
#pragma once

#include "funmf.h"
#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfmfnode.h"

struct QeLOD;
struct VpLOD;

struct VpLOD {
    VpMFNode level;   // the levels; empty
    QeSFVec3f center; // 0 0 0
    QeMFFloat range;  // switching distances, owned; empty
    VpMFIS isList;    // IS mappings
};

extern const VpNodeClass qePFnodeClassLOD;

// A QeLOD with no range and centre 0 0 0: 0, or -5.
int newQeLOD(QeLOD **out);
// The record's range copied into the QeLOD: 0, or -5 (the QeLOD unchanged).
int cpyRangeInQeLOD(QeLOD *lod, const VpLOD *r);
