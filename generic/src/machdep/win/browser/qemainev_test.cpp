// Tests of the frame's events: the per-tick work by load state, the URL
// request posted to the frame, dropped files, the navigation buttons as held
// keys and the turn button.
#include "framerun_fake.h"
#include "instance.h"
#include "qealloc.h"
#include "qemain.h"
#include "qemaincmd.h"
#include "qemainev.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "qeplugin.h"
#include "qetask.h"
#include "qewtcomp.h"
#include "qewt3d.h"
#include "world.h"
#include "qewtimgbtn.h"
#include "window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> calls; // the neighbours' calls the tick made

struct Events : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(160, 120);
    QeInstance *inst = FrameRun::record(npp);
    QeMainPanel *panel = inst->mainPanel;

    void SetUp() override {
        calls.clear();
        QeMainServices s{};
        s.soundUpdate = [](QeWorld *) { calls.push_back("sound"); };
        s.tickMovieTextures = [](QeWorld *) { calls.push_back("movies"); };
        qeSetMainServices(&s);
        qeSelectInstance(inst);
        ASSERT_NE(panel, nullptr);
    }
    // A button of the bars, which are not built here: a bare image button
    // without a window or images.
    QeWTComponent *button(int width = 0, int height = 0) {
        auto *b = &qeNew<QeWTImageButton>()->head;
        qeUFinitComponentWT(b, &panel->panel.head, 0, 0, width, height, inst);
        b->kind = QE_WT_IMAGEBUTTON;
        made.push_back(b);
        return b;
    }
    int raise(QeWTComponent *source, int code, intptr_t argument = 0, int x = 0, int y = 0) {
        QeWTEvent e{reinterpret_cast<intptr_t>(source), code, 0, argument, x, y, 0};
        return qeMainFrameEvent(&panel->panel.head, &e);
    }
    void TearDown() override {
        for (QeWTComponent *b : made)
            qeFree(b);
    }
    std::vector<QeWTComponent *> made;
};

TEST_F(Events, TheTickDoesTheWorldsWorkOnlyWhileLoaded) {
    struct Case {
        int state;                      // load state at the tick
        int raised;                     // critical-section count raised
        int wakeUps;                    // wake-ups queued after it
        std::vector<std::string> calls; // the neighbours it called
    };
    const Case cases[] = {
        {2, 0, 1, {"sound", "movies"}},
        {3, 0, 0, {}},
        {2, 1, 0, {"sound", "movies"}},
        {1, 0, 0, {}},
    };
    for (const Case &c : cases) {
        calls.clear();
        qeFreeTaskRequests(inst);
        inst->loadState = c.state;
        if (c.raised) qeSetCriticalSection(1);
        qeSelectInstance(inst);
        ASSERT_EQ(qePluginOpenURL("next.wrl"), 0);
        size_t sent = f.run->browser.getUrlCount();
        qeMainTick(inst);
        EXPECT_EQ(f.run->browser.getUrlCount(), sent + 1) << "state " << c.state;
        EXPECT_EQ(qeTaskQueueCount(inst, QE_TASK_WAKE_UP), c.wakeUps) << "state " << c.state;
        EXPECT_EQ(calls, c.calls) << "state " << c.state;
        EXPECT_EQ(inst->loadState, c.state) << "state 4 lasts only for the tick's work";
        if (c.raised) qeSetCriticalSection(0);
    }
    // Two ticks before the task thread runs leave one wake-up.
    qeFreeTaskRequests(inst);
    inst->loadState = 2;
    qeMainTick(inst);
    qeMainTick(inst);
    EXPECT_EQ(qeTaskQueueCount(inst, QE_TASK_WAKE_UP), 1);
    qeFreeTaskRequests(inst);
    inst->loadState = 1;
}

TEST_F(Events, TheFrameTimerTicksEvery20Ms) {
    inst->loadState = 2;
    f.run->pump(19);
    EXPECT_TRUE(calls.empty());
    f.run->pump(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"sound", "movies"}));
    qeFreeTaskRequests(inst);
    inst->loadState = 1;
}

