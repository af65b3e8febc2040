// Tests of the 3-D panel's overlays on a loaded world: the frame rate and the
// progress bar over the picture, the tick timer re-timed by a drawn frame,
// the message line, the border blink asked for by WM_USER+5, and the radar of
// a shared world; and that a world nothing moves in is not drawn again.
#include "framerun_fake.h"
#include "frontend.h"
#include "frametime.h"
#include "instance.h"
#include "qemain3d.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "windriver.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string box = "#VRML V2.0 utf8\n"
                        "Shape { appearance Appearance { material Material {\n"
                        "  diffuseColor 1 0 0 emissiveColor 1 0 0 } }\n"
                        "  geometry Box { size 1 1 1 } }\n";

struct Panel : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(240, 200);
    QeInstance *inst = FrameRun::record(npp);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;

    void SetUp() override {
        f.deliver(npp, f.write("box.wrl", box));
        ASSERT_TRUE(f.waitLoaded(inst));
        ASSERT_EQ(inst->loadState, 2);
        f.tick(inst, 2);
    }
    QeWT3DWindow *view() { return inst->mainPanel->view; }
    void snap() { pixels = f.picture(npp, &w, &h); }
    // Pixels of the colour inside the view's rectangle (x, y, width, height).
    int count(COLORREF c, int x, int y, int width, int height) {
        const QeWTComponent &v = view()->head;
        int n = 0;
        for (int py = v.y + y; py < v.y + y + height && py < h; ++py)
            for (int px = v.x + x; px < v.x + x + width && px < w; ++px)
                n += (pixels[size_t(py) * w + px] & 0xFFFFFF) == c;
        return n;
    }
};

TEST_F(Panel, TheFrameRateAndTheProgressBarsShowOverTheWorld) {
    view()->msPerFrame = 40.0f; // a rate was counted
    qeNoteWorldChange();
    f.tick(inst, 1);
    snap();
    const QeWTComponent &v = view()->head;
    EXPECT_GT(count(0xFFFFFF, 0, 0, 70, 14), 20) << "the fps text at the top left";
    EXPECT_EQ(count(0x00FFFF, v.width - 4, 0, 4, v.height), 0) << "no bars once loaded";
    inst->loadPhase = 3; // as the loader has it at its end
    inst->loadTotal = 4;
    inst->loadPendingTextures = 2;
    qeNoteWorldChange();
    f.tick(inst, 1);
    snap();
    EXPECT_GT(count(0x00FFFF, v.width - 4, 0, 2, v.height), v.height / 2)
        << "the objects' bar full, in yellow, along the right edge";
    EXPECT_GT(count(0x0000FF, v.width - 2, 0, 2, v.height), v.height / 2)
        << "the textures' bar beside it, in red";
    inst->loadPhase = inst->loadTotal = inst->loadPendingTextures = 0;
}

TEST_F(Panel, ADrawnFrameRestartsTheTickAsTheInstanceCountWithItsPeriod) {
    f.open(100, 80);
    f.open(100, 80); // three instances
    view()->frameInterval = 30;
    qeNoteWorldChange();
    f.tick(inst, 1);
    EXPECT_EQ(inst->frame->timerId, 3u);
    EXPECT_EQ(qeWinDriverTimerPeriod(inst->frame->window, 3), 230u);
    EXPECT_EQ(qeWinDriverTimerPeriod(inst->frame->window, 1), 0u) << "the 20 ms timer went";
}

TEST_F(Panel, TheMessageLineShowsItsTextNearTheBottom) {
    const QeWTComponent &v = view()->head;
    snap();
    const int before = count(0xFFFFFF, 0, v.height - 30, v.width, 30);
    qeSelectInstance(inst);
    qeUFshowStickyMessage("Hello there");
    f.tick(inst, 1);
    snap();
    EXPECT_GT(count(0xFFFFFF, 0, v.height - 30, v.width, 30), before + 8);
    qeSelectInstance(inst);
    qeUFclear3DMessage(nullptr);
    f.tick(inst, 1);
    snap();
    EXPECT_EQ(count(0xFFFFFF, 0, v.height - 30, v.width, 30), before);
}

