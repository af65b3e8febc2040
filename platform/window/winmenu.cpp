// winmenu.cpp: menus, and the popups shown for them.
#include "winmenu.h"

#include "wininternal.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

struct QeMenuItem {
    unsigned flags;     // MF_* of the item
    unsigned id;        // command id; 0 for a popup or a separator
    HMENU popup;        // the popup it opens, or null
    std::string text;   // its label
    uintptr_t data;     // an owner-drawn item's data
    int top, height;    // place in the shown popup, pixels
};

struct QeMenu {
    bool bar;                       // a menu bar
    std::vector<QeMenuItem> items;  // in order
};

namespace {

enum { EDGE = 3, CHECK_COLUMN = 18, ARROW_COLUMN = 16, SEPARATOR_HEIGHT = 8 };
// A submenu opens when the pointer rests this long on its item, as on a desktop.
enum { HOVER_TIMER = 1, HOVER_MS = 400 };
enum { KEY_ESCAPE = 27 };

std::mutex menuLock;                   // guards the set of menus and the bars
std::unordered_set<QeMenu *> liveMenus; // menus not destroyed
std::unordered_map<HWND, HMENU> bars;   // menu bars set on windows

bool live(HMENU menu) {
    std::lock_guard<std::mutex> hold(menuLock);
    return menu && liveMenus.count(menu);
}

// One open popup of the menu being tracked.
struct Level {
    HMENU menu;  // its menu
    HWND window; // its window
    int hot;     // the item under the pointer, -1 none
};

// The menu being tracked (one at a time, on the pump's thread).
struct Tracking {
    HWND owner = nullptr;      // gets the messages
    std::vector<Level> levels; // the tracked popup first
    bool pressed = false;      // a button went down inside since it opened
    size_t pressLevel = 0;     // the level that press went down on
    POINT pressAt{};           // where it went down, on the screen
    HWND bar = nullptr;        // the window whose menu bar item opened it, or null
    int barItem = -1;          // that item, lit while its popup is open
} track;

// The item named by id (through the popups below) or position; its menu to *in.
QeMenuItem *findItem(HMENU menu, uintptr_t which, unsigned flags, HMENU *in, int depth = 0) {
    if (!live(menu) || depth > 32) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (which >= menu->items.size()) return nullptr;
        if (in) *in = menu;
        return &menu->items[which];
    }
    for (QeMenuItem &item : menu->items)
        if ((item.popup ? reinterpret_cast<uintptr_t>(item.popup) : uintptr_t(item.id)) == which &&
            !(item.flags & MF_SEPARATOR)) {
            if (in) *in = menu;
            return &item;
        }
    for (QeMenuItem &item : menu->items)
        if (item.popup)
            if (QeMenuItem *found = findItem(item.popup, which, flags, in, depth + 1)) return found;
    return nullptr;
}

QeMenuItem makeItem(unsigned flags, uintptr_t idOrMenu, const char *item) {
    QeMenuItem m{};
    m.flags = flags & ~MF_BYPOSITION;
    if (flags & MF_POPUP) {
        m.popup = reinterpret_cast<HMENU>(idOrMenu);
    } else if (!(flags & MF_SEPARATOR)) {
        m.id = unsigned(idOrMenu);
    }
    if (flags & MF_OWNERDRAW) {
        m.data = reinterpret_cast<uintptr_t>(item);
    } else if (item && !(flags & MF_SEPARATOR)) {
        m.text = item;
    }
    return m;
}

