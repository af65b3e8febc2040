// rftransfer.h: moved objects handed to the scene once per frame, and picking
// the shape under a window point.
//
// A transform setter queues its object (each object once); the next frame's
// flush poses the clumps and lights of every queued object and its
// descendants in one pass. Queueing and picking take the render lock
// themselves; the flush runs under the frame's lock. The task thread also
// hands its moves over as it makes them, so that a pick finds the objects
// where the input so far has put them, however seldom frames are drawn.
#pragma once

#include "funsf.h"
#include "rw.h"

struct QeLeaf;
struct QeObj;
struct QeWorld;

// What a pick found.
struct QePickResult {
    QeObj *object;        // the object owning the picked clump
    void *element;        // by the object's first leaf: clump tag, polygon data or the leaf
    float distance;       // from the camera position to the hit point
    QeSFVec3f point;      // the hit point in world coordinates
    int32_t reserved;     // always 0
    RwClump *clump;       // the picked clump
    int32_t normalValid;  // 1 when normal is set
    QeSFVec3f normal;     // unit normal of the picked polygon, towards the viewer
};

int qeRenderAddObjToTransferedObjList(QeObj *obj);      // 0, -1 without a record, -5
int qeRenderRemoveObjFromTransferedObjList(QeObj *obj); // 0
int qeRenderTransferObjList(QeWorld *world);            // 0 / -1 (the list is kept)
// The flush outside a frame, taking the render lock: for a thread that holds
// the world's objects (the instance's object semaphore), as a frame's does.
// 0 also without a rendering record; -1 when the flush failed.
int qeRenderTransferObjListNow(QeWorld *world);
int qeRenderTransferObj(QeObj *obj);
int qeRenderTransformQeShape(QeLeaf *leaf);
int qeRenderTransformQeLight(QeLeaf *leaf);
// Points the world's head light from the eye along the eye's view, for the
// frame about to be drawn: navigation tilts (and in free navigation turns)
// the eye alone, not the person whose tree holds the light. 0 / -1.
int qeRenderPoseHeadLight(QeWorld *world, QeObj *eye);
RwClump *qeRwGetLeafClump(QeLeaf *leaf);

// The shape under window point (x, y): 0, -1 (outside the viewport or a
// failure), -7 when nothing is hit. A text is met on its strokes, and
// anywhere in its box (between its letters and lines too) when the pick-box
// test takes it.
int qePickupQeShape(QeWorld *world, int x, int y, QePickResult *result);
// The objects a pick meets by their whole pick box (nonzero): the input
// registers what a click reaches. Null, as at the start: none.
using QePickBoxTest = int (*)(QeObj *obj);
void qeRenderSetPickBoxTest(QePickBoxTest test);
QePickBoxTest qeRenderPickBoxTestInForce();
int qeRFxyIsInViewport(RwCamera *camera, int x, int y);
