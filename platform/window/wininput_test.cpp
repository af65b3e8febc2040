// Tests of input: the mouse to the topmost window under it in client
// coordinates, capture, keys to the focus, typed characters, dropped files,
// the message's time and cursor, and the screen's own SDL events taking the
// same road; and the window calls input relies on (z-order, re-parenting,
// subclassing, cross-thread sends).
#include "windriver.h"
#include "window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Got {
    HWND hwnd;        // the window
    unsigned message; // what came
    WPARAM wparam;    // first word
    LPARAM lparam;    // second word
    long time;        // GetMessageTime while it was handled
    uint32_t pos;     // GetMessagePos while it was handled
    bool control;     // Control held, by GetKeyState, while it was handled
};
std::vector<Got> got;
std::string dropped; // the names of the last WM_DROPFILES, one a line

LRESULT inputProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DROPFILES) {
        auto drop = reinterpret_cast<HDROP>(wparam);
        dropped.clear();
        const unsigned n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
        for (unsigned i = 0; i < n; ++i) {
            char name[300];
            DragQueryFileA(drop, i, name, sizeof name);
            dropped += std::string(name) + "\n";
        }
        DragFinish(drop);
    }
    // WM_SETCURSOR is asked as the pointer comes, before the message itself.
    if (message != WM_PAINT && message != WM_CREATE && message != WM_DESTROY &&
        message != WM_SETCURSOR)
        got.push_back({hwnd, message, wparam, lparam, GetMessageTime(), GetMessagePos(),
                       GetKeyState(VK_CONTROL) < 0});
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

uint64_t fakeNow = 0;
uint64_t fakeClock() {
    return fakeNow;
}

struct Input : ::testing::Test {
    QeWinDisplay *display = nullptr;
    HWND top = nullptr;
    void SetUp() override {
        got.clear();
        dropped.clear();
        WNDCLASSA cls{"Input", inputProc};
        ASSERT_EQ(RegisterClassA(&cls), 0);
        display = qeWinOpenDisplay(1);
        top = qeWinCreateTopLevel(display, nullptr, "test", 200, 100, nullptr);
        qeWinSetClock(fakeClock);
    }
    void TearDown() override {
        qeWinSetClock(nullptr);
        qeWinCloseDisplay(display);
        UnregisterClassA("Input");
    }
    HWND child(HWND parent, int x, int y, int w, int h) {
        return CreateWindowExA(0, "Input", "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr);
    }
    std::vector<Got> pump() {
        got.clear();
        qeWinDriverPumpIdle(display, 0);
        return got;
    }
    // A display with a screen of SDL's dummy video driver; null, with the
    // reason, when there is none.
    static QeWinDisplay *dummyScreen(std::string *why) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        const char *reason = nullptr;
        QeWinDisplay *screen = qeWinOpenDisplay(0, &reason);
        if (!screen) ADD_FAILURE() << "no display opened";
        if (screen && qeWinHasScreen(screen)) return screen;
        if (screen) qeWinCloseDisplay(screen);
        *why = reason ? reason : "";
        return nullptr;
    }
};

int xOf(LPARAM l) {
    return int(int16_t(l & 0xFFFF));
}
int yOf(LPARAM l) {
    return int(int16_t(l >> 16 & 0xFFFF));
}

