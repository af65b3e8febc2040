// qewtbutton.h: the kit's push button (kind 3): a system "button" whose
// press raises event 501 and whose release over it raises 502.
#pragma once

#include "qewtcomp.h"

struct QeWTButton {
    QeWTComponent head; // kind 3
    char *text;         // its label (owned copy), or null
    int shown;          // 1 (kept for the button's owners; the kit reads none of these)
    int enabled;        // 1
    int held;           // 0
};

// A button of that size in the window of parent (or its nearest ancestor);
// null when the window cannot be made.
QeWTButton *qeUFnewButtonWT(QeWTComponent *parent, int width, int height, void *userData);
void qeUFsetButtonTextWT(QeWTButton *button, const char *text);
