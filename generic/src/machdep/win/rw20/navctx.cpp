// navctx.cpp: the navigation context of a world and the operations that steer it.
#include "navctx.h"

#include "boundcube.h"
#include "camera.h"
#include "frametime.h"
#include "funmf.h"
#include "instance.h"
#include "message.h"
#include "navstep.h"
#include "objtrans.h"
#include "qealloc.h"
#include "soundseam.h"
#include "window.h"
#include "world.h"
#include "worldsvc.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Keeps the navigation state of a world in a context and offers the calls that create, reset,
// steer and free it. The calls that start a motion store its targets or step and a count of steps
// under the context's lock and note a world change, after which the frames carry it out. Sounds,
// the menu service and the release of the mouse capture run after the lock is given up, because it
// is not recursive. Some calls act on the current world, others on the world of their argument.
QeNavServices services{};

using Hold = std::lock_guard<std::mutex>;

QeNaviContext *contextOf(const QeWorld *world) {
    return world ? world->naviContext : nullptr;
}

QeInstance *instanceOf(const QeWorld *world) {
    return world && world->instance ? world->instance : qeGetCurrentInstance();
}

// The footsteps by speed: the sound that plays, the others stop.
const char *const footsteps[] = {"man_slow", "man_middle", "man_fast"};
const char *const turnSound = "man_turn";

// The sign is dropped, so walking back at -1.0 gives 1 and plays man_middle; below 0.2 there is no
// footstep.
int footstepFor(float f) {
    const float a = std::fabs(f);
    if (a >= 1.8f) return 2;
    if (a >= 0.9f) return 1;
    if (a >= 0.2f) return 0;
    return -1;
}

// Plays or stops the four sounds; called without the context's lock.
void soundMotion(bool walking, float forward, float turn) {
    const int playing = walking ? footstepFor(forward) : -1;
    // The other two are stopped on each call, so going from 1.0 to 2.0 ends man_middle as man_fast
    // begins.
    for (int i = 0; i < 3; ++i)
        i == playing ? qeAmbientSoundPlay(footsteps[i], 1) : qeAmbientSoundStop(footsteps[i]);
    if (walking && (turn > 0.9f || turn < -0.9f))
        qeAmbientSoundPlay(turnSound, 1);
    else
        qeAmbientSoundStop(turnSound);
}

// Where the pose looks, on the frame's floor, as a world direction.
void horizontalDirection(const QeMat3 &frame, const QeRotateTrans &pose, QeSFVec3f *d) {
    *d = qeNavToFrame(frame, {-pose.r.m[6], -pose.r.m[7], -pose.r.m[8]});
    // The height is removed in frame coordinates, before normalizing, so the result lies on the
    // walking floor even where that is tilted in the world.
    d->y = 0;
    qeVec3normalize(d);
    *d = qeNavFromFrame(frame, *d);
}

// Where the risen view looks down to: the world box's middle. The view turns
// to face it (`*ahead`, horizontal in the walking frame) and the result is its
// distance along the floor, kept within 1..100 (the tilt divides by it). A fixed
// distance of half the box's width straight ahead would aim past the world
// whenever the person stands inside it or looks away from it; for a person
// at its edge looking in, the two agree. A middle right below keeps the
// view's own heading.
float overviewTarget(const QeMat3 &frame, const float *box, const QeSFVec3f &eye,
                     QeSFVec3f *ahead) {
    const QeSFVec3f middle{0.5f * (box[0] + box[3]), 0.5f * (box[1] + box[4]),
                           0.5f * (box[2] + box[5])};
    // Height does not count: a middle 3 away along x and 4 along z gives distance 5 and a heading
    // of (0.6, 0, 0.8), in the frame's axes.
    QeSFVec3f flat = qeNavToFrame(frame, {middle.x - eye.x, middle.y - eye.y, middle.z - eye.z});
    flat.y = 0;
    const float distance = float(std::sqrt(qeVec3dot(&flat, &flat)));
    if (distance > 1e-3f) *ahead = qeNavFromFrame(frame, {flat.x / distance, 0, flat.z / distance});
    return std::clamp(distance, 1.0f, 100.0f);
}

} // namespace

// A table adds to what is registered: a null member leaves the earlier one in place, so callers
// can each supply a part. Only a null table removes services, and then all of them.
void qeNavSetServices(const QeNavServices *s) {
    if (!s) {
        services = {};
        return;
    }
    if (s->applyVirtualTrackball) services.applyVirtualTrackball = s->applyVirtualTrackball;
    if (s->updateNavSwitchMenu) services.updateNavSwitchMenu = s->updateNavSwitchMenu;
    if (s->getKeyStateArray) services.getKeyStateArray = s->getKeyStateArray;
    if (s->alertCollision) services.alertCollision = s->alertCollision;
    if (s->castRay) services.castRay = s->castRay;
}

