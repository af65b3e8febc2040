// rfcamera.cpp: the shared camera, the viewport, camera queries, projection
// and levels of detail.
#include "rfcamera.h"

#include "camera.h"
#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "mwworldrec.h"
#include "objext.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"
#include "rfbuild.h"
#include "rfrecord.h"
#include "world.h"

#include <cmath>

namespace {

// Each camera query and each setup re-aims this one object, so the settings behind a pointer from
// qeRwGetCamera or qeRwGetCameraFromQeLeaf hold only until the next call made for another leaf.
// Read what you need before asking again.
RwCamera *gCamera = nullptr; // the shared camera, made on first use
// Kept between calls and shared by all worlds, so qeRwEvalAllLOD checks it against the count of
// the world at hand before using it.
int gLodCursor = 0;          // next LOD object to examine

// The near plane is never set closer than this: a file's 0.1 becomes 0.3.
constexpr float kMinNear = 0.3f;
// Stands in for a far distance that is zero, negative or unusable, before the world's limits are
// applied.
constexpr float kNoFar = 1e8f;

// After a failed creation gCamera stays null, so the next call tries again and reports again.
RwCamera *sharedCamera() {
    if (gCamera) return gCamera;
    gCamera = RwCreateCamera(1024, 768, nullptr);
    if (!gCamera) {
        qeFatalError("%s : %s", "qeRwGetCamera()", "cannot create camera");
        return nullptr;
    }
    // Both start at 0 so that, if no window size is filled in, the camera keeps the viewport it
    // was created with.
    int w = 0, h = 0;
    qeMainGet3DWindowSize(&w, &h);
    if (w > 0 && h > 0) RwSetCameraViewport(gCamera, 0, 0, w, h);
    return gCamera;
}

// The view window of a camera leaf in a viewport of w x h pixels: the
// viewport's aspect for both the frame and every query. false for a leaf
// that has no projection. The window is half the view: a parallel view's
// half the height the file gives its whole view.
bool viewWindowOf(const QeLeaf *leaf, int w, int h, float *ww, float *wh) {
    // Catches an empty viewport before the division by h, and uses a square aspect for anything a
    // pixel wide or high.
    const bool tiny = w <= 1 || h <= 1;
    const float aspect = tiny ? 1.0f : float(w) / float(h);
    // A lens that would make a view of nothing, a speck or beyond measure
    // (a value 0, below 0, tiny, beyond a float, or a field of view of half
    // a turn and more) draws with the default lens instead.
    if (leaf->type == QE_LEAF_ORTHOGRAPHIC_CAMERA) {
        float height = static_cast<const QeOrthographicCamera *>(leaf)->height;
        if (!qeIsUsableViewHeight(height)) height = QE_CAMERA_DEFAULT_VIEW_HEIGHT;
        // The halving and the aspect product are done in double and narrowed once at the end. A
        // height of 10 in an 800 x 400 viewport gives a half height of 5 and a half width of 10.
        const double half = double(height) / 2;
        *wh = float(half);
        *ww = tiny ? 1.0f : float(aspect * half);
        return true;
    }
    if (leaf->type != QE_LEAF_PERSPECTIVE_CAMERA) return false;
    float angle = static_cast<const QePerspectiveCamera *>(leaf)->heightAngle;
    if (!qeIsUsableHeightAngle(angle)) angle = QE_CAMERA_DEFAULT_HEIGHT_ANGLE;
    // Half the view's height at distance 1 from the eye. A 90 degree angle gives 1, and an 800 x
    // 400 viewport then makes the half width 2.
    const float t = std::tan(angle / 2);
    *wh = tiny ? 1.0f : t;
    *ww = tiny ? 1.0f : aspect * t;
    return true;
}

// The leaf's near and far distances; false for a leaf without them.
bool distancesOf(const QeLeaf *leaf, float *nearD, float *farD) {
    if (leaf->type == QE_LEAF_ORTHOGRAPHIC_CAMERA) {
        const auto *c = static_cast<const QeOrthographicCamera *>(leaf);
        *nearD = c->nearDistance;
        *farD = c->farDistance;
        return true;
    }
    if (leaf->type == QE_LEAF_PERSPECTIVE_CAMERA) {
        const auto *c = static_cast<const QePerspectiveCamera *>(leaf);
        *nearD = c->nearDistance;
        *farD = c->farDistance;
        return true;
    }
    // The outputs are left untouched here, and SetQeCameraParameters skips both clipping planes.
    return false;
}

// Always returns null, so that SetQeCameraParameters can report and leave in one statement.
RwCamera *fail(const char *text) {
    qeFatalError("%s : %s", "SetQeCameraParameters()", text);
    return nullptr;
}

// The far distance after the world's visibility limit and fog; false when the
// fog state cannot be set.
bool limitFar(QeWorld *world, float *farD) {
    // A leaf with no owner has no world, which counts as success and keeps the far distance it
    // came with.
    if (!world) return true;
    // A limit or a fog range beyond a float limits nothing.
    const float limit = world->navigationInfo.visibilityLimit;
    // The limit replaces the camera's far distance rather than taking the smaller of the two, so
    // it can also push the plane out.
    if (limit > 0.00001f && qeIsUsableCameraDistance(limit)) *farD = limit;
    RwScene *scene = qeRwGetScene(world);
    const auto *fog = scene ? static_cast<const QeFog *>(RwGetSceneFogRecord(scene)) : nullptr;
    if (!fog) return true;
    // A usable fog range has the last word, over the visibility limit too: with a limit of 100 and
    // a fog range of 40 the far distance is 40. A range of 0 switches the scene's fog off and
    // leaves the distance alone.
    int state = RW_FOG_OFF;
    if (fog->visibilityRange > 0 && qeIsUsableCameraDistance(fog->visibilityRange)) {
        *farD = fog->visibilityRange;
        state = RW_FOG_ON;
    }
    if (RwSetSceneFog(scene, state) != 1) {
        qeLogWarning("%s : %s", "SetQeCameraParameters()", "cannot set fog state");
        return false;
    }
    return true;
}

// The camera object's first leaf with the shared camera set up from it, for
// the queries; null after the fatal report.
RwCamera *queryCamera(QeObj *camera, const char *name) {
    // The leaf is checked before it is used to set up the camera, so an object of another kind
    // never disturbs the shared camera.
    if (!qeHasCameraLeaf(camera)) {
        qeFatalError("%s : %s", name, "specified obj is not a camera");
        return nullptr;
    }
    RwCamera *c = qeRwGetCameraFromQeLeaf(camera->leaf);
    if (!c) qeFatalError("%s : %s", name, "cannot find the specified camera");
    return c;
}

// Null covers a missing world, a world with no active camera and a failed setup alike; each ends
// in the fatal report under the caller's name.
RwCamera *activeCamera(QeWorld *world, const char *name) {
    RwCamera *c = world ? qeRwGetCamera(world) : nullptr;
    if (!c) qeFatalError("%s : %s", name, "cannot get active camera");
    return c;
}

int clipping(RwCamera *c, bool nearPlane, const char *name, float *out) {
    // A null camera was already reported by queryCamera or activeCamera, which is why their result
    // can be passed straight in.
    if (!c) return -1;
    const float d = nearPlane ? RwGetCameraNearClipping(c) : RwGetCameraFarClipping(c);
    // The layer answers -1 when it has no distance to give; the caller's output is then left
    // unwritten.
    if (d == -1.0f) {
        qeFatalError("%s : %s", name,
                     nearPlane ? "cannot get camera's near clipping" : "cannot get camera's far clipping");
        return -1;
    }
    *out = d;
    return 0;
}

// Follows the same contract as clipping: a null camera fails silently because it was reported
// before, and out is written only on success.
int vectorOf(RwCamera *c, bool at, const char *name, QeSFVec3f *out) {
    if (!c) return -1;
    RwV3d v{};
    if (!(at ? RwGetCameraLookAt(c, &v) : RwGetCameraLookUp(c, &v))) {
        qeFatalError("%s : %s", name,
                     at ? "cannot get camera's \"Look At\" vector" : "cannot get camera's \"Look Up\" vector");
        return -1;
    }
    *out = {v.x, v.y, v.z};
    return 0;
}

// The eye in the object's coordinates, squared distance to the LOD centre.
double eyeDistance2(QeObj *lod, const QeLOD *rec, const QeSFVec3f *eye) {
    // The eye comes in world coordinates. Taking it through the inverse of the object's world
    // transform lets the centre and the ranges be used as the file gives them.
    QeRotateTrans wrt, inv;
    getQeObjWRT(&wrt, lod);
    qeRTinvert(&wrt, &inv);
    QeSFVec3f p = *eye;
    qeRTtransformPointSelf(&inv, &p);
    const double dx = p.x - rec->center.x, dy = p.y - rec->center.y, dz = p.z - rec->center.z;
    // Left squared to spare a root; those who compare with it must square their range.
    return dx * dx + dy * dy + dz * dz;
}

int childCount(const QeObj *obj) {
    int k = 0;
    for (const QeObjCell *c = obj->child.head; c; c = c->next)
        ++k;
    return k;
}

// Whether the level moves from current to level, with the step farther held
// back a little past its range so that an eye on the boundary does not flicker.
bool takesLevel(int current, int level, const QeLOD *rec, double d2) {
    if (current == level) return false;
    // Only a step to the next farther level is held back. A first choice, a move nearer or a jump
    // over several levels is taken at once.
    if (current == -1 || level != current + 1) return true;
    const int n = rec->range.count;
    const float *r = rec->range.values;
    // With ranges 10 and 20, going from level 0 to 1 waits until distance 0.9 * 10 + 0.1 * 20 =
    // 11, and from 1 to 2, past the last range, until 22. Here level is at least 1, since current
    // is at least 0, so r[level - 1] exists.
    const double t = level < n ? 0.9 * r[level - 1] + 0.1 * r[level] : 1.1 * r[n - 1];
    return !(t * t > d2);
}

} // namespace

