// navstep.cpp: the navigation step and the moves it is made of.
#include "navstep.h"

#include "activeobj.h"
#include "boundcube.h"
#include "camera.h"
#include "cascade.h"
#include "collide.h"
#include "event.h"
#include "frametime.h"
#include "intersect.h"
#include "proxsensor.h"
#include "qeclock.h"
#include "instance.h"
#include "navctx.h"
#include "objtrans.h"
#include "qeobj.h"
#include "qert.h"
#include "qethread.h"
#include "raypick.h"
#include "timesensor.h"
#include "toptree.h"
#include "vissensor.h"
#include "vrml.h"
#include "window.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Hold = std::lock_guard<std::mutex>;

// ---- what a step changed ----

// The transform of an object that a step may move, as it found it.
struct Pose {
    QeObj *obj = nullptr;
    QeSFVec3f translation, scale, center;
    QeSFRotation rotation, scaleOrientation;
    QeRotateTrans local;
};

Pose poseOf(QeObj *obj) {
    return {obj, obj->translation, obj->scale, obj->center, obj->rotation, obj->scaleOrientation,
            obj->localRT};
}

// Within the rounding of a rotation taken through its axis and angle and
// back: a tilted camera levelled and tilted again lands there, not where it
// was to the bit.
constexpr float kRotationNoise = 2e-6f;

bool sameFloat(float a, float b, float tolerance) {
    return std::fabs(a - b) <= tolerance;
}

// A translation within two steps of a float of where it was: the sinking
// onto a floor under an idle body stops there instead of moving by
// rounding for ever.
bool samePlace(float a, float b) {
    const float scale = std::max({std::fabs(a), std::fabs(b), 1e-3f});
    return sameFloat(a, b, 2 * scale * std::numeric_limits<float>::epsilon());
}

bool samePose(const QeRotateTrans &a, const QeRotateTrans &b) {
    for (int i = 0; i < 9; ++i)
        if (!sameFloat(a.r.m[i], b.r.m[i], kRotationNoise)) return false;
    return samePlace(a.t.x, b.t.x) && samePlace(a.t.y, b.t.y) && samePlace(a.t.z, b.t.z);
}

// A step tells the view of its moves once, at its end, and only when it left
// the camera or the body elsewhere than it found them: a still step levels a
// tilted camera and tilts it back, which is no change, and a frame drawn for
// it every tick kept a still world's renderer busy. Moves made outside a step
// are told at once.
struct StepWatch {
    Pose poses[2];     // the camera and the body (one when they are the same)
    bool moved = false; // a move was made during the step

    StepWatch(QeObj *camera, QeObj *body) {
        poses[0] = poseOf(camera);
        if (body != camera) poses[1] = poseOf(body);
        current() = this;
    }
    ~StepWatch() { end(); }
    StepWatch(const StepWatch &) = delete;
    StepWatch &operator=(const StepWatch &) = delete;

    // The moves told, or the poses put back; before the sensors look at
    // where the user is.
    void end() {
        if (current() != this) return;
        current() = nullptr;
        if (!moved) return;
        for (const Pose &p : poses)
            if (p.obj && !samePose(p.obj->localRT, p.local)) {
                qeNoteWorldChange();
                return;
            }
        for (const Pose &p : poses)
            if (p.obj) putBack(p);
    }

    // The watch of the step the calling thread runs, null outside a step.
    static StepWatch *&current() {
        thread_local StepWatch *watch = nullptr;
        return watch;
    }

  private:
    // The object exactly as it was, fields and all, so that neither the view
    // nor the next step sees the rounding.
    static void putBack(const Pose &p) {
        if (std::memcmp(&p.obj->localRT, &p.local, sizeof p.local) != 0)
            qeObjectRotateTrans(p.obj, &p.local, QE_COORD_PARENT, 0);
        p.obj->translation = p.translation;
        p.obj->scale = p.scale;
        p.obj->center = p.center;
        p.obj->rotation = p.rotation;
        p.obj->scaleOrientation = p.scaleOrientation;
    }
};

// Every move of the user changes what the view shows.
void noteMove() {
    if (StepWatch *watch = StepWatch::current())
        watch->moved = true;
    else
        qeNoteWorldChange();
}

