// winlist.cpp: the system's "listbox" control: rows of text and item data,
// one selected or none, drawn from the first row shown down (the rows kept
// in view as the selection moves), or drawn by the parent (owner-drawn
// styles). A click selects the row under it and takes the focus; Up, Down,
// Page Up, Page Down, Home and End move the selection.
#include "wininternal.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs a listbox whose whole state sits in its window: the rows, the selected index (-1 for none),
// the first row shown and the default row height. Messages enter at qeWinListProc, which offers
// them to the shared control handler first and then passes them to the helpers here. Clicks, keys
// and LB_SETCURSEL all meet in select, which scrolls the row into view and may tell the parent.
// Nothing is drawn on a change: the helpers invalidate the window, and paint draws the rows later
// from that state.
enum { ROW_HEIGHT = 16, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_UP = 38,
       VK_DOWN = 40 };

bool ownerDrawn(HWND hwnd) {
    return (hwnd->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// Rows of an owner-drawn list without LBS_HASSTRINGS carry only item data.
bool hasStrings(HWND hwnd) {
    // An ordinary list has text whatever LBS_HASSTRINGS says; the flag counts only with an
    // owner-drawn style.
    return !ownerDrawn(hwnd) || (hwnd->style & LBS_HASSTRINGS);
}

int count(HWND hwnd) {
    return int(hwnd->rows.size());
}

bool valid(HWND hwnd, WPARAM row) {
    // WPARAM is unsigned, so a caller's -1 arrives as a huge number and this one test turns it
    // away too.
    return row < hwnd->rows.size();
}

// The rows from the first shown that fit the height, at least one.
int rowsInView(HWND hwnd, int from) {
    int y = 0, n = 0;
    for (int i = from; i < count(hwnd); ++i) {
        y += hwnd->rows[size_t(i)].height;
        // A row cut off by the bottom is not counted, unless it is the first: with height 40 and
        // rows of 16, y goes 16, 32, 48 and the answer is 2.
        if (y > hwnd->height && n > 0) break;
        ++n;
    }
    return std::max(n, 1);
}

void keepInView(HWND hwnd) {
    const int sel = hwnd->selected;
    if (sel < 0) return;
    if (sel < hwnd->topRow) hwnd->topRow = sel;
    // Steps one row at a time because rows may differ in height. With three equal rows fitting,
    // topRow 0 and row 5 selected, it stops at 3, so that rows 3 to 5 show.
    while (hwnd->topRow < sel && sel >= hwnd->topRow + rowsInView(hwnd, hwnd->topRow))
        ++hwnd->topRow;
}

void select(HWND hwnd, int row, bool notify) {
    row = row < 0 || row >= count(hwnd) ? -1 : row;
    // An unchanged selection ends here, so clicking the selected row again neither scrolls,
    // repaints nor notifies.
    if (row == hwnd->selected) return;
    hwnd->selected = row;
    keepInView(hwnd);
    InvalidateRect(hwnd, nullptr, 1);
    if (notify && (hwnd->style & LBS_NOTIFY))
        if (HWND parent = GetParent(hwnd))
            PostMessageA(parent, WM_COMMAND,
                         WPARAM(hwnd->id & 0xFFFF) | WPARAM(LBN_SELCHANGE) << 16,
                         reinterpret_cast<LPARAM>(hwnd));
}

// Here y counts from the top of the first shown row, the border already taken off. With topRow 2
// and rows of 16, y 20 is row 3; below the last row the answer is -1.
int rowAt(HWND hwnd, int y) {
    if (y < 0) return -1;
    int top = 0;
    for (int i = hwnd->topRow; i < count(hwnd); ++i) {
        top += hwnd->rows[size_t(i)].height;
        if (y < top) return i;
    }
    return -1;
}

void key(HWND hwnd, int vk) {
    const int n = count(hwnd), page = rowsInView(hwnd, hwnd->topRow);
    // An empty list must leave before the clamp below, whose upper bound would be -1, under its
    // lower one.
    if (n == 0) return;
    const int sel = hwnd->selected;
    int to = sel;
    switch (vk) {
    case VK_UP:
        to = sel < 0 ? 0 : sel - 1;
        break;
    case VK_DOWN:
        to = sel + 1;
        break;
    case VK_PRIOR:
        to = sel - page;
        break;
    case VK_NEXT:
        to = sel + page;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = n - 1;
        break;
    default:
        return;
    }
    // Moves past an end stop at it: Page Up from row 1 with a page of 5 gives -4, hence row 0.
    // With no selection (-1), Down gives row 0.
    select(hwnd, std::clamp(to, 0, n - 1), true);
}

LRESULT insert(HWND hwnd, int at, LPARAM lparam) {
    if (count(hwnd) >= QE_LISTBOX_MAX_ROWS) return LB_ERRSPACE;
    QeWinListRow row{"", 0, hwnd->rowHeight > 0 ? hwnd->rowHeight : int(ROW_HEIGHT)};
    if (hasStrings(hwnd))
        row.text = lparam ? reinterpret_cast<const char *>(lparam) : "";
    else
        row.data = uintptr_t(lparam);
    // LB_ADDSTRING passes -1 to append, and an index past the end appends as well.
    if (at < 0 || at > count(hwnd)) at = count(hwnd);
    hwnd->rows.insert(hwnd->rows.begin() + at, std::move(row));
    // Keeps the same row selected when one goes in at or above it: 2 becomes 3 after an insert at
    // 1. This relies on the step before: with at still -1, a list with no selection would gain
    // one.
    if (hwnd->selected >= at) ++hwnd->selected;
    InvalidateRect(hwnd, nullptr, 1);
    return at;
}

LRESULT erase(HWND hwnd, WPARAM row) {
    if (!valid(hwnd, row)) return LB_ERR;
    hwnd->rows.erase(hwnd->rows.begin() + long(row));
    if (hwnd->selected == int(row))
        hwnd->selected = -1;
    else if (hwnd->selected > int(row))
        --hwnd->selected;
    // Deleting rows at the end can leave topRow past the last one. For an emptied list the inner
    // minimum is -1, which the maximum lifts to 0.
    hwnd->topRow = std::max(0, std::min(hwnd->topRow, count(hwnd) - 1));
    InvalidateRect(hwnd, nullptr, 1);
    return count(hwnd);
}

LRESULT setHeight(HWND hwnd, WPARAM row, LPARAM lparam) {
    const int h = int(lparam & 0xFFFF);
    if (h <= 0 || h > 255) return LB_ERR;
    if (!(hwnd->style & LBS_OWNERDRAWVARIABLE)) { // one height for every row
        // Kept for rows inserted later too. With LBS_OWNERDRAWVARIABLE only the named row changes,
        // and new rows still start at the default height.
        hwnd->rowHeight = h;
        for (QeWinListRow &r : hwnd->rows)
            r.height = h;
    } else {
        if (!valid(hwnd, row)) return LB_ERR;
        hwnd->rows[row].height = h;
    }
    InvalidateRect(hwnd, nullptr, 1);
    return LB_OKAY;
}

void drawRow(HWND hwnd, QeDC *dc, int i, const RECT &r) {
    const QeWinListRow &row = hwnd->rows[size_t(i)];
    const bool sel = i == hwnd->selected;
    if (ownerDrawn(hwnd)) {
        DRAWITEMSTRUCT dis{ODT_LISTBOX, unsigned(hwnd->id), unsigned(i), ODA_DRAWENTIRE,
                           (sel ? ODS_SELECTED : 0u) | (sel && GetFocus() == hwnd ? ODS_FOCUS : 0u),
                           hwnd, dc, r, row.data};
        // Sent, not posted: the struct is a local and the dc is only good during this paint, so
        // the parent must finish drawing before the call returns.
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_DRAWITEM, WPARAM(hwnd->id), reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (sel) FillRect(dc, &r, GetSysColor(COLOR_HIGHLIGHT));
    const COLORREF text = dc->text;
    if (sel) SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    RECT t{r.left + 2, r.top, r.right, r.bottom};
    qeWinControlText(hwnd, dc, row.text.c_str(), &t, DT_VCENTER | DT_SINGLELINE);
    // Puts the colour back, or the rows after the selected one would be drawn in the highlight's
    // text colour.
    SetTextColor(dc, text);
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    QeDC *dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    // Set before the colours are asked for, as that call gets the dc: set after it, black would
    // replace any text colour chosen there.
    SetTextColor(dc, 0x000000);
    FillRect(dc, &ps.rcPaint, qeWinControlColours(hwnd, WM_CTLCOLORLISTBOX, dc, 0xFFFFFF));
    const int inset = (hwnd->style & WS_BORDER) ? 1 : 0;
    int y = inset;
    // Goes on while a row's top is inside the window, so a last row that fits only in part is
    // still drawn, though rowsInView leaves it out.
    for (int i = std::max(0, hwnd->topRow); i < count(hwnd) && y < hwnd->height; ++i) {
        const RECT r{inset, y, hwnd->width - inset, y + hwnd->rows[size_t(i)].height};
        drawRow(hwnd, dc, i, r);
        y = r.bottom;
    }
    // The border comes after the rows, so it covers a row that runs over the bottom edge.
    if (inset) {
        const COLORREF edge = GetSysColor(COLOR_BTNSHADOW);
        const RECT sides[] = {{0, 0, hwnd->width, 1},
                              {0, hwnd->height - 1, hwnd->width, hwnd->height},
                              {0, 0, 1, hwnd->height},
                              {hwnd->width - 1, 0, hwnd->width, hwnd->height}};
        for (const RECT &s : sides)
            FillRect(dc, &s, edge);
    }
    EndPaint(hwnd, &ps);
}

} // namespace

LRESULT qeWinListProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    LRESULT answer = 0;
    if (qeWinControlMessage(hwnd, message, wparam, lparam, &answer)) return answer;
    switch (message) {
    case WM_CREATE:
        // Zero would mean that the first row is selected.
        hwnd->selected = -1;
        return 0;
    case LB_ADDSTRING:
        return insert(hwnd, -1, lparam);
    case LB_INSERTSTRING:
        return insert(hwnd, int(intptr_t(wparam)), lparam);
    case LB_DELETESTRING:
        return erase(hwnd, wparam);
    case LB_RESETCONTENT:
        hwnd->rows.clear();
        hwnd->selected = -1;
        hwnd->topRow = 0;
        InvalidateRect(hwnd, nullptr, 1);
        return LB_OKAY;
    case LB_GETCOUNT:
        return count(hwnd);
    case LB_GETCURSEL:
        return hwnd->selected;
    case LB_SETCURSEL: // -1 clears the selection; a row that is not there too (LB_ERR)
        select(hwnd, int(intptr_t(wparam)), false);
        return valid(hwnd, wparam) ? LRESULT(wparam) : LRESULT(LB_ERR);
    case LB_GETTEXTLEN:
        return valid(hwnd, wparam) ? LRESULT(hwnd->rows[wparam].text.size()) : LRESULT(LB_ERR);
    case LB_GETTEXT: // the buffer is as long as LB_GETTEXTLEN said, plus one
        if (!valid(hwnd, wparam) || !lparam) return LB_ERR;
        if (!hasStrings(hwnd)) {
            std::memcpy(reinterpret_cast<void *>(lparam), &hwnd->rows[wparam].data, sizeof(uintptr_t));
            return sizeof(uintptr_t);
        }
        std::memcpy(reinterpret_cast<char *>(lparam), hwnd->rows[wparam].text.c_str(),
                    hwnd->rows[wparam].text.size() + 1);
        return LRESULT(hwnd->rows[wparam].text.size());
    case LB_GETITEMDATA:
        return valid(hwnd, wparam) ? LRESULT(hwnd->rows[wparam].data) : LRESULT(LB_ERR);
    case LB_SETITEMDATA:
        if (!valid(hwnd, wparam)) return LB_ERR;
        hwnd->rows[wparam].data = uintptr_t(lparam);
        return LB_OKAY;
    case LB_SETITEMHEIGHT:
        return setHeight(hwnd, wparam, lparam);
    case LB_GETITEMHEIGHT:
        if (!(hwnd->style & LBS_OWNERDRAWVARIABLE) || hwnd->rows.empty())
            return hwnd->rowHeight > 0 ? hwnd->rowHeight : int(ROW_HEIGHT);
        return valid(hwnd, wparam) ? hwnd->rows[wparam].height : LRESULT(LB_ERR);
    case LB_GETTOPINDEX:
        return hwnd->topRow;
    case LB_SETTOPINDEX:
        if (!valid(hwnd, wparam)) return LB_ERR;
        // The selection is left alone and may scroll out of view; the next change of it brings the
        // selected row back.
        hwnd->topRow = int(wparam);
        InvalidateRect(hwnd, nullptr, 1);
        return LB_OKAY;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        const int inset = (hwnd->style & WS_BORDER) ? 1 : 0;
        // The high word is a signed y: 0xFFFF is -1, above the window, and finds no row.
        const int row = rowAt(hwnd, int(int16_t(lparam >> 16 & 0xFFFF)) - inset);
        if (row >= 0) select(hwnd, row, true);
        return 0;
    }
    case WM_KEYDOWN:
        key(hwnd, int(wparam));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Only owner-drawn rows are told of the focus (ODS_FOCUS); the others look the same with
        // or without it.
        if (ownerDrawn(hwnd)) InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}
