// Tests of navigation's mouse hook: the drag a press picks, the speeds a
// drag asks for, the drag clock, the slide's tilt, the release, and when the
// hook stays out of the way.
#include "navmouse.h"

#include "navctx.h"
#include "navworld_fake.h"
#include "window.h"

#include <gtest/gtest.h>

namespace {

struct NavMouse : ::testing::Test {
    FakeNavWorld n;
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND view = qeWinCreateTopLevel(display, nullptr, "", 640, 480, nullptr);
    QeNaviContext *c = n.context();

    void TearDown() override { qeWinCloseDisplay(display); }
    POINT screen(int x, int y) {
        POINT p{x, y};
        ClientToScreen(view, &p);
        return p;
    }
};

LPARAM at(int x, int y) {
    return LPARAM((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}

TEST_F(NavMouse, APressPicksTheDragByItsKeysAndTakesTheMouse) {
    struct Case {
        unsigned keys;
        int navigationType;
        int mode;
    };
    const Case cases[] = {
        {0x000C, 0, QE_NAV_PAN}, {0x0004, 0, QE_NAV_SLIDE},   {0x0008, 0, QE_NAV_WALK},
        {0, 2, QE_NAV_WALK},     {0x000C, 1, QE_NAV_EXAMINE},
    };
    for (const Case &k : cases) {
        n.world()->navigationType = k.navigationType;
        ReleaseCapture();
        c->forwardSpeed = 5;
        qeNavMouseProc(view, WM_LBUTTONDOWN, k.keys, at(30, 40));
        EXPECT_EQ(c->mode, k.mode) << k.keys;
        EXPECT_EQ(GetCapture(), view);
        EXPECT_EQ(c->downX, 30);
        EXPECT_EQ(c->downY, 40);
        EXPECT_EQ(c->downKeys, k.keys);
        EXPECT_FLOAT_EQ(c->forwardSpeed, 0.0f);
        // The examine drag works in the view's own pixels, the others on the screen.
        const POINT s = k.mode == QE_NAV_EXAMINE ? POINT{30, 40} : screen(30, 40);
        EXPECT_EQ(c->startX, s.x);
        EXPECT_EQ(c->startY, s.y);
    }
}

TEST_F(NavMouse, ADragAsksForSpeedsByHowFarItWent) {
    struct Case {
        int dx, dy;      // pointer moved right and down, pixels
        float speed;     // the world's navigation speed
        float threshold; // drag distance where the response turns progressive
        float forward, turn;
    };
    const Case cases[] = {
        {0, -75, 1, 150, 0.5f, 0},
        {0, -150, 1, 150, 1.0f, 0},
        {0, -300, 1, 150, 3.88f, 0},
        {0, 300, 1, 150, -3.88f, 0},
        {-300, 0, 1, 150, 0, 3.88f},
        {0, -300, 2, 150, 7.76f, 0},
        {0, -300, 2, 2147483648.0f, 4.0f, 0},
        {0, -300, 5, 150, 19.4f, 0},
        {-75, -150, 1, 150, 1.0f, 0.5f},
    };
    for (const Case &k : cases) {
        n.world()->navigationSpeed = k.speed;
        c->accelThresholdX = c->accelThresholdY = k.threshold;
        qeNavMouseProc(view, WM_LBUTTONDOWN, 0, at(320, 400));
        qeNavMouseProc(view, WM_MOUSEMOVE, 1, at(320 + k.dx, 400 + k.dy));
        EXPECT_NEAR(c->forwardSpeed, k.forward, 1e-4) << k.dx << " " << k.dy << " " << k.speed;
        EXPECT_NEAR(c->turnSpeed, k.turn, 1e-4) << k.dx << " " << k.dy;
        EXPECT_NEAR(c->turnAngle, k.turn * 3.0f, 1e-4);
        EXPECT_FLOAT_EQ(c->dragDy, float(-k.dy));
        qeNavMouseProc(view, WM_LBUTTONUP, 0, at(320 + k.dx, 400 + k.dy));
        EXPECT_EQ(c->mode, 0);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The footsteps heard the last drag and stopped at its release.
    EXPECT_EQ(n.sounds.ambient.back(), "stop man_turn");
}

TEST_F(NavMouse, TheDragClockStartsAtTheFirstMoveAndEasesWhileTheDragShrinks) {
    n.clock.set(1000000000800); // 1,000,000,000 s and 800 ms
    qeNavButtonDown(view, 0, 100, 400, 0);
    qeNavMouseMove(view, 100, 300);
    QeInstance *inst = n.instance();
    EXPECT_EQ(inst->dragStarted, 1);
    EXPECT_EQ(inst->dragClock.seconds, 1000000000);
    EXPECT_EQ(inst->dragClock.milliseconds, 800);
    n.clock.advance(900);
    qeNavMouseMove(view, 100, 250); // further away: the clock keeps its time
    EXPECT_EQ(inst->dragClock.milliseconds, 800);
    qeNavMouseMove(view, 100, 350); // back: a third of the 900 ms is given back
    EXPECT_EQ(inst->dragClock.seconds, 1000000001);
    EXPECT_EQ(inst->dragClock.milliseconds, 100);
    EXPECT_FLOAT_EQ(inst->lastDragDy, 50.0f);
}

TEST_F(NavMouse, TheSlideMovesSidewaysAndEveryMoveBelowThePressTiltsFurther) {
    qeNavButtonDown(view, 0x0004, 200, 200, 0);
    qeNavMouseMove(view, 150, 300);
    EXPECT_FLOAT_EQ(c->turnSpeed, 0.5f);
    EXPECT_FLOAT_EQ(c->forwardSpeed, 0.0f);
    EXPECT_FLOAT_EQ(c->pitch, 3.0f);
    qeNavMouseMove(view, 150, 300);
    EXPECT_FLOAT_EQ(c->pitch, 6.0f);
    qeNavMouseMove(view, 150, 5000);
    EXPECT_FLOAT_EQ(c->pitch, 80.0f);
    qeNavMouseMove(view, 150, -10000);
    EXPECT_FLOAT_EQ(c->pitch, -80.0f);
}

TEST_F(NavMouse, TheHookStaysOutWhenNavigationCannotMove) {
    // Disabled.
    c->enabled = 0;
    qeNavMouseProc(view, WM_LBUTTONDOWN, 0, at(10, 10));
    EXPECT_EQ(c->mode, 0);
    // Person mode without a person.
    c->enabled = 1;
    n.instance()->freeNavigation = 0;
    qeNavMouseProc(view, WM_LBUTTONDOWN, 0, at(10, 10));
    EXPECT_EQ(c->mode, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // A move without a drag, and another message, change nothing.
    n.instance()->freeNavigation = 1;
    qeNavMouseProc(view, WM_MOUSEMOVE, 0, at(50, 50));
    qeNavMouseProc(view, WM_RBUTTONUP, 0, at(50, 50));
    EXPECT_EQ(c->mode, 0);
    EXPECT_FLOAT_EQ(c->dragDx, 0.0f);
}

} // namespace
