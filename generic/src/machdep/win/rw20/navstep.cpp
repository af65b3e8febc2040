// navstep.cpp: the navigation step and the moves it is made of.
#include "navstep.h"

#include "camera.h"
#include "frametime.h"
#include "qeclock.h"
#include "instance.h"
#include "navctx.h"
#include "objtrans.h"
#include "qert.h"
#include "qethread.h"
#include "raypick.h"
#include "world.h"

#include <algorithm>
#include <cmath>

namespace {

using Hold = std::lock_guard<std::mutex>;

const QeSFVec3f up{0, 1, 0};

// Every move of the user changes what the view shows.
void translate(QeObj *obj, const QeSFVec3f &v, int coordsys) {
    qeObjectTranslate(obj, &v, coordsys, 1);
    qeNoteWorldChange();
}

void rotate(QeObj *obj, const QeMat3 &r, int coordsys, int combine) {
    qeObjectRotate(obj, &r, coordsys, combine);
    qeNoteWorldChange();
}

// A turn of degrees about the object's own vertical.
void turn(QeObj *obj, float degrees) {
    QeMat3 r;
    qeMat3fromEuler(0, qeNavRadians(degrees), 0, &r);
    rotate(obj, r, QE_COORD_OWN, 1);
}

QeSFVec3f positionOf(QeObj *obj) {
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    return wrt.t;
}

QeObj *activeCameraOf(QeObj *obj) {
    QeWorld *world = obj ? obj->node.world : nullptr;
    return world ? qeGetActiveCamera(world) : nullptr;
}

QeObj *defaultCameraOf(const QeWorld *world) {
    return world->cameraTable ? world->cameraTable->pDefaultCamera : nullptr;
}

// What the world's translation moves: the person, else the default camera.
QeObj *navigationBodyOf(QeWorld *world) {
    return world->personRoot ? world->personRoot : defaultCameraOf(world);
}

float signOf(float v) {
    return v < 0 ? -1.0f : 1.0f;
}

int64_t msSince(const QeFtime &t) {
    QeFtime now;
    qeGetCurrentFtime(&now);
    return (int64_t(now.seconds) - t.seconds) * 1000 + (now.milliseconds - t.milliseconds);
}

// The nearest leaf hit on the segment p0 -> p1 within limit; the render lock
// is taken here unless the caller holds it.
int castSegment(QeWorld *world, const QeSFVec3f &p0, const QeSFVec3f &p1, float limit,
                QeObj **hitObj, QeSFVec3f *hit, float *dy) {
    float best = limit;
    QeLeaf *leaf = nullptr;
    int index = 0;
    QeSFVec3f point{};
    const bool lock = !qeHoldsRenderLock();
    if (lock) qeLockRender();
    QeObj *obj = qeIntersectLineAndTopObjs(world, &p0, &p1, &best, &leaf, &index, &point);
    if (lock) qeUnlockRender();
    if (!obj || !leaf) return 0;
    if (hitObj) *hitObj = obj;
    if (hit) *hit = point;
    if (dy) *dy = point.y - p0.y;
    return 1;
}

// The context's values one step works from, read under its lock.
struct StepView {
    int32_t mode, autoKind, autoSteps;
    QeSFVec3f target, direction;
    float forwardSpeed, turnSpeed, pitch, dragDx, dragDy, overviewRadius, accelThresholdTime;
    int32_t walkSwitch;
    float savedY;
    int dragStarted;
    QeFtime dragClock;
};

// Walk: a mostly vertical drag moves, a mostly horizontal one turns, a
// diagonal one does both; a drag held past the threshold time keeps speeding up.
void walk(QeNaviContext *c, QeInstance *inst, const StepView &s, QeObj *body, QeObj *camera) {
    const bool dragged = s.dragStarted != 0;
    const float a = dragged ? s.dragDx : s.turnSpeed;
    const float b = dragged ? s.dragDy : s.forwardSpeed;
    float forward = s.forwardSpeed, turnSpeed = s.turnSpeed, turnAngle = 0;
    const bool moveOK = qeNavRatioOverThird(a, b);
    const bool turnOK = qeNavRatioUnderTriple(a, b);
    {
        Hold hold(c->lock);
        if (moveOK && dragged) {
            const double t = double(msSince(s.dragClock)) / s.accelThresholdTime;
            if (t > 1.0) {
                const float g = float(((t - 0.88) * (t - 0.88) * 2.0 + 1.0) * 0.1);
                c->forwardSpeed += g * signOf(c->forwardSpeed);
                c->turnSpeed += g * signOf(c->turnSpeed);
            }
            forward = c->forwardSpeed;
            turnSpeed = c->turnSpeed;
        }
        if (turnOK && dragged) c->turnAngle = turnSpeed * 3.0f;
        turnAngle = c->turnAngle;
    }
    if (moveOK) {
        const QeSFVec3f v{0, 0, forward};
        qeNavTranslate(body, &v, 0, 1, s.walkSwitch, s.walkSwitch);
    }
    if (turnOK && turnAngle != 0) turn(inst->freeNavigation ? camera : body, turnAngle);
}

// The automatic motion's step: the move, then the count and the kind.
void autoMotion(QeNaviContext *c, const StepView &s, QeObj *body, QeObj *camera, float camPitch) {
    if (s.autoKind == QE_NAV_AUTO_SHAKE)
        qeNavShakeStep(body, s.autoSteps);
    else
        qeNavAutoMoveStep(body, &s.target, &s.direction, 0.8f, 0);
    const int left = s.autoSteps - 1;
    if (left < 1 && s.autoKind == QE_NAV_AUTO_OVERVIEW)
        qeNavAutoMoveStep(body, &s.target, &s.direction, 0.0f, s.walkSwitch);
    float pitch = s.pitch;
    switch (s.autoKind) {
    case QE_NAV_AUTO_RISE:
        pitch =
            float(qeNavDegrees(std::atan((positionOf(camera).y - s.savedY) / s.overviewRadius)));
        break;
    case QE_NAV_AUTO_OVERVIEW:
        if (left < 5) pitch = camPitch * 0.7f;
        break;
    case QE_NAV_AUTO_SHAKE:
        break;
    default:
        pitch = 0;
        break;
    }
    Hold hold(c->lock);
    // A press or a new glide meanwhile has its own count.
    if (c->autoSteps == s.autoSteps && c->autoKind == s.autoKind) {
        c->autoSteps = left;
        c->pitch = pitch;
        if (left < 1) {
            if (c->autoKind == QE_NAV_AUTO_RISE) {
                c->autoKind = QE_NAV_AUTO_OVERVIEW;
            } else if (c->autoKind == QE_NAV_AUTO_OVERVIEW) {
                c->autoKind = QE_NAV_AUTO_NONE;
                c->pitch = 0;
            } else if (c->autoKind == QE_NAV_AUTO_SHAKE) {
                c->autoKind = QE_NAV_AUTO_NONE;
            }
            if (c->mode == QE_NAV_GLIDE) c->mode = QE_NAV_IDLE;
        }
    }
}

void stepWorld(QeInstance *inst, QeWorld *world) {
    if (world->navigationType == 1 || world->navigationType == 3) return;
    QeNaviContext *c = world->naviContext;
    QeObj *camera = qeGetActiveCamera(world);
    if (!c || !camera || (!inst->freeNavigation && !world->personRoot)) return;
    StepView s;
    {
        Hold hold(c->lock);
        // Speeds are per second of the time between steps: the view draws
        // only when something changed, so its frame period does not tell it.
        const uint64_t now = qeClockMs();
        c->stepMs = c->lastStepMs ? uint32_t(std::min<uint64_t>(now - c->lastStepMs, 1000)) : 0;
        c->lastStepMs = now;
        if (!c->enabled) return;
        s = {c->mode,           c->autoKind,        c->autoSteps,
             c->targetPosition, c->targetDirection, c->forwardSpeed,
             c->turnSpeed,      c->pitch,           c->dragDx,
             c->dragDy,         c->overviewRadius,  c->accelThresholdTime,
             c->walkSwitch,     c->savedPose.t.y,   inst->dragStarted,
             inst->dragClock};
    }
    QeObj *body = inst->freeNavigation ? camera : world->personRoot;
    const float camPitch = qeNavGetPitch(camera);
    if (camPitch != 0) qeNavLevelObject(camera);
    int m = s.mode;
    if (inst->turnSteps > 0) m = QE_NAV_TURN;
    if (m != QE_NAV_IDLE && m != QE_NAV_GLIDE && s.autoKind == QE_NAV_AUTO_NONE &&
        s.autoSteps > 0) {
        Hold hold(c->lock);
        c->autoSteps = s.autoSteps = 0; // the user's own move ends a glide
    }
    if (s.autoSteps > 0) autoMotion(c, s, body, camera, camPitch);
    if (m != QE_NAV_WALK) {
        Hold hold(c->lock);
        inst->dragStarted = 0;
    }
    switch (m) {
    case QE_NAV_WALK:
        walk(c, inst, s, body, camera);
        break;
    case QE_NAV_SLIDE: {
        const QeSFVec3f v{s.turnSpeed, 0, 0};
        qeNavTranslate(body, &v, 0, 1, 1, 1);
        break;
    }
    case QE_NAV_PAN: {
        const QeSFVec3f v{inst->freeNavigation ? -s.turnSpeed : s.turnSpeed, s.forwardSpeed, 0};
        qeNavTranslate(body, &v, 0, 1, 1, 0);
        break;
    }
    case QE_NAV_TURN:
        turn(inst->freeNavigation ? camera : body, inst->turnAngle);
        --inst->turnSteps;
        break;
    default:
        break;
    }
    float pitch = 0;
    {
        Hold hold(c->lock);
        c->pitch = std::clamp(c->pitch, -80.0f, 80.0f);
        pitch = c->pitch;
    }
    if (pitch != 0) {
        QeMat3 r;
        qeMat3fromEuler(-qeNavRadians(pitch), 0, 0, &r);
        rotate(camera, r, QE_COORD_OWN, 1);
    }
}

} // namespace

