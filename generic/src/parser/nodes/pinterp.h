// pinterp.h: the six interpolator node modules (Scalar, Position,
// Orientation, Normal, Coordinate and Color). An interpolator builds no
// object: its traverse makes the world's interpolator record from the keys
// and key values and adds it to the current world, where routes bring it
// fractions and take its values on. The six share one frame driven by a
// table of their differences.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

// The parse record of an interpolator whose key values are an MF.
template <class MF> struct VpInterpolatorRecord {
    QeMFFloat key;           // keys; empty
    MF keyValue;             // key values of the member's type; empty
    VpSFEvent set_fraction;  // eventIn SFFloat "set_fraction"
    VpSFEvent value_changed; // eventOut of the member's output type "value_changed"
    uint32_t fractionValue;  // value word set_fraction was given; 0
    uint32_t changedValue;   // value word value_changed was given; 0
    VpMFIS isList;           // IS mappings
};
using VpScalarInterpolator = VpInterpolatorRecord<QeMFFloat>;
using VpPositionInterpolator = VpInterpolatorRecord<QeMFVec3f>;
using VpOrientationInterpolator = VpInterpolatorRecord<QeMFRotation>;
using VpNormalInterpolator = VpInterpolatorRecord<QeMFVec3f>;
using VpCoordinate3Interpolator = VpInterpolatorRecord<QeMFVec3f>;
using VpColorInterpolator = VpInterpolatorRecord<QeMFColor>;

extern const VpNodeClass qePFnodeClassScalarInterpolator;
extern const VpNodeClass qePFnodeClassPositionInterpolator;
extern const VpNodeClass qePFnodeClassOrientationInterpolator;
extern const VpNodeClass qePFnodeClassNormalInterpolator;
extern const VpNodeClass qePFnodeClassCoordinate3Interpolator;
extern const VpNodeClass qePFnodeClassColorInterpolator;
