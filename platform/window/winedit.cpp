// winedit.cpp: the system's "edit" control, one line: its window text with a
// caret, typed characters inserted at the caret up to the limit
// (EM_LIMITTEXT), Backspace and Delete, the arrows, Home and End; a click
// takes the focus, and the click that takes it selects the whole text (as an
// address line does), as does Ctrl+A; what is typed then replaces it, and
// Shift, Control and Alt alone leave it selected; EM_SETSEL (0, -1) selects
// it too, any other range only moves the caret to the range's end (one
// selection, the whole text, is all the lines here need); the text scrolled
// so the caret shows (ES_AUTOHSCROLL) or centred (ES_CENTER); WM_CUT,
// WM_COPY, WM_PASTE and WM_CLEAR work on the whole text through the
// clipboard. Colours come from the parent's answer to WM_CTLCOLOREDIT.
// Enter is not taken: single lines have no use for it.
#include "wininternal.h"

#include <algorithm>

namespace {

enum { VK_CONTROL = 17 };
enum { VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_RIGHT = 39, VK_DELETE = 46 };
enum { DEFAULT_LIMIT = 30000 }; // bytes when no limit was set

int limitOf(HWND hwnd) {
    return hwnd->limit > 0 ? hwnd->limit : int(DEFAULT_LIMIT);
}

void changed(HWND hwnd) {
    hwnd->caret = std::clamp(hwnd->caret, 0, int(hwnd->text.size()));
    InvalidateRect(hwnd, nullptr, 1);
}

// Inserts what fits under the limit at the caret.
void insert(HWND hwnd, const std::string &what) {
    const size_t room = size_t(std::max(0, limitOf(hwnd) - int(hwnd->text.size())));
    const std::string fits = what.substr(0, room);
    hwnd->text.insert(size_t(hwnd->caret), fits);
    hwnd->caret += int(fits.size());
    changed(hwnd);
}

// Typing or deleting while the whole text is selected replaces it: true when
// the selection took the key.
bool replaceSelection(HWND hwnd, bool typing) {
    if (!hwnd->allSelected) return false;
    hwnd->allSelected = false;
    if (!typing) {
        InvalidateRect(hwnd, nullptr, 1); // the selection shown no more
        return false;
    }
    hwnd->text.clear();
    hwnd->caret = 0;
    changed(hwnd);
    return true;
}

void typed(HWND hwnd, unsigned char ch) {
    if (ch < 32 && ch != 8) return; // Enter, Tab, Ctrl+letter: for others, or a key's
    if (replaceSelection(hwnd, ch == 8 || (ch >= 32 && ch != 127)) && ch == 8) return;
    if (ch == 8) {
        if (hwnd->caret > 0) hwnd->text.erase(size_t(--hwnd->caret), 1);
        changed(hwnd);
    } else if (ch >= 32 && ch != 127) {
        insert(hwnd, std::string(1, char(ch)));
    }
}

void key(HWND hwnd, int vk) {
    if (vk == 'A' && GetKeyState(VK_CONTROL) < 0) {
        hwnd->allSelected = !hwnd->text.empty();
        InvalidateRect(hwnd, nullptr, 1);
        return;
    }
    // Only the caret's keys and Delete are the edit's own: any other key's
    // character comes after it as WM_CHAR, and must find the selection there
    // (Shift, Control and Alt go with the next key).
    if (vk != VK_LEFT && vk != VK_RIGHT && vk != VK_HOME && vk != VK_END && vk != VK_DELETE) return;
    if (replaceSelection(hwnd, vk == VK_DELETE) && vk == VK_DELETE) return;
    const int n = int(hwnd->text.size());
    switch (vk) {
    case VK_LEFT:
        hwnd->caret = std::max(0, hwnd->caret - 1);
        break;
    case VK_RIGHT:
        hwnd->caret = std::min(n, hwnd->caret + 1);
        break;
    case VK_HOME:
        hwnd->caret = 0;
        break;
    case VK_END:
        hwnd->caret = n;
        break;
    case VK_DELETE:
        if (hwnd->caret < n) hwnd->text.erase(size_t(hwnd->caret), 1);
        break;
    default:
        return;
    }
    changed(hwnd);
}

int widthOf(QeDC *dc, const std::string &text, size_t n) {
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str(), int(std::min(n, text.size())), &s);
    return s.cx;
}

