// pviewpoint.h: the Viewpoint node module. A Viewpoint becomes a camera
// object (node type 14, as a PerspectiveCamera) with a perspective camera
// leaf, placed by its position and orientation and registered in its world's
// camera table as a camera not yet bound. The system's own Dazu_Viewpoint
// builds its camera with the same steps.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"

// ---- values a camera cannot be drawn with ----

// The values of a camera's node that the camera cannot be drawn with, kept
// as the file writes them from the field's reading until the camera is
// built, where they are told.
enum VpCameraValue : int {
    vpCameraPosition,    // position: the camera cannot stand there
    vpCameraOrientation, // orientation: it cannot be turned so
    vpCameraLens,        // fieldOfView, heightAngle or height: the default is drawn with
    vpCameraNear,        // nearDistance: the renderer's own is taken
    vpCameraFar,         // farDistance: the same
    vpCameraValues,
};
struct VpCameraUnusable {
    const char *field[vpCameraValues]; // the field's name; null while its value can be used
    char written[vpCameraValues][64];  // its value as written (or as read, given other than by
                                       // the file)
};

struct VpViewpoint {
    float fieldOfView;        // radians; pi/4
    QeSFBool jump;            // 1
    QeSFRotation orientation; // 0 0 1 0
    QeSFVec3f position;       // 0 0 10
    char *description;        // owned; null
    VpSFEvent setBind;        // eventIn SFBool "set_bind"
    VpSFEvent bindTime;       // eventOut SFTime "bindTime"
    VpSFEvent isBound;        // eventOut SFBool "isBound"
    VpMFIS isList;            // IS mappings
    VpCameraUnusable unusable; // values of the fields above it cannot be drawn with
};

extern const VpNodeClass qePFnodeClassViewpoint;

// ---- the steps every viewpoint node shares ----

// Judges a value the node's field reader hands on (the field's value record)
// for the camera: one that cannot be used is kept, as the file writes it,
// and a usable one forgets what an earlier value of the field left. Fields
// of other names are no camera's values and are let be.
void qePFjudgeCameraValue(VpCameraUnusable *kept, uint32_t fieldId, const void *value);
// Tells every value kept, a line each, as "Line 2: the Viewpoint's position
// 0 1e39 10 cannot be used; the world is shown without it." (a position or
// an orientation) or "...; the fieldOfView 0.785398 is used." (the others),
// under the node's name. Whether the camera can be placed: no position or
// orientation was kept.
bool qePFtellUnusableCameraValues(const VpNodeList *node, const char *nodeName,
                                  const VpCameraUnusable &kept);
// Whether the node's camera can be placed: no position or orientation kept.
bool qePFcameraCanBePlaced(const VpCameraUnusable &kept);

// A perspective camera leaf (focal distance 5, near and far 0) with the
// height angle, jump and an own copy of the description (none for null) as
// the node's leaf chain: 0, or -5 with a message under function, no leaf kept.
int qePFnewViewpointLeaf(VpNodeList *node, float fieldOfView, QeSFBool jump,
                         const char *description, const char *function);
// Placement: the viewpoint turned by orientation, then moved to position,
// before the object's transforms.
void qePFplaceViewpoint(VpNodeList *node, const QeSFRotation &orientation,
                        const QeSFVec3f &position);
// The node's object entered in its world's camera table as a camera not yet
// bound, then, unless told not to, navigation reset; the registration's
// status (failure reported under function).
int qePFregisterViewpointCamera(VpNodeList *node, const char *function,
                                bool resetNavigation = true);
