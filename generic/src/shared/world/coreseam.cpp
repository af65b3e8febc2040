// coreseam.cpp: the registration point of the core's start-up services, and
// their defaults.
#include "coreseam.h"

namespace {

int viewerOpened() {
    return 0;
}
void noBookmarks() {}

const QeCoreSeam kDefaults = {viewerOpened, noBookmarks, noBookmarks, noBookmarks};
// Starting from the defaults keeps each slot callable before registration, so callers need no null
// test.
QeCoreSeam gSeam = kDefaults;

} // namespace

void qeSetCoreSeam(const QeCoreSeam *seam) {
    // Resets to the defaults first, so a member left null in this call also drops what an earlier
    // call had installed.
    gSeam = kDefaults;
    if (!seam) return;
    if (seam->renderInitViewer) gSeam.renderInitViewer = seam->renderInitViewer;
    if (seam->readBookmark) gSeam.readBookmark = seam->readBookmark;
    if (seam->saveBookmark) gSeam.saveBookmark = seam->saveBookmark;
    if (seam->deleteAllBookmarks) gSeam.deleteAllBookmarks = seam->deleteAllBookmarks;
}

const QeCoreSeam &qeCoreSeam() {
    return gSeam;
}