void translate(QeObj *obj, const QeSFVec3f &v, int coordsys) {
    qeObjectTranslate(obj, &v, coordsys, 1);
    noteMove();
}

void rotate(QeObj *obj, const QeMat3 &r, int coordsys, int combine) {
    qeObjectRotate(obj, &r, coordsys, combine);
    noteMove();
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

// The rows of m made unit and square to each other, y (the frame's up)
// first, then z; false when m has no y or its z lies along it.
bool orthonormal(const QeMat3 &m, QeMat3 *out) {
    QeSFVec3f y{m.m[3], m.m[4], m.m[5]}, z{m.m[6], m.m[7], m.m[8]};
    if (qeVec3normalize(&y) != 0) return false;
    const double along = qeVec3dot(&z, &y);
    z = {float(z.x - along * y.x), float(z.y - along * y.y), float(z.z - along * y.z)};
    if (qeVec3normalize(&z) != 0) return false;
    QeSFVec3f x;
    qeVectorCross(&y, &z, &x);
    *out = {{x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z}};
    return true;
}

// The frame of the object's world, and the object's position in it.
QeMat3 frameOf(QeObj *obj) {
    QeMat3 frame;
    qeNavGetFrame(obj ? obj->node.world : nullptr, &frame);
    return frame;
}

QeSFVec3f framePositionOf(const QeMat3 &frame, QeObj *obj) {
    return qeNavToFrame(frame, positionOf(obj));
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

// Whether the moves of the user pass through a top object of the world: a
// shared-world object that the server took away, and one (another user's
// avatar, mostly) whose box holds the point the rays start from. Two users
// who come in at one place stand inside each other's avatar: they walk
// apart instead of being held where they stand.
bool passesThrough(QeWorld *world, QeObj *top, const QeSFVec3f &from) {
    if (!world->sharedObjs || !qeIsValidQeId(&top->id) || !qeGetSharedObjFile(world, top->id))
        return false;
    if (!(top->obj_flags & QE_OBJ_SHARED_SHOWN)) return true;
    const QeBoundingCube *box = qeGetBoundingCube(top);
    if (!box) return false;
    const QeSFVec3f &lo = box->p_local_min, &hi = box->p_local_max;
    return lo.x <= from.x && from.x <= hi.x && lo.y <= from.y && from.y <= hi.y && lo.z <= from.z &&
           from.z <= hi.z;
}

// The nearest hit on the segment over the world's top objects but those the
// user passes through: those whose boxes the segment meets within best.
QeObj *nearestHit(QeWorld *world, const QeSFVec3f &p0, const QeSFVec3f &p1, float *best,
                  QeLeaf **leaf, int *index, QeSFVec3f *point) {
    QeObj *found = nullptr;
    if (!world) return nullptr;
    std::vector<QeObj *> reached;
    qeTopObjsAlongRay(world, &p0, &p1, *best, &reached);
    for (QeObj *top : reached)
        if (!passesThrough(world, top, p0))
            qeIntersectLineAndObjTree(top, &p0, &p1, best, &found, leaf, index, point);
    return found;
}

// The height of point over p0 along up.
float heightOver(const QeSFVec3f &point, const QeSFVec3f &p0, const QeSFVec3f &up) {
    const QeSFVec3f d{point.x - p0.x, point.y - p0.y, point.z - p0.z};
    return float(qeVec3dot(&d, &up));
}

// The nearest leaf hit on the segment p0 -> p1 within limit, its height over
// p0 measured along up; the render lock is taken here unless the caller holds it.
int castSegment(QeWorld *world, const QeSFVec3f &p0, const QeSFVec3f &p1, const QeSFVec3f &up,
                float limit, QeObj **hitObj, QeSFVec3f *hit, float *dy) {
    if (qeNavServices().castRay) {
        QeSFVec3f point{};
        QeObj *obj = nullptr;
        if (!qeNavServices().castRay(world, &p0, &p1, limit, &obj, &point)) return 0;
        if (hitObj) *hitObj = obj;
        if (hit) *hit = point;
        if (dy) *dy = heightOver(point, p0, up);
        return 1;
    }
    float best = limit;
    QeLeaf *leaf = nullptr;
    int index = 0;
    QeSFVec3f point{};
    const bool lock = !qeHoldsRenderLock();
    if (lock) qeLockRender();
    QeObj *obj = nearestHit(world, p0, p1, &best, &leaf, &index, &point);
    if (lock) qeUnlockRender();
    if (!obj || !leaf) return 0;
    if (hitObj) *hitObj = obj;
    if (hit) *hit = point;
    if (dy) *dy = heightOver(point, p0, up);
    return 1;
}

// ---- moves against the scene ----

void alert(int strong) {
    if (qeNavServices().alertCollision) qeNavServices().alertCollision(strong);
}

// What a move of the body needs to know of the step's state.
struct Move {
    QeObj *body;      // what moves
    int32_t autoKind; // the automatic motion under way
    int stepCheck;    // the floor under the end of the move is followed
    QeMat3 frame;     // the walking frame, whose axes the move is given in
};

// A move along the moving object's own axes turned into world coordinates.
// In free navigation the turns go to the active camera even when the person
// is what moves, so the camera's axes say where "forward" is; a camera looks
// along minus its z axis, hence x and z mirrored.
void alongAxes(QeWorld *world, QeObj *body, QeObj *camera, QeSFVec3f *v) {
    QeInstance *inst = world->instance ? world->instance : qeGetCurrentInstance();
    QeObj *turned = inst && inst->freeNavigation ? camera : body;
    if (turned == camera || turned == defaultCameraOf(world)) {
        v->x = -v->x;
        v->z = -v->z;
    }
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, turned);
    qeVec3mulMat3Self(&wrt.r, v);
}

// The floor under the end of the move; true when it blocks the move.
bool blockedByStep(const Move &mv, QeSFVec3f *tentative) {
    return mv.stepCheck && qeNavFollowGround(mv.body, tentative) == 1;
}

// The face normal the last ray left, in the frame and horizontal, turned to
// face the mover (p); false without one or when it is vertical.
bool wallNormal(const QeMat3 &frame, QeObj *hit, const QeSFVec3f &p, QeSFVec3f *n, double *d) {
    QeSFVec3f local, world;
    if (!qeGetLastHitFaceNormal(&local)) return false;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, hit);
    qeVec3mulMat3(&wrt.r, &local, &world);
    *n = qeNavToFrame(frame, world);
    n->y = 0;
    if (qeVec3normalize(n) != 0) return false;
    *d = qeVec3dot(n, &p);
    if (*d > 0) {
        *n = {-n->x, -n->y, -n->z};
        *d = -*d;
    }
    return true;
}

