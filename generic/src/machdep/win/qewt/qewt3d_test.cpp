// Tests of the 3-D view: what it paints by load state, when the tick has it
// paint, and the frame interval and frame rate it derives from its drawing
// times.
#include "frametime.h"
#include "frontend_fake.h"
#include "instance.h"
#include "qeclock.h"
#include "qetask.h"
#include "qethread.h"
#include "qewt3d.h"
#include "qewtframe.h"
#include "rfrecord.h"
#include "rwlib.h"
#include "windriver.h"
#include "world.h"
#include "worldseam.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

struct View : ::testing::Test {
    FakeFrontEnd fe;
    QeInstance inst{};
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 160, 120, nullptr);
    QeWTFrame *frame = nullptr;
    QeWT3DWindow *view = nullptr;
    void SetUp() override {
        fe.instance = &inst;
        ASSERT_EQ(qeUFinitWT(), 0);
        frame = qeUFnewChildFrameWT(nullptr, browser, 160, 120, &inst);
        ASSERT_NE(frame, nullptr);
        ShowWindow(frame->head.window, 1);
        view = qeUFnew3DWindowWT(&frame->head, 160, 120, &inst);
        ASSERT_NE(view, nullptr);
        qeUFaddComponentWT(&frame->head, &view->head, "Center");
    }
    void TearDown() override {
        qeUFdeleteComponentWT(&frame->head);
        qeUFtermWT();
        qeWinCloseDisplay(display);
    }
    int litPixels() {
        int w = 0, h = 0, lit = 0;
        const uint32_t *p = qeWinPixels(browser, &w, &h);
        for (int i = 0; i < w * h; ++i)
            lit += (p[i] & 0xFFFFFF) == 0xFFFFFF;
        return lit;
    }
};

TEST_F(View, WithoutAWorldItAsksForOneAndOtherwiseWaits) {
    inst.loadState = 4; // inside the tick: nothing is drawn
    qeWinPump(display, 0);
    EXPECT_EQ(litPixels(), 0);
    inst.loadState = 3; // loading, but no world made yet
    InvalidateRect(view->head.window, nullptr, 1);
    qeWinPump(display, 1);
    EXPECT_EQ(litPixels(), 0);
    inst.loadState = 1;
    InvalidateRect(view->head.window, nullptr, 1);
    qeWinPump(display, 2);
    EXPECT_GT(litPixels(), 20) << "\"Please load VRML file\" in white";
}

uint64_t fixedNow = 0;
uint64_t readFixedNow() {
    return fixedNow;
}

// One frame slower than a second has the TimeSensors skip their update; the
// idle ticks after it must not keep that period, or an animation stopped by
// it would never draw again.
TEST_F(View, AnIdleTickAfterASlowFrameLetsTheTimeSensorsRunAgain) {
    inst.loadState = 4;
    qeUFtimeFrame3DWindowWT(view, 1000, 2500);
    uint32_t period = 0;
    qeGetTimerValues(nullptr, nullptr, &period);
    EXPECT_GE(period, 1000u);
    qeSetClockSource(readFixedNow);
    fixedNow = 2520;
    qeUFskip3DFrameWT(view);
    qeSetClockSource(nullptr);
    qeGetTimerValues(nullptr, nullptr, &period);
    EXPECT_EQ(period, 20u);
}

TEST(ViewTiming, TheIntervalFollowsTheDrawingTimePlusTen) {
    QeWT3DWindow view{};
    view.frameInterval = 20;
    struct Step {
        uint32_t drawMs;   // how long the frame took
        uint32_t interval; // the interval after it
        int adjusted;      // the flag after it
    };
    const Step steps[] = {
        {35, 45, 1}, {10, 20, 1}, {15, 20, 0}, {2000, 1000, 1}, {0, 10, 1}, {5, 10, 0},
    };
    uint32_t t = 5000;
    for (const Step &s : steps) {
        qeUFtimeFrame3DWindowWT(&view, t, t + s.drawMs);
        qeUFfollowDrawing3DWindowWT(&view, s.drawMs);
        EXPECT_EQ(view.frameInterval, s.interval) << s.drawMs;
        EXPECT_EQ(view.intervalAdjusted, s.adjusted) << s.drawMs;
        EXPECT_EQ(view.lastFrameEnd, t + s.drawMs);
        t += s.drawMs + 100;
    }
}