TEST_F(Events, ARequestToLoadIsPostedToTheFrameAndOpenedUnlessStopping) {
    ASSERT_EQ(qeWFrequestLoadURL(inst, "file:///tmp/again.wrl", nullptr), 0);
    inst->stopping = 1; // a stop in progress refuses it (and frees it)
    f.run->pump(0);
    inst->stopping = 0;
    qeMainTick(inst);
    EXPECT_EQ(f.run->browser.getUrlCount(), 0u);

    ASSERT_EQ(qeWFrequestLoadURL(inst, "file:///tmp/again.wrl", nullptr), 0);
    f.run->pump(0);
    qeMainTick(inst);
    std::vector<FakeGetUrl> asked = f.run->browser.getUrls();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].url, "file:///tmp/again.wrl");
    EXPECT_EQ(asked[0].target, "_current");

    // A WM_USER+3 the frame did not post is not read.
    PostMessageA(inst->frame->window, WM_USER + 3, 0, 12345);
    f.run->pump(0);
    qeMainTick(inst);
    EXPECT_EQ(f.run->browser.getUrlCount(), 1u);

    // A URL longer than the request holds is refused, not cut into another one.
    for (size_t length : {size_t(300), size_t(QE_URL_SIZE)}) {
        const std::string longUrl = "file:///tmp/" + std::string(length - 16, 'a') + ".wrl";
        ASSERT_EQ(longUrl.size(), length);
        EXPECT_EQ(qeWFrequestLoadURL(inst, longUrl.c_str(), nullptr), -1) << length;
    }
    const std::string longest = "file:///" + std::string(QE_URL_SIZE - 13, 'a') + ".wrl";
    ASSERT_EQ(qeWFrequestLoadURL(inst, longest.c_str(), nullptr), 0) << "255 characters fit";
    f.run->pump(0);
    qeMainTick(inst);
    asked = f.run->browser.getUrls();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].url, longest);

    // One still queued when the instance goes is freed with it.
    ASSERT_EQ(qeWFrequestLoadURL(inst, "file:///tmp/later.wrl", nullptr), 0);
}

TEST_F(Events, OnlyAFileDroppedOnTheViewIsOpened) {
    std::string path = f.write("dropped.wrl", "#VRML V2.0 utf8\n");
    EXPECT_EQ(raise(button(), QE_WT_EV_DROP_FILE, reinterpret_cast<intptr_t>(path.c_str())), 0);
    EXPECT_EQ(
        raise(&panel->view->head, QE_WT_EV_DROP_FILE, reinterpret_cast<intptr_t>(path.c_str())), 1);
    qeMainTick(inst);
    std::vector<FakeGetUrl> asked = f.run->browser.getUrls();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].url, "file://" + path);
    EXPECT_EQ(raise(nullptr, QE_WT_EV_ENTER), 0);
}

TEST_F(Events, NavigationButtonsHoldTheirKeys) {
    QeWTComponent *forward = button(), *left = button(), *slide = button();
    panel->naviButtons[0][0] = forward;
    panel->naviButtons[1][2] = left;
    panel->naviButtons[2][0] = slide;

    EXPECT_EQ(raise(forward, QE_WT_EV_PRESS), 1);
    EXPECT_EQ(inst->keyState[16], 0x81);
    EXPECT_EQ(inst->keyState[38], 0x81);
    EXPECT_EQ(panel->groupHeld[0], 1);
    EXPECT_EQ(raise(forward, QE_WT_EV_RELEASE), 1);
    EXPECT_EQ(inst->keyState[16], 0x01) << "bit 7 cleared, bit 0 kept";
    EXPECT_EQ(inst->keyState[38], 0x01);
    EXPECT_EQ(panel->groupHeld[0], 0);
    raise(forward, QE_WT_EV_PRESS);
    EXPECT_EQ(inst->keyState[38], 0x80) << "bit 0 flips at each press";
    raise(forward, QE_WT_EV_RELEASE);

    EXPECT_EQ(raise(left, QE_WT_EV_PRESS), 1);
    EXPECT_EQ(inst->keyState[37], 0x81);
    uint8_t keys[256] = {};
    qeGetKeyStateArray(keys); // what navigation reads: the current instance's bytes
    EXPECT_EQ(keys[37], 0x81);
    EXPECT_EQ(keys[38], 0x00); // released
    EXPECT_EQ(raise(left, QE_WT_EV_RELEASE), 1);
    EXPECT_EQ(raise(slide, QE_WT_EV_PRESS), 1);
    EXPECT_EQ(inst->keyState[17], 0x81);
    EXPECT_EQ(raise(slide, QE_WT_EV_RELEASE), 0) << "its release is left to others";
    EXPECT_EQ(inst->keyState[17], 0x01);
    EXPECT_EQ(raise(button(), QE_WT_EV_PRESS), 0) << "a button of no group";
}

