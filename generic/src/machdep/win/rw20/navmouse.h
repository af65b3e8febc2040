// navmouse.h: the 3-D view's mouse hook of navigation: a press picks the
// drag (walk; slide-and-tilt with Shift; pan with Shift and Control; the
// trackball in an "EXAMINE" world) and captures the mouse, a move sets the
// speeds from how far the pointer went, and a release ends the drag. A quick
// Control-click (or any click during the overview) on a floor or wall starts
// a glide there: the click-to-go.
//
// Runs on the user-interface thread; it only records in the context what the
// step (navstep.h) then carries out.
#pragma once

#include "window.h"

// The hook: WM_LBUTTONDOWN, WM_MOUSEMOVE (while a drag runs) and
// WM_LBUTTONUP of the current world's view, at the window message time. Acts
// only with a current world that has a context, while navigation is enabled,
// and in person mode only when the world has a person.
void qeNavMouseProc(HWND window, unsigned message, WPARAM wParam, LPARAM lParam);
// The same for a message that came at time (ms): one the view kept for its
// tick is judged by when it came.
void qeNavMouseProcAt(HWND window, unsigned message, WPARAM wParam, LPARAM lParam, long time);
// Its three parts: x and y client pixels, time the message time in ms, keys
// the MK_ flags of the press.
void qeNavButtonDown(HWND window, unsigned keys, int x, int y, long time);
void qeNavMouseMove(HWND window, int x, int y);
void qeNavButtonUp(HWND window, int x, int y, long time);
// The click-to-go target under the client point: 1 with the context's target
// position and direction set, else 0 (nothing there, or a wall too near).
int qeNavPickTarget(int x, int y);
