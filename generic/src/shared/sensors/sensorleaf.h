// sensorleaf.h: what the sensor leaves share. A VRML 2.0 sensor that watches
// the viewer or the mouse is a scene object whose only leaf is its sensor
// record: VisibilitySensor 27, ProximitySensor 28, TouchSensor 29,
// PlaneSensor 32, SphereSensor 33. The records hold plain values only (no
// owned memory), so making, copying and freeing them is the same for all;
// the box of the two environmental sensors is derived the same way, and the
// world keeps those two kinds in lists of their objects.
//
// The scene model frees and copies leaves by type; the registration below
// gives it the five deleters and the TouchSensor's copy.
#pragma once

#include "funsf.h"
#include "qeleaf.h"

#include <cstddef>

struct QeObj;
struct QeWorld;
struct slist;

// A zeroed record of size bytes with the type in its header; null after the
// warning failure (a complete line) when memory runs out.
QeLeaf *qeNewSensorLeaf(std::size_t size, int type, const char *failure);
// Every value of src after its header into dst (records of size bytes of
// one type); the header as qeCopyLeaf makes it: type only, no owner, next
// leaf or renderer handle. 0.
int qeCopySensorValues(QeLeaf *dst, const QeLeaf *src, std::size_t size);
// A new copy of src; null after the warning failure when memory runs out.
QeLeaf *qeNewCopySensorLeaf(const QeLeaf *src, std::size_t size, const char *failure);

// The box of a centre and a size: center - size / 2 to center + size / 2,
// per axis in single precision.
void qeGFsensorBox(const QeSFVec3f &center, const QeSFVec3f &size, QeSFVec3f *min, QeSFVec3f *max);

// One of the world's two lists of sensor objects and its messages.
struct QeSensorList {
    slist *QeWorld::*list;  // the world's list of objects
    const char *addName;    // function name of the add's failure line
    const char *addFailed;  // "%s: can not add ... to slist"
    const char *removeName; // function name of the remove's failure line
};
// Appends the object to the list of the world: 0, or -1 after the failure
// line.
int qeAddSensorObj(const QeSensorList &how, QeWorld *world, QeObj *obj);
// Takes the object out of its world's list: 0, or -1 after "%s: inconsistent
// slist" when it is not there (or has no world).
int qeRemoveSensorObj(const QeSensorList &how, QeObj *obj);
// A leaf being deleted takes its owner out of the owner's world's list (a
// failure is only logged); nothing for a leaf without owner or world.
void qeUnlistSensorOwner(const QeSensorList &how, const QeLeaf *leaf);

// One field of a sensor leaf that events and the field API reach.
struct QeSensorField {
    int fieldId;               // field id (vrml.h)
    int dataType;              // its data type: SFBool, SFTime, SFVec3f or SFRotation
    void *(*at)(QeLeaf *leaf); // the value in a leaf (qeSensorMember)
    int settable;              // 1 when the setter takes it
};
// The member of a sensor leaf record, as a table entry reaches it.
template <class L, auto Member> void *qeSensorMember(QeLeaf *leaf) {
    return &(static_cast<L *>(leaf)->*Member);
}
// The setter of a leaf by its table: the value copied in; -1 after "%s :
// invalid field kind. '%s'" (caller, field name) for a field it does not take
// and "%s : data type %d does not fit '%s'." for a value of another type
// (the Java API may send one). 0.
int qeSetSensorLeafField(const char *caller, const QeSensorField *fields, int count, QeLeaf *leaf,
                         int fieldId, int dataType, const void *value);
// The getter: both outputs 0, then the type and a pointer to the leaf's own
// value; -1 after "%s : invalid field kind '%s'" for a field it lacks. 0.
int qeGetSensorLeafField(const char *caller, const QeSensorField *fields, int count, QeLeaf *leaf,
                         int fieldId, int *dataType, void **value);

// Registers the deleters of the five sensor leaf types and the copy of the
// TouchSensor leaf with the scene model; may be called again.
void qeGFregisterSensorLeaves();
