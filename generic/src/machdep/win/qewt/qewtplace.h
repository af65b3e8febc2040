// qewtplace.h: placing windows of the kit relative to each other or to the
// screen by side names ("RightTopInside", "BottomOutside" ...): the private
// chat beside the view, the multi-user window docked to the frame.
#pragma once

#include "qewtcomp.h"

// Puts the component's window directly behind the reference's in the z-order.
void qeUFplaceBehindWT(QeWTComponent *reference, QeWTComponent *c);
// Sizes the component's window to percentages of the reference window's size
// (0 keeps that side), without moving it.
void qeUFsizeRelativeWT(QeWTComponent *reference, QeWTComponent *c, int widthPercent,
                        int heightPercent);
// Moves the component's window next to the reference's window (null: the
// screen) by side name, by (dx, dy) more, kept 10 pixels inside the screen's
// right and bottom edges. Nothing for an unknown side or a missing window.
void qeUFplaceRelativeWT(QeWTComponent *reference, QeWTComponent *c, const char *side, int dx,
                         int dy);
// The component window's offset from the reference window by side name
// ("Right", "Left", "Top", "Bottom"): 1, or 0 for a missing window or an
// unknown name.
int qeUFgetRelativeOffsetWT(QeWTComponent *reference, QeWTComponent *c, const char *side, int *dx,
                            int *dy);
