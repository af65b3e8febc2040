// proxsensor.cpp: the ProximitySensor leaf and the world's list of its objects.
#include "proxsensor.h"

#include "qealloc.h"
#include "qeassert.h"
#include "qeobj.h"
#include "sensorleaf.h"
#include "world.h"

namespace {

// Makes, fills, copies and frees ProximitySensor leaves, and keeps the objects that carry them in
// the world's proximitySensorObjs list. This descriptor names the list and the message texts, and
// the add, remove and delete calls all pass it to the shared sensor helpers.
const QeSensorList kList = {&QeWorld::proximitySensorObjs, "qeGFaddProximitySensor",
                            "%s: can not add ProximitySensor to slist",
                            "qeGFremoveProximitySensor"};

} // namespace

QeProximitySensor *qeGFnewQeProximitySensor() {
    return static_cast<QeProximitySensor *>(
        qeNewSensorLeaf(sizeof(QeProximitySensor), QE_LEAF_PROXIMITY_SENSOR,
                        "qeGFnewQeProximitySensor : can not allocate memory."));
}

int qeGFinitQeProximitySensor(QeProximitySensor *leaf, const QeSFVec3f &center,
                              const QeSFVec3f &size, int enabled) {
    // The type must already be set, as it is on a leaf from qeGFnewQeProximitySensor.
    QE_ASSERT(leaf != nullptr && leaf->type == QE_LEAF_PROXIMITY_SENSOR);
    qeInitLeaf(leaf, QE_LEAF_PROXIMITY_SENSOR);
    leaf->center = center;
    leaf->size = size;
    // The box is worked out from center and size here, so writing either of them later does not
    // move it.
    qeGFsensorBox(center, size, &leaf->boxMin, &leaf->boxMax);
    leaf->enabled = enabled;
    leaf->isActive = 0;
    leaf->position = QeSFVec3f{};
    leaf->orientation = QeSFRotation{};
    leaf->enterTime = leaf->exitTime = 0;
    return 0;
}

int qeGFclearQeProximitySensor(QeProximitySensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    *leaf = QeProximitySensor{};
    leaf->enabled = 1;
    // Zeroes the header with its type, so a cleared leaf no longer passes the type checks of the
    // init and copy calls.
    return qeClearLeaf(leaf);
}

int qeGFdeleteQeProximitySensor(QeProximitySensor *leaf) {
    if (!leaf) return 0;
    // Must come before the clear, which wipes the owner that the unlisting goes by.
    qeUnlistSensorOwner(kList, leaf);
    qeGFclearQeProximitySensor(leaf);
    qeFree(leaf);
    return 0;
}

int qeGFcopyQeProximitySensor(QeProximitySensor *dst, const QeProximitySensor *src) {
    QE_ASSERT(dst != nullptr && src != nullptr && src->type == QE_LEAF_PROXIMITY_SENSOR);
    return qeCopySensorValues(dst, src, sizeof(QeProximitySensor));
}

QeProximitySensor *qeGFnewCopyQeProximitySensor(const QeProximitySensor *src) {
    QE_ASSERT(src != nullptr && src->type == QE_LEAF_PROXIMITY_SENSOR);
    return static_cast<QeProximitySensor *>(qeNewCopySensorLeaf(
        src, sizeof(QeProximitySensor), "qeGFnewCopyQeProximitySensor: can not allocate memory."));
}

int qeGFaddProximitySensor(QeWorld *world, QeObj *obj) {
    // Only the first leaf is looked at, so the sensor must head the object's chain.
    QE_ASSERT(obj != nullptr && obj->leaf && obj->leaf->type == QE_LEAF_PROXIMITY_SENSOR);
    return qeAddSensorObj(kList, world, obj);
}

int qeGFremoveProximitySensor(QeObj *obj) {
    return qeRemoveSensorObj(kList, obj);
}
