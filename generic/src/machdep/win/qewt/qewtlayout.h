// qewtlayout.h: the kit's containers and their layouts. A container (a frame
// or a panel) holds its children through a layout, which places them whenever
// the container moves or changes size or a child comes, goes or is replaced:
// - border: "North" and "South" children take their height across the whole
//   width, stacked from the edge inwards; "West" and "East" their width
//   between them, from the edge inwards; one "Center" child the rest;
// - flow: the children one after another along one axis, from the start
//   ("Top"), centred ("Center") or spread with equal gaps ("Scatter");
// - placement: each child's rectangle from the function it was added with.
// Children of a windowless container are placed in the window of the nearest
// ancestor that has one. A layout owns its children: deleting it deletes them.
#pragma once

#include "qewtcomp.h"
#include "qelist.h"

enum QeWTLayoutKind { QE_WT_BORDER_LAYOUT = 0, QE_WT_FLOW_LAYOUT = 1, QE_WT_PLACEMENT_LAYOUT = 2 };
enum QeWTFlowAlign { QE_WT_FLOW_TOP = 0, QE_WT_FLOW_CENTER = 1, QE_WT_FLOW_SCATTER = 2 };
enum QeWTFlowOrientation { QE_WT_HORIZONTAL = 0, QE_WT_VERTICAL = 1 };

// What every layout begins with.
struct QeWTLayout {
    int kind;             // QeWTLayoutKind
    QeWTComponent *owner; // the container laid out
};

struct QeWTBorderLayout {
    QeWTLayout head;       // kind 0
    slist *north;          // "North" children in the order added
    slist *south;          // "South" children
    slist *east;           // "East" children
    slist *west;           // "West" children
    QeWTComponent *center; // the "Center" child, or null
};

struct QeWTFlowLayout {
    QeWTLayout head; // kind 1
    slist *children; // in the order added
    int align;       // QeWTFlowAlign; "Center" when new
    int orientation; // QeWTFlowOrientation; "Horizontal" when new
    int wrap;        // always 0: a flow never wraps
};

// A placement function: takes the child and its rectangle (the whole
// container's at first) and may change the rectangle.
typedef void (*QeWTPlaceFunc)(QeWTComponent *child, int *x, int *y, int *width, int *height);

// One child of a placement layout.
struct QeWTPlacement {
    QeWTComponent *child; // the child
    QeWTPlaceFunc place;  // its placement function, or null for the whole container
};

struct QeWTPlacementLayout {
    QeWTLayout head; // kind 2
    slist *entries;  // QeWTPlacement records in the order added
};

// A container: a frame (kind 0) or a panel (kind 1); larger records begin with it.
struct QeWTContainer {
    QeWTComponent head; // kind 0 or 1
    QeWTLayout *layout; // its layout, or null
};

typedef QeWTContainer QeWTPanel;

// A spacer (kind 11): a windowless gap of its own size.
struct QeWTSpacer {
    QeWTComponent head; // kind 11
};

// The position a placement child is added with.
inline const void *qeUFplacementWT(QeWTPlaceFunc place) {
    return reinterpret_cast<const void *>(place);
}

// ---- containers ----
// Initialises the head; no layout.
void qeUFinitContainerWT(QeWTContainer *container, QeWTComponent *parent, int x, int y, int width,
                         int height, void *userData);
// Deletes the container's layout with all its children, then takes layout
// and becomes its owner.
void qeUFsetLayoutWT(QeWTComponent *container, QeWTLayout *layout);
QeWTLayout *qeUFgetLayoutWT(const QeWTComponent *container);
// Re-parents the child's window into the container's (or its nearest
// ancestor's), makes the container its parent, hands it to the layout at the
// position (a side name for the border layout, ignored by the flow layout, a
// placement function for the placement layout), shows and raises its window
// and lays the container out. 0 when the layout took it, -1 when not (no
// layout, an unknown side, no memory): it is then shown but never placed.
int qeUFaddComponentWT(QeWTComponent *container, QeWTComponent *child, const void *position);
// Takes the child out of the layout (it stays the caller's), hides its window
// and lays the container out: 0, or -1 when the layout has no such child
// there or cannot remove (flow, placement), which leaves it in place.
int qeUFremoveComponentWT(QeWTComponent *container, QeWTComponent *child, const void *position);
// The new child takes the old one's place (the old window hidden, the new
// shown); the container is laid out again. 0, or -1 when the old child is
// not there.
int qeUFreplaceComponentWT(QeWTComponent *container, const void *position, QeWTComponent *oldChild,
                           QeWTComponent *newChild);
// Runs the layout for that size.
void qeUFlayoutContainerWT(QeWTComponent *container, int width, int height);
// Where the container's children are placed from: (0, 0) in its own window,
// else its own place in its ancestor's window.
void qeUFgetOriginWT(const QeWTComponent *container, int *x, int *y);
// Deletes the container's layout and children (the container's own delete).
void qeUFdeleteLayoutWT(QeWTComponent *container);

// ---- layouts ----
QeWTLayout *qeUFnewBorderLayoutWT();
QeWTLayout *qeUFnewFlowLayoutWT();
QeWTLayout *qeUFnewPlacementLayoutWT();
// "Top", "Center", "Scatter": 1; another name changes nothing: 0.
int qeUFsetFlowAlignWT(QeWTLayout *flow, const char *name);
// "Horizontal", "Vertical": 1; another name changes nothing: 0.
int qeUFsetFlowOrientationWT(QeWTLayout *flow, const char *name);

// ---- panels and spacers ----
// Kind 1 at (0, 0) of that size; with a window, a visible child window of
// class "QeWTPanel" in the nearest ancestor's window, raised. 1, or 0 when
// the window could not be made.
int qeUFinitPanelWT(QeWTPanel *panel, QeWTComponent *parent, int width, int height, int withWindow,
                    void *userData);
QeWTPanel *qeUFnewPanelWT(QeWTComponent *parent, int width, int height, void *userData);
QeWTPanel *qeUFnewWindowPanelWT(QeWTComponent *parent, int width, int height, void *userData);
// A windowless panel that takes the layout; null (the layout freed) when
// either is missing.
QeWTPanel *qeUFnewLayoutPanelWT(QeWTComponent *parent, int width, int height, QeWTLayout *layout,
                                void *userData);
QeWTSpacer *qeUFnewSpacerWT(QeWTComponent *parent, int width, int height, void *userData);
// A size x size spacer added at the position; null when it could not be made.
QeWTSpacer *qeUFaddSpacerWT(QeWTComponent *container, int size, const void *position,
                            void *userData);

// The panel class's window procedure.
LRESULT qeUFpanelWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
