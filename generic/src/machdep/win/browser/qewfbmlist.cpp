// qewfbmlist.cpp: the bitmap list box.
#include "qewfbmlist.h"

#include "qealloc.h"
#include "windialog.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// One record per dialog, held in its GWLP_USERDATA from attach to detach. A row's item data is its
// index into items, so an entry stays in place even after its row is deleted; drawing, undo and
// detach rely on that.
struct QeBitmapList {
    HWND list;                              // the list box
    int id;                                 // its control id
    COLORREF background, text, highlight;   // black, white, the system's highlight
    std::vector<QeBitmapItem> items;        // copies, by the owner's order
    std::vector<std::pair<int, int>> taken; // deletions: (row, item data), oldest first
    WNDPROC previous;                       // the dialog's procedure before
    HBRUSH brush;                           // the list's background
};

// A row is never lower than its picture: a picture 30 high with rowHeight 60 gives 60, one 90 high
// gives 90.
int rowHeightOf(const QeBitmapItem &item) {
    return std::max(item.height, item.rowHeight);
}

QeBitmapList *recordOf(HWND dialog) {
    return reinterpret_cast<QeBitmapList *>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

void drawRow(QeBitmapList *r, const DRAWITEMSTRUCT *di) {
    if (di->itemAction == ODA_FOCUS) return; // no focus frame of our own
    const bool selected = (di->itemState & ODS_SELECTED) != 0;
    RECT row = di->rcItem;
    FillRect(di->hDC, &row, selected ? r->highlight : r->background);
    const size_t at = size_t(di->itemData);
    // Negative item data becomes huge in the cast, so it too ends here with a plain filled row.
    if (at >= r->items.size()) return;
    const QeBitmapItem &item = r->items[at];
    int bw = 0, bh = 0;
    if (item.bitmap && qeWinBitmapSize(item.bitmap, &bw, &bh)) {
        QeDC *src = CreateCompatibleDC(di->hDC);
        SelectObject(src, item.bitmap);
        SetStretchBltMode(di->hDC, COLORONCOLOR);
        // A picture 30 high in a row of 60 starts 15 below the row's top.
        const int top = row.top + (row.bottom - row.top - item.height) / 2;
        StretchBlt(di->hDC, row.left, top, item.width, item.height, src, 0, 0, bw, bh, SRCCOPY);
        DeleteDC(src);
    }
    if (!item.caption) return;
    SetTextColor(di->hDC, r->text);
    SetBkMode(di->hDC, TRANSPARENT);
    // The caption's lines, centred together beside the picture.
    std::vector<std::string> lines;
    // The loop's ++p steps over the newline that p was set to, so "a\n" gives "a" and an empty
    // line.
    for (const char *p = item.caption;; ++p) {
        const char *end = std::strchr(p, '\n');
        lines.emplace_back(p, end ? size_t(end - p) : std::strlen(p));
        if (!end) break;
        p = end;
    }
    SIZE size{};
    GetTextExtentPoint32A(di->hDC, "Ag", 2, &size);
    int top = row.top + (row.bottom - row.top - int(lines.size()) * size.cy) / 2;
    for (const std::string &line : lines) {
        RECT text{row.left + item.width, top, row.right, top + size.cy};
        DrawTextA(di->hDC, line.c_str(), int(line.size()), &text, DT_CENTER | DT_SINGLELINE);
        top += size.cy;
    }
}

// Notes the row as numbered at that moment: deleting row 1 twice from items 0, 1, 2 records (1,
// 1), then (1, 2).
void takeSelected(QeBitmapList *r) {
    const LRESULT row = SendMessageA(r->list, LB_GETCURSEL, 0, 0);
    if (row < 0) return;
    const LRESULT data = SendMessageA(r->list, LB_GETITEMDATA, WPARAM(row), 0);
    r->taken.push_back({int(row), int(data)});
    SendMessageA(r->list, LB_DELETESTRING, WPARAM(row), 0);
    // The next row has moved up into this position; if the last row was deleted the call fails and
    // the row above is selected.
    if (SendMessageA(r->list, LB_SETCURSEL, WPARAM(row), 0) == LB_ERR && row > 0)
        SendMessageA(r->list, LB_SETCURSEL, WPARAM(row - 1), 0);
}

// Undoes the newest deletion first, because each recorded row number holds only once the later
// deletions are reversed. The height went with the deleted row and must be set again.
void putBack(QeBitmapList *r) {
    if (r->taken.empty()) return;
    const auto [row, data] = r->taken.back();
    r->taken.pop_back();
    SendMessageA(r->list, LB_INSERTSTRING, WPARAM(row), LPARAM(data));
    if (size_t(data) < r->items.size())
        SendMessageA(r->list, LB_SETITEMHEIGHT, WPARAM(row), rowHeightOf(r->items[size_t(data)]));
    SendMessageA(r->list, LB_SETCURSEL, WPARAM(row), 0);
}

// Stands in front of the dialog's own procedure, which gets whatever is not handled here.
LRESULT listDialogProc(HWND dialog, unsigned message, WPARAM wparam, LPARAM lparam) {
    QeBitmapList *r = recordOf(dialog);
    if (!r) return DefWindowProcA(dialog, message, wparam, lparam);
    switch (message) {
    case WM_DRAWITEM:
        if (int(wparam) != r->id) break;
        drawRow(r, reinterpret_cast<const DRAWITEMSTRUCT *>(lparam));
        return 1;
    case WM_COMMAND:
        if ((wparam & 0xFFFF) == QE_BMLIST_DELETE) {
            takeSelected(r);
            return 1;
        }
        if ((wparam & 0xFFFF) == QE_BMLIST_UNDO) {
            putBack(r);
            return 1;
        }
        break;
    case WM_CTLCOLORLISTBOX:
        SetTextColor(reinterpret_cast<QeDC *>(wparam), r->text);
        SetBkMode(reinterpret_cast<QeDC *>(wparam), TRANSPARENT);
        // The brush stays the record's own, so it must live until detach.
        return reinterpret_cast<LRESULT>(r->brush);
    default:
        break;
    }
    return CallWindowProcA(r->previous, dialog, message, wparam, lparam);
}

} // namespace

