// rfframe.h: the renderer's outer shell: opening and closing the 3-D layer,
// each world's rendering record, drawing one frame of a world from its active
// camera, the front end's overlays, a viewpoint's 128 x 128 snapshot, and the
// scene statistics.
//
// Opening the renderer also registers its functions with the scene objects
// (objseam.h), the world's life (worldseam.h) and the camera module.
#pragma once

#include "qeftime.h"

#include "funsf.h"
#include "rw.h"

struct QeObj;
struct QeUrlHash;
struct QeWorld;

// What the front end paints over a finished frame, in this order; a null
// member paints nothing.
struct QeOverlayPainters {
    void (*labels)(RwDrawSurface *surface);       // the object labels
    void (*dragFeedback)(RwDrawSurface *surface); // the mouse-drag feedback
    void (*panel)(RwDrawSurface *surface);        // the 3-D panel overlays
};
// Takes over the non-null members; null removes every painter.
void qeRenderSetOverlayPainters(const QeOverlayPainters *painters);
// The painters in force.
QeOverlayPainters qeRenderOverlayPaintersInForce();

enum { QE_SNAPSHOT_SIZE = 128 }; // side of a viewpoint snapshot in pixels

int qeRenderInitViewer();  // 0, -1, or -5 when the layer is out of memory
int qeRenderCloseViewer(); // 0

// The deadline of the building ahead: 500 ms from now, and whether one is
// set. Building may stop early at it; nothing in the renderer does yet.
struct QeRenderTimeLimit {
    int on;           // 1 while the loader builds under the deadline
    QeFtime deadline; // when the building ought to pause
};
void qeRenderStartTimeLimit();
void qeRenderStopTimeLimit();
const QeRenderTimeLimit &qeRenderGetTimeLimit();
// Draws one frame under the caller's render lock: 0 / -1.
int qeRenderShowWorld(QeWorld *world);
// Under the caller's render lock, what is painted over the world painted
// again over the world's last frame, without drawing the world: 0, or -1 when
// the world has no picture of the camera's size (no frame yet), in which case
// nothing was shown.
int qeRenderShowOverlays(QeWorld *world);

int qeRwInitRWStruct(QeWorld *world); // 0 / -5
int qeRwFreeRWStruct(QeWorld *world); // 0 / -1 (the record is kept)
struct qeRenderingStruct;
int qeRwDestroyScene(qeRenderingStruct *record);
int qeRwDestroyBackdrop(qeRenderingStruct *record);
int qeRwDestroyTexture(QeUrlHash *entry);
int qeRenderBeginConstruction(QeWorld *world);
int qeRenderEndConstruction(QeWorld *world);
int qeRenderGetConstructionFlag(QeWorld *world);
int qeRenderSetWorldWindow(QeWorld *world, void *window, void *deviceContext);

// The camera's view, the person shown, into a width x height image (the
// middle of the viewport, which grows for a larger one); its pixels are the
// texture of qeRFgetSnapshotTexture, made again when the size changes. Takes
// the render lock itself. 0 / -1.
int qeRFtakeSnapshot(QeObj *camera, QeSFImage *image, int width, int height);
// A viewpoint's 128 x 128 snapshot.
inline int qeRFtakeSnapshot(QeObj *camera, QeSFImage *image) {
    return qeRFtakeSnapshot(camera, image, QE_SNAPSHOT_SIZE, QE_SNAPSHOT_SIZE);
}
// The texture a snapshot rendered into, null before the first one.
RwTexture *qeRFgetSnapshotTexture(const QeSFImage *image);
int qeRFcopyImage(RwTexture **out, RwTexture *texture);
int qeRFdeleteImage(RwTexture *texture);
int qeRFgetStatistics(QeWorld *world);
