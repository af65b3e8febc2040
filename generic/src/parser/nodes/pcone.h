// pcone.h: the Cone node module: a cone in a Shape's geometry field (VRML
// 2.0) or wherever it stands (VRML 1.0) becomes an object with a side leaf
// and a bottom disc.
#pragma once

#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

struct VpCone {
    float bottomRadius; // 1.0
    float height;       // 2.0
    uint32_t side;      // SFBool; 1
    uint32_t bottom;    // SFBool; 1
    uint32_t parts;     // VRML 1.0 bit mask: 1 ALL, 2 SIDES, 4 TOP, 8 BOTTOM; 1
    VpMFIS isList;      // IS mappings
};

extern const VpNodeClass qePFnodeClassCone;

// side and bottom from parts (VRML 1.0) or parts from side and bottom (VRML
// 2.0); -1 for another dialect.
int setConeParts(VpNodeList *node);
