// worldsvc.cpp: the registration point of the services a world's life needs
// of later parts, and their defaults.
#include "worldsvc.h"

#include "qelist.h"
#include "world.h"

namespace {

// Without a script language there is no state to make or free.
int noScriptState(QeWorld *, int) {
    return 0;
}
// Without navigation no context is ever made.
void forgetNaviContext(QeWorld *world) {
    world->naviContext = nullptr;
}
int noSound(QeWorld *) {
    return 0;
}
// Without the shared-world client nothing else refers to the list.
void freeActiveObjCells(QeWorld *world) {
    qeFreeSlist(&world->activeObjects, nullptr);
}
// Without the front end no thread waits on a request.
int closeSyncQueue(QeWorld *world) {
    world->syncQueueClosed = 1;
    qeFreeSlist(&world->syncQueue, nullptr);
    return 0;
}

void noProto(QeProto *) {}

const QeWorldServices kDefaults = {noScriptState,  noScriptState,      forgetNaviContext,
                                   noSound,        freeActiveObjCells, closeSyncQueue,
                                   noProto};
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
    if (services->deleteProto) current.deleteProto = services->deleteProto;
}

const QeWorldServices &qeWorldServices() {
    return current;
}
