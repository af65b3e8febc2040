// qehook.cpp: the process-wide and per-world clean-up hook tables.
#include "qehook.h"

#include "world.h"

namespace {

QeHookFn hooks[QE_MAX_HOOKS];
uint16_t hookCount = 0;

} // namespace

void qeInitHooks() {
    hookCount = 0;
}

void qeInitWorldHooks(QeWorld *world) {
    if (world) world->hookCount = 0;
}

int qeAddHook(QeHookFn fn) {
    if (!fn || hookCount >= QE_MAX_HOOKS) return -1;
    hooks[hookCount++] = fn;
    return 0;
}

int qeAddWorldHook(QeWorld *world, QeWorldHookFn fn) {
    if (!world || !fn || world->hookCount >= QE_MAX_HOOKS) return -1;
    world->hooks[world->hookCount++] = fn;
    return 0;
}

// The last registered runs first: later hooks may use what earlier ones free.
void qeCallHooks() {
    for (int i = hookCount; i-- > 0;)
        hooks[i]();
}

void qeCallWorldHooks(QeWorld *world) {
    if (!world) return;
    for (int i = world->hookCount; i-- > 0;)
        world->hooks[i](world);
}