TEST_F(Input, APressGoesToTheTopmostChildInItsClientCoordinates) {
    HWND panel = child(top, 20, 30, 100, 50);
    HWND below = child(panel, 0, 0, 50, 50);
    HWND above = child(panel, 5, 5, 20, 20); // made later: on top of below
    fakeNow = 1234;
    EXPECT_EQ(qeWinDriverMouse(top, WM_LBUTTONDOWN, 30, 40, MK_SHIFT), above);
    std::vector<Got> seen = pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, above);
    EXPECT_EQ(seen[0].message, unsigned(WM_LBUTTONDOWN));
    EXPECT_EQ(seen[0].wparam, WPARAM(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(xOf(seen[0].lparam), 5); // 30 - 20 - 5
    EXPECT_EQ(yOf(seen[0].lparam), 5); // 40 - 30 - 5
    EXPECT_EQ(seen[0].time, 1234);
    EXPECT_EQ(seen[0].pos, (40u << 16) | 30u) << "the screen point of the press";
    EXPECT_EQ(GetKeyState(VK_SHIFT) < 0, true);

    // Raised to the top, below now takes the press; a hidden window none.
    SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(qeWinDriverMouse(top, WM_MOUSEMOVE, 30, 40), below);
    ShowWindow(below, 0);
    EXPECT_EQ(qeWinDriverMouse(top, WM_MOUSEMOVE, 30, 40), above);
    POINT p{30, 40};
    EXPECT_EQ(WindowFromPoint(p), above);
    // Behind a sibling: the sibling is on top there.
    ShowWindow(below, 1);
    SetWindowPos(above, below, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(p), below);
}

TEST_F(Input, WithCaptureAReleaseOutsideComesBackInClientCoordinates) {
    HWND w = child(top, 10, 10, 20, 20);
    qeWinDriverMouse(top, WM_LBUTTONDOWN, 15, 15);
    SetCapture(w);
    EXPECT_EQ(GetCapture(), w);
    EXPECT_EQ(qeWinDriverMouse(top, WM_LBUTTONUP, 150, 5), w);
    std::vector<Got> seen = pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].message, unsigned(WM_LBUTTONUP));
    EXPECT_EQ(seen[1].wparam, 0u) << "the button is up";
    EXPECT_EQ(xOf(seen[1].lparam), 140);
    EXPECT_EQ(yOf(seen[1].lparam), -5);
    ReleaseCapture();
    EXPECT_EQ(qeWinDriverMouse(top, WM_LBUTTONUP, 150, 5), top);
    EXPECT_EQ(qeWinDriverMouse(top, WM_MOUSEMOVE, 500, 500), nullptr) << "off every window";
}

// A window that takes the capture with a press, as a drag's window does, and
// lets it go with the release.
LRESULT draggingProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_LBUTTONDOWN) SetCapture(hwnd);
    if (message == WM_LBUTTONUP) ReleaseCapture();
    return inputProc(hwnd, message, wparam, lparam);
}

// A quick drag comes whole before its press is handled (in one round of the
// pump): its moves and its release go to the window that took the press and
// with it the capture, however far the pointer went, and a click right after
// it goes to the window it is on.
TEST_F(Input, ADragThatCameWithItsPressBelongsToTheWindowPressed) {
    WNDCLASSA cls{"Dragging", draggingProc};
    ASSERT_EQ(RegisterClassA(&cls), 0);
    HWND view =
        CreateWindowExA(0, "Dragging", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, nullptr);
    HWND bar = child(top, 100, 0, 100, 100);
    const struct {
        unsigned message; // given at the point of top
        int x, y;
        HWND to;      // the window it must reach
        int atX, atY; // at its client point
        WPARAM flags; // with these buttons held
    } steps[] = {
        {WM_LBUTTONDOWN, 50, 50, view, 50, 50, MK_LBUTTON},
        {WM_MOUSEMOVE, 150, 40, view, 150, 40, MK_LBUTTON}, // over the bar
        {WM_LBUTTONUP, 160, 30, view, 160, 30, 0},
        {WM_LBUTTONDOWN, 160, 30, bar, 60, 30, MK_LBUTTON},
        {WM_LBUTTONUP, 160, 30, bar, 60, 30, 0},
    };
    for (const auto &s : steps)
        qeWinDriverMouse(top, s.message, s.x, s.y);
    const std::vector<Got> seen = pump();
    ASSERT_EQ(seen.size(), std::size(steps));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].message, steps[i].message) << i;
        EXPECT_EQ(seen[i].hwnd, steps[i].to) << i;
        EXPECT_EQ(xOf(seen[i].lparam), steps[i].atX) << i;
        EXPECT_EQ(yOf(seen[i].lparam), steps[i].atY) << i;
        EXPECT_EQ(seen[i].wparam, steps[i].flags) << i;
    }
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(view);
    UnregisterClassA("Dragging");
}

