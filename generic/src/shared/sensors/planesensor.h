// planesensor.h: the PlaneSensor leaf (type 32). A VRML 2.0 PlaneSensor is a
// leaf on its own object, a child of the grouping object whose geometry it
// governs; dragging that geometry moves a point in the sensor's z = 0 plane,
// and the drag keeps its state here between mouse requests.
#pragma once

#include "funsf.h"
#include "qeleaf.h"

#include <cstdint>

struct QePlaneSensor : QeLeaf {
    QeSFVec3f startPoint;          // the cursor's point on the plane at the press; 0 0 0
    int32_t autoOffset;            // exactly 1: a release keeps the translation as offset; 1
    int32_t enabled;               // 1
    QeSFVec2f maxPosition;         // -1 -1
    QeSFVec2f minPosition;         // 0 0
    QeSFVec3f offset;              // 0 0 0
    int32_t isActive;              // 0
    QeSFVec3f trackPoint_changed;  // 0 0 0
    QeSFVec3f translation_changed; // the value sent; 0 0 0
};

// A new leaf of type 32 with the defaults above; null after "%s : can not
// allocate memory." with qeGFnewQePlaneSensor.
QePlaneSensor *qeGFnewQePlaneSensor();
// The header's type 32 and the defaults. 0.
int qeGFinitQePlaneSensor(QePlaneSensor *leaf);
// The header cleared. 0.
int qeGFclearQePlaneSensor(QePlaneSensor *leaf);
// Clears and frees; null gives 0.
int qeGFdeleteQePlaneSensor(QePlaneSensor *leaf);
// src's header (type only) and every value into dst; the record owns
// nothing, so the shallow copy is the same. 0.
int qeGFcopyQePlaneSensor(QePlaneSensor *dst, const QePlaneSensor *src);
int qeGFshallowCopyQePlaneSensor(QePlaneSensor *dst, const QePlaneSensor *src);
// A new copy; null after "qeGFnewCopyQePlaneSensor : can not allocate
// memory.".
QePlaneSensor *qeGFnewCopyQePlaneSensor(const QePlaneSensor *src);

struct QeObj;
struct QeWorld;

// ---- the world's PlaneSensor drag (sensormachine.h), on the task thread ----

// The pointer at client (x, y) over node (or null); the hit point is not
// used. 0.
int qeGFfirePlaneSensorWhenMoved(int x, int y, QeObj *node, float hx, float hy, float hz,
                                 QeWorld *world);
int qeGFfirePlaneSensorWhenPressed(int x, int y, QeObj *node, float hx, float hy, float hz,
                                   QeWorld *world);
int qeGFfirePlaneSensorWhenReleased(int x, int y, QeObj *node, float hx, float hy, float hz,
                                    QeWorld *world);
// Where the cursor's ray meets the sensor's z = 0 plane, sensor-local: 0; -1
// without a camera or when the ray runs parallel to the plane (no point).
int qeGFplaneCursorPoint(QeObj *sensor, int x, int y, QeWorld *world, QeSFVec3f *out);
// One coordinate held within [min, max]: max > min clamps, max == min gives
// min, max < min leaves it (so the default limits clamp nothing).
float qeDragOnPlaneClamp(float v, float min, float max);