// Sets the shared camera up afresh from the active camera on each call, so a moved camera or a
// changed viewport is picked up here. A world without an active camera gives null with no message.
RwCamera *qeRwGetCamera(QeWorld *world) {
    if (!sharedCamera()) return nullptr;
    QeObj *active = world ? qeGetActiveCamera(world) : nullptr;
    return active ? qeRwGetCameraFromQeLeaf(active->leaf) : nullptr;
}

RwCamera *qeRwGetCameraFromQeLeaf(QeLeaf *leaf) {
    RwCamera *camera = sharedCamera();
    if (!camera) return nullptr;
    if (!leaf) {
        qeLogWarning("qeRwGetCameraFromQeLeaf : QeLeaf is null.");
        return nullptr;
    }
    // SetQeCameraParameters may fail with only a warning, as when the fog state cannot be set;
    // this report makes every such failure fatal for callers that come this way.
    if (!SetQeCameraParameters(leaf, camera)) {
        qeFatalError("%s : %s", "qeRwGetCameraFromQeLeaf()", "cannot set camera parameters");
        return nullptr;
    }
    return camera;
}

// Applies lens, clipping, placement and viewport in turn. A failure stops at once and undoes
// nothing, so the camera may be left with part of the new settings.
RwCamera *SetQeCameraParameters(QeLeaf *leaf, RwCamera *camera) {
    if (!leaf) {
        qeLogWarning("SetQeCameraParameters : QeLeaf is null.");
        return nullptr;
    }
    int x, y, w, h;
    qeRwGetViewport(&x, &y, &w, &h);
    // Projection and distances come from the owner's lens, which need not be this leaf; the
    // placement below still uses the leaf's own object. A leaf without an owner is its own lens.
    const QeLeaf *lens = leaf->owner ? qeGetCameraLens(leaf->owner) : leaf;
    float ww, wh;
    if (viewWindowOf(lens, w, h, &ww, &wh)) {
        const int projection =
            lens->type == QE_LEAF_ORTHOGRAPHIC_CAMERA ? RW_PARALLEL : RW_PERSPECTIVE;
        if (!RwSetCameraProjection(camera, projection)) return fail("cannot set camera projection");
        if (!RwSetCameraViewwindow(camera, ww, wh)) return fail("cannot set view window");
    }
    float nearD = 0, farD = 0;
    if (distancesOf(lens, &nearD, &farD)) {
        // A distance beyond a float leaves the renderer's own.
        nearD = nearD > kMinNear && qeIsUsableCameraDistance(nearD) ? nearD : kMinNear;
        farD = farD > 0.00001f && qeIsUsableCameraDistance(farD) ? farD : kNoFar;
        if (!RwSetCameraNearClipping(camera, nearD)) return fail("cannot set camera near distance");
        // Must come between the defaulting of farD and the setting of the far plane, because it
        // may replace farD and also switches the scene's fog.
        if (!limitFar(leaf->owner ? leaf->owner->node.world : nullptr, &farD)) return nullptr;
        if (!RwSetCameraFarClipping(camera, farD)) return fail("cannot set camera far distance");
    }
    if (qeRenderTransformQeCamera(leaf, camera) != 0) return nullptr;
    // An empty viewport is not passed on; the camera keeps the one it had.
    if (w > 0 && h > 0 && !RwSetCameraViewport(camera, x, y, w, h)) return fail("cannot set viewport");
    return camera;
}

