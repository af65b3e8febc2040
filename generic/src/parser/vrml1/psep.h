// psep.h: the VRML 1.0 grouping node modules Separator and TransformSeparator.
// Each becomes an object whose children are the objects of its child nodes;
// around the children a Separator saves and restores the whole traversal
// state, a TransformSeparator only the two current matrices.
#pragma once

#include "pfclass.h"

#include <cstdint>

struct VpSeparator {
    uint32_t renderCulling; // culling code: 0 ON, 1 OFF, 2 AUTO; 2; kept, not used
};

struct VpTransformSeparator {
    uint32_t unused; // 0
};

extern const VpNodeClass qePFnodeClassSeparator;
extern const VpNodeClass qePFnodeClassTransformSeparator;
