// winbutton.cpp: the system's "button" control: a push button (raised grey
// face, its window text centred, sunk while held with the pointer on it) or a
// check box (BS_AUTOCHECKBOX: a box with its mark, the text beside it). A
// press captures the pointer; a release over the button tells the parent
// WM_COMMAND with the control id and BN_CLICKED, the button as the second
// parameter (a check box flips its mark first). BM_SETSTATE shows a push
// button pushed without a press.
#include "wininternal.h"

namespace {

bool inside(HWND hwnd, LPARAM lparam) {
    const int x = int(int16_t(lparam & 0xFFFF)), y = int(int16_t(lparam >> 16 & 0xFFFF));
    return x >= 0 && y >= 0 && x < hwnd->width && y < hwnd->height;
}

bool isCheckBox(HWND hwnd) {
    return (hwnd->style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

void edge(QeDC *dc, int left, int top, int right, int bottom, COLORREF lit, COLORREF dark) {
    RECT r{left, top, right, top + 1};
    FillRect(dc, &r, lit);
    r = {left, top, left + 1, bottom};
    FillRect(dc, &r, lit);
    r = {left, bottom - 1, right, bottom};
    FillRect(dc, &r, dark);
    r = {right - 1, top, right, bottom};
    FillRect(dc, &r, dark);
}

void paintPushButton(HWND hwnd, QeDC *dc, RECT r) {
    FillRect(dc, &r, GetSysColor(COLOR_BTNFACE));
    const COLORREF lit = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    if (hwnd->pressed) {
        edge(dc, r.left, r.top, r.right, r.bottom, dark, lit);
        r.left += 1, r.top += 1, r.right += 1, r.bottom += 1;
    } else {
        edge(dc, r.left, r.top, r.right, r.bottom, lit, 0x000000);
    }
    SetTextColor(dc, GetSysColor(hwnd->disabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    qeWinControlText(hwnd, dc, hwnd->text.c_str(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void paintCheckBox(HWND hwnd, QeDC *dc, RECT r) {
    SetTextColor(dc, 0x000000);
    FillRect(dc, &r, qeWinControlColours(hwnd, WM_CTLCOLORSTATIC, dc, GetSysColor(COLOR_BTNFACE)));
    const int box = 13, top = (r.bottom - box) / 2;
    RECT b{0, top, box, top + box};
    FillRect(dc, &b, 0xFFFFFF);
    edge(dc, 0, top, box, top + box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    if (hwnd->checked) {
        RECT mark{3, top + 3, box - 3, top + box - 3};
        FillRect(dc, &mark, 0x000000);
    }
    RECT text{box + 4, r.top, r.right, r.bottom};
    qeWinControlText(hwnd, dc, hwnd->text.c_str(), &text, DT_VCENTER | DT_SINGLELINE);
}

} // namespace

LRESULT qeWinButtonProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    LRESULT answer = 0;
    if (qeWinControlMessage(hwnd, message, wparam, lparam, &answer)) return answer;
    switch (message) {
    case WM_LBUTTONDOWN:
        hwnd->tracking = hwnd->pressed = true;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_MOUSEMOVE:
        if (hwnd->tracking && hwnd->pressed != inside(hwnd, lparam)) {
            hwnd->pressed = inside(hwnd, lparam);
            InvalidateRect(hwnd, nullptr, 1);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!hwnd->tracking) return 0;
        hwnd->tracking = hwnd->pressed = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, 1);
        if (!inside(hwnd, lparam)) return 0;
        if (isCheckBox(hwnd)) hwnd->checked = !hwnd->checked;
        if (HWND parent = GetParent(hwnd))
            PostMessageA(parent, WM_COMMAND, WPARAM(hwnd->id & 0xFFFF) | WPARAM(BN_CLICKED) << 16,
                         reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    case BM_GETCHECK:
        return hwnd->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_GETSTATE:
        return (hwnd->checked ? BST_CHECKED : BST_UNCHECKED) | (hwnd->pressed ? BST_PUSHED : BST_UNCHECKED);
    case BM_SETSTATE: // shown pushed or not, as a held key asks; painted only on a change
        if (hwnd->pressed != (wparam != 0)) {
            hwnd->pressed = wparam != 0;
            InvalidateRect(hwnd, nullptr, 1);
        }
        return 0;
    case BM_SETCHECK:
        hwnd->checked = wparam == BST_CHECKED;
        InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        QeDC *dc = BeginPaint(hwnd, &ps);
        if (!dc) return 0;
        isCheckBox(hwnd) ? paintCheckBox(hwnd, dc, ps.rcPaint) : paintPushButton(hwnd, dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}