int qeWFbitmapListAttach(HWND dialog, int listId) {
    HWND list = GetDlgItem(dialog, listId);
    if (!list) return -1;
    auto *r = new (std::nothrow) QeBitmapList{list, listId, 0x000000, 0xFFFFFF,
                                               GetSysColor(COLOR_HIGHLIGHT), {}, {}, nullptr,
                                               nullptr};
    if (!r) return -1;
    r->brush = CreateSolidBrush(r->background);
    r->previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<intptr_t>(listDialogProc)));
    SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<intptr_t>(r));
    // Rows already there would carry data that is no index into items.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    return 0;
}

// Copies the item but not what its bitmap and caption point to, so both must outlive the
// attachment. The entry is stored before its row is added, so the index is valid if the row is
// drawn at once.
int qeWFbitmapListAdd(HWND dialog, const QeBitmapItem *item) {
    QeBitmapList *r = recordOf(dialog);
    if (!r || !item) return -1;
    r->items.push_back(*item);
    const LRESULT row = SendMessageA(r->list, LB_ADDSTRING, 0, LPARAM(r->items.size() - 1));
    if (row == LB_ERR || row == LB_ERRSPACE) {
        r->items.pop_back();
        return -1;
    }
    SendMessageA(r->list, LB_SETITEMHEIGHT, WPARAM(row), rowHeightOf(*item));
    return 0;
}

// Hands out deletions oldest first, each row counted after the earlier ones, so the caller can
// repeat them in turn on its own table. A deletion handed out can no longer be undone.
int qeWFbitmapListTakeDeleted(HWND dialog) {
    QeBitmapList *r = recordOf(dialog);
    if (!r || r->taken.empty()) return -1;
    const int row = r->taken.front().first;
    r->taken.erase(r->taken.begin());
    return row;
}

// The deleter also gets items whose rows were deleted, last added first. The old procedure returns
// before the record is freed, so no later message reaches it.
void qeWFbitmapListDetach(HWND dialog, void (*deleter)(QeBitmapItem *item)) {
    QeBitmapList *r = recordOf(dialog);
    if (!r) return;
    for (auto it = r->items.rbegin(); it != r->items.rend(); ++it)
        if (deleter) deleter(&*it);
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<intptr_t>(r->previous));
    SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
    DeleteObject(r->brush);
    delete r;
}

void qeWFplaceDialogAtFrameBottom(HWND dialog, HWND frame) {
    RECT box{}, under{};
    if (!GetWindowRect(dialog, &box) || !frame || !GetWindowRect(frame, &under)) return;
    const int height = box.bottom - box.top;
    int top = under.bottom - height;
    top = std::min(top, GetSystemMetrics(SM_CYSCREEN) - height);
    // Applied last, so a dialog higher than the screen keeps its top visible. With a screen of
    // 768, a frame bottom at 900 and a height of 300, top goes from 600 to 468.
    top = std::max(top, 0);
    SetWindowPos(dialog, nullptr, box.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
