// panchor.h: the Anchor node module (VRML 2.0 Anchor, VRML 1.0 WWWAnchor): a
// grouping object carrying the Anchor record (extension kind 10): the entry
// of its target URL in the world's URL cache, the description (VRML 2.0:
// turned from UTF-8 into Shift-JIS), the map keyword and the parameters.
//
// An Anchor whose URL cannot be entered is reported and still groups its
// children, without a target.
#pragma once

#include "funmf.h"
#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfmfnode.h"

#include <cstdint>

struct VpWWWAnchor {
    VpMFNode children;        // child nodes; empty
    char *description;        // owned; null
    QeMFString parameter;     // "key=value" strings, owned; empty
    QeMFString url;           // the URLs (VRML 1.0 name too), owned; empty
    QeSFVec3f bboxCenter;     // 0 0 0
    QeSFVec3f bboxSize;       // -1 -1 -1
    VpSFEvent addChildren;    // eventIn MFNode "addChildren"
    VpSFEvent removeChildren; // eventIn MFNode "removeChildren"
    uint32_t addValue;        // value word of addChildren as read; 0
    uint32_t removeValue;     // value word of removeChildren as read; 0
    int32_t map;              // VRML 1.0 map: 0 NONE, 1 POINT
    VpMFIS isList;            // IS mappings
};

extern const VpNodeClass qePFnodeClassWWWAnchor;
