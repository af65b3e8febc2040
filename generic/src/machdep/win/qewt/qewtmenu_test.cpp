// Tests of the kit's menus: list menus (items above the entries, entries
// found, walked, cleared, detached), enabling and checking through the
// parent, owner-drawn items' picture, and a popup picked by the pointer
// raising the kit's menu events at its owner.
#include "frontend_fake.h"
#include "qewtframe.h"
#include "qewtmenu.h"
#include "windriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<int, intptr_t>> seen; // (code, source) of the frame's events

// Returns 1 for every event, recorded or not. A popup event is kept with its argument, which the
// tests compare with an HMENU; the other two are kept with their source, the command number for a
// pick and the frame's address for the end.
int recorder(QeWTComponent *, QeWTEvent *e) {
    if (e->code == QE_WT_EV_COMMAND || e->code == QE_WT_EV_MENU_POPUP ||
        e->code == QE_WT_EV_MENU_END)
        seen.push_back({e->code, e->code == QE_WT_EV_MENU_POPUP ? e->argument : e->source});
    return 1;
}

// Members are built in this order, and browser needs display. The window therefore stands before
// SetUp starts the kit.
struct KitMenus : ::testing::Test {
    FakeFrontEnd fe;
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 300, 200, nullptr);
    QeWTMenuNode *main = nullptr;
    // When an assertion here fails, the test body is skipped but TearDown still runs; main may
    // then be null, which qeUFdeleteMenuNodeWT ignores.
    void SetUp() override {
        seen.clear();
        ASSERT_EQ(qeUFinitWT(), 0);
        main = qeUFnewPopupMenuWT(nullptr, "MainMenu");
        ASSERT_NE(main, nullptr);
    }
    // Undoes the set-up backwards: menus, then the kit, then the display. Deleting main takes
    // everything added below it along, so a test deletes by hand just the nodes it never added or
    // gave no place under main.
    void TearDown() override {
        qeUFdeleteMenuNodeWT(main);
        qeUFsetMessageSlotsWT(nullptr);
        EXPECT_EQ(qeUFtermWT(), 0);
        qeWinCloseDisplay(display);
    }
    // Naming the parent at creation does not put the node in the menu; the add call does that. On
    // a list menu this helper makes an item above the entries, never an entry.
    QeWTMenuNode *item(QeWTMenuNode *menu, const char *text) {
        QeWTMenuNode *n = qeUFnewMenuItemWT(menu, text);
        EXPECT_EQ(qeUFaddMenuNodeWT(menu, n), 1);
        return n;
    }
    // Tracking a popup and clicking take effect through the message queue, so the tests pump
    // before they look for menu windows or events.
    void pump() { qeWinDriverPumpIdle(display, 0); }
};

TEST_F(KitMenus, AListMenuKeepsItsItemsAboveItsEntries) {
    QeWTMenuNode *list = qeUFnewListMenuWT(main, "&Users");
    ASSERT_EQ(qeUFaddMenuNodeWT(main, list), 1);
    EXPECT_EQ(qeUFclearListWT(list), 0) << "an empty list";
    QeWTMenuNode *first = item(list, "first"); // appended: no entries yet
    // Made directly and not through item(), because it is qeUFaddListEntryWT that makes a node an
    // entry.
    QeWTMenuNode *bob = qeUFnewMenuItemWT(list, "bob");
    QeWTMenuNode *ann = qeUFnewMenuItemWT(list, "ann");
    ASSERT_EQ(qeUFaddListEntryWT(list, bob), 1);
    ASSERT_EQ(qeUFaddListEntryWT(list, ann), 1);
    QeWTMenuNode *second = item(list, "second"); // above the first entry
    // The menu's order differs from the order of creation: second is made last but goes to
    // position 1, pushing bob to 2 and ann to 3.
    const unsigned want[] = {unsigned(first->id), unsigned(second->id), unsigned(bob->id),
                             unsigned(ann->id)};
    ASSERT_EQ(GetMenuItemCount(list->menu), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetMenuItemID(list->menu, i), want[i]) << i;

    QeWTMenuNode *found = nullptr;
    // The index counts entries, not menu positions: ann is entry 1 although she stands at position
    // 3 of the menu.
    EXPECT_EQ(qeUFfindListEntryByIdWT(list, ann->id, &found), 1);
    EXPECT_EQ(found, ann);
    EXPECT_EQ(qeUFfindListEntryByIdWT(list, 99999, &found), -1);
    // Index 0 is a hit, so callers must test for -1 and not for zero. The text is compared with
    // regard to case.
    EXPECT_EQ(qeUFfindListEntryByTextWT(list, "bob", &found), 0);
    EXPECT_EQ(qeUFfindListEntryByTextWT(list, "Bob", &found), -1);
    EXPECT_EQ(qeUFnextListEntryWT(list, nullptr), bob);
    EXPECT_EQ(qeUFnextListEntryWT(list, bob), ann);
    EXPECT_EQ(qeUFnextListEntryWT(list, ann), nullptr);

    // Detaching keeps the node alive, so the same pointer can be added again below. It comes back
    // at the end, after ann.
    EXPECT_EQ(qeUFdetachListEntryWT(list, bob), 1);
    EXPECT_EQ(GetMenuItemCount(list->menu), 3);
    EXPECT_EQ(qeUFaddListEntryWT(list, bob), 1) << "a detached entry comes back";
    EXPECT_EQ(qeUFremoveListEntryWT(list, ann), 1);
    EXPECT_EQ(qeUFremoveListEntryWT(list, ann), 0);
    // Bob is the one entry left by now. Clearing deletes him and leaves the two items, first and
    // second, in the menu.
    EXPECT_EQ(qeUFclearListWT(list), 1);
    EXPECT_EQ(GetMenuItemCount(list->menu), 2);
    EXPECT_EQ(qeUFfindSubMenuWT(main, list->menu), list);
}

