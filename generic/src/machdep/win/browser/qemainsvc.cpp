// qemainsvc.cpp: the registration point of the frame's neighbours and their
// stand-in defaults.
#include "qemainsvc.h"

#include "activeobj.h"
#include "navplace.h"
#include "navstep.h"
#include "person.h"
#include "qeobj.h"
#include "rfbuild.h"
#include "rfframe.h"
#include "world.h"

namespace {

// Holds the single table of functions through which the frame reaches its neighbours. The table
// starts as a copy of the defaults, so every slot can be called before anything registers; most
// defaults do nothing, and those with a result return 0, apart from the renderer's pair and the
// clearing of shared objects, which are real functions. Registration lays a caller's non-null
// entries over the table, and the accessor hands the table out by reference, so a call made
// through it uses whatever is registered at that moment.
void none() {}
void noneInt(int) {}
void noneInt2(int, int) {}
void noneInstance(QeInstance *) {}
void noneWorld(QeWorld *) {}
// The 0 reads differently by slot: success for soundInit and loadWinsock, "not moving" for
// navGetMoveStatus.
int zero() {
    return 0;
}
// As isMultiUserWorld this 0 makes every world count as unshared until a part registers its own
// test.
int zeroWorld(QeWorld *) {
    return 0;
}
int zeroInstance(QeInstance *) {
    return 0;
}

// The person of the camera's world, switched on and placed by the renderer
// and the navigation; the field events follow it from now on.
void setupPerson(QeObj *camera, int) {
    // Static, so that the pointer given to qeSetPersonServices stays valid after this function
    // returns.
    static const QePersonServices services = {qeRenderSetLightState, qeNavPlaceObject,
                                              qeNavGetFrame};
    qeSetPersonServices(&services);
    qePersonRegister();
    // Without a camera there is no world, and without a world no person root; qeSetupPerson is
    // still called, then with null.
    QeWorld *world = camera ? camera->node.world : nullptr;
    qeSetupPerson(world ? world->personRoot : nullptr);
}

// The entries are matched to the members of QeMainServices by position alone. Swapping two of the
// same signature still compiles, so a new member needs its default at the same place here: the
// seventh entry, zero, is soundInit because that is the seventh member.
const QeMainServices defaults = {
    qeRenderInitViewer,
    qeRenderCloseViewer,
    none,
    none,
    none,
    none,
    zero,
    none,
    noneInt,
    noneInt,
    zero,
    none,
    noneInstance,
    noneInstance,
    noneInstance,
    noneInstance,
    zeroWorld,
    zeroWorld,
    setupPerson,
    noneInt,
    noneInt2,
    none,
    noneWorld,
    noneInstance,
    noneInstance,
    noneInstance,
    noneInstance,
    noneInstance,
    noneWorld,
    qeClearActiveObjList,
    [](QeInstance *, int) {},
    zeroInstance,
    noneInstance,
    [](QeInstance *, QeObj *) {},
    [](QeInstance *, QeObj *) {},
    noneInstance,
    zeroInstance,
    noneInstance,
    noneInstance,
    noneWorld,
    noneWorld,
    noneInstance,
    noneInstance,
    [](QeInstance *, int) { return 0; },
    [](QeInstance *, int, int) {},
    zeroWorld,
    noneInt,
    [](QeInstance *, int, int) { return 0; },
    zero,
    [](int *collision, int *walk) {
        // Either pointer may be null when the caller wants only one of the two switches.
        if (collision) *collision = 0;
        if (walk) *walk = 0;
    },
    noneInstance,
};

// Defined after the defaults because it is copied from them, and objects in one file are
// initialised in order of definition.
QeMainServices current = defaults;

// A null value leaves the slot as it was, so a single slot cannot be put back to its default this
// way; only a null table does that, for all slots together.
template <class F> void take(F &slot, F value) {
    if (value) slot = value;
}

} // namespace

void qeSetMainServices(const QeMainServices *s) {
    if (!s) {
        current = defaults;
        return;
    }
    // Parts can register one after another: a table holding only soundInit followed by one holding
    // only navInit leaves both in force. A member added to the struct needs its own line here, or
    // its registration is ignored.
    take(current.renderInitViewer, s->renderInitViewer);
    take(current.renderCloseViewer, s->renderCloseViewer);
    take(current.initInput, s->initInput);
    take(current.termInput, s->termInput);
    take(current.initLogClasses, s->initLogClasses);
    take(current.termLogClasses, s->termLogClasses);
    take(current.soundInit, s->soundInit);
    take(current.soundTerm, s->soundTerm);
    take(current.soundSetOn, s->soundSetOn);
    take(current.soundSetLoad, s->soundSetLoad);
    take(current.loadWinsock, s->loadWinsock);
    take(current.closeWinsock, s->closeWinsock);
    take(current.initInstanceParts, s->initInstanceParts);
    take(current.termInstanceParts, s->termInstanceParts);
    take(current.buildFrameParts, s->buildFrameParts);
    take(current.layoutPanels, s->layoutPanels);
    take(current.soundAutoPlay, s->soundAutoPlay);
    take(current.isMultiUserWorld, s->isMultiUserWorld);
    take(current.setupPerson, s->setupPerson);
    take(current.navSetPersonMode, s->navSetPersonMode);
    take(current.navSetCollisionAndWalk, s->navSetCollisionAndWalk);
    take(current.navInit, s->navInit);
    take(current.soundSetWorld, s->soundSetWorld);
    take(current.refreshAvatarChooser, s->refreshAvatarChooser);
    take(current.connect, s->connect);
    take(current.stopPersonUpdate, s->stopPersonUpdate);
    take(current.exitSharedWorld, s->exitSharedWorld);
    take(current.hidePrivateChat, s->hidePrivateChat);
    take(current.exitProximitySensors, s->exitProximitySensors);
    take(current.clearActiveObjList, s->clearActiveObjList);
    take(current.showNavigationType, s->showNavigationType);
    take(current.createViewpointMenu, s->createViewpointMenu);
    take(current.showMultiUserWindow, s->showMultiUserWindow);
    take(current.openPrivateChat, s->openPrivateChat);
    take(current.startPrivateChat, s->startPrivateChat);
    take(current.askPrivateChat, s->askPrivateChat);
    take(current.logWindowUpdate, s->logWindowUpdate);
    take(current.animateCursor, s->animateCursor);
    take(current.refreshPanels, s->refreshPanels);
    take(current.soundUpdate, s->soundUpdate);
    take(current.tickMovieTextures, s->tickMovieTextures);
    take(current.tickPrivateChat, s->tickPrivateChat);
    take(current.releaseAlert, s->releaseAlert);
    take(current.menuCommand, s->menuCommand);
    take(current.popupMainMenu, s->popupMainMenu);
    take(current.resetEyeTilt, s->resetEyeTilt);
    take(current.navSetWalk, s->navSetWalk);
    take(current.toolCommand, s->toolCommand);
    take(current.navGetMoveStatus, s->navGetMoveStatus);
    take(current.navGetCollisionAndWalk, s->navGetCollisionAndWalk);
    take(current.hideMultiUserWindow, s->hideMultiUserWindow);
}

// The reference is to the live table, not a snapshot, so one that is kept also shows later
// registrations.
const QeMainServices &qeMainSvc() {
    return current;
}
