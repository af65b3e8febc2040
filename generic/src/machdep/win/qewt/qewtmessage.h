// qewtmessage.h: the message line (kind 12): a windowless line of text that
// scrolls from right to left across the 3-D view a number of times, or stands
// still; the main panel draws it over the view at each frame.
#pragma once

#include "qewtcomp.h"

#include <cstdint>

struct QeWTMessage {
    QeWTComponent head;  // kind 12
    char *text;          // owned copy, null when nothing is shown
    int textWidth;       // pixels of the text in the component's font
    int textHeight;      // pixels
    COLORREF colour;     // the text's colour; white at start
    uint32_t lastStep;   // milliseconds up to which the scrolling was counted
    int speed;           // pixels a second; 50 at start
    int offset;          // x of the text's left end in the component
    int windowless;      // always 1: drawn by its owner
    // Passes still to run when positive; 0 hides the text; -2 shows it
    // without scrolling; other negative values scroll for ever. 3 at start.
    int repeat;
};

QeWTMessage *qeUFnewMessageWT(QeWTComponent *parent, int width, int height, void *userData);
const char *qeUFgetMessageTextWT(const QeWTMessage *m);
// A copy of text with the repeat count, measured in the component's font,
// starting at the component's right edge now. Nothing changes when the copy
// cannot be made.
void qeUFsetMessageTextWT(QeWTMessage *m, const char *text, int repeat);
void qeUFclearMessageTextWT(QeWTMessage *m);
// "Center" centres a text narrower than the component; anything else puts it
// at the left edge.
void qeUFalignMessageWT(QeWTMessage *m, const char *name);
// Scrolls the text by the time passed and draws it at the component's place;
// a text that ran its last pass is freed instead.
void qeUFdrawMessageWT(QeWTMessage *m, QeDC *dc);