// A display that tells which buttons were held before each of its events: a
// release it never told (the button let go where no window of ours heard it)
// comes before the next thing it tells, where that is; a button it says is
// held is no release.
TEST_F(Input, AReleaseTheDisplayNeverToldComesBeforeWhatItTellsNext) {
    HWND w = child(top, 0, 0, 100, 100);
    auto tell = [&](unsigned message, int x, int y, unsigned held) {
        POINT p{x, y};
        ClientToScreen(top, &p);
        return qeWinInputPointer(display, message, p.x, p.y, held);
    };
    const struct {
        unsigned message; // told at this point of top
        int x, y;
        unsigned held;                // with these buttons held before it
        std::vector<unsigned> arrive; // what w hears of it
    } steps[] = {
        {WM_LBUTTONDOWN, 10, 10, 0, {WM_LBUTTONDOWN}},
        {WM_MOUSEMOVE, 20, 20, MK_LBUTTON, {WM_MOUSEMOVE}},
        {WM_MOUSEMOVE, 30, 30, 0, {WM_LBUTTONUP, WM_MOUSEMOVE}},
        {WM_RBUTTONDOWN, 30, 30, 0, {WM_RBUTTONDOWN}},
        {WM_LBUTTONDOWN, 40, 40, 0, {WM_RBUTTONUP, WM_LBUTTONDOWN}},
        {WM_LBUTTONUP, 40, 40, MK_LBUTTON, {WM_LBUTTONUP}},
    };
    for (const auto &s : steps) {
        EXPECT_EQ(tell(s.message, s.x, s.y, s.held), w);
        std::vector<unsigned> arrived;
        for (const Got &g : pump()) {
            arrived.push_back(g.message);
            EXPECT_EQ(xOf(g.lparam), s.x) << "at the point told";
        }
        EXPECT_EQ(arrived, s.arrive) << std::hex << s.message << " at " << std::dec << s.x;
    }
    EXPECT_FALSE(GetKeyState(VK_LBUTTON) < 0);
    EXPECT_FALSE(GetKeyState(VK_RBUTTON) < 0);
}

TEST_F(Input, KeysGoToTheFocusAndTheKeyStateFollows) {
    HWND a = child(top, 0, 0, 50, 50);
    HWND b = child(top, 60, 0, 50, 50);
    SetFocus(a);
    std::vector<Got> seen = pump();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, unsigned(WM_KILLFOCUS));
    EXPECT_EQ(got[1].message, unsigned(WM_SETFOCUS));
    EXPECT_EQ(GetFocus(), b);
    qeWinDriverKey(display, WM_KEYDOWN, 38);
    EXPECT_EQ(GetKeyState(38) & 0x8000, 0x8000);
    qeWinDriverKey(display, WM_KEYUP, 38);
    EXPECT_EQ(GetKeyState(38), 1) << "up, toggled once";
    qeWinDriverType(display, "a\n");
    seen = pump();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].hwnd, b);
    EXPECT_EQ(seen[0].message, unsigned(WM_KEYDOWN));
    EXPECT_EQ(seen[0].wparam, 38u);
    EXPECT_EQ(seen[1].lparam & 0xC0000000, 0xC0000000) << "a release was down before";
    EXPECT_EQ(seen[2].message, unsigned(WM_CHAR));
    EXPECT_EQ(seen[2].wparam, WPARAM('a'));
    EXPECT_EQ(seen[3].wparam, 13u) << "a new line types Enter";
    // A Ctrl+A let go before it is handled: the 'A' still sees Control held,
    // as it was when the 'A' came; once handled, the key is up.
    const std::pair<unsigned, int> ctrlA[] = {
        {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_CONTROL}};
    for (auto [message, vk] : ctrlA)
        qeWinDriverKey(display, message, vk);
    seen = pump();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[1].control && seen[2].control) << "the 'A' pressed and let go";
    EXPECT_FALSE(seen[3].control) << "Control let go";
    EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0);
    // Without a focus, keys go to the window under the cursor.
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), nullptr);
    qeWinDriverMouse(top, WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(qeWinDriverKey(display, WM_KEYDOWN, 65), a);
}

TEST_F(Input, DroppedFilesReachTheNearestWindowThatTakesThem) {
    HWND taker = child(top, 0, 0, 100, 100);
    HWND inner = child(taker, 10, 10, 20, 20);
    EXPECT_EQ(qeWinDriverDrop(top, 15, 15, {"/tmp/a.wrl"}), nullptr) << "no window takes files";
    DragAcceptFiles(taker, 1);
    EXPECT_EQ(qeWinDriverDrop(top, 15, 15, {"/tmp/a.wrl", "/tmp/b.wrl"}), taker);
    std::vector<Got> seen = pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, unsigned(WM_DROPFILES));
    EXPECT_EQ(dropped, "/tmp/a.wrl\n/tmp/b.wrl\n");
    (void)inner;
    // A drop nobody finishes goes with the display (the leak check sees to it).
    DestroyWindow(taker);
    HWND made = CreateWindowExA(WS_EX_ACCEPTFILES, "Input", "", WS_CHILD | WS_VISIBLE, 0, 0, 9, 9,
                                top, nullptr);
    EXPECT_EQ(qeWinDriverDrop(top, 1, 1, {"/tmp/c.wrl"}), made);
}

