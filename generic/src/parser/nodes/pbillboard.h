// pbillboard.h: the Billboard node module: a grouping object that the
// renderer turns about an axis to face the viewer; the axis and the box go
// to the object's kind-13 extension.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfmfnode.h"

#include <cstdint>

struct QeExtBillboard;

struct VpBillboard {
    QeSFVec3f axisOfRotation; // 0 1 0
    VpMFNode children;        // child nodes; empty
    QeSFVec3f bboxCenter;     // 0 0 0
    QeSFVec3f bboxSize;       // -1 -1 -1
    VpSFEvent addChildren;    // eventIn MFNode "addChildren"
    VpSFEvent removeChildren; // eventIn MFNode "removeChildren"
    uint32_t addValue;        // value word of addChildren as read; 0
    uint32_t removeValue;     // value word of removeChildren as read; 0
    VpMFIS isList;            // IS mappings
};

extern const VpNodeClass qePFnodeClassBillboard;

// A zeroed QeExtBillboard: 0, or -5.
int newQeExtBillboard(QeExtBillboard **out);
