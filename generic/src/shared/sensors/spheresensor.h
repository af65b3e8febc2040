// spheresensor.h: the SphereSensor leaf (type 33). A VRML 2.0 SphereSensor is
// a leaf on its own object, a child of the grouping object whose geometry it
// governs; dragging that geometry turns an invisible sphere about the
// sensor's origin, and the drag keeps its state here between mouse requests.
#pragma once

#include "funsf.h"
#include "qeleaf.h"
#include "qequat.h"

#include <cstdint>

struct QeSphereSensor : QeLeaf {
    float radius;                  // sphere radius, set at each press; 0
    QeSFVec3f pressPoint;          // the cursor's point on the sphere at the press, sensor-local
    QeSFVec3f referencePoint;      // where the current drag increment is measured from
    QeQuat dragRotation;           // rotation gathered up to the reference point; identity
    int32_t autoOffset;            // exactly 1: a release keeps the rotation as the offset; 1
    int32_t enabled;               // 1
    QeSFRotation offset;           // 0 1 0 0
    int32_t isActive;              // 0
    QeSFRotation rotation_changed; // the value sent; 0 1 0 0
    QeSFVec3f trackPoint_changed;  // 0 0 0
};

// A new leaf of type 33 with the defaults above; null after "%s : can not
// allocate memory." with qeGFnewQeSphereSensor.
QeSphereSensor *qeGFnewQeSphereSensor();
// The header's type 33 and the defaults. 0.
int qeGFinitQeSphereSensor(QeSphereSensor *leaf);
// The header cleared. 0.
int qeGFclearQeSphereSensor(QeSphereSensor *leaf);
// Clears and frees; null gives 0.
int qeGFdeleteQeSphereSensor(QeSphereSensor *leaf);
// src's header (type only) and every value into dst; the record owns
// nothing, so the shallow copy is the same. 0.
int qeGFcopyQeSphereSensor(QeSphereSensor *dst, const QeSphereSensor *src);
int qeGFshallowCopyQeSphereSensor(QeSphereSensor *dst, const QeSphereSensor *src);
// A new copy; null after "qeGFnewCopyQeSphereSensor : can not allocate
// memory.".
QeSphereSensor *qeGFnewCopyQeSphereSensor(const QeSphereSensor *src);

struct QeObj;
struct QeWorld;

// ---- the world's SphereSensor drag (sensormachine.h), on the task thread ----

// The pointer at client (x, y) over node (or null), the picked point (hx, hy,
// hz) in world coordinates. 0.
int qeGFfireSphereSensorWhenMoved(int x, int y, QeObj *node, float hx, float hy, float hz,
                                  QeWorld *world);
int qeGFfireSphereSensorWhenPressed(int x, int y, QeObj *node, float hx, float hy, float hz,
                                    QeWorld *world);
int qeGFfireSphereSensorWhenReleased(int x, int y, QeObj *node, float hx, float hy, float hz,
                                     QeWorld *world);
// The point of the sphere of radius r about the sensor's origin under the
// client point (x, y), sensor-local; where the ray misses, the substitute of
// adjustCursor3dPosition. 0 or -1.
int calcCursor3dPosition(float r, int x, int y, QeObj *sensor, QeWorld *world, QeSFVec3f *out);
// The substitute point for a cursor ray from eye e along the unit direction d
// that misses the sphere: the point nearest the eye turned towards the
// cursor, by the angle at the outline growing with the distance beyond it.
// 0; -1 with "%s : radius is too small.", "%s : viewpoint is inside the
// sensor sphere.", "%s : inner product of cursorVec and viewpoint == 0" or
// "%s : fail to generate axis for rotation.".
int adjustCursor3dPosition(float r, const QeSFVec3f *e, const QeSFVec3f *d, QeSFVec3f *out);
