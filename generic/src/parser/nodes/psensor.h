// psensor.h: the sensor node modules: the pointing-device sensors
// TouchSensor, PlaneSensor, SphereSensor and CylinderSensor, and the
// environmental sensors ProximitySensor and VisibilitySensor.
//
// Each sensor but the CylinderSensor becomes a scene object whose only leaf
// is its sensor leaf, built wherever the node stands, in either dialect. The
// grouping node that holds it adds the object to its own; the pointing-device
// sensors go first among their siblings, so that the mouse finds them, and
// the ProximitySensor and VisibilitySensor objects join the world's lists of
// their kind, so that navigation tests them. The leaf takes what the file
// gives it, through IS inside a PROTO body as well. A sensor whose leaf
// cannot be made builds nothing. The CylinderSensor is read and reported
// as not supported.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

struct VpTouchSensor {
    uint32_t enabled;              // SFBool; 1
    VpSFEvent hitNormal_changed;   // eventOut SFVec3f
    VpSFEvent hitPoint_changed;    // eventOut SFVec3f
    VpSFEvent hitTexCoord_changed; // eventOut SFVec2f
    VpSFEvent isActive;            // eventOut SFBool
    VpSFEvent isOver;              // eventOut SFBool
    VpSFEvent touchTime;           // eventOut SFTime
    uint32_t eventValues[6];       // value words the eventOuts were given, in their order; 0
    VpMFIS isList;                 // IS mappings
};

struct VpPlaneSensor {
    uint32_t autoOffset;           // SFBool; 1
    uint32_t enabled;              // SFBool; 1
    QeSFVec2f maxPosition;         // -1 -1
    QeSFVec2f minPosition;         // 0 0
    QeSFVec3f offset;              // 0 0 0
    VpSFEvent isActive;            // eventOut SFBool
    VpSFEvent trackPoint_changed;  // eventOut SFVec3f
    VpSFEvent translation_changed; // eventOut SFVec3f
    uint32_t eventValues[3];       // value words the eventOuts were given; 0
    VpMFIS isList;                 // IS mappings
};

struct VpSphereSensor {
    uint32_t autoOffset;          // SFBool; 1
    uint32_t enabled;             // SFBool; 1
    QeSFRotation offset;          // 0 1 0 0
    VpSFEvent isActive;           // eventOut SFBool
    VpSFEvent rotation_changed;   // eventOut SFRotation
    VpSFEvent trackPoint_changed; // eventOut SFVec3f
    uint32_t eventValues[3];      // value words the eventOuts were given; 0
    VpMFIS isList;                // IS mappings
};

struct VpCylinderSensor {
    uint32_t autoOffset;          // SFBool; 1
    float diskAngle;              // 0.262
    uint32_t enabled;             // SFBool; 1
    float maxAngle;               // -1.0
    float minAngle;               // 0.0
    float offset;                 // 0.0
    VpSFEvent isActive;           // eventOut SFBool
    VpSFEvent rotation_changed;   // eventOut SFRotation
    VpSFEvent trackPoint_changed; // eventOut SFVec3f
    uint32_t eventValues[3];      // value words the eventOuts were given; 0
    VpMFIS isList;                // IS mappings
};

struct VpProximitySensor {
    QeSFVec3f center;              // 0 0 0
    QeSFVec3f size;                // 0 0 0
    uint32_t enabled;              // SFBool; 1
    VpSFEvent isActive;            // eventOut SFBool
    VpSFEvent position_changed;    // eventOut SFVec3f
    VpSFEvent orientation_changed; // eventOut SFRotation
    VpSFEvent enterTime;           // eventOut SFTime
    VpSFEvent exitTime;            // eventOut SFTime
    uint32_t eventValues[5];       // value words the eventOuts were given; 0
    VpMFIS isList;                 // IS mappings
};

struct VpVisibilitySensor {
    QeSFVec3f center;        // 0 0 0
    uint32_t enabled;        // SFBool; 1
    QeSFVec3f size;          // 0 0 0
    VpSFEvent enterTime;     // eventOut SFTime
    VpSFEvent exitTime;      // eventOut SFTime
    VpSFEvent isActive;      // eventOut SFBool
    uint32_t eventValues[3]; // value words the eventOuts were given; 0
    VpMFIS isList;           // IS mappings
};

extern const VpNodeClass qePFnodeClassTouchSensor;
extern const VpNodeClass qePFnodeClassPlaneSensor;
extern const VpNodeClass qePFnodeClassSphereSensor;
extern const VpNodeClass qePFnodeClassCylinderSensor;
extern const VpNodeClass qePFnodeClassProximitySensor;
extern const VpNodeClass qePFnodeClassVisibilitySensor;
