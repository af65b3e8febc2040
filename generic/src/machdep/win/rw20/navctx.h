// navctx.h: every world's navigation context: how the user is moving through
// the world (the mouse mode, the requested speeds, the view tilt, an automatic
// glide, the overview or the side-step shake), the collision and walk
// switches, and the acceleration of mouse and key navigation that a world file
// may tune; the world's navigation speed; the small operations through which
// the front end, the person, bookmarks and scripts steer navigation; and the
// footstep sounds that follow the walking speed.
//
// The context only records what is asked for; the step (navstep.h) moves the
// user by it and the mouse hook (navmouse.h) fills it from drags.
//
// The context is made by the first qeNavInit of a world and lives until the
// world's contents go; a later qeNavInit only stops what is under way. The
// world's life reaches the context through its services (worldsvc.h), which
// qeNavRegister fills in; the renderer's open calls it.
//
// Threads: the mouse hook and the menus write the context on the
// user-interface thread while the step reads and writes it on the task
// thread. Every access to its fields holds its lock; the lock is never held
// across a pick, a ray cast, a move of an object or a sound call.
#pragma once

#include "funsf.h"
#include "qeftime.h"
#include "qevec.h"

#include <cstdint>
#include <mutex>

struct QeMFVec3f;
struct QeNavTuning;
struct QeObj;
struct QeWorld;

// Mouse and automatic modes.
enum : int32_t {
    QE_NAV_IDLE = 0,    // nothing under way
    QE_NAV_WALK = 1,    // walk drag: forward and turn
    QE_NAV_GLIDE = 2,   // automatic move to the target
    QE_NAV_SLIDE = 3,   // slide-and-tilt drag (Shift)
    QE_NAV_PAN = 4,     // pan drag (Shift and Control)
    QE_NAV_TURN = 5,    // a turn the navigation panel asked for (the step's own)
    QE_NAV_EXAMINE = 6, // examine drag: the trackball turns the world
};

// Kinds of automatic motion.
enum : int32_t {
    QE_NAV_AUTO_NONE = 0,     // none
    QE_NAV_AUTO_RISE = 1,     // rising to the overview
    QE_NAV_AUTO_OVERVIEW = 2, // in the overview, or gliding back from it
    QE_NAV_AUTO_SHAKE = 3,    // the side-step shake
    QE_NAV_AUTO_TURN = 4,     // the person's turn the Tab key asks for
};

struct QeNaviContext {
    int32_t mode;              // QE_NAV_IDLE ... QE_NAV_EXAMINE; 0
    int32_t autoKind;          // QE_NAV_AUTO_*; 0
    int32_t autoSteps;         // automatic steps still to run; 0
    QeSFVec3f targetPosition;  // where an automatic motion ends (eye, world coordinates); 0
    QeSFVec3f targetDirection; // horizontal unit direction to face at its end; 0
    int32_t downTime;          // message time (ms) of the last left-button press; 0
    int32_t downX, downY;      // client position of that press; 0
    uint16_t downKeys;         // key flags of that press (0x0004 Shift, 0x0008 Control); 0
    int32_t startX, startY;    // screen position of the press (walk, slide, pan); the last
                               // client position (examine); 0
    float forwardSpeed;        // forward speed asked for, units per second (up/down when
                               // panning); 0
    float turnSpeed;           // turn (walk, pan) or sideways speed (slide); 0
    float turnAngle;           // turn per step in degrees, turnSpeed x 3.0; 0
    float pitch;               // view tilt in degrees, positive looking down, within -80..80; 0
    float dragDx, dragDy;      // start minus current screen position of the drag; 0
    int32_t walkSwitch;        // ground following and step-up on when nonzero; 0
    int32_t collisionSwitch;   // collision against the scene on when nonzero; 1
    QeRotateTrans savedPose;   // the active camera's world transform when the overview began
    int32_t enabled;           // navigation takes input when nonzero; 1
    float shakeStep;           // sideways distance per step of the shake; 0.2
    float autoTurnStep;        // degrees per step of the Tab key's turn; 0
    float overviewRadius;      // floor distance to the world's middle: the overview's tilt; 0
    float accelThresholdY;     // drag distance in pixels beyond which the vertical
                               // response grows faster; 150.0
    float accelThresholdX;     // the same for the horizontal response; 150.0
    float accelThresholdTime;  // drag or key hold in ms after which speed keeps growing; 10000.0
    QeMFVec3f *viewVolumeA;    // scratch for the view volume's near polygon, 4 points; owned
    QeMFVec3f *viewVolumeB;    // and for its far polygon, 4 points; owned
    QeFtime keyHoldStart;      // when the arrow keys began to be held; 0
    int32_t keysHeld;          // an arrow key was held at the last step; 0
    int32_t navInfoApplied;    // 1 once a world file has tuned the thresholds; 0
    uint64_t lastStepMs;       // clock time of the last step; 0 before the first
    uint32_t stepMs;           // the time the step under way stands for, ms (at most 1000)
    int32_t asPlaced;          // 1 while the camera shows the pose it was put at (a viewpoint
                               // bound, Home): steps neither level nor tilt it until the
                               // user's first move; 0
    std::mutex lock;           // guards every field above
};

