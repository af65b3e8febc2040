// Tests of the window layer: timers, the queue and the pump, destruction,
// painting into a top-level window's pixels, and the system services.
#include "window.h"
#include "winsys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// One call of recordingProc, kept as it came in. Tests compare its hwnd even after that window is
// destroyed, as a plain value.
struct Seen {
    HWND hwnd;
    unsigned message;
    WPARAM wparam;
    LPARAM lparam;
};
// Shared by all windows of the recording class, so a test clears it just before the step whose
// messages it wants to count.
std::vector<Seen> seen;      // messages the recording class received
LRESULT createAnswer = 0;    // what its WM_CREATE answers
// 0 doubles as "leave the pixels alone", so black cannot be chosen as a fill.
COLORREF paintColour = 0;    // what it fills itself with on WM_PAINT
void *createdWith = nullptr; // the creation parameter of the last WM_CREATE

// Records a message before acting on it, so a refused WM_CREATE is logged too. The creation
// parameter is taken out during the call, rather than read later through the stored lparam.
LRESULT recordingProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    seen.push_back({hwnd, message, wparam, lparam});
    if (message == WM_CREATE) {
        createdWith = reinterpret_cast<CREATESTRUCTA *>(lparam)->lpCreateParams;
        return createAnswer;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even when nothing is filled: they make the window valid, and
        // without them the next pump would send WM_PAINT again.
        QeDC *dc = BeginPaint(hwnd, &ps);
        if (paintColour) FillRect(dc, &ps.rcPaint, paintColour);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

std::vector<unsigned> messagesOf(HWND hwnd) {
    std::vector<unsigned> out;
    for (const Seen &s : seen)
        if (s.hwnd == hwnd) out.push_back(s.message);
    return out;
}

// Gives each test a display without a screen and a 40x30 top-level window. That window is created
// without the recording class, so its own messages do not show up in seen; what shows up comes
// from windows made by child().
struct Windows : ::testing::Test {
    QeWinDisplay *display = nullptr;
    HWND top = nullptr;
    void SetUp() override {
        seen.clear();
        createAnswer = 0;
        paintColour = 0;
        WNDCLASSA cls{"Recording", recordingProc};
        // Registration answers 0 for success and -1 for failure here. A class left registered by
        // an earlier test would stop the set-up at this point.
        ASSERT_EQ(RegisterClassA(&cls), 0);
        display = qeWinOpenDisplay(1);
        top = qeWinCreateTopLevel(display, nullptr, "test", 40, 30, nullptr);
        ASSERT_NE(top, nullptr);
    }
    void TearDown() override {
        // The display goes first and takes the remaining windows with it, so the class has no
        // users left when it is unregistered.
        qeWinCloseDisplay(display);
        UnregisterClassA("Recording");
    }
    HWND child(HWND parent, int x, int y, int w, int h, void *param = nullptr) {
        return CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                               param);
    }
    // Reads the top-level window's pixels, in its coordinates, not a child's. Rows follow each
    // other without a gap: in the 40-pixel-wide window (10, 5) is index 5 * 40 + 10 = 210. The
    // mask drops the top byte, so black reads 0 whatever that byte holds. Nothing checks the range
    // of x and y.
    uint32_t pixel(int x, int y) {
        int w = 0, h = 0;
        const uint32_t *p = qeWinPixels(top, &w, &h);
        return p[y * w + x] & 0xFFFFFF;
    }
};

TEST_F(Windows, ClassesAreRegisteredOnceByName) {
    // SetUp has already registered this name, so even the same procedure under it counts as a
    // duplicate.
    WNDCLASSA again{"Recording", recordingProc};
    EXPECT_EQ(RegisterClassA(&again), -1);
    WNDCLASSA noProc{"Other", nullptr};
    EXPECT_EQ(RegisterClassA(&noProc), -1);
    std::string longName(32, 'x');
    WNDCLASSA tooLong{longName.c_str(), recordingProc};
    EXPECT_EQ(RegisterClassA(&tooLong), -1);
    EXPECT_EQ(CreateWindowExA(0, "Unknown", "", WS_CHILD, 0, 0, 1, 1, top, nullptr), nullptr);
    EXPECT_EQ(UnregisterClassA("Unknown"), -1);
}