void qeNavStep() {
    QeInstance *inst = qeGetCurrentInstance();
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    if (world) stepWorld(inst, world);
}

void qeNavStepOf(QeInstance *, intptr_t) {
    qeNavStep();
}

int qeNavTranslate(QeObj *, const QeSFVec3f *vector, int inWorld, int collide, int gravity,
                   int stepCheck) {
    QeWorld *world = qeGetCurrentWorld();
    QeNaviContext *c = world ? world->naviContext : nullptr;
    QeObj *body = c ? navigationBodyOf(world) : nullptr;
    if (!body || !vector || !qeGetActiveCamera(world)) return 0;
    QeSFVec3f v = *vector;
    if (v.x == 0 && v.y == 0 && v.z == 0) return 0;
    int32_t mode = 0, autoKind = 0;
    uint32_t period = 0;
    {
        Hold hold(c->lock);
        mode = c->mode;
        autoKind = c->autoKind;
        period = c->stepMs;
    }
    if (!inWorld) {
        if (body == defaultCameraOf(world)) {
            v.x = -v.x;
            v.z = -v.z;
        }
        QeRotateTrans wrt;
        getQeObjWRT(&wrt, body);
        qeVec3mulMat3Self(&wrt.r, &v);
    }
    if (mode != QE_NAV_GLIDE && autoKind == QE_NAV_AUTO_NONE) {
        const float f = float(period) / 1000.0f;
        v = {v.x * f, v.y * f, v.z * f};
    }
    // collide, gravity and stepCheck ask walls and floors to stop, slide or
    // lift the move; the body moves freely through the scene for now.
    (void)collide;
    (void)gravity;
    (void)stepCheck;
    translate(body, v, QE_COORD_WORLD);
    return 0;
}

