// spheresensor.cpp: the SphereSensor leaf.
#include "spheresensor.h"

#include "qealloc.h"
#include "qeassert.h"
#include "sensorleaf.h"

// Manages the life of a SphereSensor leaf: creation allocates through the shared sensor helper and
// then sets the defaults, while both copy forms hand the record's size to shared helpers. Deletion
// clears the header before freeing.
QeSphereSensor *qeGFnewQeSphereSensor() {
    auto *leaf = static_cast<QeSphereSensor *>(
        qeNewSensorLeaf(sizeof(QeSphereSensor), QE_LEAF_SPHERE_SENSOR,
                        "qeGFnewQeSphereSensor : can not allocate memory."));
    if (leaf) qeGFinitQeSphereSensor(leaf);
    return leaf;
}

int qeGFinitQeSphereSensor(QeSphereSensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    *leaf = QeSphereSensor{};
    // Comes after the whole-record reset, which also wipes the header; the other way round the
    // type would be lost.
    qeInitLeaf(leaf, QE_LEAF_SPHERE_SENSOR);
    // The identity has w = 1; all zeros from the reset would be no rotation at all.
    leaf->dragRotation = QeQuat{0, 0, 0, 1};
    leaf->autoOffset = 1;
    leaf->enabled = 1;
    // Angle 0 about the y axis: no turn, but still a valid axis, which the reset's 0 0 0 would not
    // be.
    leaf->offset = QeSFRotation{0, 1, 0, 0};
    leaf->rotation_changed = QeSFRotation{0, 1, 0, 0};
    return 0;
}

int qeGFclearQeSphereSensor(QeSphereSensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    // Only the header is handled here; the drag values keep what they held.
    return qeClearLeaf(leaf);
}

int qeGFdeleteQeSphereSensor(QeSphereSensor *leaf) {
    if (!leaf) return 0;
    qeGFclearQeSphereSensor(leaf);
    qeFree(leaf);
    return 0;
}

int qeGFcopyQeSphereSensor(QeSphereSensor *dst, const QeSphereSensor *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    return qeCopySensorValues(dst, src, sizeof(QeSphereSensor));
}

int qeGFshallowCopyQeSphereSensor(QeSphereSensor *dst, const QeSphereSensor *src) {
    return qeGFcopyQeSphereSensor(dst, src);
}

QeSphereSensor *qeGFnewCopyQeSphereSensor(const QeSphereSensor *src) {
    QE_ASSERT(src != nullptr);
    return static_cast<QeSphereSensor *>(qeNewCopySensorLeaf(
        src, sizeof(QeSphereSensor), "qeGFnewCopyQeSphereSensor : can not allocate memory."));
}