const QeNavServices &qeNavServices() {
    return services;
}

QeNaviContext *qeNavNewContext(QeWorld *world) {
    if (!world) return nullptr;
    if (world->naviContext) return world->naviContext;
    void *room = qeMalloc(sizeof(QeNaviContext));
    if (!room) return nullptr;
    // The context holds a mutex, so it must be constructed in the raw room and destroyed by hand
    // before qeFree.
    auto *c = new (room) QeNaviContext{};
    c->collisionSwitch = 1;
    c->enabled = 1;
    c->shakeStep = 0.2f;
    c->accelThresholdY = 150.0f;
    c->accelThresholdX = 150.0f;
    c->accelThresholdTime = 10000.0f;
    c->viewVolumeA = qeGFnewMFVec3f(4);
    c->viewVolumeB = qeGFnewMFVec3f(4);
    if (!c->viewVolumeA || !c->viewVolumeB) {
        qeGFdeleteMFVec3f(c->viewVolumeA);
        qeGFdeleteMFVec3f(c->viewVolumeB);
        c->~QeNaviContext();
        qeFree(c);
        return nullptr;
    }
    // Set last, so a failed build leaves the world without a context instead of with half of one.
    world->naviContext = c;
    return c;
}

void qeNavInitWorld(QeWorld *world) {
    if (!world) {
        qeFatalError("qeNavInit: can't get current world");
        return;
    }
    QeNaviContext *c = qeNavNewContext(world);
    if (!c) return;
    {
        Hold hold(c->lock);
        c->mode = QE_NAV_IDLE;
        c->autoSteps = 0;
        c->forwardSpeed = c->turnSpeed = c->turnAngle = 0.0f;
        c->dragDx = c->dragDy = 0.0f;
        if (QeInstance *inst = instanceOf(world)) {
            inst->dragStarted = 0;
            inst->lastDragDy = 0.0f;
        }
    }
    soundMotion(false, 0, 0);
}

void qeNavInit() {
    qeNavInitWorld(qeGetCurrentWorld());
}

// No thread may hold the lock here, as destroying a locked mutex is undefined. The cleared pointer
// makes a second call do nothing and lets qeNavNewContext build a new context.
void qeNavFreeContext(QeWorld *world) {
    QeNaviContext *c = contextOf(world);
    if (!c) return;
    qeGFdeleteMFVec3f(c->viewVolumeA);
    qeGFdeleteMFVec3f(c->viewVolumeB);
    c->~QeNaviContext();
    qeFree(c);
    world->naviContext = nullptr;
}

QeNaviContext *qeNavCurrentContext() {
    return contextOf(qeGetCurrentWorld());
}

// Returns the earlier switch so that a caller can put it back; 0 also stands for no current
// context.
int qeNavEnable() {
    QeNaviContext *c = qeNavCurrentContext();
    if (!c) return 0;
    Hold hold(c->lock);
    const int was = c->enabled;
    c->enabled = 1;
    return was;
}

int qeNavDisable() {
    QeNaviContext *c = qeNavCurrentContext();
    if (!c) return 0;
    bool release = false;
    int was = 0;
    {
        Hold hold(c->lock);
        was = c->enabled;
        c->enabled = 0;
        c->autoSteps = 0;
        release = c->mode != QE_NAV_IDLE;
        c->mode = QE_NAV_IDLE;
    }
    // ReleaseCapture sends WM_CAPTURECHANGED to the window that loses the mouse before it returns;
    // a handler taking the lock would hang if it were still held.
    if (release) ReleaseCapture();
    return was;
}

void qeNavSetCollisionAndWalk(int collision, int walk) {
    QeNaviContext *c = qeNavCurrentContext();
    if (!c || !qeGetCurrentInstance()) return;
    {
        Hold hold(c->lock);
        c->collisionSwitch = collision;
        c->walkSwitch = walk;
    }
    // Called unlocked, so that the service may read the switches through qeNavGetCollisionAndWalk.
    if (services.updateNavSwitchMenu) services.updateNavSwitchMenu();
}

void qeNavGetCollisionAndWalk(int *collision, int *walk) {
    QeNaviContext *c = qeNavCurrentContext();
    if (!c) return;
    Hold hold(c->lock);
    if (collision) *collision = c->collisionSwitch;
    if (walk) *walk = c->walkSwitch;
}

void qeNavSetWalk(int walk) {
    QeNaviContext *c = qeNavCurrentContext();
    if (!c) return;
    int collision = 0;
    {
        Hold hold(c->lock);
        collision = c->collisionSwitch;
    }
    qeNavSetCollisionAndWalk(collision, walk);
}

