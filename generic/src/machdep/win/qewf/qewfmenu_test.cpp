// Tests of menu items by command id (greyed, checked, an unknown id), the
// clipboard's text, and programs run without a shell.
#include "qewfmenu.h"
#include "qewfrun.h"

#include "qealloc.h"
#include "tempdir_fake.h"
#include "winmenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Tests the menu, clipboard and program-running calls against a frame window and child processes.
// The fixture opens a display, creates a frame on it, then hangs a bar with one popup on the
// frame. The menu and clipboard tests share that set-up, while the program test needs no window
// and passes null. Menu state is changed by one call and read back by another.
struct Menus : ::testing::Test {
    QeWinDisplay *display = nullptr;
    HWND frame = nullptr;
    void SetUp() override {
        display = qeWinOpenDisplay(1);
        frame = qeWinCreateTopLevel(display, nullptr, "frame", 200, 100, nullptr);
        HMENU bar = CreateMenu(), options = CreatePopupMenu();
        AppendMenuA(options, MF_STRING, 118, "&Select Avatar...");
        AppendMenuA(options, MF_STRING | MF_CHECKED, 144, "&Sound");
        // The items sit one level below the bar, so a lookup by id has to go down into the popup
        // to find them.
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<uintptr_t>(options), "&Options");
        SetMenu(frame, bar);
    }
    void TearDown() override {
        DestroyMenu(GetMenu(frame));
        qeWinCloseDisplay(display);
    }
};

TEST_F(Menus, ItemsAreGreyedAndCheckedByTheirIdThroughThePopups) {
    EXPECT_EQ(qeWFisMenuItemEnabled(frame, 118), 1);
    EXPECT_EQ(qeWFenableMenuItem(frame, 118, 0), 0);
    EXPECT_EQ(qeWFisMenuItemEnabled(frame, 118), 0);
    EXPECT_EQ(qeWFenableMenuItem(frame, 118, 7), 0); // anything but 1 greys
    EXPECT_EQ(qeWFisMenuItemEnabled(frame, 118), 0);
    EXPECT_EQ(qeWFenableMenuItem(frame, 118, 1), 0);
    EXPECT_EQ(qeWFisMenuItemEnabled(frame, 118), 1);

    EXPECT_EQ(qeWFisMenuItemChecked(frame, 144), 1);
    EXPECT_EQ(qeWFcheckMenuItem(frame, 144, 0), 0);
    EXPECT_EQ(qeWFisMenuItemChecked(frame, 144), 0);
    EXPECT_EQ(qeWFcheckMenuItem(frame, 144, 1), 0);
    EXPECT_EQ(qeWFisMenuItemChecked(frame, 144), 1);

    // The queries keep three answers apart: 1, 0 for greyed or unchecked, and -1 for no such item.
    for (HWND w : {frame, static_cast<HWND>(nullptr)}) { // an unknown id; a window without menu
        EXPECT_EQ(qeWFenableMenuItem(w, 999, 1), -1);
        EXPECT_EQ(qeWFisMenuItemEnabled(w, 999), -1);
        EXPECT_EQ(qeWFcheckMenuItem(w, 999, 1), -1);
        EXPECT_EQ(qeWFisMenuItemChecked(w, 999), -1);
    }
    EXPECT_EQ(qeWFloadMenu(frame, "MAINMENU"), -1);
}

TEST_F(Menus, ClipboardTextRoundTripsAndNothingGivesMinusOne) {
    char *text = nullptr;
    EXPECT_EQ(qeWFgetClipboardText(frame, &text), -1); // nothing there yet
    EXPECT_EQ(qeWFsetClipboardText(frame, nullptr), -1);
    ASSERT_EQ(qeWFsetClipboardText(frame, "http://h/w.wrl"), 0);
    ASSERT_EQ(qeWFgetClipboardText(frame, &text), 0);
    EXPECT_STREQ(text, "http://h/w.wrl");
    // The caller owns the returned text and frees it with qeFree.
    qeFree(text);
}

TEST(RunProgram, ArgumentsReachTheProgramUnreadByAShellAndItsExitCodeComesBack) {
    TempDir dir;
    // 99 is an exit code neither program gives, so the 0 below shows that code was really written.
    unsigned long code = 99;
    const char *touch[] = {"touch", "a;b $(x)", nullptr};
    ASSERT_EQ(qeWFrunProgram(nullptr, touch, dir.path.c_str(), 0, &code), 0);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "a;b $(x)")); // one name, as given
    const char *fail[] = {"false", nullptr};
    // A program that ran and failed still returns 0 here; its failure shows only in code.
    ASSERT_EQ(qeWFrunProgram(nullptr, fail, nullptr, 0, &code), 0);
    EXPECT_EQ(code, 1u);
    const char *missing[] = {"/no/such/program", nullptr};
    EXPECT_EQ(qeWFrunProgram(nullptr, missing, nullptr, 0, &code), 2);
    const char *none[] = {nullptr};
    EXPECT_NE(qeWFrunProgram(nullptr, none, nullptr, 0, &code), 0);
}

} // namespace