enum { MAX_SLIDES = 10 };

// A horizontal move against the walls: it ends 0.6 before a wall met head-on
// (or one without a face normal), slides along one met at a glancing angle,
// and follows the floor at its end. False when the move is cancelled.
bool collideWithWalls(const Move &mv, QeSFVec3f *v) {
    const QeSFVec3f c = framePositionOf(mv.frame, activeCameraOf(mv.body));
    for (int count = 0;; ++count) {
        QeSFVec3f p{v->x, 0, v->z};
        QeSFVec3f tentative = p;
        qeClearLastHitFaceNormal();
        QeObj *o = nullptr;
        QeSFVec3f q{};
        if (!qeNavCastRay(mv.body, &p, 100.0f, &o, &q, nullptr)) {
            blockedByStep(mv, &tentative);
            *v = tentative;
            return true;
        }
        q = qeNavToFrame(mv.frame, q);
        const float gap2 = (q.x - c.x) * (q.x - c.x) + (q.z - c.z) * (q.z - c.z) - 0.36f;
        if (v->x * v->x + v->z * v->z < gap2) { // ends short of the wall
            if (blockedByStep(mv, &tentative)) return false;
            *v = tentative;
            return true;
        }
        qeVec3normalize(&p);
        QeSFVec3f n{};
        double d = 0;
        // Before events may cast rays of their own.
        const bool faced = wallNormal(mv.frame, o, p, &n, &d);
        qeNavSendCollideTime(o);
        tentative = {q.x - c.x - 0.6f * p.x, 0, q.z - c.z - 0.6f * p.z};
        if (faced && std::fabs(d) < 1e-5) return false; // parallel to the wall
        if (!faced || std::fabs(d) > 0.7) {             // head-on: stop before it
            if (blockedByStep(mv, &tentative)) return false;
            alert(0);
            *v = tentative;
            return true;
        }
        // Glancing: the move loses its part into the wall and goes on along it.
        const double s = n.x * v->x + n.z * v->z;
        tentative = {float(v->x - s * n.x), 0, float(v->z - s * n.z)};
        if (blockedByStep(mv, &tentative)) return false;
        *v = tentative;
        alert(1);
        if (count >= MAX_SLIDES) {
            alert(0);
            return false;
        }
    }
}

