// sensorstate.h: the per-world state of the pointing-device sensors
// (TouchSensor, PlaneSensor, SphereSensor), embedded in the world record.
//
// Each machine keeps here what lasts between two mouse requests; the sensor
// modules grow their record. The world starts and clears them through the two
// functions below.
#pragma once

#include <cstdint>

struct QeWorld;

// The TouchSensor machine.
struct QeTouchSensorState {
    int32_t state; // the machine's state; 0 idle
};

// The drag of a PlaneSensor.
struct QePlaneSensorState {
    int32_t state; // the drag's state; 0 no drag
};

// The drag of a SphereSensor.
struct QeSphereSensorState {
    int32_t state; // the drag's state; 0 no drag
};

// All three states to their start; called by the world's init.
void qeInitSensorStates(QeWorld *world);
// All three released and back to their start; called when the contents go.
void qeClearSensorStates(QeWorld *world);
