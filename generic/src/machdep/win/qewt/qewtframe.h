// qewtframe.h: the kit's containers: the frame (kind 0), which carries a
// window, and the panel (kind 1), with or without one; and the border layout
// both hold their children by: North and South take their height across the
// whole width, East and West their width between them, Center the rest.
#pragma once

#include "qewtcomp.h"

#include <cstddef>

enum QeWTPlace { QE_WT_NORTH, QE_WT_SOUTH, QE_WT_EAST, QE_WT_WEST, QE_WT_CENTER, QE_WT_PLACES };

// A container's children, one a place.
struct QeWTLayout {
    QeWTComponent *slots[QE_WT_PLACES]; // the child at each place, null for none
};

struct QeWTFrame {
    QeWTComponent head; // kind 0
    QeWTLayout layout;  // its children
    int inSizeMove;     // 1 between the start and the end of a size-move
    int sizingEdge;     // 0 none, 1 left or right edge, 2 top or bottom, 3 a corner
    int outerWidth;     // outer size recorded when the size-move began
    int outerHeight;
};

struct QeWTPanel {
    QeWTComponent head; // kind 1
    QeWTLayout layout;  // its children
};

// A frame of recordSize bytes (at least a QeWTFrame; larger records extend
// it) whose window is a hidden child of parentWindow at (0, 0) with that
// size; null when the record or the window cannot be made.
QeWTFrame *qeUFnewChildFrameWT(QeWTComponent *parent, HWND parentWindow, int width, int height,
                               void *userData, size_t recordSize = sizeof(QeWTFrame));
// A windowless panel of recordSize bytes (at least a QeWTPanel); null without memory.
QeWTPanel *qeUFnewPanelWT(QeWTComponent *parent, int width, int height, void *userData,
                          size_t recordSize = sizeof(QeWTPanel));

// Puts the child at the place ("North", "South", "East", "West", "Center")
// of a frame or panel and lays the container out: 1, or 0 for an unknown
// place or a component that is no container.
int qeUFaddComponentWT(QeWTComponent *container, QeWTComponent *child, const char *place);
// Places the container's children by the border layout.
void qeUFlayoutWT(QeWTComponent *container);
// Deletes the container's children.
void qeUFdeleteLayoutWT(QeWTComponent *container);

// Window procedures of the frame and panel classes.
LRESULT qeUFframeWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
LRESULT qeUFpanelWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
