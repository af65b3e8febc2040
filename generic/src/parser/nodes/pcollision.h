// pcollision.h: the Collision node module: a grouping object whose collide
// flag (0x100) the collision tests read, with its proxy geometry built as an
// object beside the children (its parent is the Collision's object, but it
// is in no child list) and handed with the box to the kind-14 extension,
// which owns it.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfmfnode.h"
#include "pfsfnode.h"

#include <cstdint>

struct QeObj;

struct VpCollision {
    VpMFNode children;        // child nodes; empty
    QeSFBool collide;         // TRUE
    QeSFVec3f bboxCenter;     // 0 0 0
    QeSFVec3f bboxSize;       // -1 -1 -1
    VpSFNode proxy;           // the proxy node; empty
    VpSFEvent addChildren;    // eventIn MFNode "addChildren"
    VpSFEvent removeChildren; // eventIn MFNode "removeChildren"
    VpSFEvent collideTime;    // eventOut SFTime "collideTime"
    uint32_t addValue;        // value word of addChildren as read; 0
    uint32_t removeValue;     // value word of removeChildren as read; 0
    uint32_t collideValue;    // value word of collideTime as read; 0
    QeObj *proxyObj;          // the proxy's object between its traverse and the extension
    VpMFIS isList;            // IS mappings
};

extern const VpNodeClass qePFnodeClassCollision;