void qeNavAutoMoveStep(QeObj *obj, const QeSFVec3f *target, const QeSFVec3f *direction, float keep,
                       int ground) {
    QeObj *camera = activeCameraOf(obj);
    if (!camera || !target || !direction) return;
    const QeSFVec3f &t = *target, &d = *direction;
    const float k = keep;
    const QeSFVec3f c = positionOf(camera);
    const float r = std::sqrt((c.x - t.x) * (c.x - t.x) + (c.z - t.z) * (c.z - t.z)) * k;
    QeSFVec3f u{t.x - c.x, 0, t.z - c.z};
    qeVec3normalize(&u);
    QeSFVec3f w{u.x * k + (1 - k) * d.x, 0, u.z * k + (1 - k) * d.z};
    qeVec3normalize(&w);
    const QeSFVec3f move{t.x - w.x * r - c.x, (1 - k) * (t.y - c.y), t.z - w.z * r - c.z};
    qeNavTranslate(obj, &move, 1, 0, ground, ground);
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, camera);
    QeSFVec3f look{-wrt.r.m[6] * k + (1 - k) * d.x, 0, -wrt.r.m[8] * k + (1 - k) * d.z};
    qeVec3normalize(&look);
    QeInstance *inst =
        obj->node.world->instance ? obj->node.world->instance : qeGetCurrentInstance();
    if (inst && inst->freeNavigation) {
        const QeSFVec3f back{-look.x, 0, -look.z};
        qeNavSetHeading(camera, &back);
    } else {
        qeNavSetHeading(obj, &look);
    }
}

