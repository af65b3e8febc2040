// Tests of menus: items found by id through popups and by position, their
// states, insertion and deletion; a tracked popup driven by the pointer (the
// popup opened beside, or where the pointer rests, the pick posted later, a
// press outside or Escape ending it);
// owner-drawn items measured and drawn by the owner; a top-level window's
// menu bar row.
#include "windriver.h"
#include "winmenu.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct Got {
    unsigned message; // what the owner got
    WPARAM wparam;    // first word
};
std::vector<Got> got;

LRESULT ownerProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITMENUPOPUP:
    case WM_COMMAND:
    case WM_EXITMENULOOP:
        got.push_back({message, wparam});
        return 0;
    case WM_SIZE:
        got.push_back({message, WPARAM(lparam)});
        return 0;
    case WM_MEASUREITEM: {
        auto *mi = reinterpret_cast<MEASUREITEMSTRUCT *>(lparam);
        mi->itemWidth = 90;
        mi->itemHeight = 30;
        return 1;
    }
    case WM_DRAWITEM: {
        auto *di = reinterpret_cast<DRAWITEMSTRUCT *>(lparam);
        FillRect(di->hDC, &di->rcItem, di->itemState & ODS_SELECTED ? 0x0000FF : 0x00FF00);
        got.push_back({message, di->itemData});
        return 1;
    }
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

