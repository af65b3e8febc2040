// Tests of the system's controls as a person drives them: the edit line
// (typing, the limit, editing keys, the clipboard, scrolling), the push
// button and check box (press, release inside and outside, the parent's
// WM_COMMAND), and the static's rectangles and aligned text.
#include "windriver.h"
#include "window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Note {
    unsigned message; // what the parent got
    WPARAM wparam;    // first word
    LPARAM lparam;    // second word
};
std::vector<Note> notes;
HBRUSH parentBrush = nullptr; // what the parent answers WM_CTLCOLOR* with

LRESULT parentProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) notes.push_back({message, wparam, lparam});
    if ((message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) && parentBrush) {
        SetTextColor(reinterpret_cast<QeDC *>(wparam), 0xFFFFFF);
        return reinterpret_cast<LRESULT>(parentBrush);
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

struct Controls : ::testing::Test {
    QeWinDisplay *display = nullptr;
    HWND top = nullptr, parent = nullptr;
    void SetUp() override {
        notes.clear();
        WNDCLASSA cls{"CtlParent", parentProc};
        ASSERT_EQ(RegisterClassA(&cls), 0);
        display = qeWinOpenDisplay(1);
        top = qeWinCreateTopLevel(display, nullptr, "t", 200, 100, nullptr);
        parent = CreateWindowExA(0, "CtlParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, top,
                                 nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        qeWinCloseDisplay(display);
        UnregisterClassA("CtlParent");
        if (parentBrush) DeleteObject(parentBrush);
        parentBrush = nullptr;
    }
    HWND make(const char *cls, uint32_t style, int x, int y, int w, int h, const char *text = "") {
        HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 nullptr);
        SetWindowLongPtrA(c, GWLP_ID, 77);
        return c;
    }
    void pump() { qeWinDriverPumpIdle(display, 0); }
    std::string text(HWND w) {
        char buf[256];
        GetWindowTextA(w, buf, sizeof buf);
        return buf;
    }
};

TEST_F(Controls, AnEditTakesTypedTextUpToItsLimitAndEditsIt) {
    HWND edit = make("edit", ES_AUTOHSCROLL, 10, 10, 100, 20);
    qeWinDriverClick(edit, 5, 5);
    pump();
    EXPECT_EQ(GetFocus(), edit);
    qeWinDriverType(display, "abc\n");
    pump();
    EXPECT_EQ(text(edit), "abc"); // Enter is not text
    struct Case {
        const char *name; // what the step does
        int vk;           // a key pressed, or 0
        const char *type; // or characters typed
        const char *want; // the text after
    } steps[] = {
        {"Home, then type", 36, nullptr, "abc"}, {"x at the front", 0, "x", "xabc"},
        {"Delete", 46, nullptr, "xbc"},          {"End", 35, nullptr, "xbc"},
        {"Backspace", 0, "\b", "xb"},           {"Left", 37, nullptr, "xb"},
        {"y before b", 0, "y", "xyb"},
    };
    for (const Case &c : steps) {
        if (c.vk) qeWinDriverKey(display, WM_KEYDOWN, c.vk);
        if (c.type) qeWinDriverType(display, c.type);
        pump();
        EXPECT_EQ(text(edit), c.want) << c.name;
    }
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    qeWinDriverType(display, "12345");
    pump();
    EXPECT_EQ(text(edit), "xy12b") << "two of five fit";
    SendMessageA(edit, WM_COPY, 0, 0);
    SendMessageA(edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(text(edit), "");
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(text(edit), "xy12b");
}

// The click that gives an edit the focus selects its whole text, as an
// address line's does, and so does Ctrl+A: what is typed, Backspace, Delete
// or a paste then replaces it, Shift held for a capital too; a key that moves
// the caret, or a second click, keeps it.
TEST_F(Controls, TheClickThatFocusesAnEditSelectsItsTextForTheTyping) {
    struct Case {
        const char *name;     // what follows the focusing click
        std::vector<int> vks; // keys pressed (and held) in turn
        const char *type;     // then characters typed
        bool clickAgain;      // a second click before
        const char *want;     // the text after
    } cases[] = {
        {"typing", {}, "new", false, "new"},
        {"Backspace", {}, "\b", false, ""},
        {"Delete", {46}, nullptr, false, ""},
        {"End, then typing", {35}, "!", false, "old!"},
        {"a second click, then typing", {}, "!", true, "old!"},
        {"Shift held, then typing", {16}, "New", false, "New"},
        {"a letter's key before its character (the screen's order)", {'N'}, "new", false, "new"},
        {"a second click, Ctrl+A, then typing", {17, 'A'}, "new", true, "new"},
        {"Ctrl+A, End, then typing", {17, 'A', 35}, "!", true, "old!"},
    };
    HWND other = make("edit", 0, 10, 50, 100, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND edit = make("edit", ES_AUTOHSCROLL, 10, 10, 100, 20, "old");
        qeWinDriverClick(other, 5, 5);
        qeWinDriverClick(edit, 95, 5); // past the text's end
        if (c.clickAgain) qeWinDriverClick(edit, 95, 5);
        pump();
        for (int vk : c.vks)
            qeWinDriverKey(display, WM_KEYDOWN, vk);
        if (c.type) qeWinDriverType(display, c.type);
        pump();
        for (int vk : c.vks)
            qeWinDriverKey(display, WM_KEYUP, vk);
        pump();
        EXPECT_EQ(text(edit), c.want);
        DestroyWindow(edit);
    }
    HWND edit = make("edit", ES_AUTOHSCROLL, 10, 10, 100, 20, "old");
    SendMessageA(edit, WM_COPY, 0, 0);
    qeWinDriverClick(edit, 95, 5);
    pump();
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(text(edit), "old") << "a paste replaces the selected text";
    SendMessageA(edit, EM_SETSEL, 0, 2); // a range: only the caret moves, to its end
    qeWinDriverType(display, "!");
    pump();
    EXPECT_EQ(text(edit), "ol!d");
    SendMessageA(edit, EM_SETSEL, 0, -1); // the whole text
    qeWinDriverType(display, "new");
    pump();
    EXPECT_EQ(text(edit), "new") << "typing replaces what EM_SETSEL selected";
    // Ctrl+A pressed and let go at once (as a fast hand or a busy machine
    // gives it), then typing: still the whole text replaced.
    for (unsigned message : {WM_KEYDOWN, WM_KEYUP})
        for (int vk : {17, int('A')})
            qeWinDriverKey(display, message, vk);
    qeWinDriverType(display, "x");
    pump();
    EXPECT_EQ(text(edit), "x");
}

TEST_F(Controls, AnEditScrollsToItsCaretAndPaintsInItsParentsColours) {
    parentBrush = CreateSolidBrush(0x404040);
    HWND edit = make("edit", ES_AUTOHSCROLL, 10, 10, 40, 20);
    qeWinDriverClick(edit, 5, 5);
    pump();
    qeWinDriverType(display, "a long line that does not fit");
    pump();
    EXPECT_EQ(qeWinDriverPixel(edit, 0, 19), 0x404040u);
    // The caret (white, the parent's text colour) lies inside the box.
    bool caret = false;
    for (int x = 0; x < 40; ++x)
        caret = caret || qeWinDriverPixel(edit, x, 1) == 0xFFFFFFu;
    EXPECT_TRUE(caret);
}

TEST_F(Controls, AButtonTellsItsParentOfAReleaseInsideOnly) {
    HWND button = make("button", BS_PUSHBUTTON, 10, 10, 60, 20, "Go");
    pump();
    const COLORREF face = qeWinDriverPixel(button, 30, 3);
    EXPECT_EQ(face, 0xC0C0C0u);
    qeWinDriverMouse(button, WM_LBUTTONDOWN, 5, 5);
    qeWinDriverMouse(button, WM_MOUSEMOVE, 100, 50); // off the button: it rises again
    qeWinDriverMouse(button, WM_LBUTTONUP, 100, 50);
    pump();
    EXPECT_TRUE(notes.empty());
    qeWinDriverClick(button, 5, 5);
    pump();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].wparam, WPARAM(77) | WPARAM(BN_CLICKED) << 16);
    EXPECT_EQ(notes[0].lparam, reinterpret_cast<LPARAM>(button));

    HWND box = make("button", BS_AUTOCHECKBOX, 10, 40, 80, 20, "Check");
    qeWinDriverClick(box, 3, 10);
    pump();
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
    qeWinDriverClick(box, 3, 10);
    pump();
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
}

TEST_F(Controls, AStaticIsARectangleOrAlignedText) {
    HWND black = make("Static", SS_BLACKRECT, 0, 0, 10, 10);
    HWND white = make("Static", SS_WHITERECT, 20, 0, 10, 10);
    parentBrush = CreateSolidBrush(0x000000);
    HWND left = make("Static", SS_LEFT, 0, 20, 100, 20, "ab");
    HWND right = make("Static", SS_RIGHT, 0, 50, 100, 20, "ab");
    pump();
    EXPECT_EQ(qeWinDriverPixel(black, 5, 5), 0x000000u);
    EXPECT_EQ(qeWinDriverPixel(white, 5, 5), 0xFFFFFFu);
    auto inkAt = [](HWND w, int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < 20; ++y)
                if (qeWinDriverPixel(w, x, y) != 0) return true;
        return false;
    };
    EXPECT_TRUE(inkAt(left, 0, 20));
    EXPECT_FALSE(inkAt(left, 50, 100));
    EXPECT_TRUE(inkAt(right, 80, 100));
    EXPECT_FALSE(inkAt(right, 0, 50));
}

} // namespace
