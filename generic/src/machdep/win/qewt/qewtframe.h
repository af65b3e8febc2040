// qewtframe.h: the frame (kind 0): a container with a window of its own,
// here the child frame inside a window given (the plug-in's frame in the
// browser's window), laid out by a border layout.
#pragma once

#include "qewtlayout.h"

struct QeWTFrame {
    QeWTComponent head; // kind 0
    QeWTLayout *layout; // its layout: a border layout when made
    int inSizeMove;     // 1 between the start and the end of a size-move
    int sizingEdge;     // 0 none, 1 left or right edge, 2 top or bottom, 3 a corner
    int outerWidth;     // outer size recorded when the size-move began
    int outerHeight;
};

// A frame whose window is a hidden child of parentWindow at (0, 0) with that
// size, with a border layout; null when the record, the layout or the window
// cannot be made.
QeWTFrame *qeUFnewChildFrameWT(QeWTComponent *parent, HWND parentWindow, int width, int height,
                               void *userData);

// The frame class's window procedure.
LRESULT qeUFframeWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
