// ppointset.h: the PointSet node module. A VRML 2.0 PointSet in a Shape's
// geometry field becomes an object with one point-set leaf: a copy of its
// Coordinate's points, its colours as a Color record of its own, and the
// leaf's material part. The colours of a point set are emissive: the Color
// node's, else the Material's emissive colours. A VRML 1.0 PointSet is built
// the same way from the Coordinate3 and the Material in force, numPoints of
// the points from startIndex on (-1: all the rest).
#pragma once

#include "pfclass.h"
#include "pfinterface.h"
#include "pfsfnode.h"

#include <cstdint>

struct VpPointSet {
    VpSFNode color;     // the Color child; none
    VpSFNode coord;     // the Coordinate child; none
    int32_t startIndex; // VRML 1.0; 0
    int32_t numPoints;  // VRML 1.0; -1 (VRML 2.0: 0)
    VpMFIS isList;      // IS mappings
};

extern const VpNodeClass qePFnodeClassPointSet;
