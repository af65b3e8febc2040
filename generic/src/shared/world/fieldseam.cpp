// fieldseam.cpp: the registration point of the services the node field events
// need, and their defaults.
#include "fieldseam.h"

namespace {

int noSnapshot(QeObj *, QeSFImage *) {
    return -1;
}
int nothingToDo(QeWorld *) {
    return 0;
}
int noHeadLight(QeObj *, int) {
    return -1;
}
void noMenu(QeInstance *) {}

const QeFieldSeam kDefaults = {
    noSnapshot, nothingToDo, nothingToDo, nothingToDo, noHeadLight, noMenu,
};
QeFieldSeam gSeam = kDefaults;

// Takes over one member when it is set.
template <class F> void take(F *slot, F given) {
    if (given) *slot = given;
}

} // namespace

void qeSetFieldSeam(const QeFieldSeam *seam) {
    gSeam = kDefaults;
    if (!seam) return;
    take(&gSeam.takeSnapshot, seam->takeSnapshot);
    take(&gSeam.destroyWorldBgTexture, seam->destroyWorldBgTexture);
    take(&gSeam.attachPersonToBoundCamera, seam->attachPersonToBoundCamera);
    take(&gSeam.adjustPersonToBoundCamera, seam->adjustPersonToBoundCamera);
    take(&gSeam.setHeadLight, seam->setHeadLight);
    take(&gSeam.updateHeadlightMenu, seam->updateHeadlightMenu);
}

const QeFieldSeam &qeFieldSeam() {
    return gSeam;
}
