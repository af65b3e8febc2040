// psphere.h: the Sphere node module of both dialects: an object with one
// sphere leaf.
#pragma once

#include "pfclass.h"
#include "pfinterface.h"

struct VpSphere {
    float radius;  // 1.0
    VpMFIS isList; // IS mappings
};

extern const VpNodeClass qePFnodeClassSphere;
