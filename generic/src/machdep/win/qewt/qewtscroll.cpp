// qewtscroll.cpp: the scroll bar.
#include "qewtscroll.h"

#include "frontend.h"
#include "qealloc.h"

#include <algorithm>

namespace {

// Wraps the system's scroll bar and turns its line, page and thumb actions into kit events.
// barProc replaces the window's procedure and passes scroll messages to scrolled, which asks
// target for the new position, stores it through qeUFsetScrollPosWT and posts the event. Range and
// position changes made by direct calls are clamped the same way but post nothing.
enum { START_LINE = 1, START_PAGE = 10 };

// The system bar's own procedure, which the kit's takes over (one for all bars).
WNDPROC systemProc = nullptr;

struct Action {
    unsigned code; // the scroll code
    int event;     // the kit event
};
const Action actions[] = {
    {SB_LINEUP, QE_WT_EV_LINE_UP},     {SB_LINEDOWN, QE_WT_EV_LINE_DOWN},
    {SB_PAGEUP, QE_WT_EV_PAGE_UP},     {SB_PAGEDOWN, QE_WT_EV_PAGE_DOWN},
    {SB_THUMBPOSITION, QE_WT_EV_THUMB},
};

// The position an action moves to; false when it moves nothing (at the end
// it moves towards, or the thumb let go where the bar stands).
bool target(const QeWTScrollbar *bar, unsigned code, int thumb, int *to) {
    // The result may lie beyond the range, since the setter clamps it: in 0..25 at 20 a page down
    // of 10 asks for 30 and lands on 25 with an event, while the next one at 25 is dropped. Other
    // codes, such as the thumb being dragged, move nothing.
    switch (code) {
    case SB_LINEUP:
        *to = bar->pos - bar->lineStep;
        return bar->pos != bar->minimum;
    case SB_LINEDOWN:
        *to = bar->pos + bar->lineStep;
        return bar->pos != bar->maximum;
    case SB_PAGEUP:
        *to = bar->pos - bar->pageStep;
        return bar->pos != bar->minimum;
    case SB_PAGEDOWN:
        *to = bar->pos + bar->pageStep;
        return bar->pos != bar->maximum;
    case SB_THUMBPOSITION:
        *to = thumb;
        return thumb != bar->pos;
    default:
        return false;
    }
}

void scrolled(QeWTScrollbar *bar, WPARAM wparam) {
    const unsigned code = unsigned(wparam & 0xFFFF);
    // The message carries the thumb in 16 bits; reading them as signed keeps negative positions,
    // so 0xFFFB is -5.
    const int thumb = int(int16_t(wparam >> 16 & 0xFFFF));
    int to = 0;
    if (!target(bar, code, thumb, &to)) return;
    // Stored before the event is posted, so that a handler finds the new position in the bar.
    qeUFsetScrollPosWT(bar, to);
    for (const Action &a : actions)
        if (a.code == code)
            qeUFpostEventWT(&bar->head, reinterpret_cast<intptr_t>(bar), a.event, 0);
}

// Bars of both orientations raise their events.
LRESULT barProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    auto *bar = reinterpret_cast<QeWTScrollbar *>(qeUFcomponentOfWindowWT(hwnd));
    if (bar) qeSelectInstance(static_cast<QeInstance *>(bar->head.userData));
    if (bar && (message == WM_VSCROLL || message == WM_HSCROLL)) scrolled(bar, wparam);
    // With the handle cleared, later calls to the setters return early instead of using a
    // destroyed window.
    if (message == WM_DESTROY && bar && bar->head.window == hwnd) bar->head.window = nullptr;
    return systemProc ? CallWindowProcA(systemProc, hwnd, message, wparam, lparam)
                      : DefWindowProcA(hwnd, message, wparam, lparam);
}

} // namespace

QeWTScrollbar *qeUFnewScrollbarWT(QeWTComponent *parent, int width, int height, int vertical,
                                  void *userData) {
    auto *bar = qeNew<QeWTScrollbar>();
    if (!bar) return nullptr;
    qeUFinitComponentWT(&bar->head, parent, 0, 0, width, height, userData);
    bar->head.kind = QE_WT_SCROLLBAR;
    bar->lineStep = START_LINE;
    bar->pageStep = START_PAGE;
    HWND parentWindow = parent && parent->window ? parent->window : qeUFgetAncestorWindowWT(&bar->head);
    bar->head.window =
        CreateWindowExA(0, "scrollbar", "", WS_CHILD | WS_VISIBLE | (vertical == 1 ? SBS_VERT : SBS_HORZ),
                        0, 0, width, height, parentWindow, nullptr);
    if (!bar->head.window) {
        qeFree(bar);
        return nullptr;
    }
    const auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(bar->head.window, GWLP_WNDPROC, reinterpret_cast<intptr_t>(barProc)));
    // Keeping barProc itself here would make it call itself without end.
    if (old != barProc) systemProc = old;
    SetWindowLongPtrA(bar->head.window, GWLP_USERDATA, reinterpret_cast<intptr_t>(bar));
    qeUFsetScrollRangeWT(bar, 0, 0, 0, 0);
    return bar;
}

void qeUFsetScrollPosWT(QeWTScrollbar *bar, int pos) {
    if (!bar || !bar->head.window) return;
    // std::clamp needs its upper bound at or above the lower one; a reversed range 10..4 thus pins
    // the position to 10.
    pos = std::clamp(pos, bar->minimum, std::max(bar->minimum, bar->maximum));
    SetScrollPos(bar->head.window, SB_CTL, pos, 1);
    if (GetScrollPos(bar->head.window, SB_CTL) == pos) bar->pos = pos;
}

void qeUFsetScrollRangeWT(QeWTScrollbar *bar, int pos, int, int minimum, int maximum) {
    if (!bar || !bar->head.window) return;
    if (!SetScrollRange(bar->head.window, SB_CTL, minimum, maximum, 1)) return;
    // Both limits go in before the position, whose clamp reads them: cutting the maximum from 100
    // to 40 moves a bar at 70 to 40.
    bar->minimum = minimum;
    bar->maximum = maximum;
    qeUFsetScrollPosWT(bar, pos);
}

void qeUFsetScrollMaxWT(QeWTScrollbar *bar, int maximum) {
    if (bar) qeUFsetScrollRangeWT(bar, bar->pos, 0, bar->minimum, maximum);
}

void qeUFsetScrollMinWT(QeWTScrollbar *bar, int minimum) {
    if (bar) qeUFsetScrollRangeWT(bar, bar->pos, 0, minimum, bar->maximum);
}
