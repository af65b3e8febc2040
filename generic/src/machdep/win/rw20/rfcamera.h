// rfcamera.h: the one camera of the 3-D layer the whole program draws through,
// set up for each frame from a world's active camera (projection, view
// window, clipping, fog, pose, viewport); the instance's viewport; camera
// queries; projecting a point to the window; and choosing the shown level of
// a world's LOD objects a few per frame.
//
// The view window comes from one computation (viewport aspect) for drawing,
// picking and projection alike, so that they agree with the picture.
#pragma once

#include "funsf.h"
#include "message.h"
#include "rw.h"

struct QeLeaf;
struct QeObj;
struct QeWorld;
struct qeRenderingStruct;

// LOD objects examined per frame at most.
constexpr int QE_LOD_PER_FRAME = 10;

// The shared camera set up from the world's active camera / from a camera
// leaf; null when there is none or it cannot be set up.
RwCamera *qeRwGetCamera(QeWorld *world);
RwCamera *qeRwGetCameraFromQeLeaf(QeLeaf *leaf);
RwCamera *SetQeCameraParameters(QeLeaf *leaf, RwCamera *camera);
int qeRenderTransformQeCamera(QeLeaf *leaf, RwCamera *camera);
// Destroys the shared camera (the renderer's close) / forgets it (its open).
void qeRwDestroySharedCamera();
void qeRwForgetSharedCamera();

// The object's world transform into the 3-D layer's matrix: 0 / -1.
int qeRwGetObjectWRT(QeObj *obj, RwMatrix *matrix);

// Runs use(matrix) on the pushed scratch matrix holding the object's world
// transform, then pops it: use's status, or -1 after a fatal report naming
// name when the matrix cannot be pushed, filled or popped.
template <class Use> int qeRwWithObjectMatrix(QeObj *obj, const char *name, Use use) {
    RwMatrix *m = RwPushScratchMatrix();
    if (!m) {
        qeFatalError("%s : %s", name, "cannot push scratch matrix");
        return -1;
    }
    int status = qeRwGetObjectWRT(obj, m);
    if (status == 0) status = use(m);
    if (!RwPopScratchMatrix()) {
        qeFatalError("%s : %s", name, "cannot pop scratch matrix");
        return -1;
    }
    return status;
}

// The instance's viewport; without an instance the get answers zeros.
void qeRwSetViewport(int x, int y, int width, int height);
void qeRwGetViewport(int *x, int *y, int *width, int *height);
int qeRenderSetViewport(void *ignored, int x, int y, int width, int height);
int qeRenderGetViewport(void *ignored, int *x, int *y, int *width, int *height);
int qeRenderGetViewport2(void *ignored, int *x, int *y, int *width, int *height);
void qeRenderSetViewParam(float value);

// Camera queries: 0, or -1 after a fatal report.
int qeRenderGetCameraViewWindow(QeObj *camera, float *width, float *height);
int qeRenderGetActiveCameraViewWindow(QeWorld *world, float *width, float *height);
int qeRenderGetCameraNearClipping(QeObj *camera, float *distance);
int qeRenderGetActiveCameraNearClipping(QeWorld *world, float *distance);
int qeRenderGetCameraFarClipping(QeObj *camera, float *distance);
int qeRenderGetActiveCameraFarClipping(QeWorld *world, float *distance);
int qeRenderGetCameraLookAt(QeObj *camera, QeSFVec3f *out);
int qeRenderGetActiveCameraLookAt(QeWorld *world, QeSFVec3f *out);
int qeRenderGetCameraLookUp(QeObj *camera, QeSFVec3f *out);
int qeRenderGetActiveCameraLookUp(QeWorld *world, QeSFVec3f *out);

// Levels of detail: at most QE_LOD_PER_FRAME objects examined and one changed
// per frame, the next frame going on where this one stopped. 0 / -1.
int qeRwEvalAllLOD(QeWorld *world);
// 0 when the object changed its level, -1 when not.
int qeRwEvalLOD(QeObj *lod, const QeSFVec3f *eye, const QeSFVec3f *direction, float cosine);

// Window position of a world point: 0 (in-view 0 when it lies behind the
// camera or out of the viewport), -1 without an active camera.
int qeRenderProjectPoint(QeWorld *world, const QeSFVec3f *point, int *x, int *y, int *inView);

// Small helpers of the renderer's layer.
RwScene *qeRwGetScene(QeWorld *world);
void *qeRwGetUpdateWindow(QeWorld *world);
void *qeRwGetShowDC(QeWorld *world);
void *qeRwGetLeafHandle(QeLeaf *leaf);
// On: into the scene of the world the clump's object belongs to (null when
// that world has none); off: out of its scene.
RwClump *qeRwSetClumpState(RwClump *clump, int on);
RwLight *qeRwSetLightState(RwLight *light, int on);
