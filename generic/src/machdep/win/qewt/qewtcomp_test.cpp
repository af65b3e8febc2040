// Tests of the kit's common part and its containers: event delivery up the
// tree, window messages turned into kit events, the border layout, and a
// frame closed by its window.
#include "frontend_fake.h"
#include "qealloc.h"
#include "qewtcomp.h"
#include "qewtframe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::pair<QeWTComponent *, int>> handled; // (component, code) each handler saw
int consumeAt = -1;   // the kind whose handler consumes events, -1 none
intptr_t grabbed = 0; // the argument of the last event a grabbing handler saw

int recordingHandler(QeWTComponent *c, QeWTEvent *e) {
    handled.push_back({c, e->code});
    e->result = 42;
    return c->kind == consumeAt ? 1 : 0;
}

struct Kit : ::testing::Test {
    FakeFrontEnd fe;
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 200, 100, nullptr);
    void SetUp() override {
        handled.clear();
        consumeAt = -1;
        ASSERT_EQ(qeUFinitWT(), 0);
    }
    void TearDown() override {
        EXPECT_EQ(qeUFtermWT(), 0);
        qeWinCloseDisplay(display);
    }
};

TEST_F(Kit, EventsClimbUntilConsumedAndSizingNeverReachesAFrame) {
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 200, 100, nullptr);
    ASSERT_NE(frame, nullptr);
    QeWTPanel *outer = qeUFnewPanelWT(nullptr, 10, 10, nullptr);
    QeWTPanel *inner = qeUFnewPanelWT(nullptr, 10, 10, nullptr);
    ASSERT_EQ(qeUFaddComponentWT(&frame->head, &outer->head, "Center"), 1);
    ASSERT_EQ(qeUFaddComponentWT(&outer->head, &inner->head, "Center"), 1);
    for (QeWTComponent *c : {&frame->head, &outer->head, &inner->head})
        qeUFsetEventHandlerWT(c, recordingHandler);

    EXPECT_EQ(qeUFpostEventWT(&inner->head, 0, QE_WT_EV_SIZING, 0), 42);
    EXPECT_EQ(handled, (std::vector<std::pair<QeWTComponent *, int>>{{&inner->head, 206},
                                                                     {&outer->head, 206}}));

    handled.clear();
    consumeAt = QE_WT_PANEL;
    QeWTEvent e{0, QE_WT_EV_TICK, 0, 0, 0, 0, 0};
    EXPECT_EQ(qeUFdispatchEventWT(&inner->head, &e), 1);
    EXPECT_EQ(handled.size(), 1u) << "the first consumer ends the climb";

    handled.clear();
    consumeAt = QE_WT_FRAME;
    EXPECT_EQ(qeUFdispatchEventWT(&inner->head, &e), 1);
    EXPECT_EQ(handled.size(), 3u);
    qeUFdeleteComponentWT(&frame->head); // the whole tree goes with it
}

TEST_F(Kit, WindowMessagesBecomeKitEvents) {
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 200, 100, nullptr);
    qeUFsetEventHandlerWT(&frame->head, recordingHandler);
    HWND w = frame->head.window;
    struct Case {
        unsigned message;
        WPARAM wparam;
        int code; // 0: no event
    };
    const Case cases[] = {
        {WM_TIMER, 1, QE_WT_EV_TICK},
        {WM_USER + 3, 0, QE_WT_EV_OPEN_URL},
        {WM_USER, 0, QE_WT_EV_USER},
        {WM_USER + 1, 0, QE_WT_EV_USER1},
        {WM_USER + 6, 0, QE_WT_EV_USER6},
        {WM_USER + 7, 0, QE_WT_EV_USER7},
        {WM_COMMAND, 7, QE_WT_EV_COMMAND},
        {WM_COMMAND, 0x10007, 0},
        {WM_USER + 2, 0, 0},
    };
    for (const Case &c : cases) {
        handled.clear();
        SendMessageA(w, c.message, c.wparam, 99);
        if (c.code) {
            ASSERT_EQ(handled.size(), 1u) << c.message;
            EXPECT_EQ(handled[0].second, c.code);
        } else {
            EXPECT_TRUE(handled.empty()) << c.message;
        }
    }
    // The URL request's argument travels with event 905.
    qeUFsetEventHandlerWT(&frame->head, [](QeWTComponent *, QeWTEvent *e) {
        grabbed = e->argument;
        return 1;
    });
    SendMessageA(w, WM_USER + 3, 0, 1234);
    EXPECT_EQ(grabbed, 1234);
    qeUFdeleteComponentWT(&frame->head);
}

