// worldseam.cpp: the registration point of the renderer-side world services,
// and their defaults.
#include "worldseam.h"

namespace {

// One function serves the slots that take a world and return a status; its 0 lets creation and
// teardown go on without a renderer.
int nothingToDo(QeWorld *) {
    return 0;
}
void noStep() {}
void noState(QeObj *, int) {}
int noTextures() {
    return 0;
}
// Writes none of the out values, so a caller must look at the -1 before using them.
int noCamera(QeWorld *, const QeSFVec3f *, int *, int *, int *) {
    return -1;
}

// Positional, in the same order as the take calls in qeSetWorldSeam. Several neighbours have the
// same type, so the compiler would not notice two of them changing places.
const QeWorldSeam kDefaults = {
    nothingToDo, nothingToDo, nothingToDo, noStep,      noStep,      nothingToDo,
    nothingToDo, nothingToDo, nothingToDo, nothingToDo, nothingToDo, noStep,
    noStep,      noState,     noState,     noTextures,  noStep,      noCamera,
};
QeWorldSeam gSeam = kDefaults;

// Takes over one member when it is set.
template <class F> void take(F *slot, F given) {
    // Both arguments must have the same function type F, so pairing members of different
    // signatures does not compile.
    if (given) *slot = given;
}

} // namespace

void qeSetWorldSeam(const QeWorldSeam *seam) {
    // Earlier registrations are dropped here, not added to: a member that is null in this call
    // returns to its default even if a former call had set it.
    gSeam = kDefaults;
    if (!seam) return;
    take(&gSeam.setCameraTable, seam->setCameraTable);
    take(&gSeam.deleteCameraTable, seam->deleteCameraTable);
    take(&gSeam.freeRenderingRecord, seam->freeRenderingRecord);
    take(&gSeam.lockRender, seam->lockRender);
    take(&gSeam.unlockRender, seam->unlockRender);
    take(&gSeam.beforeIncrementalLoading, seam->beforeIncrementalLoading);
    take(&gSeam.beginConstruction, seam->beginConstruction);
    take(&gSeam.endConstruction, seam->endConstruction);
    take(&gSeam.reinitWorld, seam->reinitWorld);
    take(&gSeam.showWorld, seam->showWorld);
    take(&gSeam.setWorldBackground, seam->setWorldBackground);
    take(&gSeam.startTimeLimit, seam->startTimeLimit);
    take(&gSeam.stopTimeLimit, seam->stopTimeLimit);
    take(&gSeam.setObjState, seam->setObjState);
    take(&gSeam.setObjShapeState, seam->setObjShapeState);
    take(&gSeam.pendingTextureCount, seam->pendingTextureCount);
    take(&gSeam.loadAllPendingTextures, seam->loadAllPendingTextures);
    take(&gSeam.projectPoint, seam->projectPoint);
}

const QeWorldSeam &qeWorldSeam() {
    // Refers to the live table, so a reference kept by a caller shows later registrations too.
    return gSeam;
}