// The caret goes to the character boundary nearest the click.
void click(HWND hwnd, int x) {
    QeDC *dc = GetDC(hwnd);
    if (!dc) return;
    if (hwnd->font) SelectObject(dc, hwnd->font);
    const int at = x + hwnd->scroll;
    size_t best = 0;
    for (size_t i = 0; i <= hwnd->text.size(); ++i)
        if (widthOf(dc, hwnd->text, i) <= at) best = i;
    ReleaseDC(hwnd, dc);
    hwnd->caret = int(best);
    changed(hwnd);
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    QeDC *dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    SetTextColor(dc, 0x000000);
    FillRect(dc, &ps.rcPaint, qeWinControlColours(hwnd, WM_CTLCOLOREDIT, dc, 0xFFFFFF));
    if (hwnd->font) SelectObject(dc, hwnd->font);
    const int full = widthOf(dc, hwnd->text, hwnd->text.size());
    const int caretX = widthOf(dc, hwnd->text, size_t(hwnd->caret));
    int left = 1;
    if (hwnd->style & ES_CENTER) {
        left = (hwnd->width - full) / 2;
        hwnd->scroll = 0;
    } else if (hwnd->style & ES_AUTOHSCROLL) {
        // Keep the caret inside, a quarter of the width back when it leaves.
        const int room = std::max(1, hwnd->width - 3);
        if (caretX - hwnd->scroll > room) hwnd->scroll = caretX - room + room / 4;
        if (caretX < hwnd->scroll) hwnd->scroll = std::max(0, caretX - room / 4);
        hwnd->scroll = std::min(hwnd->scroll, std::max(0, full - room));
        left = 1 - hwnd->scroll;
    }
    RECT r{left, 0, std::max(left + full, hwnd->width), hwnd->height};
    const bool selected = hwnd->allSelected && GetFocus() == hwnd;
    if (selected) {
        RECT lit{left, 0, left + full, hwnd->height};
        FillRect(dc, &lit, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    qeWinControlText(hwnd, dc, hwnd->text.c_str(), &r, DT_SINGLELINE);
    if (GetFocus() == hwnd && !selected) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        RECT caret{left + caretX, 0, left + caretX + 1, std::min(hwnd->height, int(tm.tmHeight))};
        FillRect(dc, &caret, dc->text);
    }
    EndPaint(hwnd, &ps);
}

} // namespace

LRESULT qeWinEditProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    // The edit line answers WM_SETTEXT itself: it moves its caret too.
    LRESULT answer = 0;
    if (message != WM_SETTEXT && qeWinControlMessage(hwnd, message, wparam, lparam, &answer)) return answer;
    switch (message) {
    case WM_CHAR:
        typed(hwnd, static_cast<unsigned char>(wparam));
        return 0;
    case WM_KEYDOWN:
        key(hwnd, int(wparam));
        return 0;
    case WM_LBUTTONDOWN: {
        const bool focusing = GetFocus() != hwnd;
        SetFocus(hwnd);
        click(hwnd, int(int16_t(lparam & 0xFFFF)));
        hwnd->allSelected = focusing && !hwnd->text.empty();
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        hwnd->allSelected = false;
        InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_SETTEXT: {
        hwnd->allSelected = false;
        LRESULT r = DefWindowProcA(hwnd, message, wparam, lparam);
        hwnd->caret = int(hwnd->text.size());
        changed(hwnd);
        return r;
    }
    case EM_SETSEL:
        hwnd->caret =
            lparam < 0 || lparam > LPARAM(hwnd->text.size()) ? int(hwnd->text.size()) : int(lparam);
        changed(hwnd);
        hwnd->allSelected = wparam == 0 && lparam == -1 && !hwnd->text.empty();
        return 0;
    case EM_LIMITTEXT:
        hwnd->limit = int(std::min<WPARAM>(wparam, 0x7FFFFFFE));
        return 0;
    case WM_CUT:
    case WM_COPY:
        hwnd->display->clipboard = hwnd->text;
        if (message == WM_COPY) return 0;
        [[fallthrough]];
    case WM_CLEAR:
        hwnd->text.clear();
        changed(hwnd);
        return 0;
    case WM_PASTE:
        replaceSelection(hwnd, true);
        insert(hwnd, std::string(hwnd->display->clipboard));
        return 0;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}
