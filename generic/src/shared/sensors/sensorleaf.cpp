// sensorleaf.cpp: what the sensor leaves share, and their registration.
#include "sensorleaf.h"

#include "message.h"
#include "mwshap.h"
#include "planesensor.h"
#include "proxsensor.h"
#include "qealloc.h"
#include "qelist.h"
#include "qeobj.h"
#include "spheresensor.h"
#include "touchsensor.h"
#include "vissensor.h"
#include "vrml.h"
#include "world.h"

#include <cstring>

// size is that of the whole derived record, though only the QeLeaf header is initialised here.
// failure is the finished message, printed through "%s" so that it is not read as a format.
QeLeaf *qeNewSensorLeaf(std::size_t size, int type, const char *failure) {
    auto *leaf = static_cast<QeLeaf *>(qeMalloc(size));
    if (!leaf) {
        qeLogWarning("%s", failure);
        return nullptr;
    }
    qeInitLeaf(leaf, type);
    return leaf;
}

int qeCopySensorValues(QeLeaf *dst, const QeLeaf *src, std::size_t size) {
    // Copying a leaf onto itself must stop here, since memcpy does not allow overlapping blocks.
    if (dst == src) return 0;
    qeCopyLeaf(dst, src);
    // The header went through qeCopyLeaf, and the rest is copied byte by byte. This suits only
    // records of plain values, and both must be of the type that size belongs to.
    std::memcpy(reinterpret_cast<char *>(dst) + sizeof(QeLeaf),
                reinterpret_cast<const char *>(src) + sizeof(QeLeaf), size - sizeof(QeLeaf));
    return 0;
}

QeLeaf *qeNewCopySensorLeaf(const QeLeaf *src, std::size_t size, const char *failure) {
    QeLeaf *copy = qeNewSensorLeaf(size, src->type, failure);
    if (copy) qeCopySensorValues(copy, src, size);
    return copy;
}

// An extent of 0 makes min equal max on that axis, giving a flat box: center y 0 and size y 0
// yield 0 for both. A negative extent would put min above max.
void qeGFsensorBox(const QeSFVec3f &center, const QeSFVec3f &size, QeSFVec3f *min, QeSFVec3f *max) {
    const float half[3] = {size.x / 2.0f, size.y / 2.0f, size.z / 2.0f};
    *min = QeSFVec3f{center.x - half[0], center.y - half[1], center.z - half[2]};
    *max = QeSFVec3f{center.x + half[0], center.y + half[1], center.z + half[2]};
}

namespace {

const QeSensorField *findField(const QeSensorField *fields, int count, int fieldId) {
    for (int i = 0; i < count; ++i)
        if (fields[i].fieldId == fieldId) return &fields[i];
    return nullptr;
}

// Gives an empty text for an unknown id, because the result goes straight into a %s.
const char *nameOf(int fieldId) {
    const char *name = qeGFgetFieldName(fieldId);
    return name ? name : "";
}

// A type not listed gives 0, and the setter would then copy nothing, so a settable field of a new
// type needs its case here.
std::size_t valueSize(int dataType) {
    switch (dataType) {
    case qeGEsfBool:
        return sizeof(QeSFBool);
    case qeGEsfTime:
        return sizeof(QeSFTime);
    case qeGEsfVec3f:
        return sizeof(QeSFVec3f);
    case qeGEsfRotation:
        return sizeof(QeSFRotation);
    default:
        return 0;
    }
}

} // namespace

int qeSetSensorLeafField(const char *caller, const QeSensorField *fields, int count, QeLeaf *leaf,
                         int fieldId, int dataType, const void *value) {
    const QeSensorField *f = findField(fields, count, fieldId);
    if (!f || !f->settable) {
        qeLogWarning("%s : invalid field kind. '%s'", caller, nameOf(fieldId));
        return -1;
    }
    // Checked before value is read, because the copy below takes its length from the table: a bool
    // passed for a vector field would be read beyond its end.
    if (dataType != f->dataType || !value) {
        qeLogWarning("%s : data type %d does not fit '%s'.", caller, dataType, nameOf(fieldId));
        return -1;
    }
    std::memcpy(f->at(leaf), value, valueSize(f->dataType));
    return 0;
}