TEST_F(Events, TheTurnButtonChoosesItsPresetByWhereItIsPressed) {
    QeWTComponent *turn = button(40, 20);
    panel->toolButtons[QE_TOOL_TURN] = turn;
    struct Case {
        int pressX;   // press position in the button
        int releaseY; // release position
        int steps;    // the preset after the release
        float angle;
    };
    const Case cases[] = {
        {18, 5, 9, 10.0f}, {19, 5, 36, 10.0f}, {28, 5, 9, -10.0f},
        {1, 25, 0, 0.0f},  {0, 5, 0, 0.0f},
    };
    for (const Case &c : cases) {
        inst->turnSteps = 0;
        inst->turnAngle = 0.0f;
        QeWTEvent press{reinterpret_cast<intptr_t>(turn), QE_WT_EV_PRESS, 0, 0, c.pressX, 5, 0};
        QeWTEvent release{
            reinterpret_cast<intptr_t>(turn), QE_WT_EV_RELEASE, 0, 0, c.pressX, c.releaseY, 0};
        EXPECT_EQ(qeMainToolButton(turn, &press), 1);
        EXPECT_EQ(qeMainToolButton(turn, &release), 1);
        EXPECT_EQ(inst->turnSteps, c.steps) << c.pressX << "," << c.releaseY;
        EXPECT_FLOAT_EQ(inst->turnAngle, c.angle) << c.pressX << "," << c.releaseY;
    }
}

// A release the view kept for the tick (the world was held when it came) is
// handed on before a tool bar button or a menu command acts: a Control-click's
// glide starts before the HOME clicked after it, which then ends it. While
// the world is held, the release waits for the tick.
TEST_F(Events, TheViewsKeptReleaseComesBeforeAToolButtonOrAMenuCommand) {
    static std::vector<unsigned> handed; // what reached the mouse path
    QeWT3DServices s = qeUF3DServicesWT();
    const QeWT3DServices saved = s;
    s.mouseGesture = [](HWND, unsigned message, WPARAM, LPARAM, long) {
        handed.push_back(message);
    };
    qeUFset3DServicesWT(&s);
    QeWorld world{};
    inst->currentWorld = &world;
    QeWTComponent *home = button(20, 20);
    panel->toolButtons[QE_TOOL_HOME] = home;
    QeWTEvent press{reinterpret_cast<intptr_t>(home), QE_WT_EV_PRESS, 0, 0, 5, 5, 0};
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "a menu command" : "a tool button");
        handed.clear();
        inst->loadState = 4; // held by a tick: the view keeps the release
        SendMessageA(panel->view->head.window, WM_LBUTTONUP, MK_CONTROL, 5 << 16 | 5);
        if (byMenu) qeMainMenuCommand(inst, 1);
        else qeMainToolButton(home, &press);
        EXPECT_TRUE(handed.empty()) << "held: the release waits";
        inst->loadState = 2;
        if (byMenu) qeMainMenuCommand(inst, 1);
        else qeMainToolButton(home, &press);
        EXPECT_EQ(handed, std::vector<unsigned>{WM_LBUTTONUP});
    }
    inst->currentWorld = nullptr;
    inst->loadState = 1;
    qeUFset3DServicesWT(&saved);
}

} // namespace
