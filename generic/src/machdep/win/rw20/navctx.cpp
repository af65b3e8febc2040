// navctx.cpp: the navigation context of a world.
#include "navctx.h"

#include "message.h"
#include "qealloc.h"
#include "world.h"
#include "worldsvc.h"

namespace {

QeNaviContext *newContext(QeWorld *world) {
    auto *c = qeNew<QeNaviContext>();
    if (!c) return nullptr;
    c->collisionSwitch = 1;
    c->accelThresholdY = 150.0f;
    c->accelThresholdX = 150.0f;
    c->accelThresholdTime = 10000.0f;
    world->naviContext = c;
    return c;
}

} // namespace

void qeNavInitWorld(QeWorld *world) {
    if (!world) {
        qeFatalError("qeNavInit: can't get current world");
        return;
    }
    QeNaviContext *c = world->naviContext ? world->naviContext : newContext(world);
    if (!c) return;
    c->mode = 0;
    c->autoSteps = 0;
    c->forwardSpeed = c->turnSpeed = c->turnAngle = 0.0f;
    c->dragDx = c->dragDy = 0.0f;
}

void qeNavInit() {
    qeNavInitWorld(qeGetCurrentWorld());
}

void qeNavFreeContext(QeWorld *world) {
    if (!world) return;
    qeFree(world->naviContext);
    world->naviContext = nullptr;
}

void qeUFsetBrowserNavigationSpeed(float speed) {
    if (QeWorld *world = qeGetCurrentWorld()) world->navigationSpeed = speed;
}

void qeNavSetCollisionAndWalk(int collision, int walk) {
    QeWorld *world = qeGetCurrentWorld();
    QeNaviContext *c = world ? world->naviContext : nullptr;
    if (!c) return;
    c->collisionSwitch = collision;
    c->walkSwitch = walk;
}

int qeNavTuneWorld(QeWorld *world, const QeNavTuning *tuning) {
    QeNaviContext *c = world ? world->naviContext : nullptr;
    if (!c || !tuning) return -1;
    const int declared = c->navInfoApplied;
    if (declared != (tuning->declaration ? 0 : 1)) return declared;
    if (tuning->declaration) c->navInfoApplied = 1;
    if (tuning->hasThreshold) c->accelThresholdY = c->accelThresholdX = tuning->threshold;
    if (tuning->hasThresholdTime) c->accelThresholdTime = tuning->thresholdTime;
    return declared;
}

void qeNavRegister() {
    QeWorldServices services{};
    services.navInit = qeNavInitWorld;
    services.navFreeContext = qeNavFreeContext;
    services.navTune = qeNavTuneWorld;
    qeSetWorldServices(&services);
}
