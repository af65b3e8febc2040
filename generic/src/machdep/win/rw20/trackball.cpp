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

// Where the lines through both window points meet the target's sphere
// (modes 0, 1: in the target's frame) or the world's (mode 2).
struct SphereHits {
    QeSFVec3f h0, h1; // the two hits
    QeSFVec3f centre; // the sphere's centre, same frame
    float radius;     // its radius
    QeSFVec3f pivot;  // the point the turn goes about, same frame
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
    out->pivot = out->centre;
    QeRotateTrans wrt, inverse;
    getQeObjWRT(&wrt, target);
    qeRTinvert(&wrt, &inverse);
    qeRTtransformPoint(&inverse, &h[0], &out->h0);
    qeRTtransformPoint(&inverse, &h[1], &out->h1);
    return true;
}

// Where the line from e through p meets the sphere about c of radius r, or,
// when it passes the sphere by, the sphere's point nearest to it: its edge
// as the viewer sees it. The centre for a sphere of no size.
QeSFVec3f onSphere(const QeSFVec3f &e, const QeSFVec3f &p, const QeSFVec3f &c, float r) {
    if (!(r > 0)) return c;
    const QeSFVec3f q0{(e.x - c.x) / r, (e.y - c.y) / r, (e.z - c.z) / r};
    const QeSFVec3f q1{(p.x - c.x) / r, (p.y - c.y) / r, (p.z - c.z) / r};
    QeSFVec3f h;
    if (!qeIntersectLineAndUnitSphere(&q0, &q1, nullptr, &h)) {
        const QeSFVec3f d = sub(q1, q0);
        const double t = -qeVectorDot(&q0, &d) / qeVectorDot(&d, &d);
        h = {float(q0.x + t * d.x), float(q0.y + t * d.y), float(q0.z + t * d.z)};
        qeVectorNormalize(&h, &h);
    }
    return {c.x + h.x * r, c.y + h.y * r, c.z + h.z * r};
}

// The examine turn goes about the world's centre. The drag is read on a
// sphere as large as the world's, straight ahead of the viewer as far as the
// world's centre, so that a level drag through the middle of the view turns
// the world about the view's vertical alone wherever its centre is seen, and
// a drag anywhere in the view meets the sphere, at its edge when off it.
void hitWorldSphere(QeWorld *world, float s, const QeRotateTrans &view, const QeSFVec3f e[2],
                    const QeSFVec3f p[2], SphereHits *out) {
    float c[3];
    qeGetWorldCenterAndRadius(world, c, &out->radius);
    out->pivot = {c[0], c[1], c[2]};
    const QeSFVec3f toCentre = sub(out->pivot, view.t);
    QeSFVec3f ahead{-view.r.m[6], -view.r.m[7], -view.r.m[8]};
    qeVectorNormalize(&ahead, &ahead);
    const float dist = float(std::sqrt(qeVectorDot(&toCentre, &toCentre)));
    out->centre = add(view.t, {ahead.x * dist, ahead.y * dist, ahead.z * dist});
    out->h0 = onSphere(e[0], p[0], out->centre, out->radius * s);
    out->h1 = onSphere(e[1], p[1], out->centre, out->radius * s);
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
    if (mode == 2)
        hitWorldSphere(world, scale, v, e, p, &hits);
    else if (!hitObjectSphere(target, scale, e, p, &hits))
        return 0;
    QeSFVec3f a = sub(hits.h0, hits.centre), b = sub(hits.h1, hits.centre), axis;
    qeVectorNormalize(&a, &a);
    qeVectorNormalize(&b, &b);
    double angle = 0;
    if (qeTrackballTurn(&a, &b, &axis, &angle) != 0) return 0;
    if (mode == 2) {
        angle *= 2.0;
        const QeSFVec3f d = sub(hits.pivot, v.t);
        // From outside the world's sphere the viewer goes against the drag,
        // so that the world is seen to follow it.
        if (std::sqrt(qeVectorDot(&d, &d)) > hits.radius) angle = -angle;
    }
    const QeRotateTrans m = turnAbout(hits.pivot, axis, angle);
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