TEST_F(Input, TheScreensEventsTakeTheSameRoad) {
    std::string why;
    QeWinDisplay *screen = dummyScreen(&why);
    if (!screen) GTEST_SKIP() << "no dummy video driver: " << why;
    HWND window = qeWinCreateTopLevel(screen, nullptr, "screen", 100, 80, nullptr);
    HWND inner =
        CreateWindowExA(0, "Input", "", WS_CHILD | WS_VISIBLE, 10, 20, 30, 30, window, nullptr);
    ASSERT_NE(inner, nullptr);
    uint32_t id = 0;
    for (uint32_t i = 1; i < 64 && !id; ++i)
        if (SDL_GetWindowFromID(i)) id = i;
    ASSERT_NE(id, 0u);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 15;
    e.button.y = 25;
    SDL_PushEvent(&e);
    got.clear();
    qeWinPump(screen, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, inner);
    EXPECT_EQ(got[0].message, unsigned(WM_LBUTTONDOWN));
    EXPECT_EQ(xOf(got[0].lparam), 5);
    EXPECT_EQ(yOf(got[0].lparam), 5);
    qeWinCloseDisplay(screen);
}

// The window stands where the screen put it; the user's move on the screen
// is told as a move of the user (the procedure may change the place, as a
// docking window does), and the program's own moves reach the screen. A
// report of the place it already has is no move.
TEST_F(Input, AWindowTakesItsPlaceOnTheScreenAndTheUsersMovesAreTold) {
    std::string why;
    QeWinDisplay *screen = dummyScreen(&why);
    if (!screen) GTEST_SKIP() << "no dummy video driver: " << why;
    HWND window = qeWinCreateTopLevel(screen, "Input", "screen", 100, 80, nullptr);
    ASSERT_NE(window, nullptr);
    SDL_Window *shown = nullptr;
    for (uint32_t i = 1; i < 64 && !shown; ++i)
        shown = SDL_GetWindowFromID(i);
    ASSERT_NE(shown, nullptr);
    int sx = 0, sy = 0;
    SDL_GetWindowPosition(shown, &sx, &sy);
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, sx);
    EXPECT_EQ(r.top, sy);
    auto movedTo = [&](int x, int y) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(shown);
        e.window.event = SDL_WINDOWEVENT_MOVED;
        e.window.data1 = x;
        e.window.data2 = y;
        SDL_PushEvent(&e);
        got.clear();
        qeWinPump(screen, 0);
        std::vector<unsigned> told;
        for (const Got &g : got)
            if (g.hwnd == window) told.push_back(g.message);
        return told;
    };
    EXPECT_EQ(movedTo(120, 70), (std::vector<unsigned>{WM_ENTERSIZEMOVE, WM_WINDOWPOSCHANGING,
                                                       WM_MOVE, WM_EXITSIZEMOVE}));
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 70);
    EXPECT_EQ(movedTo(120, 70), std::vector<unsigned>{}) << "the place it has";
    MoveWindow(window, 300, 200, 100, 80, 1);
    SDL_GetWindowPosition(shown, &sx, &sy);
    EXPECT_EQ(sx, 300);
    EXPECT_EQ(sy, 200);
    qeWinCloseDisplay(screen);
}

LRESULT (*classProcOfSubclassed)(HWND, unsigned, WPARAM, LPARAM) = nullptr;
int subclassSaw = 0;
LRESULT subclassProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER + 9) ++subclassSaw;
    return CallWindowProcA(classProcOfSubclassed, hwnd, message, wparam, lparam);
}

