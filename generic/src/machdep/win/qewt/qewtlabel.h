// qewtlabel.h: the kit's label (kind 5): one line of text in a "Static"
// window framed by a one-pixel black or white "Static" around it, aligned
// left, centred or right.
#pragma once

#include "qewtcomp.h"

struct QeWTLabel {
    QeWTComponent head; // kind 5; head.window is the frame
    HWND inner;         // the text's window inside the frame
    WNDPROC outerProc;  // the frame's procedure before subclassing
};

// Styles 0-2 black frame, 3-5 white; style % 3: 0 left, 1 centred, 2 right.
// Null (nothing left) when a window cannot be made.
QeWTLabel *qeUFnewLabelWT(QeWTComponent *parent, int width, int height, int style,
                          void *userData);
void qeUFsetLabelTextWT(QeWTLabel *label, const char *text);