int qeRenderTransformQeCamera(QeLeaf *leaf, RwCamera *camera) {
    static const char *const kName = "qeRenderTransformQeCamera()";
    return qeRwWithObjectMatrix(leaf->owner, kName, [&](RwMatrix *m) {
        // The layer's camera looks along its own +z, the object along its -z.
        if (!RwRotateMatrix(m, 0, 1, 0, 180, RW_COMBINE_BEFORE)) {
            qeFatalError("%s : %s", kName, "cannot get rotate matrix");
            return -1;
        }
        // The matrix replaces the old placement. Combining would pile up the positions of every
        // leaf this shared camera has served.
        if (!RwTransformCamera(camera, m, RW_COMBINE_REPLACE)) {
            qeFatalError("%s : %s", kName, "cannot transform clump");
            return -1;
        }
        return 0;
    });
}

// Clearing the pointer makes a second call harmless and lets the next use create a new camera.
void qeRwDestroySharedCamera() {
    if (gCamera) RwDestroyCamera(gCamera);
    gCamera = nullptr;
}

// Drops the pointer without destroying the camera, so it fits only when the camera is already gone
// or is destroyed elsewhere; otherwise it leaks.
void qeRwForgetSharedCamera() {
    gCamera = nullptr;
}

int qeRwGetObjectWRT(QeObj *obj, RwMatrix *matrix) {
    if (!obj) return -1;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            // Rows 0 to 2 are the rotation, stored row by row, and row 3 is the translation: r =
            // 1, c = 2 reads m[5], and r = 3, c = 1 reads t.y. Indexing from t.x relies on x, y
            // and z lying next to each other. The matrix's fourth column is not written.
            const float v = r < 3 ? wrt.r.m[3 * r + c] : (&wrt.t.x)[c];
            if (!RwSetMatrixElement(matrix, r, c, v)) {
                qeFatalError("%s : %s", "qeRwGetObjectWRT()", "cannot set matrix element");
                return -1;
            }
        }
    return 0;
}