TEST_F(Panel, UserFiveBlinksTheBorder) {
    const QeWTComponent &v = view()->head;
    PostMessageA(v.window, WM_USER + 5, 0, 0x00FF00);
    f.tick(inst, 1);
    snap();
    EXPECT_GT(count(0x00FF00, 0, 0, 3, v.height), v.height) << "shown";
    f.tick(inst, 14);
    snap();
    EXPECT_EQ(count(0x00FF00, 0, 0, 3, v.height), 0) << "hidden after a period";
    f.tick(inst, 13);
    snap();
    EXPECT_GT(count(0x00FF00, 0, 0, 3, v.height), v.height) << "shown again";
    f.tick(inst, 13);
    snap();
    EXPECT_EQ(count(0x00FF00, 0, 0, 3, v.height), 0) << "ended";
}

void everyoneIsMe(QeWorld *world, QeWTRadarVisit visit, void *data) {
    visit(world->personRoot, data);
}

TEST_F(Panel, TheRadarShowsInASharedWorldWhileConnected) {
    const QeWTComponent &v = view()->head;
    const int side = v.width / 5;
    const int x = v.width - side - 4;
    snap();
    EXPECT_EQ(count(0x7F7F7F, x, 0, side, side), 0) << "not a shared world";
    int (*wasShared)(QeWorld *) = qeMainSvc().isMultiUserWorld;
    QeMainServices shared{};
    shared.isMultiUserWorld = [](QeWorld *) { return 1; };
    qeSetMainServices(&shared);
    qeUFsetRadarPeopleWT(everyoneIsMe);
    inst->radarShown = 1;
    inst->diriState = 2;
    qeNoteWorldChange();
    f.tick(inst, 1);
    snap();
    EXPECT_GT(count(0x7F7F7F, x, 0, side, side), 20) << "circle and cross";
    EXPECT_GT(count(0x0000FF, x + side / 2 - 1, side / 2 - 1, 6, 6), 4) << "the user at the centre";
    inst->diriState = 0;
    inst->radarShown = 0;
    qeUFsetRadarPeopleWT(nullptr);
    shared.isMultiUserWorld = wasShared;
    qeSetMainServices(&shared);
}

// A world standing still costs no frames once its first picture is shown,
// whatever the navigation, with the eye looking down on a floor (which the
// walk keeps levelling and tilting back) or up at nothing.
TEST(StillWorld, DrawsNoFrameOverAHundredTicksInAnyNavigation) {
    struct Case {
        const char *type;        // NavigationInfo type
        const char *orientation; // the Viewpoint's
    };
    const Case cases[] = {
        {"WALK", "1 0 0 -0.5"}, {"WALK", "1 0 0 0.4"}, {"WALK", "0 0 1 0"},
        {"FLY", "1 0 0 -0.5"},  {"EXAMINE", "1 0 0 -0.5"}, {"NONE", "1 0 0 -0.5"},
    };
    for (const Case &k : cases) {
        FrameRun f;
        NPP npp = f.open(160, 120);
        QeInstance *inst = FrameRun::record(npp);
        const std::string world =
            std::string("#VRML V2.0 utf8\nNavigationInfo { type \"") + k.type +
            "\" }\nViewpoint { position 0 1.6 6 orientation " + k.orientation +
            " }\nShape { geometry IndexedFaceSet { coord Coordinate {\n"
            "  point [ -20 0 -20, -20 0 20, 20 0 20, 20 0 -20 ] } coordIndex [ 0 1 2 3 -1 ] } }\n"
            "Transform { translation 0 1 -4 children Shape { geometry Box { } } }\n";
        ASSERT_TRUE(f.openWorld(npp, "still.wrl", world)) << k.type;
        f.tick(inst, 20); // the first picture, the person settling on the floor
        const uint32_t shown = inst->framesDrawn.load();
        EXPECT_GT(shown, 0u) << k.type << " " << k.orientation;
        f.tick(inst, 100);
        EXPECT_EQ(inst->framesDrawn.load(), shown) << k.type << " " << k.orientation;
        // A move is still drawn.
        qeNoteWorldChange();
        f.tick(inst, 1);
        EXPECT_EQ(inst->framesDrawn.load(), shown + 1) << k.type << " " << k.orientation;
    }
}

} // namespace
