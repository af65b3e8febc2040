// world.cpp: the current world and the life cycle of world records.
#include "world.h"

#include "frontend.h"
#include "instance.h"

QeWorld *qeGetCurrentWorld() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst ? inst->currentWorld : nullptr;
}
