// pcamera.h: the VRML 1.0 camera node modules PerspectiveCamera and
// OrthographicCamera. Each becomes an object of its own with one camera leaf,
// placed by the VRML 1.0 transform state and then by its own position and
// orientation, and entered in its world's camera table for the viewer to
// bind. A camera reached through USE is built from the record of the node it
// names, so it stands where its definition would.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pviewpoint.h"

struct VpPerspectiveCamera {
    QeSFVec3f position;       // 0 0 1
    QeSFRotation orientation; // 0 0 1 0
    float focalDistance;      // 5.0
    float nearDistance;       // 0.0
    float farDistance;        // 0.0
    float heightAngle;        // radians; pi/4 as a float
    VpCameraUnusable unusable; // values of the fields above it cannot be drawn with
};

struct VpOrthographicCamera {
    QeSFVec3f position;       // 0 0 1
    QeSFRotation orientation; // 0 0 1 0
    float focalDistance;      // 5.0
    float nearDistance;       // 0.0
    float farDistance;        // 0.0
    float height;             // height of the view volume; 2.0
    VpCameraUnusable unusable; // values of the fields above it cannot be drawn with
};

extern const VpNodeClass qePFnodeClassPerspectiveCamera;
extern const VpNodeClass qePFnodeClassOrthographicCamera;
