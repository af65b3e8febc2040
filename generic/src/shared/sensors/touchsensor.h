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

struct QeNode;
struct QeObj;
struct QeWorld;

// ---- the world's TouchSensor machine (sensormachine.h), on the task thread ----

// The pointer moved; node is the object picked under it, or null. 0; -1 for a
// move over nothing in state 4.
int qeGFfireTouchSensorWhenMoved(QeObj *node, QeWorld *world);
// The button went down / up; they act on the objects the machine recorded
// (node is not consulted). 0; -1 with "%s : invalid state transition. state =
// %d" for a transition the machine has not.
int qeGFfireTouchSensorWhenPressed(QeObj *node, QeWorld *world);
int qeGFfireTouchSensorWhenReleased(QeObj *node, QeWorld *world);
// Stores obj as its world's pressed object; -1 with "storeTouchSensorInfo :
// touched object belongs to no world." without a world.
int storeTouchSensorInfo(QeObj *obj);

// ---- fields (node type 73) ----

// Only enabled (SFBool); any other field "%s : invalid field kind. '%s'", -1.
int qeGFsetTouchSensorField(QeNode *node, int fieldId, int dataType, void *value);
// enabled, isActive, isOver, touchTime and the three hit values, each a
// pointer into the leaf; any other "%s : invalid field kind '%s'", -1.
int qeGFgetTouchSensorField(QeNode *node, int fieldId, int *dataType, void **value);
// Registers the pair for node type 73.
int qeGFregisterTouchSensorFieldAccess();
