// pcylinder.h: the Cylinder node module of both dialects: an object with a
// side, a top cap and a bottom cap leaf as the node asks.
#pragma once

#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

struct VpCylinder {
    uint32_t bottom; // SFBool; 1
    float height;    // 2.0
    float radius;    // 1.0
    uint32_t side;   // SFBool; 1
    uint32_t top;    // SFBool; 1
    uint32_t parts;  // VRML 1.0 bit mask: 1 ALL, 2 SIDES, 4 TOP, 8 BOTTOM; 1
    VpMFIS isList;   // IS mappings
};

extern const VpNodeClass qePFnodeClassCylinder;

// VRML 1.0: side, top and bottom from the parts bits; VRML 2.0 keeps them;
// -1 for another dialect.
int setCylinderParts(VpNodeList *node);
