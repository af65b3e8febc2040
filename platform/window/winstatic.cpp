// winstatic.cpp: the system's "Static" control: a black or white rectangle
// (SS_BLACKRECT, SS_WHITERECT), or one line of its window text aligned left,
// centred or right (SS_LEFT, SS_CENTER, SS_RIGHT) in the colours its parent
// answers WM_CTLCOLORSTATIC with; and what the system's controls share.
#include "wininternal.h"

// Paints the Static control and supplies helpers for colours, text and font messages that take any
// control's window. qeWinStaticProc offers each message to qeWinControlMessage first and switches
// on it only when that returns false. The font WM_SETFONT stores in the window is the one
// qeWinControlText later selects. The background is the colour of the brush the parent answers
// with, or the fallback when there is no parent or the answer is zero.
COLORREF qeWinControlColours(HWND hwnd, unsigned message, QeDC *dc, COLORREF fallback) {
    HWND parent = GetParent(hwnd);
    LRESULT brush = parent ? SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc),
                                          reinterpret_cast<LPARAM>(hwnd))
                           : 0;
    return brush ? qeWinBrushColour(reinterpret_cast<HBRUSH>(brush)) : fallback;
}

void qeWinControlText(HWND hwnd, QeDC *dc, const char *text, RECT *rect, unsigned flags) {
    if (hwnd->font) SelectObject(dc, hwnd->font);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, rect, flags);
}

// True means handled, with the answer in *result; on false *result is left untouched and the
// caller must handle the message itself.
bool qeWinControlMessage(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam,
                         LRESULT *result) {
    switch (message) {
    case WM_SETFONT:
        hwnd->font = reinterpret_cast<HFONT>(wparam);
        if (lparam) InvalidateRect(hwnd, nullptr, 1);
        *result = 0;
        return true;
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(hwnd->font);
        return true;
    case WM_SETTEXT:
        *result = DefWindowProcA(hwnd, message, wparam, lparam);
        // Painting reads the window's text afresh, so a new text needs a repaint.
        InvalidateRect(hwnd, nullptr, 1);
        return true;
    default:
        return false;
    }
}

LRESULT qeWinStaticProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    LRESULT answer = 0;
    if (qeWinControlMessage(hwnd, message, wparam, lparam, &answer)) return answer;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        QeDC *dc = BeginPaint(hwnd, &ps);
        if (!dc) return 0;
        const uint32_t type = hwnd->style & SS_TYPEMASK;
        if (type == SS_BLACKRECT || type == SS_WHITERECT) {
            FillRect(dc, &ps.rcPaint, type == SS_BLACKRECT ? 0x000000 : 0xFFFFFF);
        } else {
            // Black is set before the parent is asked, so a text colour it sets on dc while
            // answering stays in force.
            SetTextColor(dc, 0x000000);
            FillRect(dc, &ps.rcPaint,
                     qeWinControlColours(hwnd, WM_CTLCOLORSTATIC, dc, GetSysColor(COLOR_BTNFACE)));
            // Any type other than SS_CENTER and SS_RIGHT gets 0, which is left-aligned.
            const unsigned align = type == SS_CENTER  ? unsigned(DT_CENTER)
                                   : type == SS_RIGHT ? unsigned(DT_RIGHT)
                                                      : 0u;
            RECT r = ps.rcPaint;
            qeWinControlText(hwnd, dc, hwnd->text.c_str(), &r, align | DT_SINGLELINE);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}
