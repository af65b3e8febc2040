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