// The label as shown: "&" marks the next letter and goes; "&&" is one "&".
std::string shown(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

HFONT menuFont() {
    static HFONT font = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    return font;
}

void closeFrom(size_t level) {
    while (track.levels.size() > level) {
        HWND w = track.levels.back().window;
        track.levels.pop_back();
        if (IsWindow(w)) DestroyWindow(w);
    }
}

void endTracking() {
    HWND first = track.levels.empty() ? nullptr : track.levels.front().window;
    if (first && GetCapture() == first) ReleaseCapture();
    closeFrom(0);
    track.pressed = false;
    if (qeWinAlive(track.bar)) track.bar->menuRowDirty = true; // its item goes dark
    track.bar = nullptr;
    track.barItem = -1;
    HWND owner = track.owner;
    track.owner = nullptr;
    if (IsWindow(owner)) PostMessageA(owner, WM_EXITMENULOOP, 1, 0);
}

// Sizes the items of the menu (owner-drawn ones ask the owner); the popup's size.
SIZE measure(HMENU menu, HWND owner) {
    QeDC *dc = GetDC(owner);
    if (dc) SelectObject(dc, menuFont());
    int width = 60, y = EDGE;
    for (QeMenuItem &item : menu->items) {
        int w = 0, h = QE_WIN_MENU_ROW;
        if (item.flags & MF_SEPARATOR) {
            h = SEPARATOR_HEIGHT;
        } else if (item.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT mi{ODT_MENU, 0, item.id, 0, 0, item.data};
            SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
            w = int(mi.itemWidth);
            h = std::max(1, int(mi.itemHeight));
        } else if (dc) {
            const std::string label = shown(item.text);
            SIZE s{};
            GetTextExtentPoint32A(dc, label.c_str(), int(label.size()), &s);
            w = s.cx + CHECK_COLUMN + ARROW_COLUMN;
        }
        item.top = y;
        item.height = h;
        y += h;
        width = std::max(width, w);
    }
    if (dc) ReleaseDC(owner, dc);
    return {width + 2 * EDGE, y + EDGE};
}

// Opens the menu's popup with its top left at the screen point, kept inside
// the owner's top-level window. A popup opened beside another (its parent,
// left edge at parentLeft) that has no room on the right opens on its left,
// so that it never comes up under the pointer.
HWND openLevel(HMENU menu, int x, int y, int parentLeft = INT_MIN) {
    HWND top = qeWinTopOf(track.owner);
    if (!top) return nullptr;
    SIZE size = measure(menu, track.owner);
    // A popup is drawn within the window: an item's long text (a viewpoint's
    // description) ends with an ellipsis at its edge, where the popup ends.
    size.cx = std::min(int(size.cx), top->width);
    POINT p{x, y};
    ScreenToClient(top, &p);
    if (parentLeft != INT_MIN && p.x + int(size.cx) > top->width) {
        POINT left{parentLeft, y};
        ScreenToClient(top, &left);
        p.x = left.x - int(size.cx) + EDGE;
    }
    p.x = std::max(0, std::min(p.x, top->width - int(size.cx)));
    p.y = std::max(0, std::min(p.y, qeWinClientHeight(top) - int(size.cy)));
    HWND w = CreateWindowExA(0, QE_WIN_MENU_CLASS, "", WS_CHILD | WS_VISIBLE, p.x, p.y, size.cx,
                             size.cy, top, nullptr);
    if (!w) return nullptr;
    // The menu is drawn in its window, which comes over the program's other
    // windows (a chat window moved over it would cut the menu off at its
    // edge): a window manager raises a window clicked in, but without one
    // nobody would.
    if (track.levels.empty())
        SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
    track.levels.push_back({menu, w, -1});
    return w;
}

// The level and item under the screen point; false when outside every popup.
bool hit(POINT screen, size_t *level, int *item) {
    for (size_t l = track.levels.size(); l-- > 0;) {
        HWND w = track.levels[l].window;
        POINT p = screen;
        if (!IsWindow(w) || !ScreenToClient(w, &p)) continue;
        if (p.x < 0 || p.y < 0 || p.x >= w->width || p.y >= w->height) continue;
        *level = l;
        *item = -1;
        const HMENU menu = track.levels[l].menu;
        for (size_t i = 0; i < menu->items.size(); ++i)
            if (p.y >= menu->items[i].top && p.y < menu->items[i].top + menu->items[i].height)
                *item = int(i);
        return true;
    }
    return false;
}

POINT screenPoint(HWND hwnd, LPARAM lparam) {
    POINT p{int(int16_t(lparam & 0xFFFF)), int(int16_t(lparam >> 16 & 0xFFFF))};
    ClientToScreen(hwnd, &p);
    return p;
}

bool usable(const QeMenuItem &item) {
    return !(item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}

void setHot(size_t level, int item) {
    Level &l = track.levels[level];
    if (l.hot == item) return;
    l.hot = item;
    InvalidateRect(l.window, nullptr, 1);
}

// Opens the popup of the level's item beside it (the owner hears
// WM_INITMENUPOPUP first), closing what was open below the level.
void openSubmenu(size_t level, int index) {
    closeFrom(level + 1);
    QeMenuItem &item = track.levels[level].menu->items[size_t(index)];
    if (!item.popup || !usable(item) || !live(item.popup)) return;
    SendMessageA(track.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item.popup),
                 LPARAM(index));
    if (track.levels.size() <= level) return; // the owner ended it
    HWND parent = track.levels[level].window;
    POINT at{parent->width - EDGE, item.top - EDGE}, left{0, 0};
    ClientToScreen(parent, &at);
    ClientToScreen(parent, &left);
    openLevel(item.popup, at.x, at.y, left.x);
}

void press(HWND hwnd, LPARAM lparam) {
    size_t level = 0;
    int index = -1;
    if (!hit(screenPoint(hwnd, lparam), &level, &index)) {
        endTracking();
        return;
    }
    track.pressed = true;
    track.pressLevel = level;
    track.pressAt = screenPoint(hwnd, lparam);
    closeFrom(level + 1);
    if (index < 0) return;
    setHot(level, index);
    openSubmenu(level, index);
}

// The pointer rests on the hot item of the popup's level: what is open below
// the level follows it, its own popup when it has one.
void rested(HWND popup) {
    KillTimer(popup, HOVER_TIMER);
    for (size_t l = 0; l < track.levels.size(); ++l)
        if (track.levels[l].window == popup && track.levels[l].hot >= 0) {
            const int hot = track.levels[l].hot;
            const bool open =
                l + 1 < track.levels.size() &&
                track.levels[l].menu->items[size_t(hot)].popup == track.levels[l + 1].menu;
            if (!open) openSubmenu(l, hot);
            return;
        }
}

void release(HWND hwnd, LPARAM lparam) {
    if (!track.pressed) return; // the release of the press that opened the menu
    size_t level = 0;
    int index = -1;
    const POINT at = screenPoint(hwnd, lparam);
    if (!hit(at, &level, &index) || index < 0) return;
    // A submenu with room on neither side (as wide as the window) comes up
    // under the pointer: the release of the click that opened it picks
    // nothing there; one dragged onto an item does.
    if (level > track.pressLevel && at.x == track.pressAt.x && at.y == track.pressAt.y) return;
    const QeMenuItem item = track.levels[level].menu->items[size_t(index)];
    if (item.popup || !usable(item)) return;
    HWND owner = track.owner;
    if (IsWindow(owner)) PostMessageA(owner, WM_COMMAND, WPARAM(item.id & 0xFFFF), 0);
    endTracking();
}

void drawArrow(QeDC *dc, int right, int top, int height, COLORREF colour) {
    const int cx = right - 8, cy = top + height / 2;
    for (int i = 0; i < 4; ++i) {
        RECT r{cx + i, cy - 3 + i, cx + i + 1, cy + 4 - i};
        FillRect(dc, &r, colour);
    }
}

void paintItem(HWND hwnd, QeDC *dc, HMENU menu, const QeMenuItem &item, bool hot) {
    RECT r{EDGE, item.top, hwnd->width - EDGE, item.top + item.height};
    if (item.flags & MF_SEPARATOR) {
        RECT line{r.left + 2, r.top + item.height / 2 - 1, r.right - 2, r.top + item.height / 2};
        FillRect(dc, &line, GetSysColor(COLOR_BTNSHADOW));
        line.top += 1, line.bottom += 1;
        FillRect(dc, &line, GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    }
    if (item.flags & MF_OWNERDRAW) {
        const unsigned state = (hot ? unsigned(ODS_SELECTED) : 0u) |
                               (item.flags & MF_GRAYED ? unsigned(ODS_GRAYED) : 0u) |
                               (item.flags & MF_DISABLED ? unsigned(ODS_DISABLED) : 0u) |
                               (item.flags & MF_CHECKED ? unsigned(ODS_CHECKED) : 0u);
        DRAWITEMSTRUCT di{ODT_MENU, 0,  item.id, ODA_DRAWENTIRE, state,
                          nullptr,  dc, r,       item.data};
        di.hwndItem = reinterpret_cast<HWND>(menu);
        SendMessageA(track.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
        return;
    }
    const bool lit = hot && usable(item);
    FillRect(dc, &r, GetSysColor(lit ? COLOR_HIGHLIGHT : COLOR_MENU));
    const COLORREF ink = !usable(item) ? GetSysColor(COLOR_GRAYTEXT)
                         : lit         ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                       : GetSysColor(COLOR_MENUTEXT);
    SetTextColor(dc, ink);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, menuFont());
    if (item.flags & MF_CHECKED) {
        RECT mark{r.left + 6, r.top + item.height / 2 - 3, r.left + 12, r.top + item.height / 2 + 3};
        FillRect(dc, &mark, ink);
    }
    RECT text{r.left + CHECK_COLUMN, r.top, r.right, r.bottom};
    const std::string label = shown(item.text);
    if (item.popup) text.right -= ARROW_COLUMN;
    DrawTextA(dc, label.c_str(), int(label.size()), &text,
              DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (item.popup) drawArrow(dc, r.right, r.top, item.height, ink);
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    QeDC *dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    FillRect(dc, &ps.rcPaint, GetSysColor(COLOR_MENU));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, 0, 0, hwnd->width, hwnd->height);
    for (const Level &l : track.levels)
        if (l.window == hwnd && live(l.menu))
            for (size_t i = 0; i < l.menu->items.size(); ++i)
                paintItem(hwnd, dc, l.menu, l.menu->items[i], int(i) == l.hot);
    EndPaint(hwnd, &ps);
}

// A top-level window shows a bar as a row above its client area, which
// shrinks by it (WM_SIZE tells the new client size); a child shows none.
void setRow(HWND hwnd, bool shown) {
    const int row = shown && !hwnd->parent ? int(QE_WIN_MENU_ROW) : 0;
    if (!qeWinAlive(hwnd) || row == hwnd->menuRow) return;
    if (track.bar == hwnd) endTracking();
    hwnd->menuRow = row;
    hwnd->menuRowDirty = row > 0;
    const int client = qeWinClientHeight(hwnd);
    SendMessageA(hwnd, WM_SIZE, 0, LPARAM((client & 0xFFFF) << 16 | (hwnd->width & 0xFFFF)));
    InvalidateRect(hwnd, nullptr, 1);
}

HMENU newMenu(bool bar) {
    auto *m = new (std::nothrow) QeMenu{};
    if (!m) return nullptr;
    m->bar = bar;
    std::lock_guard<std::mutex> hold(menuLock);
    liveMenus.insert(m);
    return m;
}

bool tracked(HMENU menu) {
    for (const Level &l : track.levels)
        if (l.menu == menu) return true;
    return false;
}

// ---- the menu bar row of a top-level window ----

enum { BAR_PAD = 8 }; // pixels either side of a bar item's label

// The columns of the bar's items in the row: [left, right) each.
std::vector<std::pair<int, int>> barColumns(HWND top, HMENU bar) {
    std::vector<std::pair<int, int>> columns;
    QeDC *dc = qeWinCreatePixelDC(top->pixels.data(), top->width, top->menuRow, top->width);
    if (!dc) return columns;
    SelectObject(dc, menuFont());
    int x = 0;
    for (const QeMenuItem &item : bar->items) {
        const std::string label = shown(item.text);
        SIZE size{};
        GetTextExtentPoint32A(dc, label.c_str(), int(label.size()), &size);
        const int width = item.flags & MF_SEPARATOR ? BAR_PAD : size.cx + 2 * BAR_PAD;
        columns.push_back({x, x + width});
        x += width;
    }
    qeWinDeletePixelDC(dc);
    return columns;
}

// The bar's item at column x of the row, -1 for none.
int barItemAt(HWND top, HMENU bar, int x) {
    const auto columns = barColumns(top, bar);
    for (size_t i = 0; i < columns.size(); ++i)
        if (x >= columns[i].first && x < columns[i].second) return int(i);
    return -1;
}

// A press on the bar's item: a popup opens below it (the owner hears
// WM_INITMENUPOPUP first), a command item is picked at once.
void pressBarItem(HWND top, HMENU bar, int index) {
    if (track.owner) endTracking();
    const QeMenuItem item = bar->items[size_t(index)];
    if (!usable(item)) return;
    if (!item.popup) {
        PostMessageA(top, WM_COMMAND, WPARAM(item.id & 0xFFFF), 0);
        PostMessageA(top, WM_EXITMENULOOP, 0, 0);
        return;
    }
    if (!live(item.popup)) return;
    track.owner = top;
    SendMessageA(top, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item.popup), LPARAM(index));
    if (track.owner != top) return; // the owner ended it
    POINT at{barColumns(top, bar)[size_t(index)].first, 0};
    ClientToScreen(top, &at); // the client area begins just below the row
    HWND w = openLevel(item.popup, at.x, at.y);
    if (!w) {
        track.owner = nullptr;
        return;
    }
    track.bar = top;
    track.barItem = index;
    top->menuRowDirty = true;
    SetCapture(w);
}

// The item of the popup's window labelled text: its position + 1, 0 for none.
int findLabel(HWND popup, const char *text, RECT *rect) {
    if (!text) return 0;
    for (const Level &l : track.levels) {
        if (l.window != popup || !live(l.menu)) continue;
        for (size_t i = 0; i < l.menu->items.size(); ++i) {
            const QeMenuItem &item = l.menu->items[i];
            if (item.flags & MF_SEPARATOR || (item.text != text && shown(item.text) != text)) continue;
            if (rect) *rect = {EDGE, item.top, popup->width - EDGE, item.top + item.height};
            return int(i) + 1;
        }
    }
    return 0;
}

} // namespace

