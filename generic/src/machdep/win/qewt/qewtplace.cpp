// qewtplace.cpp: relative placement of the kit's windows.
#include "qewtplace.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

enum Edge { LOW, HIGH, OWN }; // the rectangle's left/top, its right/bottom, the window's own

// The way a side leads away from the reference: where a window placed there
// goes on to, past another window that stands in its way.
enum Away { STAYS, RIGHTWARD, LEFTWARD, DOWNWARD, UPWARD };

// Where a side name puts the window: x from an edge of the reference, less
// the window's width when asked; y alike.
struct Side {
    const char *name; // the side name
    Edge x;           // edge x comes from
    bool lessWidth;   // x -= the window's width
    Edge y;           // edge y comes from
    bool lessHeight;  // y -= the window's height
    Away away;        // the way on, past a window in the way
};
const Side sides[] = {
    {"RightTopInside", HIGH, true, LOW, false, STAYS},
    {"RightBottomInside", HIGH, true, HIGH, true, STAYS},
    {"RightTopOutside", HIGH, false, LOW, false, RIGHTWARD},
    {"RightBottomOutside", HIGH, false, HIGH, true, RIGHTWARD},
    {"BottomLeftOutside", LOW, false, HIGH, false, DOWNWARD},
    {"BottomRightOutside", HIGH, true, HIGH, false, DOWNWARD},
    {"RightOutside", HIGH, false, OWN, false, RIGHTWARD},
    {"BottomOutside", OWN, false, HIGH, false, DOWNWARD},
    {"LeftTopOutside", LOW, true, LOW, false, LEFTWARD},
    {"LeftOutside", LOW, true, OWN, false, LEFTWARD},
    {"TopLeftOutside", LOW, false, LOW, true, UPWARD},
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

// Moves the window's frame (see qeWinFrameRect) to a point of the screen, in
// the parent's coordinates for a child window.
void moveTo(HWND w, int x, int y) {
    RECT own{}, frame{};
    GetWindowRect(w, &own);
    qeWinFrameRect(w, &frame);
    POINT p{x + own.left - frame.left, y + own.top - frame.top};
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

namespace {

// The screen's size as the window's context tells it.
SIZE screenOf(QeWTComponent *c) {
    QeDC *dc = GetDC(c->window);
    const SIZE size{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    ReleaseDC(c->window, dc);
    return size;
}

// The rectangle moved within the screen (its top-left corner first when it
// is larger).
RECT withinScreen(const RECT &r, SIZE screen) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int left = std::max(0, std::min(int(r.left), int(screen.cx) - w));
    const int top = std::max(0, std::min(int(r.top), int(screen.cy) - h));
    return {left, top, left + w, top + h};
}

// Where the side name puts the window, by (dx, dy) more, held within the
// screen; null for an unknown side or a missing window, else the side.
// *reference gets the reference's rectangle. Both are reckoned by their
// frames, which the window manager's title bar is part of: a window placed
// below another by its own top left would hide the other's bottom under its
// title bar.
const Side *placeFor(QeWTComponent *reference, QeWTComponent *c, const char *side, int dx, int dy,
                     RECT *at, RECT *ref) {
    if ((reference && !reference->window) || !c || !c->window || !side) return nullptr;
    const SIZE screen = screenOf(c);
    RECT r{0, 0, screen.cx, screen.cy}, own{};
    if (reference) qeWinFrameRect(reference->window, &r);
    qeWinFrameRect(c->window, &own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    for (const Side &s : sides) {
        if (std::strcmp(side, s.name) != 0) continue;
        const int x = edge(s.x, r.left, r.right, own.left) - (s.lessWidth ? w : 0) + dx;
        const int y = edge(s.y, r.top, r.bottom, own.top) - (s.lessHeight ? h : 0) + dy;
        *at = withinScreen({x, y, x + w, y + h}, screen);
        *ref = r;
        return &s;
    }
    return nullptr;
}

// The part of a that b covers, in pixels.
long covered(const RECT &a, const RECT &b) {
    const long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The rectangle moved the side's way on, just past the other.
RECT past(const RECT &at, const RECT &other, Away away) {
    const int w = at.right - at.left, h = at.bottom - at.top;
    switch (away) {
    case RIGHTWARD: return {other.right, at.top, other.right + w, at.bottom};
    case LEFTWARD: return {other.left - w, at.top, other.left, at.bottom};
    case DOWNWARD: return {at.left, other.bottom, at.right, other.bottom + h};
    case UPWARD: return {at.left, other.top - h, at.right, other.top};
    default: return at;
    }
}

// The window at the side goes on its way past the others that stand in it,
// as long as the screen has room: a window docked beside the reference
// does not keep it from that side.
RECT pastOthers(RECT at, const std::vector<RECT> &others, Away away, SIZE screen) {
    for (size_t round = 0; round < others.size(); ++round) {
        const auto in = std::find_if(others.begin(), others.end(),
                                     [&](const RECT &o) { return covered(at, o) > 0; });
        if (in == others.end()) break;
        const RECT on = withinScreen(past(at, *in, away), screen);
        if (std::memcmp(&on, &at, sizeof at) == 0) break;
        at = on;
    }
    return at;
}

} // namespace

void qeUFplaceRelativeWT(QeWTComponent *reference, QeWTComponent *c, const char *side, int dx,
                         int dy) {
    RECT at{}, ref{};
    if (placeFor(reference, c, side, dx, dy, &at, &ref)) moveTo(c->window, at.left, at.top);
}

const char *qeUFplaceBesideWT(QeWTComponent *reference, QeWTComponent *c,
                              std::initializer_list<const char *> sideNames,
                              std::initializer_list<QeWTComponent *> spare) {
    std::vector<RECT> others;
    for (QeWTComponent *o : spare)
        if (RECT r{}; o && o != c && o->window && IsWindowVisible(o->window) &&
                      qeWinFrameRect(o->window, &r))
            others.push_back(r);
    const char *best = nullptr;
    RECT bestAt{};
    // What a place covers: of the reference first, which weighs more than
    // any of the others.
    std::pair<long, long> least{-1, -1};
    for (const char *side : sideNames) {
        RECT at{}, ref{};
        const Side *s = placeFor(reference, c, side, 0, 0, &at, &ref);
        if (!s) continue;
        at = pastOthers(at, others, s->away, screenOf(c));
        std::pair<long, long> cover{reference ? covered(at, ref) : 0, 0};
        for (const RECT &o : others)
            cover.second += covered(at, o);
        if (!best || cover < least) best = side, bestAt = at, least = cover;
    }
    if (best) moveTo(c->window, bestAt.left, bestAt.top);
    return best;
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
