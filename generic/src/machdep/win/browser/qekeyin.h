// qekeyin.h: the keyboard on the 3-D view, and the navigation arrow buttons
// that show what the keys and mouse drags ask of navigation. A key sets its
// byte of the instance's key-state array (navigation reads it), lights the
// arrow buttons that match the held arrow, Shift and Control keys, and makes
// a key event; Tab turns the user's person. A drag of empty space lights the
// arrow of its direction.
#pragma once

#include "window.h"

#include <cstdint>

struct QeInstance;
struct QeMouseState;

// The navigation arrow buttons.
enum QeArrowButton {
    QE_ARROW_UP,
    QE_ARROW_DOWN,
    QE_ARROW_LEFT,
    QE_ARROW_RIGHT,
    QE_ARROW_SHIFT_UP,
    QE_ARROW_SHIFT_DOWN,
    QE_ARROW_SHIFT_LEFT,
    QE_ARROW_SHIFT_RIGHT,
    QE_ARROW_CONTROL_UP, // Control and Shift
    QE_ARROW_CONTROL_DOWN,
    QE_ARROW_BUTTONS,
};

// The key code of a virtual key (76 for one the table does not list).
uint32_t qeInputKeyCode(int vk);
// WM_KEYDOWN and WM_KEYUP of the 3-D view for the instance, at the message time.
void qeWFkeyEvent(QeInstance *inst, unsigned message, WPARAM vk, LPARAM info);
// The two key steps at time (ms).
void qeKeyPressed(QeInstance *inst, int vk, long time);
void qeKeyReleased(QeInstance *inst, int vk, long time);
// Shift, Control and Alt in the key-state array as the keyboard holds them
// when an event is handled: a release that went to another window, a box
// that a Shift-click opened, leaves no key held. ownKey, the key of the event
// itself, is left to it; nothing while a navigation bar button holds them.
void qeInputSyncModifiers(QeInstance *inst, int ownKey = 0);
// Every key let go, every arrow button shown released: the view got the
// keyboard back, and what went down meanwhile was another window's.
void qeInputForgetKeys(QeInstance *inst);
// The drag's direction on the arrow buttons (not in EXAMINE or NONE).
void qeInputShowDragDirection(QeInstance *inst, QeMouseState *m);
// Every arrow button shown released.
void qeInputReleaseArrowButtons(QeInstance *inst);
// 1 while the arrow button is shown pressed.
int qeInputArrowButtonShown(QeInstance *inst, int button);
