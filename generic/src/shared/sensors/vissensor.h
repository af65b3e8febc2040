// vissensor.h: the VisibilitySensor leaf (type 27). A VisibilitySensor is a
// scene object whose first leaf is this record; the world lists such objects
// (QeWorld::visibilitySensorObjs), and the navigation step tests each listed
// box against the active camera's view volume, taken afresh each step: a box
// that comes into view sends enterTime and isActive TRUE, one that leaves it
// exitTime and isActive FALSE; nothing while it stays as it was. A disabled
// sensor keeps its state and sends nothing.
//
// The leaf belongs to its object; the world's list holds the object and owns
// nothing, so deleting the leaf takes its object off the list.
#pragma once

#include "funsf.h"
#include "qeleaf.h"

#include <cstdint>

struct QeNode;
struct QeObj;
struct QeWorld;

struct QeVisibilitySensor : QeLeaf {
    QeSFVec3f center; // box centre in the sensor object's coordinates
    QeSFVec3f size;   // box extent
    int32_t enabled;  // 0 or 1
    QeSFVec3f boxMin; // center - size / 2, kept with center and size
    QeSFVec3f boxMax; // center + size / 2
    double enterTime; // SFTime seconds the box last came into view
    double exitTime;  // SFTime seconds the box last left the view
    int32_t isActive; // 1 when the box was visible at the last test
};

// A new leaf of type 27 holding center, size, their box and enabled; null
// after "%s : can not allocate memory." with qeGFnewQeVisibilitySensor.
QeVisibilitySensor *qeGFnewQeVisibilitySensor(const QeSFVec3f &center, const QeSFVec3f &size,
                                              int enabled);
// The leaf's type, centre, size, box and enabled; times and isActive 0. The
// leaf must be of type 27. 0.
int qeGFinitQeVisibilitySensor(QeVisibilitySensor *leaf, const QeSFVec3f &center,
                               const QeSFVec3f &size, int enabled);
// Every value 0 (enabled too), the header cleared. 0.
int qeGFclearQeVisibilitySensor(QeVisibilitySensor *leaf);
// Takes the owner off its world's list (a failure only logged), clears and
// frees the leaf. Null gives 0.
int qeGFdeleteQeVisibilitySensor(QeVisibilitySensor *leaf);
// Every value of src into dst (both type 27), the header without owner, next
// leaf or renderer handle; the record owns nothing, so the shallow copy is
// the same. 0.
int qeGFcopyQeVisibilitySensor(QeVisibilitySensor *dst, const QeVisibilitySensor *src);
int qeGFshallowCopyQeVisibilitySensor(QeVisibilitySensor *dst, const QeVisibilitySensor *src);
// A new copy of a type-27 leaf; null after "qeGFnewCopyQeVisibilitySensor:
// can not allocate memory.".
QeVisibilitySensor *qeGFnewCopyQeVisibilitySensor(const QeVisibilitySensor *src);

// Appends the object, whose first leaf must be of type 27, to the world's
// list: 0, or -1 after "%s: can not add VisibilitySensor to slist".
int qeGFaddVisibilitySensor(QeWorld *world, QeObj *obj);
// Takes the object out of its world's list: 0, or -1 after "%s: inconsistent
// slist".
int qeGFremoveVisibilitySensor(QeObj *obj);

// Tests every sensor of the world's list against the view volume, in list
// order, all of them even after a failure: 0, or -1 when any test failed
// ("invokeVisibilitySensor can not get current view volume" when the camera
// gives none; a failed sending "invokeVisibilitySensor : fail to create and
// route events.").
int qeGFinvokeVisibilitySensor(QeWorld *world);

// Setter and getter by field id (node type 76) on the object's first leaf:
// center and size (the box follows) and enabled are set; the getter also
// gives enterTime, exitTime and isActive. Failures as sensorleaf.h's table
// access says.
int qeGFsetVisibilitySensorField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetVisibilitySensorField(QeNode *node, int fieldId, int *dataType, void **value);
// Registers the two in the field table (nodefield.h); the table's answer.
int qeGFregisterVisibilitySensorFieldAccess();