// A vertical move of a walking body: rising stops 0.4 below a ceiling,
// sinking stops on a floor an eye height below.
void collideVertically(const QeMat3 &frame, QeObj *body, QeSFVec3f *v) {
    const float h = qeNavGetEyeHeight(body);
    const QeSFVec3f c = framePositionOf(frame, activeCameraOf(body));
    const QeSFVec3f p{0, v->y >= 0 ? v->y + 0.4f : v->y - h, 0};
    QeObj *o = nullptr;
    QeSFVec3f q{};
    if (!qeNavCastRay(body, &p, 1.0f, &o, &q, nullptr)) return;
    q = qeNavToFrame(frame, q);
    if (p.y >= 0) {
        const float room = std::fabs(q.y - c.y) - 0.4f;
        if (room >= std::fabs(v->y)) return;
        v->y = (q.y - c.y) - 0.4f;
    } else {
        v->y = 0;
    }
    alert(0);
    qeNavSendCollideTime(o);
}

// The context's values one step works from, read under its lock.
struct StepView {
    int32_t mode, autoKind, autoSteps;
    QeSFVec3f target, direction;
    float forwardSpeed, turnSpeed, pitch, dragDx, dragDy, overviewRadius, accelThresholdTime;
    int32_t walkSwitch;
    QeSFVec3f saved; // where the overview began
    int dragStarted;
    QeFtime dragClock;
    bool asPlaced; // the camera keeps the pose it was put at: no levelling, no tilt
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

// One step of the Tab key's turn.
void turnStep(QeNaviContext *c, QeObj *body) {
    float step = 0;
    {
        Hold hold(c->lock);
        step = c->autoTurnStep;
    }
    turn(body, step);
}

// The automatic motion's step: the move, then the count and the kind.
void autoMotion(QeNaviContext *c, const StepView &s, QeObj *body, QeObj *camera, float camPitch) {
    if (s.autoKind == QE_NAV_AUTO_SHAKE)
        qeNavShakeStep(body, s.autoSteps);
    else if (s.autoKind == QE_NAV_AUTO_TURN)
        turnStep(c, body);
    else
        qeNavAutoMoveStep(body, &s.target, &s.direction, 0.8f, 0);
    const int left = s.autoSteps - 1;
    if (left < 1 && s.autoKind == QE_NAV_AUTO_OVERVIEW)
        qeNavAutoMoveStep(body, &s.target, &s.direction, 0.0f, s.walkSwitch);
    float pitch = s.pitch;
    switch (s.autoKind) {
    case QE_NAV_AUTO_RISE: {
        const QeMat3 frame = frameOf(camera);
        const float risen = framePositionOf(frame, camera).y - qeNavToFrame(frame, s.saved).y;
        pitch = float(qeNavDegrees(std::atan(risen / s.overviewRadius)));
        break;
    }
    case QE_NAV_AUTO_OVERVIEW:
        if (left < 5) pitch = camPitch * 0.7f;
        break;
    case QE_NAV_AUTO_SHAKE:
    case QE_NAV_AUTO_TURN:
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
            } else if (c->autoKind == QE_NAV_AUTO_SHAKE || c->autoKind == QE_NAV_AUTO_TURN) {
                c->autoKind = QE_NAV_AUTO_NONE;
            }
            if (c->mode == QE_NAV_GLIDE) c->mode = QE_NAV_IDLE;
        }
    }
}

// ---- keys ----

// The arrow keys (Shift and Control are the window layer's).
enum : int { VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28 };

bool held(const uint8_t *keys, int vk) {
    return (keys[vk] & 0x80) != 0;
}

