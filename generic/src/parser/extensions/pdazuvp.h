// pdazuvp.h: the Dazu_Viewpoint node (type 86), the system's own bindable
// viewpoint with a snapshot event. It is built as a PerspectiveCamera object
// (node type 14, type name "Dazu_Viewpoint") holding a perspective camera
// leaf, and registered in the world's camera table as an unbound camera.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pviewpoint.h"

struct VpDazuViewpoint {
    float fieldOfView;         // radians; 0.785398
    QeSFBool jump;             // 1
    QeSFRotation orientation;  // (0, 0, 1) angle 0
    QeSFVec3f position;        // (0, 0, 10)
    char *description;         // owned; null
    VpSFEvent set_bind;        // SFBool eventIn "set_bind"
    VpSFEvent bindTime;        // SFTime eventOut "bindTime"
    VpSFEvent isBound;         // SFBool eventOut "isBound"
    VpSFEvent snapshot;        // SFBool eventIn "snapshot"
    VpSFEvent snapped_image;   // SFImage eventOut "snapped_image"
    VpMFIS isList;             // IS statements of the node
    VpCameraUnusable unusable; // values of the fields above it cannot be drawn with
};

void *qePFnewDazuViewpoint();
void qePFfreeDazuViewpoint(void *record);
int qePFsetFieldDazuViewpoint(VpNodeList *node, VpFieldList *field);
int qePFsrhDazuViewpoint(VpFieldList *field);
const VpFieldTable *qePFgetDazuViewpointFieldTable();
// Builds the camera object with its leaf, applies the Dazu_Appearance in
// force, places it and registers it; the traversal goes on after the node.
int qePFtrvDazuViewpoint(VpNodeList *node);
// The camera leaf as the node's leaf chain: 0, or -5 out of memory.
int qePFnewLeafDazuViewpoint(VpNodeList *node);
// Rotates by orientation, then translates by position, before the object's
// own transforms.
void qePFsetMatrixDazuViewpoint(VpNodeList *node);
// Registers the object as an unbound camera (kind 5) and initialises
// navigation; the registration's status.
int qePFtrvRestDazuViewpoint(VpNodeList *node);

void qePFregisterDazuViewpointClass();