int qeGetSensorLeafField(const char *caller, const QeSensorField *fields, int count, QeLeaf *leaf,
                         int fieldId, int *dataType, void **value) {
    *dataType = 0;
    *value = nullptr;
    // Both outputs are already reset, so an unknown field leaves type 0 and a null value. Fields
    // that are not settable can be read.
    const QeSensorField *f = findField(fields, count, fieldId);
    if (!f) {
        qeLogWarning("%s : invalid field kind '%s'", caller, nameOf(fieldId));
        return -1;
    }
    *dataType = f->dataType;
    *value = f->at(leaf);
    return 0;
}

int qeAddSensorObj(const QeSensorList &how, QeWorld *world, QeObj *obj) {
    if (world && obj && qeAppendSlist(&(world->*how.list), obj)) return 0;
    qeLogWarning(how.addFailed, how.addName);
    return -1;
}

int qeRemoveSensorObj(const QeSensorList &how, QeObj *obj) {
    // A null object, one without a world and one not on the list all end in the same warning and
    // -1.
    QeWorld *world = obj ? obj->node.world : nullptr;
    slist *cell = nullptr;
    if (world && qeFindSlist(world->*how.list, obj, nullptr, &cell) &&
        qeRemoveSlist(&(world->*how.list), &cell))
        return 0;
    qeLogWarning("%s: inconsistent slist", how.removeName);
    return -1;
}

void qeUnlistSensorOwner(const QeSensorList &how, const QeLeaf *leaf) {
    // A leaf without owner, or whose owner is in no world, has no list to leave, so it is passed
    // over without a warning.
    if (leaf->owner && leaf->owner->node.world) qeRemoveSensorObj(how, leaf->owner);
}

namespace {

// Makes a function of the registry's QeLeafDeleter type for each record, so the downcast happens
// inside it and no function pointer has to be cast.
template <class L, int (*Delete)(L *)> int deleteAs(QeLeaf *leaf) {
    return Delete(static_cast<L *>(leaf));
}

QeLeaf *copyTouchSensor(const QeLeaf *leaf) {
    return qeGFnewCopyQeTouchSensor(static_cast<const QeTouchSensor *>(leaf));
}

// The deleter of each sensor leaf type.
struct Deleter {
    int type;              // leaf type
    QeLeafDeleter deleter; // its delete
};
// A type missing from this table gets no deleter from qeGFregisterSensorLeaves, so a new sensor
// leaf needs a row.
constexpr Deleter kDeleters[] = {
    {QE_LEAF_VISIBILITY_SENSOR, deleteAs<QeVisibilitySensor, qeGFdeleteQeVisibilitySensor>},
    {QE_LEAF_PROXIMITY_SENSOR, deleteAs<QeProximitySensor, qeGFdeleteQeProximitySensor>},
    {QE_LEAF_TOUCH_SENSOR, deleteAs<QeTouchSensor, qeGFdeleteQeTouchSensor>},
    {QE_LEAF_PLANE_SENSOR, deleteAs<QePlaneSensor, qeGFdeleteQePlaneSensor>},
    {QE_LEAF_SPHERE_SENSOR, deleteAs<QeSphereSensor, qeGFdeleteQeSphereSensor>},
};

} // namespace

void qeGFregisterSensorLeaves() {
    for (const Deleter &d : kDeleters)
        qeRegisterLeafDeleter(d.type, d.deleter, 0);
    // Among the types in the table, only the touch sensor is also given a copier here.
    qeGFregisterLeafCopier(QE_LEAF_TOUCH_SENSOR, copyTouchSensor);
}