// What navigation asks of parts built apart; a null member does nothing (in
// brackets: the default's answer).
struct QeNavServices {
    // The trackball turn for a drag from (x0, y0) to (x1, y1), client pixels:
    // mode 0 the object, 1 its topmost ancestor, 2 the whole world. [-1]
    int (*applyVirtualTrackball)(int mode, float scale, QeObj *obj, int x0, int y0, int x1, int y1);
    void (*updateNavSwitchMenu)(); // the collision and walk items of the menus
    // The current instance's 256 key bytes (bit 0x80: held), which the
    // keyboard and the navigation panel's buttons set. [all 0]
    void (*getKeyStateArray)(uint8_t keys[256]);
    // Feedback of a collision of the user: 1 sliding along a wall, 0
    // stopped. [nothing]
    void (*alertCollision)(int strong);
    // The scene ray the step casts from p0 towards p1 within limit (-1.0
    // none): 1 with the object and point hit, leaving the normal of a face
    // hit for qeGetLastHitFaceNormal; else 0. [the world's ray pick]
    int (*castRay)(QeWorld *world, const QeSFVec3f *p0, const QeSFVec3f *p1, float limit,
                   QeObj **hitObj, QeSFVec3f *hit);
};
// Takes over the non-null members; null restores every default.
void qeNavSetServices(const QeNavServices *services);
const QeNavServices &qeNavServices();

// Makes the current world's context when it has none, then stops what is
// under way: mode, automatic steps, requested speeds, the drag and the
// footstep sounds. Without a current world the fatal error "qeNavInit: can't
// get current world" and nothing else.
void qeNavInit();
// The same for the given world (the one a file is being read into).
void qeNavInitWorld(QeWorld *world);
// Makes the world's context with its starting values; nothing when it has
// one. The context, or null without memory.
QeNaviContext *qeNavNewContext(QeWorld *world);
// Frees the world's context and clears its field; null or none is ignored.
void qeNavFreeContext(QeWorld *world);
// The current world's context, or null.
QeNaviContext *qeNavCurrentContext();

// Input on (1) or off (0); the previous value (0 without a world or
// context). Turning it off also ends an automatic move and a drag under way,
// releasing the mouse.
int qeNavEnable();
int qeNavDisable();
// The collision and walk switches of the current world's context (nothing
// without one), then the menus' items.
void qeNavSetCollisionAndWalk(int collision, int walk);
void qeNavGetCollisionAndWalk(int *collision, int *walk);
// Walking on or off, collision kept.
void qeNavSetWalk(int walk);
// *moving: an automatic motion is under way; *gliding: steps of it are left.
void qeNavGetMoveStatus(int *moving, int *gliding);
// Nonzero: navigation moves the person; zero: it moves the active camera.
// For the current instance.
void qeNavSetPersonMode(int on);
// The current world's navigation speed, units per second; without a world
// nothing is stored, and the reading is 0.0 with the warning
// "qeUFgetBrowserNavigationSpeed : world is NULL.".
void qeUFsetBrowserNavigationSpeed(float speed);
float qeUFgetBrowserNavigationSpeed();

// A glide of 30 steps in the object's world to the eye position, facing the
// horizontal direction at its end.
void qeNavSetAutoMove(QeObj *obj, const QeSFVec3f *position, const QeSFVec3f *direction);
// The side-step shake of the object's world, step / 4 a step: 0, or -1 for a
// null object or while an automatic motion runs.
int qeNavStartShake(QeObj *obj, float step);
// A turn of the object's world's view, 10 steps of value / 4 degrees each: 0,
// or -1 for a null object or while an automatic motion runs.
int qeNavStartAutoTurn(QeObj *obj, float value);
// The overview: rises above the world (far enough to see its box) and, the
// next time, glides back. The world needs a person: without one a warning,
// nothing else, and -1. Else 1 when it began rising, 0 when it glides back.
int qeNavFitWorldInView(QeWorld *world);
// The overview toggle by rise and steps: 1 when it began rising, else 0.
int qeNavToggleOverview(QeWorld *world, float rise, int steps);

// The height of the active camera over the object's lowest point (its world
// y plus its own box's minimum y); 1.5 for a null object, one without a
// world or camera, or one without a box.
float qeNavGetEyeHeight(QeObj *obj);
// The active camera's world position in the current world; (0, 0, 0) without one.
void qeNavGetCameraPosition(void *, QeSFVec3f *out);
// The world's navigation type is "EXAMINE" / "NONE".
int qeNavIsExamine(const QeWorld *world);
int qeNavIsNone(const QeWorld *world);

// The footsteps follow the walking speed while a walk drag of the current
// world runs ("man_slow", "man_middle", "man_fast", and "man_turn" for a
// turn); anything else stops all four. Both 0.
int qeNavUpdateMotionSounds();
int qeNavStopMotionSounds();

// A world file's tuning of the acceleration (worldsvc.h): -1 without a world
// or context; else the declared switch before the call. A declaration applies
// to an undeclared context (and declares it), an instance to a declared one.
int qeNavTuneWorld(QeWorld *world, const QeNavTuning *tuning);
// Installs qeNavInitWorld, qeNavFreeContext and qeNavTuneWorld as the world
// services. Safe to call more than once.
void qeNavRegister();

// Degrees and radians as navigation converts them.
inline double qeNavRadians(double degrees) {
    return degrees * 3.141592653589793 / 180.0;
}
inline double qeNavDegrees(double radians) {
    return radians * 180.0 / 3.141592653589793;
}
