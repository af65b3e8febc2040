// qewtscroll.h: the scroll bar (kind 6): the system's scroll bar, whose line,
// page and thumb actions become kit events 601-605 at the bar.
#pragma once

#include "qewtcomp.h"

struct QeWTScrollbar {
    QeWTComponent head; // kind 6
    int pos;            // the position, within minimum..maximum
    int maximum;
    int minimum;
    int lineStep;       // 1 at start
    int pageStep;       // 10 at start
};

// A visible bar of that size at (0, 0) of the nearest ancestor's window,
// vertical when the flag is 1, with the range 0..0; null on failure.
QeWTScrollbar *qeUFnewScrollbarWT(QeWTComponent *parent, int width, int height, int vertical,
                                  void *userData);
// The position clamped to the range; stored when the bar confirms it.
void qeUFsetScrollPosWT(QeWTScrollbar *bar, int pos);
// The range and then the position; nothing when the bar refuses the range.
void qeUFsetScrollRangeWT(QeWTScrollbar *bar, int pos, int spare, int minimum, int maximum);
void qeUFsetScrollMaxWT(QeWTScrollbar *bar, int maximum);
void qeUFsetScrollMinWT(QeWTScrollbar *bar, int minimum);
