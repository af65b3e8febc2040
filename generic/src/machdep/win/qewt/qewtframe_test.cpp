// Tests of top-level frames: the user's sizing raises 207, 206 (whose handler
// may change the size) and 208, but no 206 while maximised; the socket's
// message goes to the task thread once, and not while sizing.
#include "frontend_fake.h"
#include "instance.h"
#include "qetask.h"
#include "qethread.h"
#include "qewtframe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a frame on the fake front end with simulated input and messages, then compares the event
// codes its handler recorded and the frame's own fields. The fixture opens the display, starts the
// kit, creates a top-level window and then the frame under test, and TearDown undoes this with the
// frame first and the display last. The recorded codes are shared by the tests, so SetUp clears
// them before each one.
std::vector<int> codes; // events that reached the frame

int frameEvent(QeWTComponent *, QeWTEvent *event) {
    codes.push_back(event->code);
    if (event->code == QE_WT_EV_SIZING) {
        // The argument carries the address of the proposed WINDOWPOS, so writing to it changes the
        // size the window is about to take.
        auto *pos = reinterpret_cast<WINDOWPOS *>(event->argument);
        pos->cx = 300; // the frame keeps its width
        event->result = 0;
    }
    return 1;
}

struct Frame : ::testing::Test {
    FakeFrontEnd fe;
    QeInstance inst{};
    QeWinDisplay *display = qeWinOpenDisplay(1);
    QeWTFrame *frame = nullptr;
    void SetUp() override {
        fe.instance = &inst;
        codes.clear();
        ASSERT_EQ(qeUFinitWT(), 0);
        qeWinCreateTopLevel(display, nullptr, "", 10, 10, nullptr); // the display this code sees
        frame = qeUFnewFrameWT(nullptr, 200, 150, &inst);
        ASSERT_NE(frame, nullptr);
        qeUFsetEventHandlerWT(&frame->head, frameEvent);
    }
    void TearDown() override {
        qeUFdeleteComponentWT(&frame->head);
        qeUFtermWT();
        qeWinCloseDisplay(display);
    }
};

TEST_F(Frame, SizingRaisesStartSizingAndEndAndTheHandlerMayChangeTheSize) {
    RECT r{};
    ASSERT_TRUE(GetClientRect(frame->head.window, &r));
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 150);
    // The drag asks for 250 by 180 and the handler forces the width, so the frame ends at 300 by
    // 180.
    ASSERT_EQ(qeWinInputResize(frame->head.window, HTRIGHT, 250, 180), 1);
    EXPECT_EQ(codes, (std::vector<int>{QE_WT_EV_SIZE_START, QE_WT_EV_SIZING, QE_WT_EV_SIZE_END}));
    EXPECT_EQ(frame->head.width, 300) << "as the handler of 206 had it";
    EXPECT_EQ(frame->head.height, 180);
    EXPECT_EQ(frame->inSizeMove, 0);
    EXPECT_EQ(frame->sizingEdge, 0);
    // Filling the whole screen makes IsZoomed report 1, which the next resize depends on.
    MoveWindow(frame->head.window, 0, 0, GetSystemMetrics(SM_CXSCREEN),
               GetSystemMetrics(SM_CYSCREEN), 1);
    ASSERT_EQ(IsZoomed(frame->head.window), 1);
    codes.clear();
    qeWinInputResize(frame->head.window, HTLEFT, 400, 300);
    EXPECT_EQ(codes, (std::vector<int>{QE_WT_EV_SIZE_START, QE_WT_EV_SIZE_END}))
        << "no 206 while maximised";
}

TEST_F(Frame, TheSocketsMessageGoesToTheTaskThreadOnceAndNotWhileSizing) {
    ASSERT_EQ(qeRegisterInstance(&inst), 0);
    // Setting the flag by hand stands for a size-move in progress; the message must then queue
    // nothing.
    frame->inSizeMove = 1;
    SendMessageA(frame->head.window, QE_WM_SOCKET_EVENT, 7, 1);
    EXPECT_EQ(qeTaskQueueCount(&inst, 2), 0);
    frame->inSizeMove = 0;
    SendMessageA(frame->head.window, QE_WM_SOCKET_EVENT, 7, 1);
    // The first request is still queued when this second message arrives, so the count must stay
    // at 1.
    SendMessageA(frame->head.window, QE_WM_SOCKET_EVENT, 7, 1);
    EXPECT_EQ(qeTaskQueueCount(&inst, 2), 1);
    EXPECT_EQ(qeTaskQueueCount(&inst, -1), 1);
    qeFreeTaskRequests(&inst);
    qeUnregisterInstance(&inst);
}

TEST_F(Frame, ActivationIsTold) {
    SendMessageA(frame->head.window, WM_ACTIVATEAPP, 1, 0);
    SendMessageA(frame->head.window, WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(codes, (std::vector<int>{QE_WT_EV_ACTIVATED, QE_WT_EV_DEACTIVATED}));
}

} // namespace

namespace {

TEST_F(Frame, TheMessageLoopEndsWithTheQuitCode) {
    // The quit message is posted before the loop starts, so the loop ends instead of waiting for
    // input.
    PostQuitMessage(7);
    EXPECT_EQ(qeUFrunMessageLoopWT(), 7);
}

} // namespace