struct Menus : ::testing::Test {
    QeWinDisplay *display = nullptr;
    HWND top = nullptr, owner = nullptr;
    HMENU main = nullptr, file = nullptr;
    void SetUp() override {
        got.clear();
        WNDCLASSA cls{"MenuOwner", ownerProc};
        ASSERT_EQ(RegisterClassA(&cls), 0);
        display = qeWinOpenDisplay(1);
        top = qeWinCreateTopLevel(display, nullptr, "t", 400, 300, nullptr);
        owner = CreateWindowExA(0, "MenuOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, top,
                                nullptr);
        main = CreatePopupMenu();
        file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, 501, "&Open");
        AppendMenuA(file, MF_STRING | MF_GRAYED, 502, "&Save");
        AppendMenuA(main, MF_POPUP, reinterpret_cast<uintptr_t>(file), "&File");
        AppendMenuA(main, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(main, MF_STRING, 601, "&Home");
    }
    void TearDown() override {
        DestroyMenu(main);
        qeWinCloseDisplay(display);
        UnregisterClassA("MenuOwner");
    }
    void pump() { qeWinDriverPumpIdle(display, 0); }
    // Clicks the item at position of the open popup at level.
    void clickItem(int level, int position) {
        HWND w = qeWinMenuWindow(level);
        ASSERT_NE(w, nullptr);
        RECT r{};
        ASSERT_TRUE(qeWinMenuItemRect(w, position, &r));
        qeWinDriverClick(w, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        pump();
    }
    void open() {
        POINT p{50, 40};
        ClientToScreen(owner, &p);
        ASSERT_EQ(TrackPopupMenu(main, TPM_RIGHTBUTTON, p.x, p.y, 0, owner, nullptr), 1);
        pump();
    }
};

TEST_F(Menus, ItemsAreFoundByIdThroughPopupsAndKeepTheirStates) {
    EXPECT_EQ(EnableMenuItem(main, 502, MF_ENABLED), int(MF_GRAYED)) << "found in the popup";
    EXPECT_EQ(EnableMenuItem(main, 502, MF_GRAYED), int(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(main, 999, MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(main, 601, MF_CHECKED), int(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(main, 601, MF_BYCOMMAND) & MF_CHECKED, unsigned(MF_CHECKED));
    EXPECT_EQ(EnableMenuItem(main, reinterpret_cast<uintptr_t>(file), MF_GRAYED), 0)
        << "a popup by its handle";
    EXPECT_EQ(InsertMenuA(main, 601, MF_BYCOMMAND | MF_STRING, 600, "&Back"), 1);
    EXPECT_EQ(GetMenuItemID(main, 2), 600u);
    EXPECT_EQ(GetMenuItemID(main, 3), 601u);
    EXPECT_EQ(InsertMenuA(main, 999, MF_BYCOMMAND | MF_STRING, 700, "End"), 1);
    EXPECT_EQ(GetMenuItemID(main, 4), 700u) << "no such item: appended";
    EXPECT_EQ(DeleteMenu(main, 600, MF_BYCOMMAND), 1);
    EXPECT_EQ(DeleteMenu(main, 600, MF_BYCOMMAND), 0);
    EXPECT_EQ(GetMenuItemCount(main), 4);
    EXPECT_EQ(GetSubMenu(main, 0), file);
    char text[32];
    EXPECT_EQ(GetMenuStringA(main, 0, text, sizeof text, MF_BYPOSITION), 5);
    EXPECT_STREQ(text, "&File");
    // A destroyed popup is gone once: its parent's destroy skips it.
    EXPECT_EQ(DestroyMenu(file), 1);
    EXPECT_EQ(DestroyMenu(file), 0);
}

TEST_F(Menus, APopupIsPickedLaterWithItsCommandThenTheLoopsEnd) {
    open();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, unsigned(WM_INITMENUPOPUP));
    EXPECT_EQ(got[0].wparam, reinterpret_cast<WPARAM>(main));
    // The right button's release that opened it picks nothing.
    POINT p{50, 40};
    qeWinDriverMouse(owner, WM_RBUTTONUP, p.x + 5, p.y + 5);
    pump();
    EXPECT_EQ(got.size(), 1u);
    clickItem(0, 0); // "&File" opens beside
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].message, unsigned(WM_INITMENUPOPUP));
    EXPECT_EQ(got[1].wparam, reinterpret_cast<WPARAM>(file));
    ASSERT_NE(qeWinMenuWindow(1), nullptr);
    clickItem(1, 1); // greyed: nothing, the menus stay
    EXPECT_EQ(got.size(), 2u);
    EXPECT_NE(qeWinMenuWindow(1), nullptr);
    clickItem(1, 0);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].message, unsigned(WM_COMMAND));
    EXPECT_EQ(got[2].wparam, WPARAM(501));
    EXPECT_EQ(got[3].message, unsigned(WM_EXITMENULOOP));
    EXPECT_EQ(qeWinMenuWindow(0), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

// At the right edge a popup opens on its parent's left: the click that
// opened it never lands on it.
TEST_F(Menus, APopupWithoutRoomOnTheRightOpensOnTheLeft) {
    POINT p{399, 40};
    ClientToScreen(owner, &p);
    ASSERT_EQ(TrackPopupMenu(main, TPM_RIGHTBUTTON, p.x, p.y, 0, owner, nullptr), 1);
    pump();
    clickItem(0, 0);
    HWND parent = qeWinMenuWindow(0), beside = qeWinMenuWindow(1);
    ASSERT_NE(beside, nullptr);
    RECT a{}, b{};
    GetWindowRect(parent, &a);
    GetWindowRect(beside, &b);
    EXPECT_LE(b.right, a.left + 3);
    for (const Got &g : got)
        EXPECT_NE(g.message, unsigned(WM_COMMAND)) << "nothing picked";
}

// A popup is no wider than the window it opens in: an item too long for it
// (a viewpoint's description) ends with an ellipsis inside the popup, where
// the popup stood out of the window and the window's edge cut the text.
TEST_F(Menus, AnItemTooLongForTheWindowEndsWithAnEllipsis) {
    AppendMenuA(main, MF_STRING, 602,
                "A view from the far end of the long hall, where the light falls on the green "
                "box and the red one stands behind it");
    open();
    HWND popup = qeWinMenuWindow(0);
    ASSERT_NE(popup, nullptr);
    RECT box{}, window{}, item{};
    GetWindowRect(popup, &box);
    GetWindowRect(top, &window);
    EXPECT_GE(box.left, window.left);
    EXPECT_LE(box.right, window.right) << "within the window";
    ASSERT_TRUE(qeWinMenuItemRect(popup, 3, &item));
    // The label's ink, column by column: its last three runs are the dots,
    // each a few pixels wide and low in the row, clear of the popup's edge.
    auto inked = [&](int x, int from, int to) {
        for (int y = from; y < to; ++y)
            if ((qeWinDriverPixel(popup, x, y) & 0xFF) < 100) return true; // not the light grey
        return false;
    };
    std::vector<std::pair<int, int>> runs; // first and last column of each run of ink
    for (int x = item.left; x < item.right; ++x) {
        if (!inked(x, item.top, item.bottom)) continue;
        if (runs.empty() || x > runs.back().second + 1)
            runs.push_back({x, x});
        else
            runs.back().second = x;
    }
    ASSERT_GE(runs.size(), 4u);
    EXPECT_LT(runs.back().second, item.right - 1) << "the text ends inside the popup";
    const int middle = (item.top + item.bottom) / 2;
    for (size_t i = runs.size() - 3; i < runs.size(); ++i) {
        EXPECT_LE(runs[i].second - runs[i].first, 2) << "a dot at " << runs[i].first;
        for (int x = runs[i].first; x <= runs[i].second; ++x)
            EXPECT_FALSE(inked(x, item.top, middle)) << "a dot is low: " << x;
    }
}

// A submenu with room on neither side (an item as wide as the window) comes
// up under the pointer: the click that opened it picks nothing there, and a
// click on one of its items picks that item.
TEST_F(Menus, TheClickThatOpensASubmenuUnderThePointerPicksNothingInIt) {
    AppendMenuA(file, MF_STRING, 503,
                "A view from the far end of the long hall, where the light falls on the green "
                "box and the red one stands behind it");
    open();
    RECT item{};
    ASSERT_TRUE(qeWinMenuItemRect(qeWinMenuWindow(0), 0, &item));
    POINT clicked{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(qeWinMenuWindow(0), &clicked);
    clickItem(0, 0); // "&File"
    HWND beside = qeWinMenuWindow(1);
    ASSERT_NE(beside, nullptr);
    RECT under{};
    GetWindowRect(beside, &under);
    ASSERT_TRUE(clicked.x >= under.left && clicked.x < under.right && clicked.y >= under.top &&
                clicked.y < under.bottom)
        << "the submenu came up under the pointer";
    for (const Got &g : got)
        EXPECT_NE(g.message, unsigned(WM_COMMAND)) << "nothing picked by the click that opened it";
    clickItem(1, 0);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.end()[-2].message, unsigned(WM_COMMAND));
    EXPECT_EQ(got.end()[-2].wparam, WPARAM(501)) << "\"&Open\"";
}

TEST_F(Menus, APressOutsideEndsTheMenuWithoutACommand) {
    open();
    qeWinDriverClick(owner, 390, 290);
    pump();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].message, unsigned(WM_EXITMENULOOP));
    EXPECT_EQ(qeWinMenuWindow(0), nullptr);
}

