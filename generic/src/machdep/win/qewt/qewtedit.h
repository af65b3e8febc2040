// qewtedit.h: the kit's one-line edit field (kind 4): a system "edit" control
// inside a "Static" container window. Enter never reaches the control: the
// container captures the control's text and raises event 401 with the key.
#pragma once

#include "qewtcomp.h"

struct QeWTEdit {
    QeWTComponent head;    // kind 4; head.window is the container
    char *text;            // the text captured on Enter or set (owned copy), or null
    int limit;             // the text limit set, 0 for none
    HWND edit;             // the edit control inside the container
    WNDPROC containerProc; // the container's procedure before subclassing
    WNDPROC editProc;      // the edit control's procedure before subclassing
    HBRUSH background;     // what the field is painted with (owned for mode 2)
    int textHeight;        // tmHeight of the field's font
    int mode;              // 0 and 1 framed lines (black, white container), 2 centred grey
};

// A field of that size in the window of parent (or its nearest ancestor):
// mode 2 centres its text on dark grey, other modes inset it by a pixel.
// Null (nothing left) when a window cannot be made.
QeWTEdit *qeUFnewEditWT(QeWTComponent *parent, int width, int height, int mode, void *userData);
// Keeps a copy of text (null: none) and shows it in the control.
void qeUFsetEditTextWT(QeWTEdit *edit, const char *text);
// The text kept: set, or captured at the last Enter (null when that was empty).
const char *qeUFgetEditTextWT(const QeWTEdit *edit);
// The clipboard: WM_PASTE; WM_COPY; WM_COPY then WM_CLEAR, posted to the control.
void qeUFpasteEditWT(QeWTEdit *edit);
void qeUFcopyEditWT(QeWTEdit *edit);
void qeUFcutEditWT(QeWTEdit *edit);
// The most characters the control takes; 1.
int qeUFlimitEditWT(QeWTEdit *edit, int limit);
int qeUFgetEditLimitWT(const QeWTEdit *edit);
// Gives the control the keyboard.
void qeUFfocusEditWT(QeWTEdit *edit);
