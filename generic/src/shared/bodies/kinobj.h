// kinobj.h: kinematic objects: the scene object tree built from a body (one
// object per segment, each carrying a bone or a piece of a skin model), its
// posing frame by frame from the motion data.
//
// The root segment's object is the kinematic root object, which holds the
// body (extension kind 0) and the posing state (kind 2); every segment object
// holds its segment (kind 1) and is named after it. Without a skin each
// segment object gets a child "<segment>.bone" with a bone leaf in green.
// With a skin model, the skin object's descendant named after a segment gives
// its first child to that segment's object, keeping its place in the world;
// what no segment takes stays out of the scene.
//
// A fresh object stands at frame -1 (its rest pose): the next frame poses
// frame 0 and the previous the last one. Failures are warnings and statuses
// (the instance goes on): -1, and -4 for a frame out of range.
#pragma once

#include "qevec.h"

#include <cstdint>

struct QeKinBody;
struct QeKinSegment;
struct QeObj;

// The posing state of a kinematic root object.
struct QeKinPosition {
    int32_t currentFrame; // -1 until a frame is posed
    QeMat3 invMotion;     // inverse of the last motion rotation applied (at first of the
                          // root object's own rotation)
};

// Builds the object tree of body under root (the root object), taking the
// skin pieces from skin when given; root takes the body over. 0, or -1 (the
// body then stays the caller's).
int qeKinObjHierarchy(QeObj *root, QeKinBody *body, QeObj *skin);
// Frees the body and posing state an object holds (the extension deleter): 0,
// -1 for null.
int qeKinDelete(QeObj *obj);

// Poses frame (mode 0 set, 1 next, 2 previous): 0, -1, or -4 out of range
// ("KinSetFrame: out of range (max_frame = %d)").
int KinSetFrame(QeObj *obj, int frame, int mode);
int qeKinSetFrame(QeObj *obj, int frame);
// One frame on or back, wrapping.
int qeKinSetNextFrame(QeObj *obj);
int qeKinSetPrevFrame(QeObj *obj);
// 0 with the current frame / the frame count; -1 for a null object or one
// that is not a kinematic root.
int qeKinGetFrame(QeObj *obj, int *frame);
int qeKinGetFrameNum(QeObj *obj, int *count);

// Registers the extension deleter with the scene objects (objseam.h).
void qeRegisterKinematics();