// The arrow keys as the context's speeds (the navigation panel's buttons
// press the same keys): the mode they ask for, or m when none is held; the
// tilt they ask for goes to *tiltDelta. A key held past the threshold time
// speeds up with the holding time. Called under the context's lock.
int applyKeys(QeNaviContext *c, const QeWorld *world, const uint8_t *keys, int m,
              float *tiltDelta) {
    *tiltDelta = 0;
    if (!held(keys, VK_LEFT) && !held(keys, VK_UP) && !held(keys, VK_RIGHT) &&
        !held(keys, VK_DOWN)) {
        c->keysHeld = 0;
        return m;
    }
    double heldMs = 0;
    if (!c->keysHeld) {
        c->keysHeld = 1;
        qeGetCurrentFtime(&c->keyHoldStart);
    } else {
        heldMs = double(msSince(c->keyHoldStart));
    }
    const double ratio = heldMs / c->accelThresholdTime;
    const double factor = ratio > 1.0 ? ratio : 1.0;
    if (held(keys, VK_SHIFT))
        m = held(keys, VK_CONTROL) ? QE_NAV_PAN : QE_NAV_SLIDE;
    else
        m = QE_NAV_WALK;
    const float v = float(world->navigationSpeed * (c->autoKind != 0 ? 2.0 : 1.0) * factor);
    c->forwardSpeed = c->turnSpeed = c->turnAngle = 0;
    if (held(keys, VK_LEFT)) c->turnSpeed = v, c->turnAngle = 3 * v;
    if (held(keys, VK_RIGHT)) c->turnSpeed = -v, c->turnAngle = -3 * v;
    if (held(keys, VK_UP)) c->forwardSpeed = v, *tiltDelta -= 2;
    if (held(keys, VK_DOWN)) c->forwardSpeed = -v, *tiltDelta += 2;
    return m;
}

// ---- the step ----

// Idle with walking on: the body sinks onto the floor under it, at most an
// eye height a step; it never rises here.
void followGroundIdle(QeObj *body) {
    const float h = qeNavGetEyeHeight(body);
    const QeSFVec3f down{0, -h, 0};
    float dy = 0;
    if (!qeNavCastRay(body, &down, 2.0f, nullptr, nullptr, &dy) &&
        !qeNavCastRay(body, &down, -1.0f, nullptr, nullptr, &dy))
        return;
    const float g = h + dy;
    if (g < 0)
        translate(body, qeNavFromFrame(frameOf(body), {0, std::max(g, -h), 0}), QE_COORD_WORLD);
}

// The person against the solid objects of its world; their handlers hear of
// it once the render lock is let go, as a handler may move objects.
void collidePerson(QeObj *body) {
    int stop = 0;
    std::vector<QeCollisionNotice> heard;
    const bool lock = !qeHoldsRenderLock();
    if (lock) qeLockRender();
    qeGatherCollisions(&heard);
    qeCollideObjWithWorld(body, 1, 1, &stop);
    qeGatherCollisions(nullptr);
    if (lock) qeUnlockRender();
    qeTellCollisions(heard);
}

void runSensors(QeInstance *inst, QeWorld *world) {
    if (inst->loadState != 2) return;
    qeGFinvokeProximitySensor(world);
    qeGFinvokeVisibilitySensor(world);
}

