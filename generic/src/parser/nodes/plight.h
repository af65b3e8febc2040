// plight.h: the light node modules: DirectionalLight, PointLight and
// SpotLight. Each becomes an object carrying one light leaf, built wherever
// it stands in either dialect, whose transforms already place the light at
// its location and turn it to its direction.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"

struct VpSpotLight {
    float ambientIntensity; // 0.0
    QeSFVec3f attenuation;  // 1 0 0
    float beamWidth;        // pi/2
    QeSFColor color;        // 1 1 1
    float cutOffAngle;      // pi/4
    QeSFVec3f direction;    // 0 0 -1
    float intensity;        // 1.0
    QeSFVec3f location;     // 0 0 0 in a VRML 2.0 node, 0 0 1 in a VRML 1.0 node
    QeSFBool on;            // 1
    float radius;           // 100.0
    float dropOffRate;      // VRML 1.0 only; 0.0
    VpMFIS isList;          // IS mappings
};

struct VpPointLight {
    float ambientIntensity; // 0.0
    QeSFVec3f attenuation;  // 1 0 0
    QeSFColor color;        // 1 1 1
    float intensity;        // 1.0
    QeSFVec3f location;     // 0 0 0 in a VRML 2.0 node, 0 0 1 in a VRML 1.0 node
    QeSFBool on;            // 1
    float radius;           // 100.0
    VpMFIS isList;          // IS mappings
};

struct VpDirectionalLight {
    float ambientIntensity; // 0.0
    QeSFColor color;        // 1 1 1
    QeSFVec3f direction;    // 0 0 -1
    float intensity;        // 1.0
    QeSFBool on;            // 1
    VpMFIS isList;          // IS mappings
};

extern const VpNodeClass qePFnodeClassSpotLight;
extern const VpNodeClass qePFnodeClassPointLight;
extern const VpNodeClass qePFnodeClassDirectionalLight;
