// worldsvc.cpp: the registration point of the services a world's life needs
// of later parts, and their defaults.
#include "worldsvc.h"

#include "activeobj.h"
#include "qelist.h"
#include "qescript.h"
#include "world.h"

namespace {

// Without navigation no context is ever made.
void forgetNaviContext(QeWorld *world) {
    world->naviContext = nullptr;
}
int noSound(QeWorld *) {
    return 0;
}
void clearActiveObjs(QeWorld *world) {
    qeClearActiveObjList(world);
}
// Without the front end no thread waits on a request.
int closeSyncQueue(QeWorld *world) {
    world->syncQueueClosed = 1;
    qeFreeSlist(&world->syncQueue, nullptr);
    return 0;
}

// Without navigation a new camera has no context to reset.
void noNavInit(QeWorld *) {}
// Without navigation there is no context to tune.
int noNavTune(QeWorld *, const QeNavTuning *) {
    return -1;
}

// The script state and the active-object list are the core's own.
const QeWorldServices kDefaults = {qeScriptInit,    qeScriptTerm,   forgetNaviContext, noSound,
                                   clearActiveObjs, closeSyncQueue, noNavInit,         noNavTune};
QeWorldServices current = kDefaults;

} // namespace

void qeSetWorldServices(const QeWorldServices *services) {
    if (!services) {
        current = kDefaults;
        return;
    }
    if (services->scriptInit) current.scriptInit = services->scriptInit;
    if (services->scriptTerm) current.scriptTerm = services->scriptTerm;
    if (services->navFreeContext) current.navFreeContext = services->navFreeContext;
    if (services->soundSetWorld) current.soundSetWorld = services->soundSetWorld;
    if (services->clearActiveObjList) current.clearActiveObjList = services->clearActiveObjList;
    if (services->removeAllSyncQueue) current.removeAllSyncQueue = services->removeAllSyncQueue;
    if (services->navInit) current.navInit = services->navInit;
    if (services->navTune) current.navTune = services->navTune;
}

const QeWorldServices &qeWorldServices() {
    return current;
}
