// navctx.h: every world's navigation context: how the user is moving through
// the world (the mouse mode, the requested motion, the drag), the collision
// and walk switches, and the acceleration of mouse and key navigation that a
// world file may tune; and the world's navigation speed.
//
// The context is made by the first qeNavInit of a world and lives until the
// world's contents go; a later qeNavInit only stops what is under way. The
// world's life reaches the context through its services (worldsvc.h), which
// qeNavRegister fills in; the renderer's open calls it.
#pragma once

#include <cstdint>

struct QeNavTuning;
struct QeWorld;

struct QeNaviContext {
    int32_t mode;             // 0 idle; the mouse drag or automatic move under way otherwise
    int32_t autoKind;         // kind of automatic motion; 0 none
    int32_t autoSteps;        // automatic steps still to run; 0
    float forwardSpeed;       // forward speed requested, units per second; 0
    float turnSpeed;          // turn requested; 0
    float turnAngle;          // turn per step in degrees; 0
    float dragDx, dragDy;     // start minus current screen position of the drag; 0
    int32_t walkSwitch;       // ground following on when nonzero; 0
    int32_t collisionSwitch;  // collision against the scene on when nonzero; 1
    float accelThresholdY;    // drag distance in pixels beyond which the vertical
                              // response grows faster; 150.0
    float accelThresholdX;    // the same for the horizontal response (the working
                              // copy the drag reads); 150.0
    float accelThresholdTime; // hold time in ms after which speed keeps growing; 10000.0
    int32_t navInfoApplied;   // 1 once a world file has tuned the thresholds; 0
};

// Makes the current world's context when it has none, then stops what is
// under way: mode, automatic steps, requested motion and drag back to 0.
// Without a current world the fatal error "qeNavInit: can't get current
// world" and nothing else.
void qeNavInit();
// The same for the given world (the one a file is being read into).
void qeNavInitWorld(QeWorld *world);
// Frees the world's context and clears its field; null or none is ignored.
void qeNavFreeContext(QeWorld *world);
// The current world's navigation speed, units per second; nothing without a world.
void qeUFsetBrowserNavigationSpeed(float speed);
// The collision and walk switches of the current world's context; nothing
// without a world or a context.
void qeNavSetCollisionAndWalk(int collision, int walk);
// A world file's tuning of the acceleration (worldsvc.h): -1 without a world
// or context; else the declared switch before the call. A declaration applies
// to an undeclared context (and declares it), an instance to a declared one.
int qeNavTuneWorld(QeWorld *world, const QeNavTuning *tuning);
// Installs qeNavInitWorld, qeNavFreeContext and qeNavTuneWorld as the world
// services. Safe to call more than once.
void qeNavRegister();