// The viewport belongs to the current instance and reaches the camera only at its next setup.
// Without an instance the call does nothing.
void qeRwSetViewport(int x, int y, int width, int height) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst) return;
    inst->viewportX = x;
    inst->viewportY = y;
    inst->viewportWidth = width;
    inst->viewportHeight = height;
}

// Without an instance all four are 0, which viewWindowOf treats as a tiny viewport and
// SetQeCameraParameters does not apply.
void qeRwGetViewport(int *x, int *y, int *width, int *height) {
    const QeInstance *inst = qeGetCurrentInstance();
    *x = inst ? inst->viewportX : 0;
    *y = inst ? inst->viewportY : 0;
    *width = inst ? inst->viewportWidth : 0;
    *height = inst ? inst->viewportHeight : 0;
}

int qeRenderSetViewport(void *, int x, int y, int width, int height) {
    qeRwSetViewport(x, y, width, height);
    return 0;
}

int qeRenderGetViewport(void *, int *x, int *y, int *width, int *height) {
    qeRwGetViewport(x, y, width, height);
    return 0;
}

int qeRenderGetViewport2(void *ignored, int *x, int *y, int *width, int *height) {
    return qeRenderGetViewport(ignored, x, y, width, height);
}

void qeRenderSetViewParam(float value) {
    if (QeInstance *inst = qeGetCurrentInstance()) inst->viewParam = value;
}