// As on a desktop: a submenu opens when the pointer rests on its item, and
// Escape closes the popup opened last, then the menu, picking nothing.
TEST_F(Menus, ASubmenuOpensWhereThePointerRestsAndEscapeClosesTheLastPopup) {
    open();
    HWND first = qeWinMenuWindow(0);
    ASSERT_NE(first, nullptr);
    RECT r{};
    ASSERT_TRUE(qeWinMenuItemRect(first, 0, &r));
    qeWinDriverMouse(first, WM_MOUSEMOVE, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    qeWinDriverPumpIdle(display, 100);
    EXPECT_EQ(qeWinMenuWindow(1), nullptr) << "not yet: the pointer passes";
    qeWinDriverPumpIdle(display, 600);
    ASSERT_NE(qeWinMenuWindow(1), nullptr) << "the pointer rested on \"&File\"";
    qeWinDriverKey(display, WM_KEYDOWN, 27);
    qeWinDriverKey(display, WM_KEYUP, 27);
    pump();
    EXPECT_EQ(qeWinMenuWindow(1), nullptr) << "Escape closed the submenu";
    ASSERT_NE(qeWinMenuWindow(0), nullptr) << "and only it";
    qeWinDriverKey(display, WM_KEYDOWN, 27);
    pump();
    EXPECT_EQ(qeWinMenuWindow(0), nullptr);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().message, unsigned(WM_EXITMENULOOP));
    for (const Got &g : got)
        EXPECT_NE(g.message, unsigned(WM_COMMAND)) << "nothing picked";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Menus, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    int data = 0;
    AppendMenuA(main, MF_OWNERDRAW, 700, reinterpret_cast<const char *>(&data));
    open();
    HWND w = qeWinMenuWindow(0);
    RECT r{};
    ASSERT_TRUE(qeWinMenuItemRect(w, 3, &r));
    EXPECT_EQ(r.bottom - r.top, 30);
    EXPECT_GE(r.right - r.left, 90);
    EXPECT_EQ(qeWinDriverPixel(w, r.left + 5, r.top + 5), 0x00FF00u);
    bool drawn = false;
    for (const Got &g : got)
        drawn = drawn || (g.message == WM_DRAWITEM && g.wparam == reinterpret_cast<WPARAM>(&data));
    EXPECT_TRUE(drawn);
    qeWinDriverMouse(w, WM_MOUSEMOVE, r.left + 5, r.top + 5); // hot: drawn selected
    pump();
    EXPECT_EQ(qeWinDriverPixel(w, r.left + 5, r.top + 5), 0x0000FFu);
}

