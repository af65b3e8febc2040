// qewtline.h: the kit's line (kind 14): a window of class "QeWTLine" that
// draws one straight line across itself, by its orientation: 0 across the
// middle, 1 down the middle, 2 from the bottom left to the top right, 3 from
// the top left to the bottom right.
#pragma once

#include "qewtcomp.h"

struct QeWTLine {
    QeWTComponent head;     // kind 14
    COLORREF colour;        // 0xFFFFFF at first
    int penWidth;           // 1 at first
    int style;              // 0 and 1 a solid pen; others draw nothing
    int orientation;        // 0-3 (above); the ends follow at the next move
    int startX, startY;     // where the line begins, in the window
    int endX, endY;         // where it ends
    HPEN pen;               // the pen, or null
};

// A line window of that size in the window of parent (or its nearest
// ancestor); null when the window cannot be made.
QeWTLine *qeUFnewLineWT(QeWTComponent *parent, int width, int height, void *userData);
void qeUFsetLineStyleWT(QeWTLine *line, int style);
void qeUFsetLineOrientationWT(QeWTLine *line, int orientation);
LRESULT qeUFlineWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
