// pswitch.h: the Switch node module (both dialects): a grouping object whose
// every choice becomes a child, with the chosen child's number as the
// object's kind-4 extension for the renderer and the world runtime.
#pragma once

#include "pfclass.h"
#include "pfinterface.h"
#include "pfmfnode.h"

#include <cstdint>

struct VpSwitch {
    VpMFNode choice;     // the choices; empty
    int32_t whichChoice; // the chosen one (VRML 1.0 whichChild); -1 none
    VpMFIS isList;       // IS mappings
};

extern const VpNodeClass qePFnodeClassSwitch;
