// ptransform.h: the Transform node module. In VRML 2.0 a grouping node whose
// object carries the Transform's matrix; in VRML 1.0 a property that
// multiplies its matrix into the current traversal state.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfmfnode.h"

struct QeObj;

struct VpTransform {
    QeSFVec3f center;              // 0 0 0
    VpMFNode children;             // child nodes; empty
    QeSFRotation rotation;         // 0 0 1 0
    QeSFVec3f scale;               // 1 1 1; an exact 0 is kept as 1e-6
    QeSFRotation scaleOrientation; // 0 0 1 0
    QeSFVec3f translation;         // 0 0 0
    QeSFVec3f bboxCenter;          // 0 0 0
    QeSFVec3f bboxSize;            // -1 -1 -1
    VpSFEvent addChildren;         // eventIn MFNode "addChildren"
    VpSFEvent removeChildren;      // eventIn MFNode "removeChildren"
    uint32_t addValue;             // value word of addChildren as read; 0
    uint32_t removeValue;          // value word of removeChildren as read; 0
    QeSFVec3f scaleFactor;         // VRML 1.0 scale; 1 1 1
    VpMFIS isList;                 // IS mappings
};

extern const VpNodeClass qePFnodeClassTransform;

// A new object of a VRML 2.0 Transform keeps its center and scale
// orientation. 0.
int qePFsetQeObjTransform(QeObj *obj, VpNodeList *node);
