// qemainev.h: the browser frame's events: the frame widget's callback that
// routes each kit event, the 20 ms per-tick work, the navigation panel's
// buttons (as held keys) and the tool bar's buttons.
#pragma once

#include <cstdint>

struct QeInstance;
struct QeWTComponent;
struct QeWTEvent;

// Routes the event by its code; 1 when handled, else 0.
int qeMainFrameEvent(QeWTComponent *frame, QeWTEvent *event);
// The per-tick work of the instance (event 1106).
void qeMainTick(QeInstance *inst);
// The tool bar buttons' callback; 1 when handled.
int qeMainToolButton(QeWTComponent *button, QeWTEvent *event);
// Presses (sets bit 7, flips bit 0) and releases (clears bit 7) a virtual key
// in the instance's key state.
void qeInputKeyDown(QeInstance *inst, int key);
void qeInputKeyUp(QeInstance *inst, int key);
// Copies the current instance's 256 key bytes (bit 0x80: held), which the
// keyboard and the navigation panel's buttons set, for navigation; all 0
// without an instance.
void qeGetKeyStateArray(uint8_t keys[256]);
// Sets the instance's turn preset: 0 a full turn (36 steps of 10 degrees), 1
// a quarter turn left (9 of 10), 2 a quarter turn right (9 of -10).
void qeMainSetTurnPreset(QeInstance *inst, int preset);