TEST_F(Windows, CreationSendsTheParameterAndMayBeRefused) {
    int tag = 7;
    HWND w = child(top, 1, 2, 3, 4, &tag);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, unsigned(WM_CREATE));
    EXPECT_EQ(createdWith, &tag);

    seen.clear();
    // A WM_CREATE answered with -1 makes creation return null, yet the window still gets
    // WM_DESTROY. The caller has no handle then, so the test takes it from the first recorded
    // message.
    createAnswer = -1;
    EXPECT_EQ(child(top, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(messagesOf(seen.at(0).hwnd), (std::vector<unsigned>{WM_CREATE, WM_DESTROY}));
}

TEST_F(Windows, TimersComeDueAtTheirPeriodWithoutCatchingUp) {
    HWND w = child(top, 0, 0, 5, 5);
    seen.clear();
    ASSERT_EQ(SetTimer(w, 1, 20, nullptr), 1u);
    qeWinPump(display, 19);
    // The window's first paint is still pending and may arrive in this pump; what must not arrive
    // at 19 is WM_TIMER.
    EXPECT_TRUE(messagesOf(w).empty() || messagesOf(w) == std::vector<unsigned>{WM_PAINT});
    seen.clear();
    qeWinPump(display, 20);
    EXPECT_EQ(messagesOf(w), (std::vector<unsigned>{WM_TIMER}));
    seen.clear();
    qeWinPump(display, 200); // late: one WM_TIMER, not nine
    EXPECT_EQ(messagesOf(w), (std::vector<unsigned>{WM_TIMER}));
    seen.clear();
    // After firing at 200 the 20 ms timer is next due at 220, so 219 is still silent.
    qeWinPump(display, 219);
    EXPECT_TRUE(messagesOf(w).empty());

    EXPECT_EQ(KillTimer(w, 1), 1);
    // The answer tells whether there was a timer to kill: 1 the first time, 0 once it is gone.
    EXPECT_EQ(KillTimer(w, 1), 0);
    qeWinPump(display, 1000);
    EXPECT_TRUE(messagesOf(w).empty());
    // An id of 0 and a period of 0 are both refused with 0, which therefore cannot be mistaken for
    // the id of a running timer.
    EXPECT_EQ(SetTimer(w, 0, 20, nullptr), 0u);
    EXPECT_EQ(SetTimer(w, 2, 0, nullptr), 0u);
}

// At file scope because a lambda must capture nothing to convert to the plain function pointer
// SetTimer takes.
uintptr_t procTimerId = 0;

TEST_F(Windows, ATimerWithAProcedureCallsItAndAKilledTimerSaysNothingMore) {
    HWND w = child(top, 0, 0, 5, 5);
    qeWinPump(display, 0); // its first paint
    seen.clear();
    procTimerId = 0;
    SetTimer(w, 3, 10, [](HWND, unsigned, uintptr_t id, uint32_t) { procTimerId = id; });
    qeWinPump(display, 10);
    EXPECT_EQ(procTimerId, 3u);
    // A timer with a procedure calls that instead of sending WM_TIMER to the window.
    EXPECT_TRUE(messagesOf(w).empty());

    // Due and queued, then killed before the pump dispatches it.
    SetTimer(w, 4, 10, nullptr);
    // Posting the message by hand queues it without waiting for the period to run out.
    PostMessageA(w, WM_TIMER, 4, 0);
    KillTimer(w, 4);
    qeWinPump(display, 15);
    EXPECT_TRUE(messagesOf(w).empty());
}

TEST_F(Windows, PostsFromAnyThreadArriveInOrderAtThePump) {
    HWND w = child(top, 0, 0, 5, 5);
    // Gets the first paint out of the way, so that the pump below has just the three posts to
    // deliver.
    qeWinPump(display, 0);
    seen.clear();
    std::thread([w] {
        for (int i = 0; i < 3; ++i)
            PostMessageA(w, WM_USER + 3, i, 0);
    }).join();
    EXPECT_EQ(qeWinQueuedCount(display, w, WM_USER + 3), 3);
    EXPECT_EQ(qeWinPump(display, 1), 3);
    ASSERT_EQ(seen.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(seen[i].wparam, WPARAM(i));
    // A sent message reaches the procedure before the call returns, so it is in seen without
    // another pump.
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
    EXPECT_EQ(seen.back().message, unsigned(WM_USER));
}

TEST_F(Windows, DestroyingTellsTheWindowThenItsChildrenAndForgetsThem) {
    HWND parent = child(top, 0, 0, 10, 10);
    HWND kid = child(parent, 0, 0, 5, 5);
    // The timer and the queued message give the child something to leave behind; both must vanish
    // with it. The pump at 100, far past the period of 10, shows that neither reaches the dead
    // window.
    SetTimer(kid, 1, 10, nullptr);
    PostMessageA(kid, WM_USER, 0, 0);
    seen.clear();
    ASSERT_EQ(DestroyWindow(parent), 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, parent);
    EXPECT_EQ(seen[1].hwnd, kid);
    EXPECT_EQ(seen[1].message, unsigned(WM_DESTROY));
    EXPECT_EQ(IsWindow(kid), 0);
    EXPECT_EQ(DestroyWindow(kid), 0);
    EXPECT_EQ(PostMessageA(kid, WM_USER, 0, 0), 0);
    EXPECT_EQ(qeWinQueuedCount(display, kid, WM_USER), 0);
    seen.clear();
    qeWinPump(display, 100);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(CreateWindowExA(0, "Recording", "", WS_CHILD, 0, 0, 1, 1, parent, nullptr), nullptr);
}

TEST_F(Windows, ACloseDestroysThroughTheDefaultProcedure) {
    HWND w = child(top, 0, 0, 5, 5);
    // recordingProc does not handle WM_CLOSE itself, so it falls through to DefWindowProcA, which
    // destroys the window.
    PostMessageA(w, WM_CLOSE, 0, 0);
    qeWinPump(display, 1);
    EXPECT_EQ(IsWindow(w), 0);
    EXPECT_EQ(IsWindow(top), 1) << "the host's own window stays until the host closes it";
}

TEST_F(Windows, MovingToANewSizeTellsWmSize) {
    HWND w = child(top, 0, 0, 5, 5);
    seen.clear();
    // The position changes but the size stays 5x5, so no WM_SIZE is due.
    MoveWindow(w, 1, 1, 5, 5, 0);
    EXPECT_TRUE(seen.empty());
    MoveWindow(w, 0, 0, 300, 200, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, unsigned(WM_SIZE));
    // The width is in the low 16 bits and the height above them: 200 * 65536 + 300 = 13107500.
    EXPECT_EQ(seen[0].lparam, (200 << 16) | 300);
    RECT r;
    GetClientRect(w, &r);
    // The client rectangle keeps the full width asked for, though the top-level window is only 40
    // wide.
    EXPECT_EQ(r.right, 300);
}

TEST_F(Windows, InvalidWindowsArePaintedParentsFirstIntoTheTopLevelPixels) {
    // Covers x 10 to 29 and y 5 to 24 of the top-level window, so (29, 24) is its last pixel and
    // (30, 25) is just outside. The child starts at (15, 10) and would reach far beyond that.
    HWND parent = child(top, 10, 5, 20, 20);
    HWND kid = child(parent, 5, 5, 100, 100); // reaches past its parent
    paintColour = 0x0000FF;
    qeWinPump(display, 0);
    std::vector<HWND> painted;
    for (const Seen &s : seen)
        if (s.message == WM_PAINT) painted.push_back(s.hwnd);
    EXPECT_EQ(painted, (std::vector<HWND>{parent, kid}));
    EXPECT_EQ(pixel(10, 5), 0x0000FFu);
    EXPECT_EQ(pixel(9, 5), 0u);
    EXPECT_EQ(pixel(29, 24), 0x0000FFu);
    EXPECT_EQ(pixel(30, 25), 0u) << "a child is clipped to its parent";

    seen.clear();
    qeWinPump(display, 1);
    EXPECT_TRUE(seen.empty()) << "valid windows are not painted again";
    InvalidateRect(parent, nullptr, 1);
    qeWinPump(display, 2);
    EXPECT_EQ(seen.size(), 2u) << "invalidating a window invalidates its children";
    // Hidden before seen is cleared, so whatever hiding itself sends is not counted.
    ShowWindow(kid, 0);
    seen.clear();
    InvalidateRect(parent, nullptr, 1);
    qeWinPump(display, 3);
    EXPECT_EQ(messagesOf(kid), std::vector<unsigned>{});
}

TEST_F(Windows, BlitsAndTextLandInsideTheWindow) {
    HWND w = child(top, 4, 4, 8, 8);
    QeDC *dc = GetDC(w);
    const uint32_t image[4] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    qeWinBlit(dc, 6, 6, 2, 2, image, 2);
    // The window covers 4 to 11 both ways, so this lands at (11, 11) with its first pixel alone,
    // replacing the 0xAABBCC left there by the first blit.
    qeWinBlit(dc, 7, 7, 2, 2, image, 2); // three of its pixels fall outside
    EXPECT_EQ(pixel(10, 10), 0x112233u);
    EXPECT_EQ(pixel(11, 10), 0x445566u);
    EXPECT_EQ(pixel(11, 11), 0x112233u);
    EXPECT_EQ(pixel(12, 12), 0u);
    ReleaseDC(w, dc);

    HWND wide = child(top, 0, 0, 40, 30);
    dc = GetDC(wide);
    SetTextColor(dc, 0xFFFFFF);
    SetBkMode(dc, TRANSPARENT);
    RECT r{0, 0, 40, 30};
    EXPECT_GT(DrawTextA(dc, "ii", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    ReleaseDC(wide, dc);
    int lit = 0, litAtEdges = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t p = pixel(x, y);
            // The blitted pixels are still in the picture, and none of them has three equal
            // channels. This test keeps them from being counted as text, where those at x 10 and
            // 11 would fail the edge check.
            const bool grey = (p & 0xFF) == (p >> 8 & 0xFF) && (p & 0xFF) == (p >> 16 & 0xFF);
            if (!p || !grey) continue; // the text is white blended over black
            ++lit;
            if (x < 12 || x > 28 || y < 5 || y > 25) ++litAtEdges;
        }
    EXPECT_GT(lit, 0);
    EXPECT_EQ(litAtEdges, 0) << "centred text stays in the middle";
}

TEST_F(Windows, AClassBackgroundIsPaintedAroundVisibleChildrenOnly) {
    HBRUSH green = CreateSolidBrush(0x00FF00);
    WNDCLASSA cls{"Brushed", DefWindowProcA};
    cls.hbrBackground = green;
    ASSERT_EQ(RegisterClassA(&cls), 0);
    HWND parent =
        CreateWindowExA(0, "Brushed", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 30, top, nullptr);
    HWND kid = child(parent, 10, 10, 10, 10); // paints nothing of its own
    QeDC *dc = GetDC(top);
    RECT all{0, 0, 40, 30};
    FillRect(dc, &all, 0x0000FF); // a picture from before
    ReleaseDC(top, dc);
    qeWinPump(display, 0);
    EXPECT_EQ(pixel(0, 0), 0x00FF00u);
    EXPECT_EQ(pixel(9, 15), 0x00FF00u);
    EXPECT_EQ(pixel(15, 15), 0x0000FFu) << "the child's last picture stays";
    // Nothing is invalidated by hand here: hiding the child is enough to have the parent's
    // background painted where it was.
    ShowWindow(kid, 0);
    qeWinPump(display, 1);
    EXPECT_EQ(pixel(15, 15), 0x00FF00u) << "a hidden child is painted over";
    // The window goes before its class, and the class before the brush it refers to.
    DestroyWindow(parent);
    UnregisterClassA("Brushed");
    DeleteObject(green);
}

// A window drawn outside of painting, or painted, goes over the windows
// that lie above it (a popup menu over a 3-D view that draws every frame):
// those that overlap it are painted again in the same round and stay on
// top; those that do not are left alone.
TEST_F(Windows, WindowsAboveOneThatDrewArePaintedAgainWhereTheyOverlapIt) {
    HBRUSH green = CreateSolidBrush(0x00FF00);
    WNDCLASSA cls{"Green", DefWindowProcA};
    cls.hbrBackground = green;
    ASSERT_EQ(RegisterClassA(&cls), 0);
    // Covers y 0 to 19, so the last child, starting at y 22, does not touch it, while the popup at
    // (10, 5) lies wholly over it.
    HWND view = CreateWindowExA(0, "Green", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, top, nullptr);
    HWND holder = child(top, 0, 0, 30, 30);
    HWND popup = child(holder, 10, 5, 10, 10); // over the view, inside a later sibling
    child(top, 32, 22, 8, 8);                  // later too, but clear of the view
    paintColour = 0x0000FF;
    qeWinPump(display, 0);
    ASSERT_EQ(pixel(15, 10), 0x0000FFu);
    ASSERT_EQ(pixel(35, 10), 0x00FF00u);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "drawn outside of painting" : "painted");
        if (round == 1) {
            QeDC *dc = GetDC(view);
            RECT all{0, 0, 40, 20};
            FillRect(dc, &all, 0x00FF00);
            ReleaseDC(view, dc);
            // Drawing through GetDC is not clipped around the windows above, so the popup's pixels
            // are lost until the next pump.
            EXPECT_EQ(pixel(15, 10), 0x00FF00u) << "drawn over";
        } else {
            InvalidateRect(view, nullptr, 1);
        }
        seen.clear();
        qeWinPump(display, round);
        EXPECT_EQ(pixel(15, 10), 0x0000FFu) << "on top again";
        std::vector<HWND> painted;
        for (const Seen &s : seen)
            if (s.message == WM_PAINT) painted.push_back(s.hwnd);
        // The view's class uses DefWindowProcA, so its own paint is not recorded. Holder and popup
        // fill with the same colour, so it is this list, not the pixel, that shows both were
        // painted, and in which order.
        EXPECT_EQ(painted, (std::vector<HWND>{holder, popup})) << "the one aside left alone";
    }
    DestroyWindow(view);
    UnregisterClassA("Green");
    DeleteObject(green);
}

TEST(WindowSystem, TheLoginNameAsksForRoomWhenTheBufferIsShort) {
    setenv("USER", "someone", 1);
    char name[33];
    unsigned long size = sizeof name;
    EXPECT_EQ(WNetGetUserA(nullptr, name, &size), unsigned(NO_ERROR));
    EXPECT_STREQ(name, "someone");
    char small[4];
    size = sizeof small;
    EXPECT_EQ(WNetGetUserA(nullptr, small, &size), unsigned(ERROR_MORE_DATA));
    // On ERROR_MORE_DATA the size comes back as the room needed: seven letters and the terminating
    // zero.
    EXPECT_EQ(size, 8u);
    uint32_t a = GetTickCount(), b = GetTickCount();
    EXPECT_LE(a, b);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OK), IDOK);
}

} // namespace
