// worldseam.cpp: the registration point of the renderer-side world services,
// and their defaults.
#include "worldseam.h"

namespace {

int nothingToDo(QeWorld *) {
    return 0;
}

const QeWorldSeam kDefaults = {nothingToDo, nothingToDo, nothingToDo};
QeWorldSeam gSeam = kDefaults;

} // namespace

void qeSetWorldSeam(const QeWorldSeam *seam) {
    gSeam = kDefaults;
    if (!seam) return;
    if (seam->setCameraTable) gSeam.setCameraTable = seam->setCameraTable;
    if (seam->deleteCameraTable) gSeam.deleteCameraTable = seam->deleteCameraTable;
    if (seam->freeRenderingRecord) gSeam.freeRenderingRecord = seam->freeRenderingRecord;
}

const QeWorldSeam &qeWorldSeam() {
    return gSeam;
}