void qeNavGetMoveStatus(int *moving, int *gliding) {
    QeNaviContext *c = qeNavCurrentContext();
    if (!c) return;
    Hold hold(c->lock);
    // The two answers come from separate fields. A glide from qeNavSetAutoMove sets steps but no
    // kind, so alone it gives moving 0 and gliding 1; a shake sets both fields and gives 1 and 1.
    if (moving) *moving = c->autoKind != QE_NAV_AUTO_NONE;
    if (gliding) *gliding = c->autoSteps >= 1;
}

void qeNavSetPersonMode(int on) {
    if (QeInstance *inst = qeGetCurrentInstance()) inst->freeNavigation = on ? 0 : 1;
}

void qeUFsetBrowserNavigationSpeed(float speed) {
    if (QeWorld *world = qeGetCurrentWorld()) world->navigationSpeed = speed;
}

float qeUFgetBrowserNavigationSpeed() {
    QeWorld *world = qeGetCurrentWorld();
    if (!world) {
        qeLogWarning("%s : world is NULL.", "qeUFgetBrowserNavigationSpeed");
        return 0.0f;
    }
    return world->navigationSpeed;
}

void qeNavSetAutoMove(QeObj *obj, const QeSFVec3f *position, const QeSFVec3f *direction) {
    QeNaviContext *c = obj ? contextOf(obj->node.world) : nullptr;
    if (!c || !position || !direction) return;
    Hold hold(c->lock);
    // A new target replaces a running one and starts again at 30 steps.
    c->targetPosition = *position;
    c->targetDirection = *direction;
    c->mode = QE_NAV_GLIDE;
    c->autoSteps = 30;
    qeNoteWorldChange(); // the view draws, and each frame steps the glide
}

// Starts an automatic motion of 10 steps of the kind, storing its step in
// the context's field, unless one runs.
static int startAutoSteps(QeObj *obj, int32_t kind, float QeNaviContext::*field, float step) {
    QeNaviContext *c = obj ? contextOf(obj->node.world) : nullptr;
    if (!c) return -1;
    Hold hold(c->lock);
    // Either test refuses: a kind still set, or steps left from a glide, which sets no kind. The
    // running motion then keeps its step and count.
    if (c->autoKind != QE_NAV_AUTO_NONE || c->autoSteps > 0) return -1;
    c->autoKind = kind;
    c->autoSteps = 10;
    c->*field = step;
    qeNoteWorldChange(); // the view draws, and each frame steps the motion
    return 0;
}

int qeNavStartShake(QeObj *obj, float step) {
    return startAutoSteps(obj, QE_NAV_AUTO_SHAKE, &QeNaviContext::shakeStep, step / 4.0f);
}

int qeNavStartAutoTurn(QeObj *obj, float value) {
    return startAutoSteps(obj, QE_NAV_AUTO_TURN, &QeNaviContext::autoTurnStep, value / 4.0f);
}

int qeNavToggleOverview(QeWorld *world, float rise, int steps) {
    QeNaviContext *c = contextOf(world);
    QeObj *camera = world ? qeGetActiveCamera(world) : nullptr;
    if (!c || !camera) return 0;
    int kind = 0;
    {
        Hold hold(c->lock);
        kind = c->autoKind;
    }
    QeMat3 frame;
    qeNavGetFrame(world, &frame);
    qeNoteWorldChange(); // the view draws, and each frame steps the motion
    if (kind == QE_NAV_AUTO_NONE) {
        // Up to the ceiling at most.
        const QeSFVec3f up{0, 1, 0};
        QeSFVec3f hit{};
        float dy = 0;
        // A rise of 12 under a ceiling 5 above the camera becomes 5; with no hit it stays 12.
        if (qeNavCastRay(camera, &up, -1.0f, nullptr, &hit, &dy) && dy < rise) rise = dy;
        QeRotateTrans pose;
        getQeObjWRT(&pose, camera);
        const QeSFVec3f lift = qeNavFromFrame(frame, {0, rise, 0});
        QeSFVec3f ahead{};
        horizontalDirection(frame, pose, &ahead);
        // Must follow horizontalDirection: it replaces ahead unless the middle is right below, and
        // then the heading set there stays.
        const float radius = overviewTarget(frame, world->boundingBox, pose.t, &ahead);
        Hold hold(c->lock);
        // Kept for the way back, when a later toggle takes this position and heading as its
        // target.
        c->savedPose = pose;
        c->targetPosition = {pose.t.x + lift.x, pose.t.y + lift.y, pose.t.z + lift.z};
        c->targetDirection = ahead;
        c->autoKind = QE_NAV_AUTO_RISE;
        c->overviewRadius = radius;
        c->autoSteps = steps;
        return 1;
    }
    // With a kind set, the toggle leads back to the saved pose: rise is ignored and the result is
    // 0, as it is without a context or camera.
    Hold hold(c->lock);
    c->autoKind = QE_NAV_AUTO_OVERVIEW;
    c->autoSteps = steps;
    c->targetPosition = c->savedPose.t;
    horizontalDirection(frame, c->savedPose, &c->targetDirection);
    return 0;
}

