// planesensor.cpp: the PlaneSensor leaf.
#include "planesensor.h"

#include "qealloc.h"
#include "qeassert.h"
#include "sensorleaf.h"
#include "cascade.h"
#include "event.h"
#include "qeobj.h"
#include "sensormachine.h"
#include "vrml.h"
#include "world.h"

#include <cmath>

// Makes, copies and frees the plane sensor's leaf, and turns a pointer drag into a translation on
// the plane z = 0 of the cursor ray's frame. The pressed, moved and released entry points pass one
// table of callbacks to the shared drag code. A drag's state lives in the leaf: start keeps the
// point first met, step adds the way from there to the offset and sends the clamped sum, and
// finish may keep that sum as the next drag's offset.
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
    // Must follow the reset above, which would wipe the common leaf part set here.
    qeInitLeaf(leaf, QE_LEAF_PLANE_SENSOR);
    leaf->autoOffset = 1;
    leaf->enabled = 1;
    // A maximum below the minimum of 0 means no limit: qeDragOnPlaneClamp then passes both axes
    // through.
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

// ---- the drag ----

namespace {

QePlaneSensor *leafOf(QeObj *sensor) {
    QeLeaf *leaf = sensor ? sensor->leaf : nullptr;
    // The type is checked before the downcast, so a sensor with no leaf or another kind of leaf
    // yields null.
    return leaf && leaf->type == QE_LEAF_PLANE_SENSOR ? static_cast<QePlaneSensor *>(leaf)
                                                      : nullptr;
}

int fillTranslation(QeNode *sender, QeMwEvent *event) {
    // The cast back holds because step sends from the object's own node member.
    QePlaneSensor *leaf = leafOf(reinterpret_cast<QeObj *>(sender));
    if (!leaf) return -1;
    if (event->fieldId != qeGEfieldTranslation && event->fieldId != qeGEfieldTranslation_changed)
        return -1;
    return qeGFsetEventValue(event, qeGEsfVec3f, &leaf->translation_changed);
}

void start(QeObj *sensor, const QeDragInput &in, QeWorld *world) {
    QePlaneSensor *leaf = leafOf(sensor);
    QeSFVec3f p;
    if (leaf && qeGFplaneCursorPoint(sensor, in.x, in.y, world, &p) == 0) leaf->startPoint = p;
}

// A step whose ray misses the plane leaves the value; it is sent all the same.
void step(QeObj *sensor, const QeDragInput &in, QeWorld *world) {
    QePlaneSensor *leaf = leafOf(sensor);
    if (!leaf) return;
    QeSFVec3f p;
    if (qeGFplaneCursorPoint(sensor, in.x, in.y, world, &p) == 0) {
        // The limits apply to the sum, offset included: offset 2, start 1 and point 4 give 5,
        // which a range of 0 to 3 cuts to 3.
        const float x = leaf->offset.x + p.x - leaf->startPoint.x;
        const float y = leaf->offset.y + p.y - leaf->startPoint.y;
        leaf->translation_changed = {
            qeDragOnPlaneClamp(x, leaf->minPosition.x, leaf->maxPosition.x),
            qeDragOnPlaneClamp(y, leaf->minPosition.y, leaf->maxPosition.y), 0.0f};
    }
    qeGFsendEventsWithCreateFunc(&sensor->node, fillTranslation);
}

void finish(QeObj *sensor) {
    QePlaneSensor *leaf = leafOf(sensor);
    // The clamped value is kept, so the next drag goes on from where this one stopped; otherwise
    // every drag starts from the same offset.
    if (leaf && leaf->autoOffset == 1) leaf->offset = leaf->translation_changed;
}

const QeDragSensorKind kind = {qeGEvrmlPlaneSensor, &QeSensorMachines::plane, start, step,
                               finish};

} // namespace

float qeDragOnPlaneClamp(float v, float min, float max) {
    // Equal limits pin the axis, so the sensor slides along the other one only.
    if (max > min) return v < min ? min : v > max ? max : v;
    if (max == min) return min;
    return v;
}

// Solves e.z + t * d.z = 0 for t and puts it into x and y: e = (1, 2, 10) and d = (0.5, 0, -1)
// give t = 10 and the point (6, 2, 0).
int qeGFplaneCursorPoint(QeObj *sensor, int x, int y, QeWorld *world, QeSFVec3f *out) {
    QeSFVec3f e, d;
    if (int status = qeGFsensorCursorRay(sensor, x, y, world, &e, &d); status != 0) return status;
    // A ray almost parallel to the plane has no usable crossing, and the division below would blow
    // up; out stays untouched.
    if (std::fabs(d.z) < 1e-8f) return -1;
    *out = {e.x - e.z * d.x / d.z, e.y - e.z * d.y / d.z, 0.0f};
    return 0;
}

int qeGFfirePlaneSensorWhenMoved(int x, int y, QeObj *node, float hx, float hy, float hz,
                                 QeWorld *world) {
    QE_ASSERT(world != nullptr);
    return qeGFfireDragSensorWhenMoved(kind, QeDragInput{x, y, node, {hx, hy, hz}}, world);
}

int qeGFfirePlaneSensorWhenPressed(int x, int y, QeObj *node, float hx, float hy, float hz,
                                   QeWorld *world) {
    QE_ASSERT(world != nullptr);
    return qeGFfireDragSensorWhenPressed(kind, QeDragInput{x, y, node, {hx, hy, hz}}, world);
}

int qeGFfirePlaneSensorWhenReleased(int x, int y, QeObj *node, float hx, float hy, float hz,
                                    QeWorld *world) {
    QE_ASSERT(world != nullptr);
    return qeGFfireDragSensorWhenReleased(kind, QeDragInput{x, y, node, {hx, hy, hz}}, world);
}
