// qewtplace.cpp: relative placement of the kit's windows.
#include "qewtplace.h"

#include <cstring>

namespace {

enum Edge { LOW, HIGH, OWN }; // the rectangle's left/top, its right/bottom, the window's own

// Where a side name puts the window: x from an edge of the reference, less
// the window's width when asked; y alike.
struct Side {
    const char *name; // the side name
    Edge x;           // edge x comes from
    bool lessWidth;   // x -= the window's width
    Edge y;           // edge y comes from
    bool lessHeight;  // y -= the window's height
};
const Side sides[] = {
    {"RightTopInside", HIGH, true, LOW, false},     {"RightBottomInside", HIGH, true, HIGH, true},
    {"RightTopOutside", HIGH, false, LOW, false},   {"RightBottomOutside", HIGH, false, HIGH, true},
    {"BottomLeftOutside", LOW, false, HIGH, false}, {"BottomRightOutside", HIGH, true, HIGH, false},
    {"RightOutside", HIGH, false, OWN, false},      {"BottomOutside", OWN, false, HIGH, false},
};

// An offset by side name: dx = the window's x edge less the reference's, dy alike.
struct Offset {
    const char *name; // the side name
    int RECT::*qx;    // the window's edge for dx
    int RECT::*rx;    // the reference's edge for dx
    int RECT::*qy;    // the window's edge for dy
    int RECT::*ry;    // the reference's edge for dy
};
const Offset offsets[] = {
    {"Right", &RECT::left, &RECT::right, &RECT::top, &RECT::top},
    {"Left", &RECT::right, &RECT::left, &RECT::top, &RECT::top},
    {"Top", &RECT::left, &RECT::left, &RECT::bottom, &RECT::top},
    {"Bottom", &RECT::left, &RECT::left, &RECT::top, &RECT::bottom},
};

int edge(Edge e, int low, int high, int own) {
    return e == LOW ? low : e == HIGH ? high : own;
}

// Moves to a point of the screen, in the parent's coordinates for a child window.
void moveTo(HWND w, int x, int y) {
    POINT p{x, y};
    if (HWND parent = GetParent(w)) ScreenToClient(parent, &p);
    SetWindowPos(w, HWND_TOP, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

} // namespace

void qeUFplaceBehindWT(QeWTComponent *reference, QeWTComponent *c) {
    if (!reference || !c || !reference->window || !c->window) return;
    SetWindowPos(c->window, reference->window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void qeUFsizeRelativeWT(QeWTComponent *reference, QeWTComponent *c, int widthPercent,
                        int heightPercent) {
    if (!reference || !c || !reference->window || !c->window) return;
    RECT r{}, own{};
    GetClientRect(reference->window, &r);
    GetClientRect(c->window, &own);
    const int w = widthPercent ? r.right * widthPercent / 100 : own.right;
    const int h = heightPercent ? r.bottom * heightPercent / 100 : own.bottom;
    SetWindowPos(c->window, HWND_TOP, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
}

void qeUFplaceRelativeWT(QeWTComponent *reference, QeWTComponent *c, const char *side, int dx,
                         int dy) {
    if ((reference && !reference->window) || !c || !c->window || !side) return;
    QeDC *dc = GetDC(c->window);
    const int sw = GetDeviceCaps(dc, HORZRES), sh = GetDeviceCaps(dc, VERTRES);
    ReleaseDC(c->window, dc);
    RECT r{0, 0, sw, sh}, own{};
    if (reference) GetWindowRect(reference->window, &r);
    GetWindowRect(c->window, &own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    for (const Side &s : sides) {
        if (std::strcmp(side, s.name) != 0) continue;
        int x = edge(s.x, r.left, r.right, own.left) - (s.lessWidth ? w : 0) + dx;
        int y = edge(s.y, r.top, r.bottom, own.top) - (s.lessHeight ? h : 0) + dy;
        if (sw - x - 10 < 0) x = sw - 10;
        if (sh - y - 10 < 0) y = sh - 10;
        moveTo(c->window, x, y);
        return;
    }
}

int qeUFgetRelativeOffsetWT(QeWTComponent *reference, QeWTComponent *c, const char *side, int *dx,
                            int *dy) {
    if (!reference || !c || !reference->window || !c->window || !side || !dx || !dy) return 0;
    RECT q{}, r{};
    GetWindowRect(c->window, &q);
    GetWindowRect(reference->window, &r);
    for (const Offset &o : offsets)
        if (std::strcmp(side, o.name) == 0) {
            *dx = q.*o.qx - r.*o.rx;
            *dy = q.*o.qy - r.*o.ry;
            return 1;
        }
    return 0;
}
