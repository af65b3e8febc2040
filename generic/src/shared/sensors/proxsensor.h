// proxsensor.h: the ProximitySensor leaf (type 28). A ProximitySensor is a
// scene object whose first leaf is this record; the world lists such objects
// (QeWorld::proximitySensorObjs), and the navigation step tests the viewer
// (the world's active camera) against each listed box in the sensor's own
// frame: entering sends enterTime and isActive TRUE, then position_changed,
// then orientation_changed; while inside, position_changed and
// orientation_changed as they change (relative to the sensor's frame);
// leaving sends exitTime and isActive FALSE, then the last position and
// orientation again. A disabled sensor keeps its state and sends nothing.
// Events leave along the sensor object's routes in their order.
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

struct QeProximitySensor : QeLeaf {
    QeSFVec3f center;         // box centre, sensor-local coordinates
    QeSFVec3f size;           // box extent
    int32_t enabled;          // 0 or 1
    int32_t isActive;         // 1 while the viewer is inside
    QeSFVec3f position;       // last position_changed: the viewer, sensor-local
    QeSFRotation orientation; // last orientation_changed: axis and angle in radians
    QeSFVec3f boxMin;         // center - size / 2, kept with center and size
    QeSFVec3f boxMax;         // center + size / 2
    double enterTime;         // SFTime seconds of the last entry
    double exitTime;          // SFTime seconds of the last exit
};

// A zeroed leaf of type 28, not yet initialised; null after "%s : can not
// allocate memory." with qeGFnewQeProximitySensor.
QeProximitySensor *qeGFnewQeProximitySensor();
// The leaf's type, centre, size, box and enabled; the run-time state 0. The
// leaf must be of type 28. 0.
int qeGFinitQeProximitySensor(QeProximitySensor *leaf, const QeSFVec3f &center,
                              const QeSFVec3f &size, int enabled);
// Every value 0 but enabled 1, the header cleared. 0.
int qeGFclearQeProximitySensor(QeProximitySensor *leaf);
// Takes the owner off its world's list (a failure only logged), clears and
// frees the leaf. Null gives 0.
int qeGFdeleteQeProximitySensor(QeProximitySensor *leaf);
// Every value of src into dst (both type 28), the header without owner, next
// leaf or renderer handle. 0.
int qeGFcopyQeProximitySensor(QeProximitySensor *dst, const QeProximitySensor *src);
// A new copy of a type-28 leaf; null after "qeGFnewCopyQeProximitySensor: can
// not allocate memory.".
QeProximitySensor *qeGFnewCopyQeProximitySensor(const QeProximitySensor *src);

// Appends the object, whose first leaf must be of type 28, to the world's
// list: 0, or -1 after "%s: can not add ProximitySensor to slist".
int qeGFaddProximitySensor(QeWorld *world, QeObj *obj);
// Takes the object out of its world's list: 0, or -1 after "%s: inconsistent
// slist".
int qeGFremoveProximitySensor(QeObj *obj);

// The current time as SFTime seconds; 0.
int qeGFgetCurrentTime(double *out);
// Tests the active camera against every enabled sensor of the world's list,
// in list order, all of them even after a failure: 0, or -1 when any test
// failed (a failed sending is logged "invokeProximitySensor : fail to create
// and route events.").
int qeGFinvokeProximitySensor(QeWorld *world);
// The user leaves the world: every enabled active sensor becomes inactive and
// sends exitTime and isActive FALSE. 0, or the first failed sending's result
// (the sensors after it stay active).
int qeGFexitProximitySensors(QeWorld *world);

// Setter and getter by field id (node type 60) on the object's first leaf:
// center and size (the box follows) and enabled are set; the getter also
// gives enterTime, exitTime, isActive, position(_changed) and
// orientation(_changed). Failures as sensorleaf.h's table access says.
int qeGFsetProximitySensorField(QeNode *node, int fieldId, int dataType, void *value);
int qeGFgetProximitySensorField(QeNode *node, int fieldId, int *dataType, void **value);
// Registers the two in the field table (nodefield.h); the table's answer.
int qeGFregisterProximitySensorFieldAccess();
