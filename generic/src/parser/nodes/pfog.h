// pfog.h: the Fog node module. A Fog becomes an object carrying one fog
// leaf with the node's colour, visibility range and fog type.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"

struct VpFog {
    QeSFColor color;       // 1 1 1
    char *fogType;         // own copy of "LINEAR"; null once handed to the leaf
    float visibilityRange; // 0.0: no fog
    VpSFEvent setBind;     // eventIn SFBool "set_bind"
    VpSFEvent isBound;     // eventOut SFBool "isBound"
    VpMFIS isList;         // IS mappings
};

extern const VpNodeClass qePFnodeClassFog;