// Works the window out from the lens and the viewport, without touching the shared camera, unlike
// the clipping and vector queries. Both results are half sizes.
int qeRenderGetCameraViewWindow(QeObj *camera, float *width, float *height) {
    static const char *const kName = "qeRenderGetCameraViewWindow()";
    if (!camera || !camera->leaf) {
        qeFatalError("%s : %s", kName, "not a leaf object");
        return -1;
    }
    int x, y, w, h;
    qeRwGetViewport(&x, &y, &w, &h);
    if (!qeIsCameraLeaf(camera->leaf) ||
        !viewWindowOf(qeGetCameraLens(camera), w, h, width, height)) {
        qeFatalError("%s : %s", kName, "specified obj is not a camera");
        return -1;
    }
    return 0;
}

int qeRenderGetActiveCameraViewWindow(QeWorld *world, float *width, float *height) {
    static const char *const kName = "qeRenderGetActiveCameraViewWindow()";
    RwCamera *c = activeCamera(world, kName);
    if (!c) return -1;
    if (!RwGetCameraViewwindow(c, width, height)) {
        qeFatalError("%s : %s", kName, "cannot get camera's view window");
        return -1;
    }
    return 0;
}

int qeRenderGetCameraNearClipping(QeObj *camera, float *distance) {
    static const char *const kName = "qeRenderGetCameraNearClipping()";
    return clipping(queryCamera(camera, kName), true, kName, distance);
}

int qeRenderGetActiveCameraNearClipping(QeWorld *world, float *distance) {
    static const char *const kName = "qeRenderGetActiveCameraNearClipping()";
    return clipping(activeCamera(world, kName), true, kName, distance);
}

// Gives the distance in effect, after the world's visibility limit and fog, which may differ from
// the one stored in the leaf.
int qeRenderGetCameraFarClipping(QeObj *camera, float *distance) {
    static const char *const kName = "qeRenderGetCameraFarClipping()";
    return clipping(queryCamera(camera, kName), false, kName, distance);
}

int qeRenderGetActiveCameraFarClipping(QeWorld *world, float *distance) {
    static const char *const kName = "qeRenderGetActiveCameraFarClipping()";
    return clipping(activeCamera(world, kName), false, kName, distance);
}

int qeRenderGetCameraLookAt(QeObj *camera, QeSFVec3f *out) {
    static const char *const kName = "qeRenderGetCameraLookAt()";
    return vectorOf(queryCamera(camera, kName), true, kName, out);
}

int qeRenderGetActiveCameraLookAt(QeWorld *world, QeSFVec3f *out) {
    static const char *const kName = "qeRenderGetActiveCameraLookAt()";
    return vectorOf(activeCamera(world, kName), true, kName, out);
}