void qeNavShakeStep(QeObj *obj, int n) {
    QeNaviContext *c = obj && obj->node.world ? obj->node.world->naviContext : nullptr;
    if (!c) return;
    float step = 0;
    {
        Hold hold(c->lock);
        step = c->shakeStep;
    }
    if (n >= 7 && n <= 10) translate(obj, {step, 0, 0}, QE_COORD_WORLD);
    if (n >= 1 && n <= 4) translate(obj, {-step, 0, 0}, QE_COORD_WORLD);
}

void qeNavSetHeading(QeObj *obj, const QeSFVec3f *d) {
    if (!obj || !d) return;
    const QeMat3 r{{d->z, 0, -d->x, 0, 1, 0, d->x, 0, d->z}}; // rows up x d, up, d
    rotate(obj, r, QE_COORD_WORLD, 0);
}

void qeNavLevelObject(QeObj *obj) {
    if (!obj) return;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    QeSFVec3f d{wrt.r.m[6], 0, wrt.r.m[8]};
    if (std::fabs(d.x) <= 1e-5f && std::fabs(d.z) <= 1e-5f) d = {0, 0, -1};
    qeVec3normalize(&d);
    qeNavSetHeading(obj, &d);
}

float qeNavGetPitch(QeObj *obj) {
    if (!obj) return 0;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    QeSFVec3f f{-wrt.r.m[6], -wrt.r.m[7], -wrt.r.m[8]};
    qeVec3normalize(&f);
    QeSFVec3f h{f.x, 0, f.z};
    qeVec3normalize(&h);
    const double c = std::clamp(qeVec3dot(&f, &h), -1.0, 1.0);
    const float a = float(std::fabs(qeNavDegrees(std::acos(c))));
    return f.y <= 0 ? a : -a;
}

int qeNavCastRay(QeObj *obj, const QeSFVec3f *v, float limit, QeObj **hitObj, QeSFVec3f *hit,
                 float *dy) {
    QeObj *camera = activeCameraOf(obj);
    if (!camera || !v) return 0;
    const QeSFVec3f p0 = positionOf(camera);
    const QeSFVec3f p1{p0.x + v->x, p0.y + v->y, p0.z + v->z};
    return castSegment(obj->node.world, p0, p1, limit, hitObj, hit, dy);
}

int qeNavCastRayFrom(QeObj *obj, const QeSFVec3f *move, float length, float limit, QeObj **hitObj,
                     QeSFVec3f *hit, float *dy) {
    QeObj *camera = activeCameraOf(obj);
    if (!camera || !move) return 0;
    const QeSFVec3f c = positionOf(camera);
    const QeSFVec3f p0{c.x + move->x, c.y + move->y, c.z + move->z};
    const QeSFVec3f p1{p0.x, p0.y + length, p0.z};
    return castSegment(obj->node.world, p0, p1, limit, hitObj, hit, dy);
}

int qeNavIsOnGround(QeObj *obj) {
    const float h = qeNavGetEyeHeight(obj);
    const QeSFVec3f down{0, -1, 0};
    float dy = 0;
    if (!qeNavCastRay(obj, &down, -1.0f, nullptr, nullptr, &dy)) return 0;
    return 0.9f * h < -dy && -dy < 1.1f * h ? 1 : 0;
}

int qeNavRatioOverThird(float a, float b) {
    return std::fabs(a) * 0.33333334f < std::fabs(b) ? 1 : 0;
}

int qeNavRatioUnderTriple(float a, float b) {
    return std::fabs(b) < std::fabs(a) * 3.0f ? 1 : 0;
}
