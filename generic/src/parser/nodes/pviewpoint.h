// pviewpoint.h: the Viewpoint node module. A Viewpoint becomes a camera
// object (node type 14, as a PerspectiveCamera) with a perspective camera
// leaf, placed by its position and orientation and registered in its world's
// camera table as a camera not yet bound. The system's own Dazu_Viewpoint
// builds its camera with the same steps.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"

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
};

extern const VpNodeClass qePFnodeClassViewpoint;

// ---- the steps every viewpoint node shares ----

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