void qeWinPaintMenuRow(HWND top) {
    top->menuRowDirty = false;
    HMENU bar = GetMenu(top);
    if (!live(bar) || top->menuRow <= 0 || top->pixels.empty()) return;
    const int rowHeight = std::min(top->menuRow, top->height);
    QeDC *dc = qeWinCreatePixelDC(top->pixels.data(), top->width, rowHeight, top->width);
    if (!dc) return;
    RECT all{0, 0, top->width, rowHeight};
    FillRect(dc, &all, GetSysColor(COLOR_MENU));
    SelectObject(dc, menuFont());
    SetBkMode(dc, TRANSPARENT);
    const auto columns = barColumns(top, bar);
    for (size_t i = 0; i < columns.size(); ++i) {
        const QeMenuItem &item = bar->items[i];
        if (item.flags & MF_SEPARATOR) continue;
        const bool lit = track.bar == top && track.barItem == int(i);
        RECT r{columns[i].first, 0, columns[i].second, rowHeight};
        if (lit) FillRect(dc, &r, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, !usable(item) ? GetSysColor(COLOR_GRAYTEXT)
                         : lit         ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                       : GetSysColor(COLOR_MENUTEXT));
        const std::string label = shown(item.text);
        DrawTextA(dc, label.c_str(), int(label.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    qeWinDeletePixelDC(dc);
    top->changed = true;
}

bool qeWinMenuRowInput(HWND top, unsigned message, POINT screen) {
    if (!qeWinAlive(top) || top->parent || top->menuRow <= 0) return false;
    if (screen.y < top->y || screen.y >= top->y + top->menuRow) return false;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    HMENU bar = GetMenu(top);
    if (message != WM_LBUTTONDOWN || !live(bar)) return true;
    const int index = barItemAt(top, bar, screen.x - top->x);
    if (index >= 0) pressBarItem(top, bar, index);
    return true;
}

LRESULT qeWinMenuProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_MOUSEMOVE: {
        size_t level = 0;
        int index = -1;
        if (!hit(screenPoint(hwnd, lparam), &level, &index) || track.levels[level].hot == index)
            return 0;
        setHot(level, index);
        if (index >= 0) SetTimer(track.levels[level].window, HOVER_TIMER, HOVER_MS, nullptr);
        return 0;
    }
    case WM_TIMER:
        if (wparam == HOVER_TIMER) rested(hwnd);
        return 0;
    case WM_KEYDOWN: // the other keys the menu takes do nothing
        if (wparam == KEY_ESCAPE && track.levels.size() > 1)
            closeFrom(track.levels.size() - 1);
        else if (wparam == KEY_ESCAPE)
            endTracking();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        press(hwnd, lparam);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        release(hwnd, lparam);
        return 0;
    case QE_WM_MENU_FIND_ITEM:
        return findLabel(hwnd, reinterpret_cast<const char *>(wparam), reinterpret_cast<RECT *>(lparam));
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

HMENU CreateMenu() {
    return newMenu(true);
}

HMENU CreatePopupMenu() {
    return newMenu(false);
}

int DestroyMenu(HMENU menu) {
    if (!live(menu)) return 0;
    if (tracked(menu)) endTracking();
    std::vector<HWND> bare; // windows whose bar this was
    {
        std::lock_guard<std::mutex> hold(menuLock);
        liveMenus.erase(menu);
        for (const auto &b : bars)
            if (b.second == menu) bare.push_back(b.first);
        std::erase_if(bars, [&](const auto &b) { return b.second == menu; });
    }
    for (HWND w : bare)
        setRow(w, false);
    for (QeMenuItem &item : menu->items)
        if (item.popup) DestroyMenu(item.popup);
    delete menu;
    return 1;
}

int AppendMenuA(HMENU menu, unsigned flags, uintptr_t idOrMenu, const char *item) {
    if (!live(menu)) return 0;
    menu->items.push_back(makeItem(flags, idOrMenu, item));
    return 1;
}

int InsertMenuA(HMENU menu, uintptr_t position, unsigned flags, uintptr_t idOrMenu,
                const char *item) {
    if (!live(menu)) return 0;
    HMENU in = nullptr;
    QeMenuItem *before = findItem(menu, position, flags, &in);
    if (!before) {
        menu->items.push_back(makeItem(flags, idOrMenu, item));
        return 1;
    }
    const size_t at = size_t(before - in->items.data());
    in->items.insert(in->items.begin() + ptrdiff_t(at), makeItem(flags, idOrMenu, item));
    return 1;
}

int RemoveMenu(HMENU menu, uintptr_t position, unsigned flags) {
    HMENU in = nullptr;
    QeMenuItem *item = findItem(menu, position, flags, &in);
    if (!item) return 0;
    if (tracked(in)) endTracking();
    in->items.erase(in->items.begin() + (item - in->items.data()));
    return 1;
}

int DeleteMenu(HMENU menu, uintptr_t position, unsigned flags) {
    HMENU in = nullptr;
    QeMenuItem *item = findItem(menu, position, flags, &in);
    if (!item) return 0;
    HMENU popup = item->popup;
    RemoveMenu(in, size_t(item - in->items.data()), MF_BYPOSITION);
    if (popup) DestroyMenu(popup);
    return 1;
}

int EnableMenuItem(HMENU menu, uintptr_t which, unsigned flags) {
    QeMenuItem *item = findItem(menu, which, flags, nullptr);
    if (!item) return -1;
    const int before = int(item->flags & (MF_GRAYED | MF_DISABLED));
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return before;
}

int CheckMenuItem(HMENU menu, uintptr_t which, unsigned flags) {
    QeMenuItem *item = findItem(menu, which, flags, nullptr);
    if (!item) return -1;
    const int before = int(item->flags & MF_CHECKED);
    item->flags = (item->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return before;
}

unsigned GetMenuState(HMENU menu, uintptr_t which, unsigned flags) {
    QeMenuItem *item = findItem(menu, which, flags, nullptr);
    return item ? item->flags : 0xFFFFFFFFu;
}

int GetMenuItemCount(HMENU menu) {
    return live(menu) ? int(menu->items.size()) : -1;
}

unsigned GetMenuItemID(HMENU menu, int position) {
    if (!live(menu) || position < 0 || size_t(position) >= menu->items.size()) return 0xFFFFFFFFu;
    const QeMenuItem &item = menu->items[size_t(position)];
    return item.popup ? 0xFFFFFFFFu : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    if (!live(menu) || position < 0 || size_t(position) >= menu->items.size()) return nullptr;
    return menu->items[size_t(position)].popup;
}

int GetMenuStringA(HMENU menu, uintptr_t which, char *text, int size, unsigned flags) {
    QeMenuItem *item = findItem(menu, which, flags, nullptr);
    if (!item) return 0;
    if (text && size > 0) std::snprintf(text, size_t(size), "%s", item->text.c_str());
    return int(item->text.size());
}

int SetMenu(HWND hwnd, HMENU menu) {
    if (!IsWindow(hwnd) || (menu && !live(menu))) return 0;
    {
        std::lock_guard<std::mutex> hold(menuLock);
        if (menu) {
            bars[hwnd] = menu;
        } else {
            bars.erase(hwnd);
        }
    }
    setRow(hwnd, menu != nullptr);
    return 1;
}

HMENU GetMenu(HWND hwnd) {
    std::lock_guard<std::mutex> hold(menuLock);
    auto it = bars.find(hwnd);
    return it == bars.end() ? nullptr : it->second;
}

int DrawMenuBar(HWND hwnd) {
    if (!IsWindow(hwnd)) return 0;
    hwnd->menuRowDirty = hwnd->menuRow > 0;
    return 1;
}

int TrackPopupMenu(HMENU menu, unsigned, int x, int y, int, HWND owner, const RECT *) {
    if (!live(menu) || !IsWindow(owner)) return 0;
    if (track.owner) endTracking();
    track.owner = owner;
    SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    HWND w = track.owner == owner ? openLevel(menu, x, y) : nullptr;
    if (!w) {
        track.owner = nullptr;
        return 0;
    }
    SetCapture(w);
    return 1;
}

HWND qeWinMenuWindow(int level) {
    if (level < 0 || size_t(level) >= track.levels.size()) return nullptr;
    HWND w = track.levels[size_t(level)].window;
    return IsWindow(w) ? w : nullptr;
}

int qeWinMenuItemRect(HWND popup, int position, RECT *rect) {
    for (const Level &l : track.levels)
        if (l.window == popup && position >= 0 && size_t(position) < l.menu->items.size()) {
            const QeMenuItem &item = l.menu->items[size_t(position)];
            if (rect) *rect = {EDGE, item.top, popup->width - EDGE, item.top + item.height};
            return 1;
        }
    return 0;
}