TEST_F(Input, WindowCallsTextParentsAndSubclassing) {
    HWND a = child(top, 5, 5, 10, 10);
    HWND b = child(top, 50, 0, 40, 40);
    ASSERT_EQ(SetParent(a, b), top);
    RECT r;
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 55) << "the same place, now in b";
    EXPECT_EQ(SetParent(b, a), nullptr) << "not into its own child";

    EXPECT_EQ(SetWindowTextA(a, "hello"), 1);
    char text[4];
    EXPECT_EQ(GetWindowTextA(a, text, sizeof text), 3);
    EXPECT_STREQ(text, "hel");
    EXPECT_EQ(GetWindowTextLengthA(a), 5);

    classProcOfSubclassed =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(a, GWLP_WNDPROC, intptr_t(subclassProc)));
    ASSERT_EQ(classProcOfSubclassed, inputProc);
    subclassSaw = 0;
    got.clear();
    SendMessageA(a, WM_USER + 9, 0, 0);
    EXPECT_EQ(subclassSaw, 1);
    EXPECT_EQ(got.size(), 1u) << "the class procedure still sees it";

    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    HWND popup = CreateWindowExA(0, "Input", "pop", WS_VISIBLE, 300, 200, 50, 40, top, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetParent(popup), nullptr);
    POINT p{310, 210};
    EXPECT_EQ(WindowFromPoint(p), popup);
    EXPECT_NE(qeWinPixels(popup, nullptr, nullptr), nullptr);
    DestroyWindow(top);
    EXPECT_EQ(IsWindow(popup), 0) << "an owned window goes with its owner";
}

TEST_F(Input, ASendFromAnotherThreadRunsAtThePumpAndAStoppedPumpGivesZero) {
    HWND w = child(top, 0, 0, 5, 5);
    got.clear();
    LRESULT answer = -1;
    std::thread sender([&] { answer = SendMessageA(w, WM_USER + 1, 7, 0); });
    while (got.empty()) {
        qeWinPump(display, 0);
        std::this_thread::yield();
    }
    sender.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(got[0].wparam, 7u);
    qeWinStopPump(display);
    std::thread([&] { answer = SendMessageA(w, WM_USER + 1, 8, 0) + 5; }).join();
    EXPECT_EQ(answer, 5) << "gives 0 at once";
}

} // namespace

// The window under the pointer picks the cursor as the pointer comes (a
// window that answers nothing gets the arrow); the library's own cursors are
// known by name.
LRESULT talkingProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SETCURSOR && (lparam & 0xFFFF) == HTCLIENT) {
        SetCursor(LoadCursorA(nullptr, "TALK1"));
        return 1;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST_F(Input, TheWindowUnderThePointerChoosesTheCursor) {
    for (const char *name : {"URL", "PICK", "GRAB", "DRAG", "TALK1", "TALK2"})
        EXPECT_STREQ(qeWinCursorName(LoadCursorA(nullptr, name)), name);
    EXPECT_EQ(LoadCursorA(nullptr, "HAND"), nullptr);
    EXPECT_STREQ(qeWinCursorName(LoadCursorA(nullptr, IDC_ARROW)), "ARROW");
    WNDCLASSA cls{"Talking", talkingProc};
    ASSERT_EQ(RegisterClassA(&cls), 0);
    HWND talking = CreateWindowExA(0, "Talking", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top,
                                   nullptr);
    HWND plain = child(top, 100, 0, 50, 50);
    qeWinDriverMouse(top, WM_MOUSEMOVE, 10, 10);
    EXPECT_STREQ(qeWinCursorName(qeWinGetCursor()), "TALK1");
    qeWinDriverMouse(top, WM_MOUSEMOVE, 110, 10);
    EXPECT_STREQ(qeWinCursorName(qeWinGetCursor()), "ARROW");
    DestroyWindow(talking);
    DestroyWindow(plain);
    UnregisterClassA("Talking");
}

// A held key shows its button pushed; the button repaints only on a change.
TEST_F(Input, APushButtonShowsPushedWithoutAPress) {
    HWND b = CreateWindowExA(0, "button", "FW1", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, top, nullptr);
    pump();
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    const COLORREF face = qeWinDriverPixel(b, 0, 0);
    SendMessageA(b, BM_SETSTATE, 1, 0);
    pump();
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, unsigned(BST_PUSHED));
    EXPECT_NE(qeWinDriverPixel(b, 0, 0), face) << "the sunk edge";
    SendMessageA(b, BM_SETSTATE, 0, 0);
    pump();
    EXPECT_EQ(qeWinDriverPixel(b, 0, 0), face);
    DestroyWindow(b);
}