TEST_F(Kit, TheBorderLayoutGivesTheCentreWhatTheEdgesLeave) {
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 200, 100, nullptr);
    QeWTPanel *north = qeUFnewPanelWT(nullptr, 0, 10, nullptr);
    QeWTPanel *east = qeUFnewPanelWT(nullptr, 30, 0, nullptr);
    QeWTPanel *centre = qeUFnewPanelWT(nullptr, 0, 0, nullptr);
    qeUFaddComponentWT(&frame->head, &north->head, "North");
    qeUFaddComponentWT(&frame->head, &east->head, "East");
    qeUFaddComponentWT(&frame->head, &centre->head, "Center");
    EXPECT_EQ(qeUFaddComponentWT(&frame->head, &centre->head, "Middle"), 0);
    auto box = [](QeWTComponent *c) { return std::vector<int>{c->x, c->y, c->width, c->height}; };
    EXPECT_EQ(box(&north->head), (std::vector<int>{0, 0, 200, 10}));
    EXPECT_EQ(box(&east->head), (std::vector<int>{170, 10, 30, 90}));
    EXPECT_EQ(box(&centre->head), (std::vector<int>{0, 10, 170, 90}));
    // The frame's window resized: the children follow through WM_SIZE.
    MoveWindow(frame->head.window, 0, 0, 300, 50, 1);
    EXPECT_EQ(box(&centre->head), (std::vector<int>{0, 10, 270, 40}));
    qeUFdeleteComponentWT(&frame->head);
}

int closes = 0;
void countDestroy(QeWTComponent *) {
    ++closes;
}

TEST_F(Kit, ClosingTheFrameWindowRaisesCloseAndDeletesTheFrame) {
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 200, 100, nullptr);
    qeUFsetEventHandlerWT(&frame->head, recordingHandler);
    qeUFsetDestroyHookWT(&frame->head, countDestroy);
    HWND w = frame->head.window;
    closes = 0;
    PostMessageA(w, WM_CLOSE, 0, 0);
    qeWinPump(display, 1);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].second, QE_WT_EV_CLOSE);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(IsWindow(w), 0);
}

TEST_F(Kit, TimersGoOnTheNearestWindow) {
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 200, 100, nullptr);
    QeWTPanel *panel = qeUFnewPanelWT(nullptr, 0, 0, nullptr);
    qeUFaddComponentWT(&frame->head, &panel->head, "Center");
    consumeAt = QE_WT_PANEL;
    qeUFsetEventHandlerWT(&panel->head, recordingHandler);
    EXPECT_EQ(qeUFsetTimerWT(&panel->head, 1, 20), 1);
    qeWinPump(display, 20);
    // The frame's window gets WM_TIMER; the frame has no handler, the event
    // is raised at the frame and the panel below it does not see it.
    EXPECT_TRUE(handled.empty());
    qeUFsetEventHandlerWT(&frame->head, recordingHandler);
    consumeAt = QE_WT_FRAME;
    qeWinPump(display, 40);
    EXPECT_EQ(handled.size(), 1u);
    qeUFkillTimerWT(&panel->head);
    EXPECT_EQ(panel->head.timerId, 0u);
    qeWinPump(display, 60);
    EXPECT_EQ(handled.size(), 1u);
    qeUFdeleteComponentWT(&frame->head);
}

TEST_F(Kit, StartsAreCountedAndAnUnmatchedStopIsReported) {
    EXPECT_EQ(qeUFinitWT(), 0);
    EXPECT_EQ(qeUFtermWT(), 1);
    EXPECT_EQ(qeUFtermWT(), 0);
    WNDCLASSA again{qeWTFrameClass, DefWindowProcA};
    EXPECT_EQ(RegisterClassA(&again), 0) << "the last stop unregisters the classes";
    UnregisterClassA(qeWTFrameClass);
    EXPECT_EQ(qeUFtermWT(), 0);
    EXPECT_EQ(fe.lastLog(), "qeUFinitWT(): ID Manager has none");
    EXPECT_EQ(qeUFinitWT(), 0); // for TearDown
}

} // namespace
