// trackball.cpp: the virtual trackball and the object drag.
#include "trackball.h"

#include "boundcube.h"
#include "camera.h"
#include "diriobj.h"
#include "instance.h"
#include "intersect.h"
#include "message.h"
#include "navctx.h"
#include "objtrans.h"
#include "qeobj.h"
#include "qert.h"
#include "qethread.h"
#include "rftransfer.h"
#include "world.h"

#include <cmath>
#include <map>
#include <mutex>

namespace {

// The drags of the instances. Their records stay where they are while others
// come and go; the lock guards the map, the object semaphore the records.
std::mutex dragsLock;
std::map<const QeInstance *, QeTrackballDrag> drags;

enum { DRAG_NONE = 0, DRAG_MOVE = 1, DRAG_TURN = 2 };
enum { VK_ALT = 0x12 };

QeSFVec3f sub(const QeSFVec3f &a, const QeSFVec3f &b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
QeSFVec3f add(const QeSFVec3f &a, const QeSFVec3f &b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// The camera's view rectangle and view window; 0 or the failed query's status.
int viewOf(QeWorld *world, QeObj *camera, int *vx, int *vy, int *w, int *h, float *vw, float *vh) {
    if (int status = qeGetViewportRect(world, vx, vy, w, h); status != 0) return status;
    if (int status = qeGetCameraViewWindow(camera, vw, vh); status != 0) return status;
    return *w > 0 && *h > 0 ? 0 : -1;
}

// Where the lines from the eye through both window points meet the target's
// sphere (modes 0, 1: in the target's frame) or the world's (mode 2).
struct SphereHits {
    QeSFVec3f h0, h1; // the two hits
    QeSFVec3f centre; // the sphere's centre, same frame
    float radius;     // its radius
};

bool hitObjectSphere(QeObj *target, float s, const QeSFVec3f &e, const QeSFVec3f p[2],
                     SphereHits *out) {
    QeSFVec3f h[2];
    bool hit = qeIntersectLineAndBoundingSphere(&e, &p[0], nullptr, target, s, &h[0]) &&
               qeIntersectLineAndBoundingSphere(&e, &p[1], nullptr, target, s, &h[1]);
    if (!hit)
        hit = qeIntersectLineAndBoundingSphere(&e, &p[0], nullptr, target, 2 * s, &h[0]) &&
              qeIntersectLineAndBoundingSphere(&e, &p[1], nullptr, target, 2 * s, &h[1]);
    if (!hit || !qeGetBoundingSphere(target, &out->centre, &out->radius)) return false;
    QeRotateTrans wrt, inverse;
    getQeObjWRT(&wrt, target);
    qeRTinvert(&wrt, &inverse);
    qeRTtransformPoint(&inverse, &h[0], &out->h0);
    qeRTtransformPoint(&inverse, &h[1], &out->h1);
    return true;
}

bool hitWorldSphere(QeWorld *world, float s, const QeSFVec3f &e, const QeSFVec3f p[2],
                    SphereHits *out) {
    bool hit = qeIntersectLineAndWorldSphere(&e, &p[0], nullptr, world, s, &out->h0) &&
               qeIntersectLineAndWorldSphere(&e, &p[1], nullptr, world, s, &out->h1);
    if (!hit)
        hit = qeIntersectLineAndWorldSphere(&e, &p[0], nullptr, world, s / 2.0f, &out->h0) &&
              qeIntersectLineAndWorldSphere(&e, &p[1], nullptr, world, s / 2.0f, &out->h1);
    if (!hit) return false;
    float c[3];
    qeGetWorldCenterAndRadius(world, c, &out->radius);
    out->centre = {c[0], c[1], c[2]};
    return true;
}

// Translation by -c, the rotation, translation by +c.
QeRotateTrans turnAbout(const QeSFVec3f &c, const QeSFVec3f &axis, double angle) {
    QeRotateTrans m, r, back;
    qeRTidentity(&m);
    m.t = {-c.x, -c.y, -c.z};
    qeRTidentity(&r);
    qeMat3fromAxisAngle(&axis, angle, &r.r);
    qeRTidentity(&back);
    back.t = c;
    qeRTcomposeInto(&r, &m);
    qeRTcomposeInto(&back, &m);
    return m;
}

QeObj *topmost(QeObj *obj) {
    while (obj && obj->parent)
        obj = obj->parent;
    return obj;
}

// The task thread may hold the objects while it waits for this thread:
// never wait long for them here. An instance without the semaphore (not
// registered) has nothing to guard.
bool takeObjects(QeInstance *inst) {
    return !inst->objectSemaphore || qeTryLockInstanceObjects(inst);
}
void giveObjects(QeInstance *inst) {
    if (inst->objectSemaphore) qeUnlockInstanceObjects(inst);
}

bool altHeld() {
    return GetKeyState(VK_ALT) & 0x8000;
}

} // namespace

QeTrackballDrag *qeTrackballDragOf(QeInstance *inst) {
    if (!inst) return nullptr;
    std::lock_guard<std::mutex> hold(dragsLock);
    return &drags[inst];
}

void qeTrackballDropInstance(QeInstance *inst) {
    std::lock_guard<std::mutex> hold(dragsLock);
    drags.erase(inst);
}

QeObj *qeTrackballGrabbable(QeObj *picked) {
    QeObj *o = picked;
    while (o && o->parent && !qeIsQeObjFlag80(o))
        o = o->parent;
    return o && qeIsQeObjFlag80(o) ? o : nullptr;
}

int qeTrackballTurn(const QeSFVec3f *a, const QeSFVec3f *b, QeSFVec3f *axis, double *angle) {
    qeVectorCross(a, b, axis);
    const double length = std::sqrt(qeVectorDot(axis, axis));
    if (length <= 1e-7) return -1;
    double turn = std::asin(std::fmin(1.0, length));
    if (qeVectorDot(a, b) <= 0) turn += 1.5707964;
    *angle = turn * 1.5;
    qeVectorNormalize(axis, axis);
    return 0;
}

int qeApplyVirtualTrackball(int mode, float scale, QeObj *obj, int x0, int y0, int x1, int y1) {
    if (mode < 0 || mode > 2) {
        qeFatalError("qeApplyVirtualTrackball: unknown mode");
        return -1;
    }
    QeWorld *world = qeGetCurrentWorld();
    QeObj *camera = world ? qeGetActiveCamera(world) : nullptr;
    if (!camera) return -1;
    QeObj *target = mode == 0 ? obj : mode == 1 ? topmost(obj) : nullptr;
    if (mode != 2 && !target) return 0;
    QeRotateTrans v;
    getQeObjWRT(&v, camera);
    QeSFVec3f e;
    if (qeGetCameraPosition(camera, &e) != 0) return -1;
    int vx = 0, vy = 0, w = 0, h = 0;
    float vw = 0, vh = 0;
    if (int status = viewOf(world, camera, &vx, &vy, &w, &h, &vw, &vh); status != 0) return status;
    const int xs[2] = {x0, x1}, ys[2] = {y0, y1};
    QeSFVec3f p[2];
    for (int i = 0; i < 2; ++i) {
        const QeSFVec3f q{(vw / float(w)) * float(xs[i] - vx) - vw / 2.0f,
                          vh / 2.0f - (vh / float(h)) * float(ys[i] - vy), -0.5f};
        qeRTtransformPoint(&v, &q, &p[i]);
    }
    SphereHits hits{};
    const bool hit = mode == 2 ? hitWorldSphere(world, scale, e, p, &hits)
                               : hitObjectSphere(target, scale, e, p, &hits);
    if (!hit) return 0;
    QeSFVec3f a = sub(hits.h0, hits.centre), b = sub(hits.h1, hits.centre), axis;
    qeVectorNormalize(&a, &a);
    qeVectorNormalize(&b, &b);
    double angle = 0;
    if (qeTrackballTurn(&a, &b, &axis, &angle) != 0) return 0;
    if (mode == 2) {
        angle *= 2.0;
        const QeSFVec3f d = sub(hits.centre, v.t);
        // From outside the world's sphere the viewer goes against the drag,
        // so that the world is seen to follow it.
        if (std::sqrt(qeVectorDot(&d, &d)) > hits.radius) angle = -angle;
    }
    const QeRotateTrans m = turnAbout(hits.centre, axis, angle);
    if (mode != 2) return diriRotateTransObjAndSend(target, &m, QE_COORD_OWN, 1);
    // Without a person the camera is what the viewer moves.
    QeObj *viewer = world->personRoot ? world->personRoot : camera;
    return diriRotateTransObjAndSend(viewer, &m, QE_COORD_WORLD, 1);
}

void qeTrackballMouseProc(HWND window, unsigned message, WPARAM wParam, LPARAM lParam) {
    QeTrackballDrag *d = qeTrackballDragOf(qeGetCurrentInstance());
    if (!d) return;
    const int x = int16_t(lParam & 0xFFFF);
    const int y = int16_t((lParam >> 16) & 0xFFFF);
    switch (message) {
    case WM_MOUSEMOVE:
        if (d->dragMode != DRAG_NONE) qeTrackballDrag(x, y);
        break;
    case WM_LBUTTONDOWN:
        if (altHeld())
            qeTrackballBeginDrag(window, lParam, (wParam & MK_SHIFT) ? DRAG_TURN : DRAG_MOVE);
        break;
    case WM_LBUTTONUP:
        if (d->dragMode != DRAG_NONE) qeTrackballEndDrag();
        break;
    default:
        break;
    }
}

void qeTrackballBeginDrag(HWND window, LPARAM lParam, int dragMode) {
    QeTrackballDrag *d = qeTrackballDragOf(qeGetCurrentInstance());
    if (!d) return;
    qeTrackballPick(int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF), dragMode);
    if (d->dragMode == DRAG_NONE) return;
    // The drag owns the gesture: navigation's walk started by the same press ends.
    qeNavDisable();
    SetCapture(window);
}

void qeTrackballPick(int x, int y, int dragMode) {
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = qeGetCurrentWorld();
    QeObj *camera = world ? qeGetActiveCamera(world) : nullptr;
    QeTrackballDrag *d = qeTrackballDragOf(inst);
    if (!d || !camera) return;
    d->dragMode = DRAG_NONE;
    QePickResult pick{};
    if (qePickupQeShape(world, x, y, &pick) != 0 || !pick.object) return;
    if (!takeObjects(inst)) return;
    QeObj *o = qeTrackballGrabbable(pick.object);
    QeSFVec3f p, c;
    if (o && qeTrackballGrabPoint(o, camera, x, y, &p) == 0 &&
        qeTrackballBoxCentre(o, &c) == 0) {
        d->dragObject = o;
        d->grabOffset = sub(c, p);
        d->dragMode = dragMode;
        d->lastX = x;
        d->lastY = y;
    }
    giveObjects(inst);
}

int qeTrackballDrag(int x, int y) {
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = qeGetCurrentWorld();
    QeObj *camera = world ? qeGetActiveCamera(world) : nullptr;
    QeTrackballDrag *d = qeTrackballDragOf(inst);
    if (!d || !camera) return -1;
    if (!takeObjects(inst)) return 0; // this step is skipped, the next comes
    QeObj *obj = d->dragObject;
    int result = obj ? 0 : -1;
    if (obj && d->dragMode == DRAG_MOVE) {
        QeSFVec3f p, c;
        if (qeTrackballGrabPoint(obj, camera, x, y, &p) == 0 &&
            qeTrackballBoxCentre(obj, &c) == 0) {
            // The centre keeps its offset from the point under the cursor.
            const QeSFVec3f move = sub(add(d->grabOffset, p), c);
            diriSetObjTranslationAndSend(obj, &move, QE_COORD_WORLD, 1);
        }
    } else if (obj && d->dragMode == DRAG_TURN) {
        qeApplyVirtualTrackball(0, 1.0f, obj, d->lastX, d->lastY, x, y);
    }
    if (d->dragMode != DRAG_NONE) {
        d->lastX = x;
        d->lastY = y;
    }
    giveObjects(inst);
    return result;
}

void qeTrackballEndDrag() {
    QeTrackballDrag *d = qeTrackballDragOf(qeGetCurrentInstance());
    if (!d || d->dragMode == DRAG_NONE) return;
    d->dragMode = DRAG_NONE;
    d->dragObject = nullptr;
    ReleaseCapture();
    qeNavEnable();
}

int qeTrackballGrabPoint(QeObj *obj, QeObj *camera, int x, int y, QeSFVec3f *out) {
    QeRotateTrans v;
    getQeObjWRT(&v, camera);
    const QeSFVec3f n{-v.r.m[6], -v.r.m[7], -v.r.m[8]};
    QeSFVec3f q, origin, direction;
    if (qeTrackballBoxCentre(obj, &q) != 0) return -1;
    if (qeTrackballCursorRay(camera, x, y, &origin, &direction) != 0) return -1;
    float t = 0;
    if (!qeTrackballRayPlane(&origin, &direction, &n, &q, &t)) return -1;
    *out = {origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z};
    return 0;
}

int qeTrackballBoxCentre(QeObj *obj, QeSFVec3f *out) {
    const QeBoundingCube *cube = obj ? qeGetBoundingCube(obj) : nullptr;
    if (!cube) return -1;
    const QeSFVec3f local{(cube->local_min.x + cube->local_max.x) / 2,
                          (cube->local_min.y + cube->local_max.y) / 2,
                          (cube->local_min.z + cube->local_max.z) / 2};
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    qeRTtransformPoint(&wrt, &local, out);
    return 0;
}

int qeTrackballCursorRay(QeObj *camera, int x, int y, QeSFVec3f *origin, QeSFVec3f *direction) {
    QeWorld *world = camera->node.world;
    int vx = 0, vy = 0, w = 0, h = 0;
    float vw = 0, vh = 0;
    if (int status = viewOf(world, camera, &vx, &vy, &w, &h, &vw, &vh); status != 0) return status;
    const QeSFVec3f p{float(x) * vw / float(w) - vw / 2.0f,
                      float((h - 1) - y) * vh / float(h) - vh / 2.0f, -0.5f};
    QeRotateTrans v;
    getQeObjWRT(&v, camera);
    *origin = v.t;
    qeVec3mulMat3(&v.r, &p, direction);
    return 0;
}

int qeTrackballRayPlane(const QeSFVec3f *origin, const QeSFVec3f *direction, const QeSFVec3f *n,
                        const QeSFVec3f *q, float *t) {
    const double dn = qeVectorDot(direction, n);
    if (dn == 0) return 0;
    *t = float((qeVectorDot(n, q) - qeVectorDot(origin, n)) / dn);
    return 1;
}

void qeTrackballForgetObj(QeObj *obj) {
    // The drag goes on without an object until the release ends it.
    std::lock_guard<std::mutex> hold(dragsLock);
    for (auto &entry : drags)
        if (entry.second.dragObject == obj) entry.second.dragObject = nullptr;
}
