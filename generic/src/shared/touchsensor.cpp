// touchsensor.cpp: the TouchSensor leaf.
#include "touchsensor.h"

#include "message.h"
#include "qealloc.h"
#include "qeassert.h"
#include "sensorleaf.h"

// Manages the life of a TouchSensor leaf. Creation allocates the record itself and runs the
// initialiser, while copying goes through the shared sensor helpers, which are told the record's
// size. Clearing zeroes the values as well as the header.
QeTouchSensor *qeGFnewQeTouchSensor() {
    auto *leaf = qeNew<QeTouchSensor>();
    if (!leaf) {
        qeFatalError("qeGFnewQeTouchSensor : can not allocate memory");
        // Reached when qeFatalError returns, so callers still have to check for null.
        return nullptr;
    }
    qeGFinitQeTouchSensor(leaf);
    return leaf;
}

int qeGFinitQeTouchSensor(QeTouchSensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    *leaf = QeTouchSensor{};
    // Sets the type after the reset, which zeroed the header too. enabled stays 0, so the sensor
    // is off until the caller sets it to 1.
    return qeInitLeaf(leaf, QE_LEAF_TOUCH_SENSOR);
}

int qeGFclearQeTouchSensor(QeTouchSensor *leaf) {
    QE_ASSERT(leaf != nullptr);
    *leaf = QeTouchSensor{};
    return qeClearLeaf(leaf);
}

int qeGFdeleteQeTouchSensor(QeTouchSensor *leaf) {
    if (!leaf) return 0;
    // The status is kept in a local because the leaf is gone by the return.
    const int status = qeGFclearQeTouchSensor(leaf);
    qeFree(leaf);
    return status;
}

int qeGFcopyQeTouchSensor(QeTouchSensor *dst, const QeTouchSensor *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    return qeCopySensorValues(dst, src, sizeof(QeTouchSensor));
}

QeTouchSensor *qeGFnewCopyQeTouchSensor(const QeTouchSensor *src) {
    QE_ASSERT(src != nullptr);
    return static_cast<QeTouchSensor *>(qeNewCopySensorLeaf(
        src, sizeof(QeTouchSensor), "qeGFnewCopyQeTouchSensor : can not allocate memory"));
}
