// pshape.h: the Shape node module. A Shape builds no object of its own: it
// makes its Appearance current in a frame of its own, lets its geometry build
// the object under it, and ties a Shape record of the world to that object.
#pragma once

#include "pfclass.h"
#include "pfinterface.h"
#include "pfsfnode.h"

struct VpShape {
    VpSFNode appearance; // the Appearance node; empty by default
    VpSFNode geometry;   // the geometry node; empty by default
    VpMFIS isList;       // IS mappings
};

extern const VpNodeClass qePFnodeClassShape;
