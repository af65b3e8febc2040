// qewtplace.h: placing windows of the kit relative to each other or to the
// screen by side names ("RightTopInside", "BottomOutside", "TopLeftOutside"
// ...): the private chat beside the view, the multi-user window docked to
// the frame.
#pragma once

#include "qewtcomp.h"

#include <initializer_list>

// Puts the component's window directly behind the reference's in the z-order.
void qeUFplaceBehindWT(QeWTComponent *reference, QeWTComponent *c);
// Sizes the component's window to percentages of the reference window's size
// (0 keeps that side), without moving it.
void qeUFsizeRelativeWT(QeWTComponent *reference, QeWTComponent *c, int widthPercent,
                        int heightPercent);
// Moves the component's window next to the reference's window (null: the
// screen) by side name, by (dx, dy) more, held wholly within the screen (a
// window larger than the screen from its top-left corner). Nothing for an
// unknown side or a missing window.
void qeUFplaceRelativeWT(QeWTComponent *reference, QeWTComponent *c, const char *side, int dx,
                         int dy);
// Moves the window to the first of the sides that covers none of the
// reference's window (nor of the shown windows of spare, null ones left out)
// once held within the screen, else to the one that covers least of the
// reference's, and then of the others; the side chosen, or null when none
// could be placed. A spare window in the way at an outside side is passed
// on that side's way (further right of "RightTopOutside", further down of
// "BottomLeftOutside"), as far as the screen has room.
const char *qeUFplaceBesideWT(QeWTComponent *reference, QeWTComponent *c,
                              std::initializer_list<const char *> sideNames,
                              std::initializer_list<QeWTComponent *> spare = {});
// The component window's offset from the reference window by side name
// ("Right", "Left", "Top", "Bottom"): 1, or 0 for a missing window or an
// unknown name.
int qeUFgetRelativeOffsetWT(QeWTComponent *reference, QeWTComponent *c, const char *side, int *dx,
                            int *dy);
