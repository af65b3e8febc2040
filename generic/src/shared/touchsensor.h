// touchsensor.h: the TouchSensor leaf (type 29). A VRML 2.0 TouchSensor is a
// leaf on its own object, a child of the grouping object whose geometry it
// watches; the scene model puts such children first and flags their parent,
// so that the mouse machine finds the sensor of a picked object among the
// children of its ancestors.
#pragma once

#include "funsf.h"
#include "qeleaf.h"

#include <cstdint>

struct QeTouchSensor : QeLeaf {
    int32_t enabled;               // exactly 1 means enabled
    QeSFVec3f hitNormal_changed;   // last hitNormal_changed
    QeSFVec3f hitPoint_changed;    // last hitPoint_changed
    QeSFVec2f hitTexCoord_changed; // last hitTexCoord_changed
    int32_t isActive;              // last isActive sent, 0 or 1
    int32_t isOver;                // last isOver sent, 0 or 1
    double touchTime;              // last touchTime sent, SFTime seconds
};

// A new leaf of type 29 with every value zero (the caller sets enabled);
// null after the fatal report "qeGFnewQeTouchSensor : can not allocate
// memory".
QeTouchSensor *qeGFnewQeTouchSensor();
// The header's type 29, every value zero. 0.
int qeGFinitQeTouchSensor(QeTouchSensor *leaf);
// The header cleared, every value zero. 0.
int qeGFclearQeTouchSensor(QeTouchSensor *leaf);
// Clears and frees; null gives 0.
int qeGFdeleteQeTouchSensor(QeTouchSensor *leaf);
// dst cleared, then src's header (type only) and every value. 0.
int qeGFcopyQeTouchSensor(QeTouchSensor *dst, const QeTouchSensor *src);
// A new copy; null after "qeGFnewCopyQeTouchSensor : can not allocate
// memory".
QeTouchSensor *qeGFnewCopyQeTouchSensor(const QeTouchSensor *src);