int qeNavFitWorldInView(QeWorld *world) {
    if (!world || !world->personRoot) {
        qeLogWarning("%s : the world has no person to lift.", "qeNavFitWorldInView");
        return -1;
    }
    const float *box = world->boundingBox;
    const float width = std::fabs(box[3] - box[0]);
    const float height = std::fabs(box[4] - box[1]);
    const float depth = std::fabs(box[5] - box[2]);
    // A box 40 wide, 20 deep and 10 high gives max(20, 11) = 20; one 10 by 10 and 30 high gives
    // max(5, 33) = 33.
    const float rise = std::max(0.5f * std::max(width, depth), 1.1f * height);
    return qeNavToggleOverview(world, rise, 10);
}

float qeNavGetEyeHeight(QeObj *obj) {
    QeWorld *world = obj ? obj->node.world : nullptr;
    QeObj *camera = world ? qeGetActiveCamera(world) : nullptr;
    const QeBoundingCube *cube = camera ? qeGetBoundingCube(obj) : nullptr;
    if (!cube) return 1.5f;
    QeRotateTrans cameraWRT, objWRT;
    getQeObjWRT(&cameraWRT, camera);
    getQeObjWRT(&objWRT, obj);
    // Heights along the walking frame's up; the body's feet in world units.
    QeMat3 frame;
    qeNavGetFrame(world, &frame);
    const QeSFVec3f up{frame.m[3], frame.m[4], frame.m[5]};
    const QeSFVec3f eye{cameraWRT.t.x - objWRT.t.x, cameraWRT.t.y - objWRT.t.y,
                        cameraWRT.t.z - objWRT.t.z};
    const QeSFVec3f bodyUp{objWRT.r.m[3], objWRT.r.m[4], objWRT.r.m[5]};
    // The length of the body's up row is its vertical scale. With a lowest point of -0.1 and scale
    // 2 the feet lie at -0.2, so a camera 1.6 above the object's origin has an eye height of 1.8.
    const double feet = cube->local_min.y * std::sqrt(qeVec3dot(&bodyUp, &bodyUp));
    return float(qeVec3dot(&eye, &up) - feet);
}

void qeNavGetCameraPosition(void *, QeSFVec3f *out) {
    if (!out) return;
    *out = {0, 0, 0};
    QeWorld *world = qeGetCurrentWorld();
    QeObj *camera = world ? qeGetActiveCamera(world) : nullptr;
    if (!camera) return;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, camera);
    *out = wrt.t;
}

int qeNavIsExamine(const QeWorld *world) {
    return world && world->navigationType == 1 ? 1 : 0;
}

int qeNavIsNone(const QeWorld *world) {
    return world && world->navigationType == 3 ? 1 : 0;
}

int qeNavUpdateMotionSounds() {
    QeNaviContext *c = qeNavCurrentContext();
    if (!c) return 0;
    bool walking = false;
    float forward = 0, turn = 0;
    {
        Hold hold(c->lock);
        // An automatic motion silences the footsteps even in walk mode.
        walking = c->autoKind == QE_NAV_AUTO_NONE && c->mode == QE_NAV_WALK;
        forward = c->forwardSpeed;
        turn = c->turnSpeed;
    }
    soundMotion(walking, forward, turn);
    return 0;
}

int qeNavStopMotionSounds() {
    soundMotion(false, 0, 0);
    return 0;
}

int qeNavTuneWorld(QeWorld *world, const QeNavTuning *tuning) {
    QeNaviContext *c = contextOf(world);
    if (!c || !tuning) return -1;
    Hold hold(c->lock);
    const int declared = c->navInfoApplied;
    // A declaration counts while none has been applied, other tuning once one has. Plain tuning
    // first returns 0 and changes nothing; a declaration then returns 0 and is applied; plain
    // tuning now returns 1 and is applied; a second declaration returns 1 and changes nothing.
    if (declared != (tuning->declaration ? 0 : 1)) return declared;
    if (tuning->declaration) c->navInfoApplied = 1;
    // One threshold serves both axes; a value not given keeps the 150 or 10000 of qeNavNewContext,
    // or what was set since.
    if (tuning->hasThreshold) c->accelThresholdY = c->accelThresholdX = tuning->threshold;
    if (tuning->hasThresholdTime) c->accelThresholdTime = tuning->thresholdTime;
    return declared;
}

void qeNavRegister() {
    // This local hides the file's own table of the same name, which is left alone here.
    QeWorldServices services{};
    services.navInit = qeNavInitWorld;
    services.navFreeContext = qeNavFreeContext;
    services.navTune = qeNavTuneWorld;
    qeSetWorldServices(&services);
}