// Starts the step in the context: the time it stands for, the keys, a panel
// turn, the tilt of a slide; user input ends a glide. False when navigation
// is off.
bool beginStep(QeNaviContext *c, QeInstance *inst, QeWorld *world, StepView *s, int *m) {
    uint8_t keys[256] = {};
    if (qeNavServices().getKeyStateArray) qeNavServices().getKeyStateArray(keys);
    Hold hold(c->lock);
    // Speeds are per second of the time between steps: the view draws only
    // when something changed, so its frame period does not tell it. A stalled
    // window (or the first step) counts at most a second.
    const uint64_t now = qeClockMs();
    c->stepMs = c->lastStepMs ? uint32_t(std::min<uint64_t>(now - c->lastStepMs, 1000)) : 0;
    c->lastStepMs = now;
    if (!c->enabled) return false;
    float tiltDelta = 0;
    *m = applyKeys(c, world, keys, c->mode, &tiltDelta);
    if (inst->turnSteps > 0) *m = QE_NAV_TURN;
    if (*m == QE_NAV_SLIDE && tiltDelta != 0)
        c->pitch = std::clamp(c->pitch + tiltDelta, -80.0f, 80.0f);
    if (*m != QE_NAV_IDLE && *m != QE_NAV_GLIDE && c->autoKind == QE_NAV_AUTO_NONE &&
        c->autoSteps > 0) {
        // The user's own move ends a glide, and with it the glide's mode:
        // left in it, later key moves would not be taken per second.
        c->autoSteps = 0;
        if (c->mode == QE_NAV_GLIDE) c->mode = QE_NAV_IDLE;
    }
    // The user's first move (a glide or an automatic motion too) levels the
    // view the pose left as it was.
    if (*m != QE_NAV_IDLE || c->autoSteps > 0) c->asPlaced = 0;
    *s = {c->mode,           c->autoKind,        c->autoSteps,
          c->targetPosition, c->targetDirection, c->forwardSpeed,
          c->turnSpeed,      c->pitch,           c->dragDx,
          c->dragDy,         c->overviewRadius,  c->accelThresholdTime,
          c->walkSwitch,     c->savedPose.t,     inst->dragStarted,
          inst->dragClock,   c->asPlaced != 0};
    if (*m != QE_NAV_WALK) inst->dragStarted = 0;
    return true;
}

void stepWorld(QeInstance *inst, QeWorld *world) {
    if (world->navigationType == 1 || world->navigationType == 3) { // "EXAMINE", "NONE"
        runSensors(inst, world);
        return;
    }
    QeNaviContext *c = world->naviContext;
    QeObj *camera = qeGetActiveCamera(world);
    if (!c || !camera || (!inst->freeNavigation && !world->personRoot)) return;
    StepView s;
    int m = 0;
    if (!beginStep(c, inst, world, &s, &m)) return;
    QeObj *body = inst->freeNavigation ? camera : world->personRoot;
    StepWatch watch(camera, body);
    const float camPitch = qeNavGetPitch(camera);
    if (camPitch != 0 && !s.asPlaced) qeNavLevelObject(camera);
    if (s.autoSteps > 0) autoMotion(c, s, body, camera, camPitch);
    switch (m) {
    case QE_NAV_IDLE:
        if (s.autoKind == QE_NAV_AUTO_NONE && s.walkSwitch && s.autoSteps <= 0)
            followGroundIdle(body);
        break;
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
    int collision = 0;
    {
        Hold hold(c->lock);
        c->pitch = std::clamp(c->pitch, -80.0f, 80.0f);
        pitch = c->pitch;
        collision = c->collisionSwitch;
    }
    if (pitch != 0 && !s.asPlaced) {
        QeMat3 r;
        qeMat3fromEuler(-qeNavRadians(pitch), 0, 0, &r);
        rotate(camera, r, QE_COORD_OWN, 1);
    }
    watch.end();
    if (!inst->freeNavigation && collision) collidePerson(body);
    runSensors(inst, world);
}

} // namespace

void qeNavGetFrame(QeWorld *world, QeMat3 *frame) {
    qeMat3identity(frame);
    QeObj *bound = qeFindBoundCamera(world);
    if (!bound) return;
    // The viewpoint's world turn is its own turn, then the frame's: its
    // parent's, after the turn its object's transform holds before the
    // camera's own (a VRML 1.0 camera's Transforms).
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, bound);
    QeMat3 undo, turn;
    if (qeMat3inverse(&bound->localRT.r, &undo) != 0) return;
    qeMat3multiply(&wrt.r, &undo, &turn); // undo, then the world turn
    if (const QeMat3 *standing = qeGetCameraFrameTurn(bound)) {
        const QeMat3 parent = turn;
        qeMat3multiply(&parent, standing, &turn); // the standing turn, then the parent's
    }
    if (!orthonormal(turn, &turn)) return;
    *frame = turn;
}

QeSFVec3f qeNavToFrame(const QeMat3 &frame, const QeSFVec3f &v) {
    const float *r = frame.m;
    return {float(double(v.x) * r[0] + double(v.y) * r[1] + double(v.z) * r[2]),
            float(double(v.x) * r[3] + double(v.y) * r[4] + double(v.z) * r[5]),
            float(double(v.x) * r[6] + double(v.y) * r[7] + double(v.z) * r[8])};
}