TEST(ViewTiming, FramesAreCountedOverWindowsOfMoreThanASecond) {
    struct Case {
        int frames;      // frames started at equal steps over the window
        uint32_t spanMs; // the window's length
        const char *fps; // the figure after it
    };
    const Case cases[] = {{50, 1250, "40.00"}, {4, 1200, " 3.33"}};
    for (const Case &c : cases) {
        QeWT3DWindow view{};
        view.frameInterval = 20;
        view.msPerFrame = 1.0f;
        const uint32_t start = 1000;
        for (int i = 0; i < c.frames; ++i) {
            uint32_t t0 = start + c.spanMs * uint32_t(i) / uint32_t(c.frames);
            qeUFtimeFrame3DWindowWT(&view, t0, t0);
        }
        qeUFtimeFrame3DWindowWT(&view, start + c.spanMs, start + c.spanMs); // ends the window
        char text[16];
        std::snprintf(text, sizeof text, "%#5.2f", qeUFget3DWindowFpsWT(&view));
        EXPECT_STREQ(text, c.fps) << c.frames;
    }
}

} // namespace

namespace {
uint64_t testClockMs = 0;
// The view's rate as it reads over the picture, without " fps".
std::string fpsText(const QeWT3DWindow *view) {
    char text[16];
    std::snprintf(text, sizeof text, "%#5.2f", qeUFget3DWindowFpsWT(view));
    return text;
}
uint64_t testClock() {
    return testClockMs;
}
} // namespace

// The tick has the view painted only when a frame would differ from the last
// one: a new load state or world, a change of the world or of the 3-D layer,
// levels of detail still owed frames; a loading world once a second.
TEST_F(View, TheTickAsksForAFrameOnlyWhenItWouldDiffer) {
    inst.loadState = 1;
    EXPECT_EQ(qeUF3DWindowWantsFrameWT(view), 1) << "never painted";
    InvalidateRect(view->head.window, nullptr, 1);
    qeWinPump(display, 0);
    EXPECT_EQ(qeUF3DWindowWantsFrameWT(view), 0) << "\"Please load VRML file\" stands";

    QeWorld world{};
    inst.currentWorld = &world;
    inst.loadState = 2;
    EXPECT_EQ(qeUF3DWindowWantsFrameWT(view), 1) << "a world came";
    ASSERT_EQ(qeRegisterInstance(&inst), 0); // the object semaphore the check takes
    auto shown = [&](int state) { // as if the last frame was drawn now
        view->shownWorld = &world;
        view->shownLoadState = state;
        view->shownChanges = RwGetChangeCount();
        view->shownWorldChanges = qeWorldChangeCount();
        view->settleFrames = 0;
        view->loadFrameDue = uint32_t(testClockMs) + 1000;
    };
    shown(2);
    EXPECT_EQ(qeUF3DWindowWantsFrameWT(view), 0) << "nothing changed";
    qeNoteWorldChange();
    EXPECT_EQ(qeUF3DWindowWantsFrameWT(view), 1) << "a field was set";
    shown(2);
    view->settleFrames = 1;
    EXPECT_EQ(qeUF3DWindowWantsFrameWT(view), 1) << "levels of detail owe a frame";

    qeSetClockSource(testClock);
    inst.loadState = 3;
    shown(3);
    qeNoteWorldChange();
    EXPECT_EQ(qeUF3DWindowWantsFrameWT(view), 0) << "loading: not before a second";
    testClockMs += 1000;
    EXPECT_EQ(qeUF3DWindowWantsFrameWT(view), 1) << "loading: once a second";
    qeSetClockSource(nullptr);
    qeUnregisterInstance(&inst);
    inst.currentWorld = nullptr;
    inst.loadState = 1;
}

