// sensorstate.cpp: the start and release of the pointing-device sensor states.
#include "sensorstate.h"

#include "world.h"

void qeInitSensorStates(QeWorld *world) {
    world->touchSensorState = QeTouchSensorState{};
    world->planeSensorState = QePlaneSensorState{};
    world->sphereSensorState = QeSphereSensorState{};
}

void qeClearSensorStates(QeWorld *world) {
    // The states hold nothing of their own yet.
    qeInitSensorStates(world);
}
