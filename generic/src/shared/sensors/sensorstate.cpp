// sensorstate.cpp: the start and release of the pointing-device sensor states.
#include "sensorstate.h"

#include "sensormachine.h"
#include "world.h"

void qeInitSensorStates(QeWorld *world) {
    world->touchSensorState = QeTouchSensorState{};
    world->planeSensorState = QePlaneSensorState{};
    world->sphereSensorState = QeSphereSensorState{};
    // A world made where another was must not inherit its machines.
    qeDropSensorMachines(world);
}

void qeClearSensorStates(QeWorld *world) {
    // The machines name objects of the world only, which go with it.
    qeInitSensorStates(world);
}
