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

#include <algorithm>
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

// Where the lines through both window points meet the target's sphere, in
// the target's frame.
struct SphereHits {
    QeSFVec3f h0, h1; // the two hits
    QeSFVec3f centre; // the sphere's centre, the point the turn goes about
    float radius;     // its radius
};

bool hitObjectSphere(QeObj *target, float s, const QeSFVec3f e[2], const QeSFVec3f p[2],
                     SphereHits *out) {
    QeSFVec3f h[2];
    bool hit = qeIntersectLineAndBoundingSphere(&e[0], &p[0], nullptr, target, s, &h[0]) &&
               qeIntersectLineAndBoundingSphere(&e[1], &p[1], nullptr, target, s, &h[1]);
    if (!hit)
        hit = qeIntersectLineAndBoundingSphere(&e[0], &p[0], nullptr, target, 2 * s, &h[0]) &&
              qeIntersectLineAndBoundingSphere(&e[1], &p[1], nullptr, target, 2 * s, &h[1]);
    if (!hit || !qeGetBoundingSphere(target, &out->centre, &out->radius)) return false;
    QeRotateTrans wrt, inverse;
    getQeObjWRT(&wrt, target);
    qeRTinvert(&wrt, &inverse);
    qeRTtransformPoint(&inverse, &h[0], &out->h0);
    qeRTtransformPoint(&inverse, &h[1], &out->h1);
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

// The examine turn, as though the world stood on a turntable before the
// viewer: a drag sideways turns it about the viewer's own vertical (the
// world's, unless a drag up or down tipped it), a drag up or down tips it
// about the view's horizontal, each with the drag and about the world's
// centre, a quarter turn for a drag as long as scale times half the view's
// shorter side. Where the drag begins, how large the world is and how near
// the eye stands change nothing: a level drag never rolls the world, and a
// longer drag turns it further. The viewer goes the other way.
int turnWorld(QeWorld *world, QeObj *camera, float s, int x0, int y0, int x1, int y1) {
    int vx = 0, vy = 0, w = 0, h = 0;
    if (int status = qeGetViewportRect(world, &vx, &vy, &w, &h); status != 0) return status;
    const double dx = x1 - x0, dy = y1 - y0; // the window's y grows downwards
    const double length = std::hypot(dx, dy), radius = s * std::min(w, h) / 2.0;
    if (length == 0 || !(radius > 0)) return 0;
    // Without a person the camera is what the viewer moves.
    QeObj *viewer = world->personRoot ? world->personRoot : camera;
    QeRotateTrans view, body;
    getQeObjWRT(&view, camera);
    getQeObjWRT(&body, viewer);
    QeSFVec3f right{view.r.m[0], view.r.m[1], view.r.m[2]},
        up{body.r.m[3], body.r.m[4], body.r.m[5]};
    qeVectorNormalize(&right, &right);
    qeVectorNormalize(&up, &up);
    QeSFVec3f axis{float(dy * right.x + dx * up.x), float(dy * right.y + dx * up.y),
                   float(dy * right.z + dx * up.z)};
    if (qeVectorDot(&axis, &axis) == 0) return 0;
    qeVectorNormalize(&axis, &axis);
    float c[3], worldRadius = 0;
    qeGetWorldCenterAndRadius(world, c, &worldRadius);
    const double angle = 1.5707964 * length / radius;
    const QeRotateTrans m = turnAbout({c[0], c[1], c[2]}, axis, -angle);
    return diriRotateTransObjAndSend(viewer, &m, QE_COORD_WORLD, 1);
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
    if (mode == 2) return turnWorld(world, camera, scale, x0, y0, x1, y1);
    QeObj *target = mode == 0 ? obj : topmost(obj);
    if (!target) return 0;
    QeRotateTrans v;
    getQeObjWRT(&v, camera);
    const int xs[2] = {x0, x1}, ys[2] = {y0, y1};
    QeSFVec3f e[2], p[2];
    for (int i = 0; i < 2; ++i) {
        QeSFVec3f from, through;
        if (int status = qeGetCameraRay(world, camera, xs[i], ys[i], &from, &through))
            return status;
        qeRTtransformPoint(&v, &from, &e[i]);
        qeRTtransformPoint(&v, &through, &p[i]);
    }
    SphereHits hits{};
    if (!hitObjectSphere(target, scale, e, p, &hits)) return 0;
    QeSFVec3f a = sub(hits.h0, hits.centre), b = sub(hits.h1, hits.centre), axis;
    qeVectorNormalize(&a, &a);
    qeVectorNormalize(&b, &b);
    double angle = 0;
    if (qeTrackballTurn(&a, &b, &axis, &angle) != 0) return 0;
    const QeRotateTrans m = turnAbout(hits.centre, axis, angle);
    return diriRotateTransObjAndSend(target, &m, QE_COORD_OWN, 1);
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
    QeSFVec3f from, through;
    qeGetCameraRayThrough(camera, &p, &from, &through);
    QeRotateTrans v;
    getQeObjWRT(&v, camera);
    qeRTtransformPoint(&v, &from, origin);
    const QeSFVec3f along = sub(through, from);
    qeVec3mulMat3(&v.r, &along, direction);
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