namespace {

uint32_t worldDrawMs = 0; // what a frame of the world takes the stand-in renderer
int worldFrames = 0;      // frames of the world it drew
int overlayFrames = 0;    // frames of what lies over the world alone

int drawWorld(QeWorld *) {
    ++worldFrames;
    testClockMs += worldDrawMs;
    return 0;
}
int paintOverlays(QeWorld *) {
    ++overlayFrames;
    return 0;
}

} // namespace

// A message line that scrolls ("Loading ...") moves over a world that stands
// without the world being drawn again: each tick paints it over the world's
// last frame. A loading world is drawn again once a second, and one whose
// drawing holds the loader up longer only after four times its drawing, so
// that drawing takes a fifth of the load at most.
TEST_F(View, WhatScrollsOverTheWorldIsPaintedWithoutDrawingTheWorldAgain) {
    const QeWorldSeam savedSeam = qeWorldSeam();
    QeWorldSeam renderer{};
    renderer.showWorld = drawWorld;
    renderer.showOverlays = paintOverlays;
    qeSetWorldSeam(&renderer);
    const QeWT3DServices savedServices = qeUF3DServicesWT();
    QeWT3DServices line{};
    line.overlayMoving = [](QeWT3DWindow *) { return 1; };
    qeUFset3DServicesWT(&line);
    qeRenderingStruct record{};
    QeWorld world{};
    world.renderingRecord = &record;
    inst.currentWorld = &world;
    ASSERT_EQ(qeRegisterInstance(&inst), 0);
    qeSetClockSource(testClock);
    const struct {
        int state;       // the instance's load state
        uint32_t drawMs; // what a frame of the world takes
        int frames;      // frames of the world over ten seconds of ticks
    } cases[] = {{2, 30, 1}, {3, 30, 10}, {3, 500, 4}};
    for (const auto &k : cases) {
        inst.loadState = k.state;
        view->shownWorld = nullptr; // the world newly on view
        worldDrawMs = k.drawMs;
        worldFrames = overlayFrames = 0;
        int ticks = 0;
        for (const uint64_t end = testClockMs + 10000; testClockMs < end; testClockMs += 20) {
            qeUFflushMouse3DWindowWT(view);
            ++ticks;
        }
        EXPECT_EQ(worldFrames, k.frames) << "state " << k.state << ", " << k.drawMs << " ms";
        EXPECT_EQ(overlayFrames, ticks - worldFrames) << "the line moves at every other tick";
    }
    qeSetClockSource(nullptr);
    qeFreeTaskRequests(&inst); // the navigation steps the frames ask for
    qeUnregisterInstance(&inst);
    inst.currentWorld = nullptr;
    inst.loadState = 1;
    qeUFset3DServicesWT(nullptr);
    qeUFset3DServicesWT(&savedServices);
    qeSetWorldSeam(&savedSeam);
}