TEST_F(KitMenus, EnablingAndCheckingGoThroughTheParent) {
    QeWTMenuNode *go = qeUFnewPopupMenuWT(main, "&Go");
    qeUFaddMenuNodeWT(main, go);
    QeWTMenuNode *stop = item(go, "&Stop Loading");
    EXPECT_EQ(qeUFenableMenuNodeWT(stop, 0), 1);
    // The state is asked of main although stop sits in go: a lookup by command also searches the
    // submenus.
    EXPECT_EQ(GetMenuState(main->menu, unsigned(stop->id), MF_BYCOMMAND) & MF_GRAYED,
              unsigned(MF_GRAYED));
    EXPECT_EQ(qeUFisMenuNodeEnabledWT(stop), 0);
    EXPECT_EQ(qeUFcheckMenuNodeWT(stop, 1), 1);
    EXPECT_EQ(qeUFisMenuNodeCheckedWT(stop), 1);
    EXPECT_EQ(qeUFenableMenuNodeWT(go, 0), 1) << "a popup by its menu";
    // It names go as its parent, but go's menu does not hold it, so enabling reports 0. For the
    // same reason deleting main would not reach it, and the test deletes it itself.
    QeWTMenuNode *loose = qeUFnewMenuItemWT(go, "loose"); // never added
    EXPECT_EQ(qeUFenableMenuNodeWT(loose, 0), 0);
    qeUFdeleteMenuNodeWT(loose);
    // TearDown later deletes go with all its children; if stop were still among them, it would be
    // deleted twice.
    qeUFdeleteMenuNodeWT(stop); // alone: the menu forgets it
    EXPECT_EQ(qeUFgetMenuNodeIdWT(nullptr), 0);
}