QeSFVec3f qeNavFromFrame(const QeMat3 &frame, const QeSFVec3f &v) {
    QeSFVec3f out;
    qeVec3mulMat3(&frame, &v, &out);
    return out;
}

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
    QeObj *camera = body ? qeGetActiveCamera(world) : nullptr;
    if (!camera || !vector) return 0;
    QeSFVec3f v = *vector;
    if (v.x == 0 && v.y == 0 && v.z == 0) return 0;
    Move mv{body, 0, 0, {}};
    uint32_t period = 0;
    int32_t mode = 0;
    bool gravityOn = false, collideOn = false;
    {
        Hold hold(c->lock);
        mode = c->mode;
        mv.autoKind = c->autoKind;
        period = c->stepMs;
        gravityOn = gravity && c->walkSwitch && c->autoKind == QE_NAV_AUTO_NONE;
        collideOn = collide && c->collisionSwitch &&
                    (c->autoKind == QE_NAV_AUTO_NONE || c->autoKind == QE_NAV_AUTO_SHAKE);
    }
    mv.stepCheck = stepCheck && mv.autoKind != QE_NAV_AUTO_OVERVIEW;
    const bool level = !inWorld && v.y == 0;
    if (!inWorld) alongAxes(world, body, camera, &v);
    qeNavGetFrame(world, &mv.frame);
    v = qeNavToFrame(mv.frame, v);
    // A move along a levelled camera's floor stays on the floor: the frame's
    // turn in floats leaves it a trace of height.
    if (level && std::fabs(v.y) <= 1e-5f * (std::fabs(v.x) + std::fabs(v.z))) v.y = 0;
    if (mode != QE_NAV_GLIDE && mv.autoKind == QE_NAV_AUTO_NONE) {
        const float f = float(period) / 1000.0f;
        v = {v.x * f, v.y * f, v.z * f};
    }
    if (collideOn && v.y == 0) {
        if (!collideWithWalls(mv, &v)) return 0;
    } else if (gravityOn) {
        collideVertically(mv.frame, body, &v);
    }
    if (v.x != 0 || v.y != 0 || v.z != 0)
        translate(body, qeNavFromFrame(mv.frame, v), QE_COORD_WORLD);
    return 0;
}

int qeNavFollowGround(QeObj *obj, QeSFVec3f *v) {
    if (!obj || !v) return 0;
    const float h = qeNavGetEyeHeight(obj);
    float dy = 0;
    if (!qeNavCastRayFrom(obj, v, -h, 2.0f, nullptr, nullptr, &dy) &&
        !qeNavCastRayFrom(obj, v, -h, -1.0f, nullptr, nullptr, &dy))
        return 0;
    float g = h + dy;
    if (g < 0) g = std::max(g, -h);
    QeObj *ceiling = nullptr;
    float dy2 = 0;
    if (g > 0 && qeNavCastRayFrom(obj, v, g, 2.0f, &ceiling, nullptr, &dy2) &&
        g - (std::fabs(dy2) - 0.4f) >= 0) {
        // Less than 0.4 of head room over the step: it blocks the move.
        qeNavSendCollideTime(ceiling);
        alert(0);
        *v = {0, 0, 0};
        return 1;
    }
    v->y += g;
    return 0;
}

int qeNavSendCollideTime(QeObj *obj) {
    for (QeObj *o = obj; o; o = o->parent) {
        if (o->node.vrmlType != qeGEvrmlCollision) continue;
        const int result = qeGFsendEventsWithCreateFunc(&o->node, qeNavCollideTimeEvent);
        if (result != 0) return result;
    }
    return 0;
}

int qeNavCollideTimeEvent(QeNode *, QeMwEvent *event) {
    if (!event || event->fieldId != qeGEfieldCollideTime) return -1;
    QeFtime now;
    qeGetCurrentFtime(&now);
    double seconds = 0;
    qeGFtimeToDouble(&seconds, &now);
    return qeGFsetEventValue(event, qeGEsfTime, &seconds) == 0 ? 0 : -1;
}

