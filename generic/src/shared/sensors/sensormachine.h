// sensormachine.h: the machines of the pointing-device sensors (TouchSensor,
// PlaneSensor, SphereSensor) of each world, the search for the sensor that
// governs a picked object, and the drag machine the PlaneSensor and the
// SphereSensor share.
//
// Each machine keeps what lasts between two mouse requests. A world's
// machines are made on their first use and kept beside the world record,
// looked up by the world; the world's sensor-state init and clear
// (sensorstate.h) drop them, so a world starts and ends with none. The
// objects named are not owned: an object that is deleted is forgotten by
// every machine (qeForgetSensorObj, from the object's delete path), so that no
// later request reaches a freed object.
#pragma once

#include "funsf.h"

#include <cstdint>

struct QeObj;
struct QeWorld;

// The TouchSensor machine.
struct QeTouchSensorMachine {
    int32_t state;          // 0 idle, 1 over an object, 2 pressed over the hit object,
                            // 3 pressed over another object, 4 pressed over nothing
    QeObj *pSensor;         // the sensor governing the object under the cursor (or pressed)
    QeObj *pNodeUnderCursor; // the object under the cursor as last reported, or null
    QeObj *pRefHitNode;     // the object under the cursor when the button went down
};

// The drag of a PlaneSensor or a SphereSensor.
struct QeDragSensorMachine {
    int32_t state; // 0 no sensor under the cursor, 1 over one, 2 pressed without one,
                   // 3 dragging
    QeObj *sensor; // the sensor found for the object under the cursor, or dragged
    QeObj *node;   // the object under the cursor for which it was found
};

// The three machines of a world.
struct QeSensorMachines {
    QeTouchSensorMachine touch; // the TouchSensor machine
    QeDragSensorMachine plane;  // the PlaneSensor drag
    QeDragSensorMachine sphere; // the SphereSensor drag
};

// The world's machines, made at their start on first need; null for a null
// world or without memory.
QeSensorMachines *qeGetSensorMachines(QeWorld *world);
// The world's machines dropped (at its sensor-state init and clear).
void qeDropSensorMachines(QeWorld *world);
// Every machine of the object's world forgets obj (a machine that was
// pressing or dragging it goes back to idle), and so does the front end's
// mouse and drag state through the hook; called as an object is freed.
void qeForgetSensorObj(QeObj *obj);
// The front end's part of forgetting an object; null for none.
void qeSetSensorForgetHook(void (*hook)(QeObj *obj));

// The sensor of that node type governing obj: the first child of that type of
// obj or of the nearest ancestor flagged QE_OBJ_HAS_SENSOR, searching from
// obj upwards; null when none.
QeObj *qeGFfindSensorObj(QeObj *obj, int vrmlType);
// The sensor governing a picked node: the search from its parent. A
// TouchSensor or (for the drags, whose leaves hold the file's enabled) any
// pointing sensor whose enabled is not exactly 1 counts as none, and the
// search does not go further up for it. Null for a null node or one without
// parent.
QeObj *qeGFfindEnabledSensorObj(QeObj *node, int vrmlType);

// The mouse event a drag machine gets: the pointer in the view window's
// client pixels, the picked object (or null) and the picked point in world
// coordinates.
struct QeDragInput {
    int x, y;        // pointer, client pixels
    QeObj *node;     // the picked object, or null
    QeSFVec3f hit;   // picked point, world coordinates
};

// What differs between the PlaneSensor and the SphereSensor drags.
struct QeDragSensorKind {
    int vrmlType;                                          // 56 or 66
    QeDragSensorMachine QeSensorMachines::*machine;        // the world's record
    void (*start)(QeObj *sensor, const QeDragInput &in, QeWorld *world); // at the press
    void (*step)(QeObj *sensor, const QeDragInput &in, QeWorld *world);  // a move: step, send
    void (*finish)(QeObj *sensor);                         // at the release
};

// The three transitions of a drag machine; 0.
int qeGFfireDragSensorWhenMoved(const QeDragSensorKind &kind, const QeDragInput &in,
                                QeWorld *world);
int qeGFfireDragSensorWhenPressed(const QeDragSensorKind &kind, const QeDragInput &in,
                                  QeWorld *world);
int qeGFfireDragSensorWhenReleased(const QeDragSensorKind &kind, const QeDragInput &in,
                                   QeWorld *world);

// The cursor's ray in the sensor's local coordinates: its start E (the eye,
// or in a parallel view the eye moved across to the point) and the direction
// d (not normalised) through the client point (x, y), from the world's
// active camera. 0, -1 without a camera, or a failed query's status.
int qeGFsensorCursorRay(QeObj *sensor, int x, int y, QeWorld *world, QeSFVec3f *eye,
                        QeSFVec3f *direction);
