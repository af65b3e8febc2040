// qewtframe.h: the frame (kind 0): a container with a window of its own, laid
// out by a border layout: a top-level frame window (the private chat, the
// multi-user window, a stand-alone program's window), or the child frame
// inside a window given (the plug-in's frame in the browser's window). Its
// procedure hands the socket's message to the task thread and turns the
// user's sizing of a top-level frame into events 207, 206 and 208.
#pragma once

#include "qewtlayout.h"

#include <cstddef>

struct QeWTMenuNode;

struct QeWTFrame {
    QeWTComponent head; // kind 0
    QeWTLayout *layout; // its layout: a border layout when made
    int inSizeMove;     // 1 between the start and the end of a size-move
    int sizingEdge;     // 0 none, 1 left or right edge, 2 top or bottom, 3 a corner
    int outerWidth;     // outer size recorded when the size-move began
    int outerHeight;
};

// A top-level frame window (WS_OVERLAPPEDWINDOW) whose client area is that
// size, owned by the nearest ancestor window; null on failure.
QeWTFrame *qeUFnewFrameWT(QeWTComponent *parent, int width, int height, void *userData);
// The same with room for a menu bar.
QeWTFrame *qeUFnewMenuFrameWT(QeWTComponent *parent, int width, int height, void *userData);
// A frame whose window is a hidden child of parentWindow at (0, 0) with that
// size, with a border layout; null when the record, the layout or the window
// cannot be made.
QeWTFrame *qeUFnewChildFrameWT(QeWTComponent *parent, HWND parentWindow, int width, int height,
                               void *userData);
// The menu bar of the frame's window; the bar records the frame as its owner.
void qeUFsetFrameWTMenuBar(QeWTFrame *frame, QeWTMenuNode *bar);
void qeUFsetFrameTitleWT(QeWTFrame *frame, const char *text);
// Makes *frame a record of size bytes (a larger record that begins with the
// frame), keeping its contents; its layout and window find the moved record.
// 0, or -1 (the old record kept) without memory.
int qeUFresizeFrameRecordWT(QeWTFrame **frame, size_t size);
// Runs the message loop until WM_QUIT; its code.
int qeUFrunMessageLoopWT();

// The frame class's window procedure.
LRESULT qeUFframeWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