TEST_F(KitMenus, AnOwnerDrawnItemDrawsItsTextPastFortyAndItsBitmapAtTen) {
    // Never added to main, hence the delete at the end of the test.
    QeWTMenuNode *od = qeUFnewOwnerDrawItemWT(main, "bob");
    ASSERT_NE(od, nullptr);
    EXPECT_GT(od->textWidth, 0);
    EXPECT_EQ(od->itemHeight, GetSystemMetrics(SM_CYMENU));
    const uint32_t red[4] = {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF};
    // The item owns the bitmap from here on, so the test keeps no handle and does not delete it.
    qeUFsetOwnerDrawBitmapWT(od, qeWinCreateBitmap(2, 2, red, 2));
    // The buffer starts at 0, so finding the menu colour around the picture proves that the
    // background was painted.
    std::vector<uint32_t> pixels(100 * 24, 0);
    QeDC *dc = qeWinCreatePixelDC(pixels.data(), 100, 24, 100);
    // A hand-made message without window or menu; itemData carries the node to draw, in a row of
    // 100 by 24 pixels.
    DRAWITEMSTRUCT di{ODT_MENU, 0, unsigned(od->id), ODA_DRAWENTIRE, 0, nullptr, dc,
                      {0, 0, 100, 24}, reinterpret_cast<uintptr_t>(od)};
    qeUFmenuItemMessageWT(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
    auto at = [&](int x, int y) { return pixels[size_t(y) * 100 + size_t(x)] & 0xFFFFFF; };
    const COLORREF menu = GetSysColor(COLOR_MENU);
    // The 2 by 2 bitmap is stretched over x 10 to 29 and y 4 to 19, that is 20 by 16 pixels, with
    // 4 rows free above and below. The next checks probe one pixel outside each side.
    EXPECT_EQ(at(10, 4), 0x0000FFu);
    EXPECT_EQ(at(29, 19), 0x0000FFu);
    EXPECT_EQ(at(9, 12), menu);
    EXPECT_EQ(at(30, 12), menu);
    EXPECT_EQ(at(15, 3), menu);
    EXPECT_EQ(at(15, 20), menu);
    // Looks for the first column right of the picture with a pixel unlike the background. A few
    // pixels past 40 are allowed, since a glyph may start a little inside its cell; -1, no text at
    // all, fails the lower bound.
    int firstInk = -1;
    for (int x = 30; x < 100 && firstInk < 0; ++x)
        for (int y = 0; y < 24; ++y)
            if (at(x, y) != menu) firstInk = x;
    EXPECT_GE(firstInk, 40);
    EXPECT_LE(firstInk, 43);
    // Selected: the highlight.
    di.itemState = ODS_SELECTED;
    qeUFmenuItemMessageWT(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
    // x 35 lies between the picture's end at 29 and the text's start at 40, so this pixel shows
    // plain background.
    EXPECT_EQ(at(35, 2), GetSysColor(COLOR_HIGHLIGHT));
    MEASUREITEMSTRUCT mi{ODT_MENU, 0, unsigned(od->id), 0, 0, reinterpret_cast<uintptr_t>(od)};
    qeUFmenuItemMessageWT(nullptr, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
    EXPECT_EQ(int(mi.itemWidth), od->textWidth);
    qeWinDeletePixelDC(dc);
    qeUFdeleteMenuNodeWT(od);
}

TEST_F(KitMenus, APickRaisesPopupThenCommandThenEndAtTheOwner) {
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 300, 200, nullptr);
    qeUFshowComponentWT(&frame->head);
    qeUFsetEventHandlerWT(&frame->head, recorder);
    QeWTMenuNode *file = qeUFnewPopupMenuWT(main, "&File");
    qeUFaddMenuNodeWT(main, file);
    QeWTMenuNode *save = item(file, "Save As &Image...");
    // Returns before anything is picked; the popup's window is there to click after the pump.
    qeUFtrackPopupMenuWT(main, &frame->head, 20, 20);
    pump();
    // Level 0 is the outermost popup and each submenu is one deeper. A failed assertion leaves
    // just this lambda, so the test itself goes on.
    auto clickItem = [&](int level, int position) {
        HWND w = qeWinMenuWindow(level);
        RECT r{};
        ASSERT_TRUE(qeWinMenuItemRect(w, position, &r));
        qeWinDriverClick(w, r.left + 5, (r.top + r.bottom) / 2);
        pump();
    };
    // Opens "&File" as level 1; the next click picks the item inside it.
    clickItem(0, 0);
    clickItem(1, 0);
    using P = std::pair<int, intptr_t>;
    // Each popup that opens raises its own event, but the end comes once for the whole chain,
    // after the command.
    EXPECT_EQ(seen, (std::vector<P>{{QE_WT_EV_MENU_POPUP, reinterpret_cast<intptr_t>(main->menu)},
                                    {QE_WT_EV_MENU_POPUP, reinterpret_cast<intptr_t>(file->menu)},
                                    {QE_WT_EV_COMMAND, save->id},
                                    {QE_WT_EV_MENU_END, reinterpret_cast<intptr_t>(frame)}}));
    qeUFdeleteComponentWT(&frame->head);
}

// A separator takes its place between items and a click on it picks nothing.
TEST_F(KitMenus, ASeparatorStandsBetweenItemsAndPicksNothing) {
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 300, 200, nullptr);
    qeUFshowComponentWT(&frame->head);
    qeUFsetEventHandlerWT(&frame->head, recorder);
    item(main, "first");
    QeWTMenuNode *line = qeUFnewMenuSeparatorWT(main);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->kind, QE_WT_MENU_SEPARATOR);
    ASSERT_EQ(qeUFaddMenuNodeWT(main, line), 1);
    QeWTMenuNode *second = item(main, "second");
    ASSERT_EQ(GetMenuItemCount(main->menu), 3);
    EXPECT_NE(GetMenuState(main->menu, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuState(main->menu, 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    // Position 1 is the separator and must give no command; position 2 must give second's number,
    // which shows that the click itself works.
    for (int position : {1, 2}) {
        seen.clear();
        qeUFtrackPopupMenuWT(main, &frame->head, 20, 20);
        pump();
        HWND w = qeWinMenuWindow(0);
        ASSERT_NE(w, nullptr);
        RECT r{};
        ASSERT_TRUE(qeWinMenuItemRect(w, position, &r));
        qeWinDriverClick(w, r.left + 5, (r.top + r.bottom) / 2);
        pump();
        // Popup and end events land in seen as well, so the commands are sorted out before
        // comparing.
        std::vector<intptr_t> commands;
        for (const auto &[code, source] : seen)
            if (code == QE_WT_EV_COMMAND) commands.push_back(source);
        EXPECT_EQ(commands, position == 2 ? std::vector<intptr_t>{second->id} : std::vector<intptr_t>{})
            << position;
        // A popup may still be up after the click on the separator. This point of the frame lies
        // away from it, and the next round must start without an open menu.
        if (qeWinMenuWindow(0)) qeWinDriverClick(frame->head.window, 250, 190); // close it
        pump();
    }
    qeUFdeleteComponentWT(&frame->head);
}

TEST_F(KitMenus, ATopLevelFramesBarRaisesPopupCommandAndEndFromItsRow) {
    QeWTFrame *frame = qeUFnewMenuFrameWT(nullptr, 300, 200, nullptr);
    ASSERT_NE(frame, nullptr);
    qeUFshowComponentWT(&frame->head);
    qeUFsetEventHandlerWT(&frame->head, recorder);
    // The bar does not hang under main, so TearDown does not delete it; the test does so further
    // down.
    QeWTMenuNode *bar = qeUFnewMenuBarWT();
    QeWTMenuNode *file = qeUFnewPopupMenuWT(bar, "&File");
    qeUFaddMenuNodeWT(bar, file);
    QeWTMenuNode *save = item(file, "Save As &Image...");
    qeUFsetFrameWTMenuBar(frame, bar);
    EXPECT_EQ(bar->ownerFrame, &frame->head);
    pump();
    RECT client{};
    // The height asked for is what remains below the bar. With a menu row of 20 pixels, say, the
    // window is made with 220, the bar takes 20 and 200 are left; deleting the bar gives 220
    // again.
    GetClientRect(frame->head.window, &client);
    EXPECT_EQ(client.bottom, 200) << "the frame was made with room for its bar";
    EXPECT_EQ(frame->head.height, 200);

    // The bar's row lies above the client area, so its y is negative: with a row of 20 the click
    // goes to -10, the middle.
    qeWinDriverClick(frame->head.window, 4, -GetSystemMetrics(SM_CYMENU) / 2); // "&File"
    pump();
    // The bar is no popup window, so the menu opened from it is level 0.
    HWND popup = qeWinMenuWindow(0);
    ASSERT_NE(popup, nullptr);
    // Runs when the variable is set; the outcome of the write is not checked and cannot fail the
    // test.
    if (const char *dir = std::getenv("QE_PICTURE_DIR")) { // to look at
        std::string error;
        qeWinDriverWritePicture(frame->head.window, std::string(dir) + "/menubar.bmp", &error);
    }
    RECT r{};
    ASSERT_TRUE(qeWinMenuItemRect(popup, 0, &r));
    qeWinDriverClick(popup, r.left + 5, (r.top + r.bottom) / 2);
    pump();
    using P = std::pair<int, intptr_t>;
    // The bar raises no popup event of its own, unlike a tracked popup, so the list starts with
    // file's.
    EXPECT_EQ(seen, (std::vector<P>{{QE_WT_EV_MENU_POPUP, reinterpret_cast<intptr_t>(file->menu)},
                                    {QE_WT_EV_COMMAND, save->id},
                                    {QE_WT_EV_MENU_END, reinterpret_cast<intptr_t>(frame)}}));
    // A greyed popup on the bar opens nothing.
    seen.clear();
    EXPECT_EQ(qeUFenableMenuNodeWT(file, 0), 1);
    qeWinDriverClick(frame->head.window, 4, -GetSystemMetrics(SM_CYMENU) / 2);
    pump();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(qeWinMenuWindow(0), nullptr);
    // Deleted while its frame still lives, to see the frame take back the row.
    qeUFdeleteMenuNodeWT(bar);
    GetClientRect(frame->head.window, &client);
    EXPECT_EQ(client.bottom, 200 + GetSystemMetrics(SM_CYMENU)) << "the row went with the bar";
    qeUFdeleteComponentWT(&frame->head);
}

} // namespace
