// qeinput.h: the 3-D view's mouse input. Each mouse message of the view,
// before navigation sees it, picks what lies under the pointer, chooses the
// cursor, and carries the gesture on: a press, a held press, a drag, a
// release, or a click (press and release within 1,000 ms and 5 pixels). A
// click follows an Anchor or, with Shift over another user's avatar, asks
// for a private chat; a drag of an object with drag handlers goes to its
// handlers; any other drag lights the navigation arrow buttons, unless a
// sensor took it (see below): navigation then shows nothing. Unless
// Control or Shift is held, press, move and release also go to the
// TouchSensor, PlaneSensor and SphereSensor machines on the task thread, each
// request with a copy of the mouse state; the task thread picks again at the
// copied position. A press over geometry a sensor governs keeps navigation
// off until the release.
//
// Between a press and its release the world may be left or an object
// deleted (a shared one by the server): the state names an object by its id
// when it has one and is looked up on use; one without an id is forgotten as
// it is freed. An object that is gone counts as none.
#pragma once

#include "qeobj.h"
#include "window.h"

#include <cstdint>

struct QeInstance;
struct QeWorld;

// Gesture kinds (and the event-handler kind bits of the same values).
enum : uint32_t {
    QE_GESTURE_KEY_DOWN = 1,
    QE_GESTURE_KEY_UP = 2,
    QE_GESTURE_DRAGGING = 0x8000,
    QE_GESTURE_PRESSED = 0x10000,
    QE_GESTURE_HELD = 0x20000,
    QE_GESTURE_RELEASED = 0x40000,
    QE_GESTURE_DRAG_KINDS = 0x68000, // what marks an object that reacts to drags
};
// Modifier bits of a gesture.
enum : uint32_t { QE_MOD_SHIFT = 1, QE_MOD_CONTROL = 4, QE_MOD_ALT = 8 };
enum { QE_CLICK_MS = 1000, QE_CLICK_PIXELS = 5 }; // what still counts as a click

// An object the mouse state names.
struct QeObjRef {
    QeId id;    // its id, looked up on use; the null id when it has none
    QeObj *obj; // the object itself when it has no id (cleared as it is freed)
};

// The gesture handed to event handlers and sensors.
struct QeGestureEvent {
    uint32_t kind;           // QE_GESTURE_*; 0 before the first
    float hitX, hitY, hitZ;  // the picked surface point, world coordinates
    float x, y;              // pointer, window pixels
    uint32_t modifiers;      // QE_MOD_* held
    uint32_t key;            // key events: the key code
    void *element;           // the picked element of the pick
    int32_t seconds;         // the message time / 1000
    int32_t milliseconds;    // the message time % 1000
};

// What an instance's mouse input keeps between messages.
struct QeMouseState {
    QeWorld *world;         // the world of the latest pick: another one names nothing
    int32_t x, y;           // pointer of the latest mouse message, client pixels
    int32_t buttonDown;     // 1 from a left press until its release
    int32_t pressTime;      // message time of the press, ms
    int32_t pressX, pressY; // pointer at the press
    QeObjRef pressObj;          // the object picked at the press
    QeObjRef picked;            // the object under the pointer at the latest pick
    int32_t pickValid;      // 1 unless the picked object lies beyond the picking range
    QeObjRef handlerObj;        // latest move: first of picked and ancestors with press handlers
    QeObjRef dragObj;           // latest move: the first with drag handlers
    QeObjRef anchor;            // latest move: the first Anchor
    QeObjRef pressHandlerObj;   // the same three, recorded at the press
    QeObjRef pressDragObj;      //
    QeObjRef pressAnchor;       //
    QeObjRef sharedObj;         // latest move with Shift: the picked object's shared root
    QeObjRef pressSharedObj;    // the same at the press
    int32_t shownH, shownV; // the arrow direction (-1, 0, 1) shown for a drag; 100 none yet
    QeGestureEvent event;   // the current gesture
    QeGestureEvent keyEvent; // the latest key event (reaches no handler)
    uint32_t modifiers;     // QE_MOD_* of the latest message
    int32_t navDisabled;    // 1 while a press over a sensor keeps navigation off
    int32_t pressPosted;    // 1 when the press went to the sensors: so does its release
};

// The request codes of the three sensor machines: press, release, move.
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

// What the input asks of parts built apart; a null member keeps the default.
struct QeInputServices {
    // The shared root of a picked object: another user's avatar or a shared
    // object, null when it is none. [none: the shared-world client fills it]
    QeObj *(*sharedRootOf)(QeObj *obj);
};
void qeInputSetServices(const QeInputServices *services);
// The functions in force (for checks that every one was registered).
const QeInputServices &qeInputServices();

// The view's mouse hook (WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP) for the
// current instance at the message time, before navigation; nothing without a
// current world. A press captures the mouse, a release frees it.
void qeWFmouseEvent(HWND window, unsigned message, WPARAM wParam, LPARAM lParam);
// The same for a message that came at time (ms).
void qeWFmouseEventAt(HWND window, unsigned message, WPARAM wParam, LPARAM lParam, long time);
// A move after navigation saw it: unless Control or Shift is held, the
// sensors under the pointer (picked by the gesture's move) hear of it.
void qeWFpointerOver(HWND window, unsigned message, WPARAM wParam, LPARAM lParam, long time);
// The gesture steps: flags the MK_ flags, pos the position word.
void qeMouseMoved(QeMouseState *m, WPARAM flags, LPARAM pos, long time);
void qeMousePressed(QeMouseState *m, WPARAM flags, LPARAM pos, long time);
void qeMouseReleased(QeMouseState *m, WPARAM flags, LPARAM pos, long time);
// Picks at the state's pointer in the current world and chooses the cursor.
void qeInputPickAndChooseCursor(QeMouseState *m);
// The instance's mouse state (made on first need); null for none.
QeMouseState *qeGetMouseState(QeInstance *inst);
// Forgets the object in every mouse state; as the object is freed.
void qeInputForgetObj(QeObj *obj);
// Whether a click on the object does something, 1 or 0: an enabled
// TouchSensor, PlaneSensor or SphereSensor, an Anchor or a handler of
// presses or drags governs it. The pick meets such a text anywhere in its
// box, any other only on its strokes.
int qeInputClickReaches(QeObj *obj);
// Drops the instance's mouse state; at the instance's end.
void qeDropMouseState(QeInstance *inst);
// The task thread's work of kinds 3, 4 and 5: pick at the block's position,
// then the machine's transition of that code, under the object semaphore.
void qeInputSensorWork(QeInstance *inst, const intptr_t *block, int code);
// The task thread's input event (kind 0 phase 4): the press drag object's
// handlers get the gesture.
void qeInputEventWork(QeInstance *inst, const intptr_t *block);
