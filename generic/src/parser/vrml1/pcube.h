// pcube.h: the Cube node module (VRML 1.0): a box of six face leaves built
// under the traversal state wherever it stands.
#pragma once

#include "pfclass.h"

struct VpCube {
    float width;  // 2.0
    float height; // 2.0
    float depth;  // 2.0
};

extern const VpNodeClass qePFnodeClassCube;
