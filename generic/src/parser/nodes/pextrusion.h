// pextrusion.h: the Extrusion node module (VRML 2.0). An extrusion in a
// Shape's geometry field becomes an object whose one leaf is the extrusion's
// own node record: its fields and the texture and material parts of the
// appearance in force. The renderer makes the surface from the record.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

struct VpExtrusion {
    uint32_t beginCap;         // SFBool; TRUE
    uint32_t ccw;              // SFBool; TRUE
    uint32_t convex;           // SFBool; TRUE
    float creaseAngle;         // 0
    QeMFVec2f crossSection;    // the square 1 1, 1 -1, -1 -1, -1 1, 1 1
    uint32_t endCap;           // SFBool; TRUE
    QeMFRotation orientation;  // 0 0 1 0
    QeMFVec2f scale;           // 1 1
    uint32_t solid;            // SFBool; TRUE
    QeMFVec3f spine;           // 0 0 0, 0 1 0
    VpSFEvent setCrossSection; // eventIn set_crossSection
    VpSFEvent setOrientation;  // eventIn set_orientation
    VpSFEvent setScale;        // eventIn set_scale
    VpSFEvent setSpine;        // eventIn set_spine
    VpMFIS isList;             // IS mappings
};

extern const VpNodeClass qePFnodeClassExtrusion;