int qeRenderGetCameraLookUp(QeObj *camera, QeSFVec3f *out) {
    static const char *const kName = "qeRenderGetCameraLookUp()";
    return vectorOf(queryCamera(camera, kName), false, kName, out);
}

int qeRenderGetActiveCameraLookUp(QeWorld *world, QeSFVec3f *out) {
    static const char *const kName = "qeRenderGetActiveCameraLookUp()";
    return vectorOf(activeCamera(world, kName), false, kName, out);
}

// Spreads the work over calls: each one examines at most QE_LOD_PER_FRAME objects from where the
// last one stopped, and starts over at 0 once the end is reached.
int qeRwEvalAllLOD(QeWorld *world) {
    static const char *const kName = "qeRwEvalAllLOD()";
    const int count = world->lodObjs.count;
    // Comes before the camera checks, so a world without LODs logs no warning about its camera.
    if (count == 0) return 0;
    QeObj *camera = qeGetActiveCamera(world);
    if (!camera || !camera->leaf) {
        qeLogWarning("%s : %s", kName, "cannot get active camera");
        return -1;
    }
    if (camera->leaf->type == QE_LEAF_ORTHOGRAPHIC_CAMERA) {
        qeLogWarning("%s : %s", kName, "cannot work with orthographic camera");
        return -1;
    }
    QeSFVec3f eye, at;
    if (qeGetCameraPosition(camera, &eye) != 0 || qeGetCameraLookAt(camera, &at) != 0) {
        qeLogWarning("%s : %s", kName, "cannot get camera position or look_at vector");
        return -1;
    }
    const auto *leaf = static_cast<const QePerspectiveCamera *>(camera->leaf);
    const float cosine = leaf->type == QE_LEAF_PERSPECTIVE_CAMERA ? std::cos(leaf->heightAngle / 2) : 1.0f;
    if (gLodCursor < 0 || gLodCursor >= count) gLodCursor = 0;
    const int end = std::min(gLodCursor + QE_LOD_PER_FRAME, count);
    while (gLodCursor < end) {
        // A result of 0 means a level was switched, and that ends the call, so at most one LOD
        // changes each time. The cursor stays on it: if object 2 switches, the next call starts at
        // 2 again, finds it settled and goes on to 3.
        if (qeRwEvalLOD(world->lodObjs.objs[gLodCursor], &eye, &at, cosine) == 0) break;
        ++gLodCursor;
    }
    return 0;
}

// Returns 0 only when it switched the level; -1 covers both no change and an object that cannot be
// evaluated. A hidden LOD is passed over and keeps its last choice.
int qeRwEvalLOD(QeObj *lod, const QeSFVec3f *eye, const QeSFVec3f *, float) {
    const auto *rec = static_cast<const QeLOD *>(qeGetObjExtension(lod, QE_EXT_LOD));
    if (!(lod->obj_flags & QE_OBJ_VISIBLE) || !rec || !lod->child.head) return -1;
    const double d2 = eyeDistance2(lod, rec, eye);
    const int n = rec->range.count;
    // Past every range the level is n, one more than the last range index. With ranges 10 and 20,
    // a distance of 15 gives 225, which is not below 100 but is below 400, so level 1; a distance
    // of 50 gives level 2.
    int level = n;
    const QeObjCell *child = lod->child.head;
    for (int i = 0; i < n; ++i, child = child->next) {
        // Fewer children than the ranges walked so far: nothing is changed.
        if (!child) return -1;
        const double r = rec->range.values[i];
        if (d2 < r * r) {
            level = i;
            break;
        }
    }
    const int k = childCount(lod);
    // Takes effect when there are as many children as ranges and the eye is past them all: with 2
    // ranges and 2 children, level 2 becomes 1 and the last child stays in view.
    if (k < n + 1 && level > k - 1) level = k - 1;
    auto *current = static_cast<int32_t *>(qeGetObjExtension(lod, QE_EXT_WHICH_CHILD));
    // The first evaluation has no earlier choice to hold on to, so its level is taken without the
    // delay of takesLevel.
    if (!current) {
        current = qeNew<int32_t>();
        if (!current) return -1;
        *current = level;
        if (qeRegisterObjExtension(lod, QE_EXT_WHICH_CHILD, current) != 0) {
            // The object did not take the word, so it is still ours to free.
            qeFree(current);
            return -1;
        }
    } else if (!takesLevel(*current, level, rec, d2)) {
        return -1;
    }
    *current = level;
    QeObjCell *cursor = lod->child.head;
    // Every child is set, not just the old and the new one, so the result does not depend on what
    // was shown before.
    for (int i = 0; QeObj *c = qeNextQeObjInList(&cursor); ++i)
        qeRenderSetObjState(c, i == level ? 1 : 0);
    return 0;
}