namespace {

std::vector<std::pair<unsigned, WPARAM>> gestures; // messages the mouse path handed on
std::vector<long> gestureTimes;                     // the times they were handed on with

void recordGesture(HWND, unsigned message, WPARAM wparam, LPARAM, long time) {
    gestures.emplace_back(message, wparam);
    gestureTimes.push_back(time);
}

uint64_t windowNow = 0;
uint64_t readWindowNow() {
    return windowNow;
}

// The view with a world on it, whose mouse path records what it is handed.
struct ViewGestures : View {
    QeWT3DServices services{}; // the mouse path: recordGesture
    QeWorld world{};           // the world on view
    void SetUp() override {
        View::SetUp();
        services.mouseGesture = recordGesture;
        qeUFset3DServicesWT(&services);
        gestures.clear();
        gestureTimes.clear();
        inst.currentWorld = &world;
        inst.loadState = 2;
        ASSERT_EQ(qeRegisterInstance(&inst), 0);
    }
    void TearDown() override {
        qeWinSetClock(nullptr);
        qeUFset3DServicesWT(nullptr);
        qeFreeTaskRequests(&inst);
        qeUnregisterInstance(&inst);
        inst.currentWorld = nullptr;
        inst.loadState = 1;
        View::TearDown();
    }
    // The picture stands: the tick draws nothing.
    void standPicture() {
        view->shownWorld = &world;
        view->shownLoadState = 2;
        view->shownChanges = RwGetChangeCount();
        view->shownWorldChanges = qeWorldChangeCount();
    }
};

// A release outside the view shows as a move without the button: the next
// tick hands navigation the move and then the release.
TEST_F(ViewGestures, AReleaseOutsideTheViewReachesTheMousePathAtTheNextTick) {
    inst.loadState = 4; // held by a tick: nothing reaches navigation now
    standPicture();
    SendMessageA(view->head.window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageA(view->head.window, WM_MOUSEMOVE, 0, 5 << 16 | 5);
    EXPECT_TRUE(gestures.empty());
    inst.loadState = 2;
    qeUFflushMouse3DWindowWT(view);
    ASSERT_EQ(gestures.size(), 2u);
    EXPECT_EQ(gestures[0].first, unsigned(WM_MOUSEMOVE));
    EXPECT_EQ(gestures[1].first, unsigned(WM_LBUTTONUP));
    EXPECT_EQ(inst.loadState, 2) << "restored after the path";
    gestures.clear();
    qeUFflushMouse3DWindowWT(view);
    EXPECT_TRUE(gestures.empty()) << "each record is handed on once";
}

// A press or a release comes after the moves that led to it, even when the
// tick has not handed them on yet: a drag starts where the pointer went.
TEST_F(ViewGestures, AMoveWaitingForTheTickGoesBeforeAPressOrARelease) {
    SendMessageA(view->head.window, WM_MOUSEMOVE, 0, 5 << 16 | 5);
    SendMessageA(view->head.window, WM_LBUTTONDOWN, MK_LBUTTON, 5 << 16 | 5);
    SendMessageA(view->head.window, WM_MOUSEMOVE, MK_LBUTTON, 9 << 16 | 9);
    SendMessageA(view->head.window, WM_LBUTTONUP, 0, 9 << 16 | 9);
    const std::vector<unsigned> expected = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE,
                                            WM_LBUTTONUP};
    ASSERT_EQ(gestures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(gestures[i].first, expected[i]) << i;
    gestures.clear();
    qeUFflushMouse3DWindowWT(view);
    EXPECT_TRUE(gestures.empty()) << "nothing is handed on twice";
}

// A release that waits for the tick (let go outside the view) ends its press
// before the next press begins, however soon that comes: the new drag goes on.
TEST_F(ViewGestures, AWaitingReleaseEndsItsPressBeforeTheNextOne) {
    standPicture();
    SendMessageA(view->head.window, WM_LBUTTONDOWN, MK_LBUTTON, 5 << 16 | 5);
    SendMessageA(view->head.window, WM_MOUSEMOVE, 0, 9 << 16 | 9); // the button up
    SendMessageA(view->head.window, WM_LBUTTONDOWN, MK_LBUTTON, 9 << 16 | 9);
    qeUFflushMouse3DWindowWT(view);
    const std::vector<unsigned> expected = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP,
                                            WM_LBUTTONDOWN};
    ASSERT_EQ(gestures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(gestures[i].first, expected[i]) << i;
}

// A release the tick hands on later keeps the time it came at: a Control
// press held for a second and a half and then released is no click, however
// soon after the tick comes, and whatever message is being handled then.
TEST_F(ViewGestures, AKeptReleaseIsHandedOnWithTheTimeItCameAt) {
    qeWinSetClock(readWindowNow);
    standPicture();
    windowNow = 1000;
    qeWinDriverMouse(view->head.window, WM_LBUTTONDOWN, 10, 10, MK_CONTROL);
    qeWinDriverPumpIdle(display, 1000);
    inst.loadState = 4; // a tick holds the world: the release waits for the next
    windowNow = 2500;
    qeWinDriverMouse(view->head.window, WM_LBUTTONUP, 10, 10, MK_CONTROL);
    qeWinDriverPumpIdle(display, 2500);
    inst.loadState = 2;
    windowNow = 2520;
    qeWinDriverMouse(view->head.window, WM_MOUSEMOVE, 40, 40);
    qeWinDriverPumpIdle(display, 2520);
    const std::vector<unsigned> kinds = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
    qeUFflushMouse3DWindowWT(view);
    ASSERT_EQ(gestures.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(gestures[i].first, kinds[i]) << i;
    EXPECT_EQ(gestureTimes[0], 1000);
    EXPECT_EQ(gestureTimes[1], 2520);
    EXPECT_EQ(gestureTimes[2], 2500) << "the release's own time, not the move's";
}

// Grey pixels with a context over them.
struct Canvas {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(160 * 120, 0xFF404040u);
    QeDC *dc = qeWinCreatePixelDC(pixels.data(), 160, 120, 160);
    ~Canvas() { qeWinDeletePixelDC(dc); }
    int count(COLORREF c, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += (pixels[size_t(y) * 160 + x] & 0xFFFFFF) == c;
        return n;
    }
};

std::vector<std::pair<unsigned, unsigned>> retimes; // timer id and period of each re-timing

// A drawn frame re-times the instance's tick: timer id the number of plug-in
// instances (at most four), period 100 ms for each instance past the first
// plus the view's frame interval.
TEST_F(View, AFrameRetimesTheTickByTheInstanceCountAndItsInterval) {
    const QeWT3DServices saved = qeUF3DServicesWT();
    QeWT3DServices recorder{};
    recorder.retimeTick = [](QeWT3DWindow *, unsigned id, unsigned periodMs) {
        retimes.emplace_back(id, periodMs);
    };
    qeUFset3DServicesWT(&recorder);
    const struct {
        int instances;     // registered plug-in instances
        uint32_t interval; // the view's frame interval
        unsigned id;       // the tick timer's id after the frame
        unsigned period;   // and its period
    } cases[] = {{1, 20, 1, 20}, {3, 30, 3, 230}, {6, 45, 4, 345}};
    inst.loadState = 2; // loaded; without a world the frame ends after the re-timing
    Canvas c;
    for (const auto &k : cases) {
        std::vector<QeInstance> others(size_t(k.instances - 1));
        ASSERT_EQ(qeRegisterInstance(&inst), 0);
        for (QeInstance &o : others)
            ASSERT_EQ(qeRegisterInstance(&o), 0);
        view->frameInterval = k.interval;
        retimes.clear();
        qeUFdraw3DWindowWT(view, c.dc);
        EXPECT_EQ(retimes, (std::vector<std::pair<unsigned, unsigned>>{{k.id, k.period}}))
            << k.instances << " instances";
        for (QeInstance &o : others)
            qeUnregisterInstance(&o);
        qeUnregisterInstance(&inst);
    }
    qeFreeTaskRequests(&inst); // the navigation step a loaded view's paint asks for
    inst.loadState = 1;
    qeUFset3DServicesWT(nullptr);
    qeUFset3DServicesWT(&saved);
}

TEST_F(View, TheFrameRateIsWhiteOverABlackShadowAtTheTopLeft) {
    view->msPerFrame = 25.0f;
    Canvas c;
    qeUFdrawFps3DWindowWT(view, c.dc);
    EXPECT_GT(c.count(0xFFFFFF, 0, 0, 80, 16), 20) << "\"40.00 fps\"";
    EXPECT_GT(c.count(0x000000, 1, 1, 81, 17), 5) << "its shadow";
    EXPECT_EQ(c.count(0xFFFFFF, 100, 0, 160, 120) + c.count(0xFFFFFF, 0, 20, 160, 120), 0);
}

// The rate is that of drawing: nothing is shown before a second of frames
// was counted; a still world, which draws no frames, or a busy one, which is
// kept from drawing, keeps the last rate instead of counting its pause (a
// frame 10 s after the last is no 0.1 fps).
TEST_F(View, TheRateShowsNothingBeforeItIsCountedAndStaysWhileTheWorldStands) {
    inst.loadState = 4;
    auto shown = [&] {
        Canvas c;
        qeUFdrawFps3DWindowWT(view, c.dc);
        return c.count(0xFFFFFF, 0, 0, 80, 16);
    };
    qeSetClockSource(testClock);
    uint32_t t = 5000;
    qeUFtimeFrame3DWindowWT(view, t, t + 5);
    EXPECT_EQ(shown(), 0) << "one frame: no rate";
    EXPECT_EQ(fpsText(view), " 0.00");
    t += 25;
    for (int i = 0; i < 50; ++i, t += 25) // 40 frames a second, for more than a second
        qeUFtimeFrame3DWindowWT(view, t, t + 5);
    EXPECT_EQ(fpsText(view), "40.00");
    EXPECT_GT(shown(), 20);
    auto stand = [&](uint32_t ms) { // a still world: ticks without frames
        for (uint32_t idle = 0; idle < ms; idle += 20) {
            testClockMs = t + idle;
            qeUFskip3DFrameWT(view);
        }
        t += ms;
    };
    stand(10000);
    qeUFtimeFrame3DWindowWT(view, t, t + 5); // one change, then still again
    stand(1100);
    qeUFtimeFrame3DWindowWT(view, t, t + 5);
    EXPECT_EQ(fpsText(view), "40.00") << "the last rate, not the pause's";
    for (int busy = 0; busy < 2; ++busy) { // frames kept from drawing by a busy world
        t += 1200;
        qeUFtimeFrame3DWindowWT(view, t, t + 5);
    }
    qeSetClockSource(nullptr);
    EXPECT_EQ(fpsText(view), "40.00") << "nor the gaps' of a busy world";
}

// A still shared world draws a frame or two when someone moves; on a loaded
// machine the first may take more than a second. That frame and the one right
// after it are no rate of drawing (they read " 0.84 fps", shown from then on
// while the world stood); frames that keep coming that slowly are.
TEST_F(View, OneSlowFrameAndTheNextAreNoRate) {
    inst.loadState = 4;
    qeSetClockSource(testClock);
    uint32_t t = 5000;
    qeUFtimeFrame3DWindowWT(view, t, t + 1180); // slow
    t += 1190;
    qeUFtimeFrame3DWindowWT(view, t, t + 5); // the tick at once after it
    for (uint32_t idle = 20; idle < 2000; idle += 20) { // still again
        testClockMs = t + idle;
        qeUFskip3DFrameWT(view);
    }
    EXPECT_EQ(fpsText(view), " 0.00");
    t += 2000;
    for (int i = 0; i < 3; ++i, t += 1190) // drawing that slowly all along
        qeUFtimeFrame3DWindowWT(view, t, t + 1180);
    qeSetClockSource(nullptr);
    EXPECT_EQ(fpsText(view), " 0.84");
}

TEST_F(View, ABlinkShowsHidesAndShowsTheBorderOnceEach) {
    qeSetClockSource(testClock);
    testClockMs = 50000;
    auto border = [&] {
        Canvas c;
        qeUFstepBlink3DWindowWT(view, c.dc);
        return c.count(0x0000FF, 0, 0, 160, 120);
    };
    qeUFstartBlink3DWindowWT(view, 0x0000FF);
    qeUFstartBlink3DWindowWT(view, 0x00FF00); // one runs: ignored
    EXPECT_GT(border(), 400) << "shown for the first period";
    testClockMs += 240;
    EXPECT_GT(border(), 400);
    testClockMs += 20;
    EXPECT_EQ(border(), 0) << "hidden for the second";
    testClockMs += 260;
    EXPECT_GT(border(), 400) << "shown for the third";
    testClockMs += 260;
    EXPECT_EQ(border(), 0);
    EXPECT_EQ(view->blinkCount, 0) << "ended";
    qeUFstartBlink3DWindowWT(view, 0x00FF00);
    EXPECT_EQ(view->blinkColour, 0x00FF00u) << "a new one may start";
    qeSetClockSource(nullptr);
}

} // namespace
