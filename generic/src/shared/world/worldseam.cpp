// worldseam.cpp: the registration point of the renderer-side world services,
// and their defaults.
#include "worldseam.h"

namespace {

// Fills the slots that take a world and return a status. The 0 reads as success, so without a
// renderer deleteCameraTable and freeRenderingRecord never hold up a caller that stops at -1.
int nothingToDo(QeWorld *) {
    return 0;
}
void noStep() {}
void noState(QeObj *, int) {}
// Answers -1 where showWorld's default answers 0, so a caller of showOverlays can tell that no
// overlay was drawn.
int noPicture(QeWorld *) {
    return -1;
}
// Stands in for closeViewer as well as pendingTextureCount, since both take nothing and return an
// int.
int noTextures() {
    return 0;
}
// The three out pointers are left unwritten, so x, y and inView hold nothing usable after a -1.
int noCamera(QeWorld *, const QeSFVec3f *, int *, int *, int *) {
    return -1;
}
int noDrawing(QeObj *) {
    return 0;
}
int noFrame(QeObj *, int) {
    return 0;
}
int noLeafDrawing(QeLeaf *) {
    return 0;
}
void noLeafMode(QeLeaf *, int) {}
float noRatio(QeWorld *) {
    return 0;
}
int noMovie(QeUrlHash *, int *, int *, int *, int *, QeUrlHash **) {
    return -1;
}

// The values are positional and must follow the member order of QeWorldSeam. Many neighbours share
// a signature, so a swapped pair would still compile; the eleventh value, for example, is
// noPicture because showOverlays is the eleventh member.
const QeWorldSeam kDefaults = {
    nothingToDo, nothingToDo, nothingToDo, noStep,      noStep,        nothingToDo,
    nothingToDo, nothingToDo, nothingToDo, nothingToDo, noPicture,     nothingToDo,
    noStep,      noStep,      noState,     noState,     noTextures,    noStep,
    noCamera,    noDrawing,   noFrame,     noDrawing,   noLeafDrawing, noDrawing,
    noDrawing,   noLeafMode,  noState,     noRatio,     noTextures,    noMovie,
};
QeWorldSeam gSeam = kDefaults;

// Takes over one member when it is set.
template <class F> void take(F *slot, F given) {
    if (given) *slot = given;
}

} // namespace

void qeSetWorldSeam(const QeWorldSeam *seam) {
    // Starting from the defaults makes each call replace the one before: registering lockRender
    // alone and then showWorld alone leaves lockRender at noStep. The argument must therefore not
    // be the reference that qeWorldSeam returns, which this line would reset before it is read;
    // pass a changed copy.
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
    take(&gSeam.showOverlays, seam->showOverlays);
    take(&gSeam.setWorldBackground, seam->setWorldBackground);
    take(&gSeam.startTimeLimit, seam->startTimeLimit);
    take(&gSeam.stopTimeLimit, seam->stopTimeLimit);
    take(&gSeam.setObjState, seam->setObjState);
    take(&gSeam.setObjShapeState, seam->setObjShapeState);
    take(&gSeam.pendingTextureCount, seam->pendingTextureCount);
    take(&gSeam.loadAllPendingTextures, seam->loadAllPendingTextures);
    take(&gSeam.projectPoint, seam->projectPoint);
    take(&gSeam.videoNextFrame, seam->videoNextFrame);
    take(&gSeam.videoSetFrame, seam->videoSetFrame);
    take(&gSeam.setObjTexture, seam->setObjTexture);
    take(&gSeam.setLeafTexture, seam->setLeafTexture);
    take(&gSeam.setBoundingBox, seam->setBoundingBox);
    take(&gSeam.deleteBoundingBox, seam->deleteBoundingBox);
    take(&gSeam.setLeafDrawMode, seam->setLeafDrawMode);
    take(&gSeam.setObjDrawMode, seam->setObjDrawMode);
    take(&gSeam.worldCountRatio, seam->worldCountRatio);
    take(&gSeam.closeViewer, seam->closeViewer);
    take(&gSeam.movieFormat, seam->movieFormat);
}

const QeWorldSeam &qeWorldSeam() {
    return gSeam;
}
