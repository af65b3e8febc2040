// winscroll.cpp: the system's "scrollbar" control (SBS_VERT or SBS_HORZ): an
// arrow at each end, the track between them and the thumb at the position
// within the range. A press on an arrow tells the parent a line step, on the
// track beside the thumb a page step, and a drag of the thumb its track
// positions and, at the release, the position it ended at; each as
// WM_VSCROLL (vertical) or WM_HSCROLL (horizontal) with the code in the low
// word, the thumb's position in the high word and the bar as the second
// parameter, followed by SB_ENDSCROLL. The bar never moves itself: its owner
// sets the position.
#include "wininternal.h"

#include <algorithm>

namespace {

bool vertical(HWND hwnd) {
    return (hwnd->style & SBS_VERT) != 0;
}

// Lengths along the bar: the arrows are as thick as the bar.
int lengthOf(HWND hwnd) {
    return vertical(hwnd) ? hwnd->height : hwnd->width;
}
int arrowOf(HWND hwnd) {
    const int thick = vertical(hwnd) ? hwnd->width : hwnd->height;
    return std::min(thick, lengthOf(hwnd) / 2);
}

// The thumb's span along the bar.
void thumbOf(HWND hwnd, int *from, int *to) {
    const int arrow = arrowOf(hwnd), track = std::max(lengthOf(hwnd) - 2 * arrow, 0);
    const int size = std::min(std::max(arrow, 8), track);
    const int range = hwnd->scrollMax - hwnd->scrollMin;
    const int at = range > 0 ? (hwnd->scrollPos - hwnd->scrollMin) * (track - size) / range : 0;
    *from = arrow + at;
    *to = *from + size;
}

// The position a point along the bar stands for while the thumb is dragged.
int positionAt(HWND hwnd, int along) {
    const int arrow = arrowOf(hwnd), track = std::max(lengthOf(hwnd) - 2 * arrow, 0);
    int from = 0, to = 0;
    thumbOf(hwnd, &from, &to);
    const int free = track - (to - from), range = hwnd->scrollMax - hwnd->scrollMin;
    if (free <= 0 || range <= 0) return hwnd->scrollMin;
    const int at = std::clamp(along - arrow - hwnd->dragGrip, 0, free);
    return hwnd->scrollMin + at * range / free;
}

void tellParent(HWND hwnd, int code, int pos) {
    if (!hwnd->parent) return;
    const unsigned message = vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageA(hwnd->parent, message, WPARAM(unsigned(pos & 0xFFFF) << 16 | unsigned(code)),
                 reinterpret_cast<LPARAM>(hwnd));
}

int alongOf(HWND hwnd, LPARAM lparam) {
    return vertical(hwnd) ? int(int16_t(lparam >> 16 & 0xFFFF)) : int(int16_t(lparam & 0xFFFF));
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    QeDC *dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    FillRect(dc, &ps.rcPaint, 0xE0E0E0);
    const bool v = vertical(hwnd);
    const int arrow = arrowOf(hwnd), length = lengthOf(hwnd);
    const int thick = v ? hwnd->width : hwnd->height;
    auto box = [&](int from, int to, COLORREF colour) {
        RECT r = v ? RECT{0, from, thick, to} : RECT{from, 0, to, thick};
        FillRect(dc, &r, colour);
    };
    box(0, arrow, GetSysColor(COLOR_BTNFACE));
    box(length - arrow, length, GetSysColor(COLOR_BTNFACE));
    int from = 0, to = 0;
    thumbOf(hwnd, &from, &to);
    box(from, to, GetSysColor(COLOR_BTNSHADOW));
    EndPaint(hwnd, &ps);
}

} // namespace

LRESULT qeWinScrollProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_LBUTTONDOWN: {
        if (hwnd->disabled) return 0;
        const int along = alongOf(hwnd, lparam), arrow = arrowOf(hwnd);
        int from = 0, to = 0;
        thumbOf(hwnd, &from, &to);
        if (along < arrow) {
            tellParent(hwnd, SB_LINEUP, 0);
        } else if (along >= lengthOf(hwnd) - arrow) {
            tellParent(hwnd, SB_LINEDOWN, 0);
        } else if (along < from) {
            tellParent(hwnd, SB_PAGEUP, 0);
        } else if (along >= to) {
            tellParent(hwnd, SB_PAGEDOWN, 0);
        } else {
            hwnd->tracking = true;
            hwnd->dragGrip = along - from;
            hwnd->dragPos = hwnd->scrollPos;
            SetCapture(hwnd);
            return 0;
        }
        tellParent(hwnd, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (hwnd->tracking) {
            hwnd->dragPos = positionAt(hwnd, alongOf(hwnd, lparam));
            tellParent(hwnd, SB_THUMBTRACK, hwnd->dragPos);
        }
        return 0;
    case WM_LBUTTONUP:
        if (!hwnd->tracking) return 0;
        hwnd->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        tellParent(hwnd, SB_THUMBPOSITION, hwnd->dragPos);
        tellParent(hwnd, SB_ENDSCROLL, 0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

int SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, int redraw) {
    if (!qeWinAlive(hwnd) || bar != SB_CTL || minimum > maximum) return 0;
    hwnd->scrollMin = minimum;
    hwnd->scrollMax = maximum;
    hwnd->scrollPos = std::clamp(hwnd->scrollPos, minimum, maximum);
    if (redraw) InvalidateRect(hwnd, nullptr, 1);
    return 1;
}

int GetScrollRange(HWND hwnd, int bar, int *minimum, int *maximum) {
    if (!qeWinAlive(hwnd) || bar != SB_CTL) return 0;
    if (minimum) *minimum = hwnd->scrollMin;
    if (maximum) *maximum = hwnd->scrollMax;
    return 1;
}

int SetScrollPos(HWND hwnd, int bar, int pos, int redraw) {
    if (!qeWinAlive(hwnd) || bar != SB_CTL) return 0;
    const int old = hwnd->scrollPos;
    hwnd->scrollPos = std::clamp(pos, hwnd->scrollMin, hwnd->scrollMax);
    if (redraw) InvalidateRect(hwnd, nullptr, 1);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    return qeWinAlive(hwnd) && bar == SB_CTL ? hwnd->scrollPos : 0;
}
