// vissensor.cpp: the VisibilitySensor leaf and the world's list of its objects.
#include "vissensor.h"

#include "qealloc.h"
#include "qeassert.h"
#include "qeobj.h"
#include "sensorleaf.h"
#include "world.h"

namespace {

// Creates, copies and deletes VisibilitySensor leaves and keeps the objects that carry them in a
// list of the world. The work common to sensors is done by shared helpers, and this record tells
// them which list of the world to use and what to say in messages. Deleting a leaf also takes its
// owner off that list.
const QeSensorList kList = {&QeWorld::visibilitySensorObjs, "qeGFaddVisibilitySensor",
                            "%s: can not add VisibilitySensor to slist",
                            "qeGFremoveVisibilitySensor"};

} // namespace

QeVisibilitySensor *qeGFnewQeVisibilitySensor(const QeSFVec3f &center, const QeSFVec3f &size,
                                              int enabled) {
    auto *leaf = static_cast<QeVisibilitySensor *>(
        qeNewSensorLeaf(sizeof(QeVisibilitySensor), QE_LEAF_VISIBILITY_SENSOR,
                        "qeGFnewQeVisibilitySensor : can not allocate memory."));
    if (leaf) qeGFinitQeVisibilitySensor(leaf, center, size, enabled);
    return leaf;
}

int qeGFinitQeVisibilitySensor(QeVisibilitySensor *leaf, const QeSFVec3f &center,
                               const QeSFVec3f &size, int enabled) {
    // The type must already be set, although qeInitLeaf is given it again: a leaf from
    // qeNewSensorLeaf passes, raw memory does not.
    QE_ASSERT(leaf != nullptr && leaf->type == QE_LEAF_VISIBILITY_SENSOR);
    qeInitLeaf(leaf, QE_LEAF_VISIBILITY_SENSOR);
    leaf->center = center;
    leaf->size = size;
    // The box is derived from center and size, so changing either later means computing it again.
    qeGFsensorBox(center, size, &leaf->boxMin, &leaf->boxMax);
    leaf->enabled = enabled;
    leaf->enterTime = leaf->exitTime = 0;
    leaf->isActive = 0;
    return 0;
}

int qeGFclearQeVisibilitySensor(QeVisibilitySensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    *leaf = QeVisibilitySensor{};
    return qeClearLeaf(leaf);
}

int qeGFdeleteQeVisibilitySensor(QeVisibilitySensor *leaf) {
    if (!leaf) return 0;
    // Must come before the clearing, which resets the leaf's fields, and before the memory is
    // freed.
    qeUnlistSensorOwner(kList, leaf);
    const int status = qeGFclearQeVisibilitySensor(leaf);
    qeFree(leaf);
    return status;
}

int qeGFcopyQeVisibilitySensor(QeVisibilitySensor *dst, const QeVisibilitySensor *src) {
    QE_ASSERT(dst != nullptr && src != nullptr && src->type == QE_LEAF_VISIBILITY_SENSOR);
    return qeCopySensorValues(dst, src, sizeof(QeVisibilitySensor));
}

int qeGFshallowCopyQeVisibilitySensor(QeVisibilitySensor *dst, const QeVisibilitySensor *src) {
    // The leaf has no separate shallow form: both copies do the same.
    return qeGFcopyQeVisibilitySensor(dst, src);
}

QeVisibilitySensor *qeGFnewCopyQeVisibilitySensor(const QeVisibilitySensor *src) {
    QE_ASSERT(src != nullptr && src->type == QE_LEAF_VISIBILITY_SENSOR);
    return static_cast<QeVisibilitySensor *>(
        qeNewCopySensorLeaf(src, sizeof(QeVisibilitySensor),
                            "qeGFnewCopyQeVisibilitySensor: can not allocate memory."));
}

int qeGFaddVisibilitySensor(QeWorld *world, QeObj *obj) {
    // The object must carry its leaf before it is listed; removal makes no such check here.
    QE_ASSERT(obj != nullptr && obj->leaf && obj->leaf->type == QE_LEAF_VISIBILITY_SENSOR);
    return qeAddSensorObj(kList, world, obj);
}

int qeGFremoveVisibilitySensor(QeObj *obj) {
    return qeRemoveSensorObj(kList, obj);
}
