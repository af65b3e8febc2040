// qeinput.h: the 3-D view's mouse input as the pointing-device sensors need
// it. Each mouse message of the view, before navigation sees it, updates the
// instance's mouse state and, unless Control or Shift is held, posts the
// press, move or release to the TouchSensor, PlaneSensor and SphereSensor
// machines on the task thread, each request with a copy of the mouse state
// (kept per instance on the user-interface thread);
// the task thread picks again at the copied position and runs the machine. A
// press over geometry a sensor governs keeps navigation off until the release.
#pragma once

#include "window.h"

#include <cstdint>

struct QeInstance;

// What an instance's mouse input keeps between messages; a copy travels with
// every sensor request to the task thread, which picks again at its
// position, so it names no object.
struct QeMouseState {
    int32_t x, y;           // pointer of the latest mouse message, client pixels
    int32_t buttonDown;     // 1 from a left press until its release
    int32_t pressTime;      // message time of the press, ms
    int32_t pressX, pressY; // pointer at the press
    uint32_t modifiers;     // of the latest message: 1 Shift, 4 Control, 8 Alt
    int32_t navDisabled;    // 1 while a press over a sensor keeps navigation off
    int32_t pressPosted;    // 1 when the press went to the sensors: so does its release
};

// The request codes of the three machines: press, release, move.
enum {
    QE_TOUCH_PRESSED = 0,
    QE_TOUCH_RELEASED = 1,
    QE_TOUCH_MOVED = 2,
    QE_PLANE_PRESSED = 5,
    QE_PLANE_RELEASED = 6,
    QE_PLANE_MOVED = 7,
    QE_SPHERE_PRESSED = 8,
    QE_SPHERE_RELEASED = 9,
    QE_SPHERE_MOVED = 10,
};

// The view's mouse hook (WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP) for the
// current instance; nothing without a current world.
void qeWFmouseEvent(HWND window, unsigned message, WPARAM wParam, LPARAM lParam);
// The instance's mouse state (made on its first message); null for none.
QeMouseState *qeGetMouseState(QeInstance *inst);
// Drops the instance's mouse state; at the instance's end.
void qeDropMouseState(QeInstance *inst);
// The task thread's work of kinds 3, 4 and 5: pick at the block's position,
// then the machine's transition of that code, under the object semaphore.
void qeInputSensorWork(QeInstance *inst, const intptr_t *block, int code);