// Returns -1 only when there is no camera or no view window; a point out of view is a success with
// inView 0.
int qeRenderProjectPoint(QeWorld *world, const QeSFVec3f *point, int *x, int *y, int *inView) {
    QeObj *camera = world ? qeGetActiveCamera(world) : nullptr;
    if (!camera) return -1;
    QeRotateTrans wrt, inv;
    getQeObjWRT(&wrt, camera);
    qeRTinvert(&wrt, &inv);
    QeSFVec3f p;
    qeRTtransformPoint(&inv, point, &p);
    int vx, vy, W, H;
    float vww = 1, vwh = 1;
    qeGetViewportRect(world, &vx, &vy, &W, &H);
    if (qeGetCameraViewWindow(camera, &vww, &vwh) != 0) return -1;
    // The camera looks along its -z, so a point behind it, or less than 0.5 in front, ends here. x
    // and y are not written then: check inView before reading them.
    if (p.z > -0.5f) {
        *inView = 0;
        return 0;
    }
    // A parallel view does not shrink with the distance.
    const double depth = qeIsCameraParallel(camera) ? -1.0 : p.z;
    *x = int(std::trunc(p.x / depth * W * -0.5 / vww)) + W / 2 + vx;
    *y = vy + H / 2 - int(std::trunc(p.y / depth * H * -0.5 / vwh));
    *inView = (vx <= *x && *x <= vx + W && vy <= *y && *y <= vy + H) ? 1 : 0;
    // In a 600 x 600 viewport at 0, 0 with a half window of 1 x 1, the point (1, 1, -2) in camera
    // space lands 150 pixels right of and above the centre, at x = 450, y = 150. The viewport's
    // edges count as in view on all four sides.
    return 0;
}

// Null until the world has a rendering record, so callers must be ready for a world that is not
// built.
RwScene *qeRwGetScene(QeWorld *world) {
    return world && world->renderingRecord ? world->renderingRecord->scene : nullptr;
}

void *qeRwGetUpdateWindow(QeWorld *world) {
    return world && world->renderingRecord ? world->renderingRecord->updateWindow : nullptr;
}

void *qeRwGetShowDC(QeWorld *world) {
    return world && world->renderingRecord ? world->renderingRecord->showDC : nullptr;
}

void *qeRwGetLeafHandle(QeLeaf *leaf) {
    return leaf ? leaf->rendering : nullptr;
}

RwClump *qeRwSetClumpState(RwClump *clump, int on) {
    if (!on) return RwRemoveClumpFromScene(clump);
    // The scene is found through the clump's data pointer, which must already hold the owning
    // object. Without an owner or a scene the clump cannot be shown and the result is null; hiding
    // needs neither.
    const auto *owner = static_cast<const QeObj *>(RwGetClumpData(clump));
    RwScene *scene = owner ? qeRwGetScene(owner->node.world) : nullptr;
    return scene && RwAddClumpToScene(scene, clump) ? clump : nullptr;
}

RwLight *qeRwSetLightState(RwLight *light, int on) {
    return RwSetLightState(light, on ? RW_LIGHT_ON : RW_LIGHT_OFF);
}