void qeNavAutoMoveStep(QeObj *obj, const QeSFVec3f *target, const QeSFVec3f *direction, float keep,
                       int ground) {
    QeObj *camera = activeCameraOf(obj);
    if (!camera || !target || !direction) return;
    const QeMat3 frame = frameOf(camera);
    const QeSFVec3f t = qeNavToFrame(frame, *target);
    QeSFVec3f d = qeNavToFrame(frame, *direction);
    d.y = 0;
    qeVec3normalize(&d);
    const float k = keep;
    const QeSFVec3f c = framePositionOf(frame, camera);
    const float r = std::sqrt((c.x - t.x) * (c.x - t.x) + (c.z - t.z) * (c.z - t.z)) * k;
    QeSFVec3f u{t.x - c.x, 0, t.z - c.z};
    qeVec3normalize(&u);
    QeSFVec3f w{u.x * k + (1 - k) * d.x, 0, u.z * k + (1 - k) * d.z};
    qeVec3normalize(&w);
    const QeSFVec3f move =
        qeNavFromFrame(frame, {t.x - w.x * r - c.x, (1 - k) * (t.y - c.y), t.z - w.z * r - c.z});
    qeNavTranslate(obj, &move, 1, 0, ground, ground);
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, camera);
    const QeSFVec3f z = qeNavToFrame(frame, {wrt.r.m[6], wrt.r.m[7], wrt.r.m[8]});
    QeSFVec3f look{-z.x * k + (1 - k) * d.x, 0, -z.z * k + (1 - k) * d.z};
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
    const QeSFVec3f aside = qeNavFromFrame(frameOf(obj), {step, 0, 0});
    if (n >= 7 && n <= 10) translate(obj, aside, QE_COORD_WORLD);
    if (n >= 1 && n <= 4) translate(obj, {-aside.x, -aside.y, -aside.z}, QE_COORD_WORLD);
}

void qeNavSetHeading(QeObj *obj, const QeSFVec3f *d) {
    if (!obj || !d) return;
    QeMat3 r{{d->z, 0, -d->x, 0, 1, 0, d->x, 0, d->z}}; // rows up x d, up, d
    const QeMat3 frame = frameOf(obj);
    qeMat3composeInto(&frame, &r); // each row from the frame's axes to the world's
    rotate(obj, r, QE_COORD_WORLD, 0);
}

void qeNavLevelObject(QeObj *obj) {
    if (!obj) return;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    const QeSFVec3f z = qeNavToFrame(frameOf(obj), {wrt.r.m[6], wrt.r.m[7], wrt.r.m[8]});
    QeSFVec3f d{z.x, 0, z.z};
    if (std::fabs(d.x) <= 1e-5f && std::fabs(d.z) <= 1e-5f) d = {0, 0, -1};
    qeVec3normalize(&d);
    qeNavSetHeading(obj, &d);
}

float qeNavGetPitch(QeObj *obj) {
    if (!obj) return 0;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    QeSFVec3f f = qeNavToFrame(frameOf(obj), {-wrt.r.m[6], -wrt.r.m[7], -wrt.r.m[8]});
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
    const QeMat3 frame = frameOf(camera);
    const QeSFVec3f p0 = positionOf(camera), w = qeNavFromFrame(frame, *v);
    const QeSFVec3f p1{p0.x + w.x, p0.y + w.y, p0.z + w.z};
    const QeSFVec3f up{frame.m[3], frame.m[4], frame.m[5]};
    return castSegment(obj->node.world, p0, p1, up, limit, hitObj, hit, dy);
}

int qeNavCastRayFrom(QeObj *obj, const QeSFVec3f *move, float length, float limit, QeObj **hitObj,
                     QeSFVec3f *hit, float *dy) {
    QeObj *camera = activeCameraOf(obj);
    if (!camera || !move) return 0;
    const QeMat3 frame = frameOf(camera);
    const QeSFVec3f c = positionOf(camera), m = qeNavFromFrame(frame, *move);
    const QeSFVec3f up{frame.m[3], frame.m[4], frame.m[5]};
    const QeSFVec3f p0{c.x + m.x, c.y + m.y, c.z + m.z};
    const QeSFVec3f p1{p0.x + up.x * length, p0.y + up.y * length, p0.z + up.z * length};
    return castSegment(obj->node.world, p0, p1, up, limit, hitObj, hit, dy);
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