TEST_F(Menus, ATopLevelWindowShowsItsBarAsARowWhoseItemsOpenTheirPopups) {
    HWND frame = qeWinCreateTopLevel(display, "MenuOwner", "f", 300, 200, nullptr);
    HWND inside = CreateWindowExA(0, "MenuOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 182,
                                  frame, nullptr);
    ASSERT_NE(inside, nullptr);
    HMENU bar = CreateMenu();
    RemoveMenu(main, 0, MF_BYPOSITION); // "&File" goes to the bar
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<uintptr_t>(file), "&File");
    AppendMenuA(bar, MF_STRING | MF_GRAYED, 801, "&Later");
    AppendMenuA(bar, MF_STRING, 802, "&Now");
    ASSERT_EQ(SetMenu(frame, bar), 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, unsigned(WM_SIZE));
    EXPECT_EQ(got[0].wparam, WPARAM(182 << 16 | 300)) << "the client area less the row";
    RECT client{};
    GetClientRect(frame, &client);
    EXPECT_EQ(client.bottom, 182);
    pump();
    int width = 0, height = 0;
    const uint32_t *pixels = qeWinPixels(frame, &width, &height);
    ASSERT_EQ(height, 200) << "the window keeps its size";
    auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; };
    const COLORREF menu = GetSysColor(COLOR_MENU);
    EXPECT_EQ(at(1, 1), menu);
    EXPECT_EQ(at(width - 1, 17), menu);
    bool ink = false; // the label's text
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 18; ++y)
            ink = ink || at(x, y) != menu;
    EXPECT_TRUE(ink);
    POINT origin{0, 0};
    ClientToScreen(inside, &origin);
    RECT outer{};
    GetWindowRect(frame, &outer);
    EXPECT_EQ(origin.y - outer.top, 18) << "the client area begins below the row";

    got.clear();
    qeWinDriverClick(frame, 2, -9); // the row's first item, "&File"
    pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, unsigned(WM_INITMENUPOPUP));
    EXPECT_EQ(got[0].wparam, reinterpret_cast<WPARAM>(file));
    HWND popup = qeWinMenuWindow(0);
    ASSERT_NE(popup, nullptr);
    RECT shown{};
    GetWindowRect(popup, &shown);
    EXPECT_EQ(shown.top, outer.top + 18) << "just below the row";
    EXPECT_EQ(at(2, 9), GetSysColor(COLOR_HIGHLIGHT)) << "the open item is lit";
    clickItem(0, 0);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].message, unsigned(WM_COMMAND));
    EXPECT_EQ(got[1].wparam, WPARAM(501));
    EXPECT_EQ(got[2].message, unsigned(WM_EXITMENULOOP));
    EXPECT_EQ(qeWinMenuWindow(0), nullptr);
    EXPECT_EQ(at(2, 9), menu) << "dark again";

    // The other items, by their columns: a greyed one does nothing, a command
    // on the bar is picked at once.
    got.clear();
    std::set<unsigned> commands;
    for (int x = 0; x < width; x += 4) {
        qeWinDriverClick(frame, x, -9);
        pump();
        if (qeWinMenuWindow(0)) qeWinDriverClick(frame, width - 1, 100); // closes a popup
        pump();
    }
    for (const Got &g : got)
        if (g.message == WM_COMMAND) commands.insert(unsigned(g.wparam));
    EXPECT_EQ(commands, std::set<unsigned>{802});

    got.clear();
    ASSERT_EQ(SetMenu(frame, nullptr), 1);
    GetClientRect(frame, &client);
    EXPECT_EQ(client.bottom, 200) << "no bar, no row";
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wparam, WPARAM(200 << 16 | 300));
    DestroyMenu(bar);
}

} // namespace
