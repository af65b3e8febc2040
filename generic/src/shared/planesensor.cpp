// planesensor.cpp: the PlaneSensor leaf.
#include "planesensor.h"

#include "qealloc.h"
#include "qeassert.h"
#include "sensorleaf.h"

// Makes, resets, copies and frees PlaneSensor leaves on top of the shared sensor-leaf helpers. A
// new leaf is allocated first and then given its start values by qeGFinitQePlaneSensor, while a
// copy takes its values from the source instead.
QePlaneSensor *qeGFnewQePlaneSensor() {
    auto *leaf = static_cast<QePlaneSensor *>(
        qeNewSensorLeaf(sizeof(QePlaneSensor), QE_LEAF_PLANE_SENSOR,
                        "qeGFnewQePlaneSensor : can not allocate memory."));
    if (leaf) qeGFinitQePlaneSensor(leaf);
    return leaf;
}

int qeGFinitQePlaneSensor(QePlaneSensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    *leaf = QePlaneSensor{};
    // The whole record was just reset, header included, so the type has to be stored again; a leaf
    // hanging in a chain would lose its owner and next here.
    qeInitLeaf(leaf, QE_LEAF_PLANE_SENSOR);
    leaf->autoOffset = 1;
    leaf->enabled = 1;
    // A maximum below the minimum of 0 means in VRML that the axis is not clamped.
    leaf->maxPosition = QeSFVec2f{-1, -1};
    return 0;
}

int qeGFclearQePlaneSensor(QePlaneSensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    return qeClearLeaf(leaf);
}

int qeGFdeleteQePlaneSensor(QePlaneSensor *leaf) {
    if (!leaf) return 0;
    qeGFclearQePlaneSensor(leaf);
    qeFree(leaf);
    return 0;
}

int qeGFcopyQePlaneSensor(QePlaneSensor *dst, const QePlaneSensor *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    return qeCopySensorValues(dst, src, sizeof(QePlaneSensor));
}

int qeGFshallowCopyQePlaneSensor(QePlaneSensor *dst, const QePlaneSensor *src) {
    return qeGFcopyQePlaneSensor(dst, src);
}

QePlaneSensor *qeGFnewCopyQePlaneSensor(const QePlaneSensor *src) {
    QE_ASSERT(src != nullptr);
    return static_cast<QePlaneSensor *>(qeNewCopySensorLeaf(
        src, sizeof(QePlaneSensor), "qeGFnewCopyQePlaneSensor : can not allocate memory."));
}
