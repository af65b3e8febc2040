// Tests of the navigation context: when it is made, what a reset keeps, the
// current world's speed and switches, the world services it fills in, the
// footstep sounds, and the operations that start automatic motion.
#include "navctx.h"

#include "frontend_fake.h"
#include "funmf.h"
#include "navworld_fake.h"
#include "qeflags.h"
#include "soundseam_fake.h"
#include "world.h"
#include "window.h"
#include "worldsvc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture for the tests that need only a world and an instance on the stack. The world is not the
// instance's current one until a test calls enter(), so the same fixture serves both the case
// without a world and the case with one. QE_FLAG_ERROR is set after the reset because the tests
// count the error boxes.
struct NavContext : ::testing::Test {
    FakeFrontEnd fe;
    QeInstance instance{};
    QeWorld world{};

    void SetUp() override {
        qeResetFlags();
        qeSetFlagById(QE_FLAG_ERROR);
        fe.instance = &instance;
    }
    // The world is a plain member, so its context has to be released here; a test that made none
    // is fine, since the call ignores a world without one. Resetting the world services undoes
    // qeNavRegister, which would otherwise stay installed for the next test.
    void TearDown() override {
        qeNavFreeContext(&world);
        qeSetWorldServices(nullptr);
        qeResetFlags();
    }
    void enter() { instance.currentWorld = &world; }
};

// enter() is left out on purpose: the instance exists but has no current world, which must give
// exactly one box and leave the fixture's world untouched.
TEST_F(NavContext, InitWithoutCurrentWorldIsAFatalErrorAndMakesNothing) {
    qeNavInit();
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].text, "qeNavInit: can't get current world");
    EXPECT_EQ(world.naviContext, nullptr);
}

TEST_F(NavContext, FirstInitMakesTheContextLaterOnesOnlyStopWhatIsUnderWay) {
    FakeSoundSeam sounds;
    enter();
    qeNavInit();
    QeNaviContext *c = world.naviContext;
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->accelThresholdY, 150.0f);
    EXPECT_FLOAT_EQ(c->accelThresholdX, 150.0f);
    EXPECT_FLOAT_EQ(c->accelThresholdTime, 10000.0f);
    EXPECT_FLOAT_EQ(c->shakeStep, 0.2f);
    EXPECT_EQ(c->navInfoApplied, 0);
    EXPECT_EQ(c->mode, 0);
    EXPECT_EQ(c->enabled, 1);
    EXPECT_EQ(c->collisionSwitch, 1);
    EXPECT_EQ(c->walkSwitch, 0);
    ASSERT_NE(c->viewVolumeA, nullptr);
    ASSERT_NE(c->viewVolumeB, nullptr);
    EXPECT_EQ(c->viewVolumeA->count, 4);
    EXPECT_EQ(c->viewVolumeB->count, 4);
    // What a world file tuned, the switches, the tilt, the automatic kind
    // and the overview's pose survive a reset; the drag and the sounds stop.
    c->mode = 3;
    c->autoSteps = 7;
    c->autoKind = 2;
    c->pitch = 12.0f;
    c->savedPose.t = {1, 2, 3};
    c->forwardSpeed = 2.0f;
    c->turnSpeed = 1.0f;
    c->turnAngle = 3.0f;
    c->dragDy = 40.0f;
    c->accelThresholdX = 10.0f;
    c->navInfoApplied = 1;
    c->walkSwitch = 1;
    // The drag's clock state lives in the instance, not in the context, so the reset has to clear
    // both places.
    instance.dragStarted = 1;
    instance.lastDragDy = 80.0f;
    // The first qeNavInit already stopped the sounds; clearing the record leaves only what the
    // second call does.
    sounds.ambient.clear();
    qeNavInit();
    // The same pointer proves that the second call reused the context instead of making a new one,
    // which would have lost the tuning and the switches.
    EXPECT_EQ(world.naviContext, c);
    EXPECT_EQ(c->mode, 0);
    EXPECT_EQ(c->autoSteps, 0);
    EXPECT_FLOAT_EQ(c->forwardSpeed, 0.0f);
    EXPECT_FLOAT_EQ(c->turnSpeed, 0.0f);
    EXPECT_FLOAT_EQ(c->turnAngle, 0.0f);
    EXPECT_FLOAT_EQ(c->dragDy, 0.0f);
    EXPECT_EQ(instance.dragStarted, 0);
    EXPECT_FLOAT_EQ(instance.lastDragDy, 0.0f);
    // Only the steps are dropped, not the kind: 2 is QE_NAV_AUTO_OVERVIEW, so a reset during the
    // overview still leaves the context knowing that it is there and which pose to go back to.
    EXPECT_EQ(c->autoKind, 2);
    EXPECT_FLOAT_EQ(c->pitch, 12.0f);
    EXPECT_FLOAT_EQ(c->savedPose.t.y, 2.0f);
    EXPECT_FLOAT_EQ(c->accelThresholdX, 10.0f);
    EXPECT_EQ(c->navInfoApplied, 1);
    EXPECT_EQ(c->walkSwitch, 1);
    EXPECT_EQ(sounds.ambient, (std::vector<std::string>{"stop man_slow", "stop man_middle",
                                                        "stop man_fast", "stop man_turn"}));
    EXPECT_TRUE(fe.boxes.empty());
}

// A namespace-scope counter, because the service is a plain function pointer and a lambda with
// captures does not convert to one. The test zeroes it before use.
int menuUpdates = 0;

TEST_F(NavContext, SpeedSwitchesAndPersonModeGoToTheCurrentWorld) {
    qeSetFlagById(QE_FLAG_WARNING);
    QeNavServices menus{};
    menus.updateNavSwitchMenu = [] { ++menuUpdates; };
    qeNavSetServices(&menus);
    menuUpdates = 0;
    // Neither call may reach the fixture's world or the menu hook while no world is current; the
    // count of 0 checked further down covers this switch call too.
    qeUFsetBrowserNavigationSpeed(3.0f); // no world: nothing
    qeNavSetCollisionAndWalk(0, 1);
    EXPECT_FLOAT_EQ(world.navigationSpeed, 0.0f);
    EXPECT_FLOAT_EQ(qeUFgetBrowserNavigationSpeed(), 0.0f);
    ASSERT_FALSE(fe.log.empty());
    EXPECT_NE(fe.log.back().find("qeUFgetBrowserNavigationSpeed : world is NULL."),
              std::string::npos);
    enter();
    qeUFsetBrowserNavigationSpeed(3.0f);
    EXPECT_FLOAT_EQ(world.navigationSpeed, 3.0f);
    EXPECT_FLOAT_EQ(qeUFgetBrowserNavigationSpeed(), 3.0f);
    // A current world is not enough for the switches: they live in the context, so before
    // qeNavInit the call must neither create one nor refresh the menus. The speed above was stored
    // because it belongs to the world itself.
    qeNavSetCollisionAndWalk(0, 1); // no context yet: nothing
    EXPECT_EQ(world.naviContext, nullptr);
    EXPECT_EQ(menuUpdates, 0);
    qeNavInit();
    qeNavSetCollisionAndWalk(0, 1);
    int collision = -1, walk = -1;
    qeNavGetCollisionAndWalk(&collision, &walk);
    EXPECT_EQ(collision, 0);
    EXPECT_EQ(walk, 1);
    qeNavSetWalk(0); // collision kept
    qeNavGetCollisionAndWalk(&collision, &walk);
    EXPECT_EQ(collision, 0);
    EXPECT_EQ(walk, 0);
    // One update came from qeNavSetCollisionAndWalk after the init and one from qeNavSetWalk; the
    // two calls that had no context added none.
    EXPECT_EQ(menuUpdates, 2);
    // freeNavigation is the inverse of person mode: 1 moves the camera, 0 the person. It already
    // reads 1 here, before the first qeNavSetPersonMode.
    EXPECT_EQ(instance.freeNavigation, 1);
    qeNavSetPersonMode(1);
    EXPECT_EQ(instance.freeNavigation, 0);
    qeNavSetPersonMode(0);
    EXPECT_EQ(instance.freeNavigation, 1);
    // The services outlast the test, so the defaults are put back; otherwise later tests would
    // keep calling this counter.
    qeNavSetServices(nullptr);
}

TEST_F(NavContext, RegisteredServicesMakeAndFreeTheContextOfTheWorldGiven) {
    qeNavRegister();
    // enter() is never called here, so a navInit that fell back on the current world would fail
    // this test.
    qeWorldServices().navInit(&world); // the world a file is read into, not current
    ASSERT_NE(world.naviContext, nullptr);
    qeWorldServices().navFreeContext(&world);
    EXPECT_EQ(world.naviContext, nullptr);
    qeWorldServices().navFreeContext(&world); // none: ignored
    // A null world is reported by an error box, and it is the only one: the calls before it must
    // have raised none.
    qeWorldServices().navInit(nullptr);
    ASSERT_EQ(fe.boxes.size(), 1u);
}

// A file's declaration tunes once; instances tune only a declared context;
// nothing is tuned without a context, and a new context takes a declaration
// again.
TEST_F(NavContext, AFilesTuningDeclaresOnceAndInstancesFollowTheDeclaration) {
    qeNavRegister();
    // As the checks below show, the first member tells a declaration (1) from an instance (0), and
    // the second and fourth say whether the value after them is given. So this one sets the pixel
    // thresholds to 40 and leaves the time alone, while the next sets only the time, to 500.
    const QeNavTuning declare{1, 1, 40.0f, 0, 0.0f};
    const QeNavTuning instance{0, 0, 0.0f, 1, 500.0f};
    EXPECT_EQ(qeWorldServices().navTune(&world, &declare), -1);
    EXPECT_EQ(qeWorldServices().navTune(nullptr, &declare), -1);
    qeWorldServices().navInit(&world);
    QeNaviContext *c = world.naviContext;
    // The result is the declared switch before the call, not success: 0 comes back both for this
    // refused instance and for the declaration accepted below. Only the threshold shows which of
    // them took effect.
    EXPECT_EQ(qeWorldServices().navTune(&world, &instance), 0); // undeclared: refused
    EXPECT_FLOAT_EQ(c->accelThresholdTime, 10000.0f);
    EXPECT_EQ(qeWorldServices().navTune(&world, &declare), 0);
    EXPECT_EQ(c->navInfoApplied, 1);
    EXPECT_FLOAT_EQ(c->accelThresholdY, 40.0f);
    EXPECT_FLOAT_EQ(c->accelThresholdX, 40.0f);
    EXPECT_FLOAT_EQ(c->accelThresholdTime, 10000.0f); // not given: kept
    const QeNavTuning again{1, 1, 7.0f, 0, 0.0f};
    EXPECT_EQ(qeWorldServices().navTune(&world, &again), 1); // declared: refused
    EXPECT_FLOAT_EQ(c->accelThresholdX, 40.0f);
    EXPECT_EQ(qeWorldServices().navTune(&world, &instance), 1);
    EXPECT_FLOAT_EQ(c->accelThresholdTime, 500.0f);
    // The declared switch goes away with the context, so the declaration refused above as a second
    // one is accepted by the new context and sets 7.
    qeNavFreeContext(&world);
    qeWorldServices().navInit(&world);
    EXPECT_EQ(qeWorldServices().navTune(&world, &again), 0);
    EXPECT_FLOAT_EQ(world.naviContext->accelThresholdY, 7.0f);
}

// The footsteps follow the forward speed of a walk drag, the turn sound its
// turn; anything but a walk drag outside automatic motion stops all four.
TEST(NavSounds, FootstepsFollowTheWalkingSpeed) {
    FakeNavWorld n;
    QeNaviContext *c = n.context();
    // One row of the table: the context's state, then the calls expected on the sounds, in order.
    // Both speeds carry a sign.
    struct Case {
        int mode;
        int autoKind;
        float forward;
        float turn;
        std::vector<std::string> heard;
    };
    const std::vector<std::string> silence{"stop man_slow", "stop man_middle", "stop man_fast",
                                           "stop man_turn"};
    // Each row expects one call for each of the four sounds, in a fixed order, with at most one
    // play among them. The forward rows probe the bands by magnitude: 0.19 is silent, 0.2 is slow,
    // 0.9 is middle in both directions and 1.8 is fast. The last two rows have speeds that would
    // be heard, but a slide drag or an automatic kind silences them.
    const Case cases[] = {
        {1, 0, 0.9f, 0, {"stop man_slow", "play man_middle", "stop man_fast", "stop man_turn"}},
        {1, 0, -0.9f, 0, {"stop man_slow", "play man_middle", "stop man_fast", "stop man_turn"}},
        {1, 0, 0.2f, 0, {"play man_slow", "stop man_middle", "stop man_fast", "stop man_turn"}},
        {1, 0, -1.8f, 0, {"stop man_slow", "stop man_middle", "play man_fast", "stop man_turn"}},
        {1, 0, 0.19f, 0, silence},
        {1, 0, 0, 0.95f, {"stop man_slow", "stop man_middle", "stop man_fast", "play man_turn"}},
        {1, 0, 0, -0.9f, silence},
        {3, 0, 1.0f, 1.0f, silence},
        {1, 1, 1.0f, 1.0f, silence},
    };
    for (const Case &k : cases) {
        c->mode = k.mode;
        c->autoKind = k.autoKind;
        c->forwardSpeed = k.forward;
        c->turnSpeed = k.turn;
        // Without this the record would still hold the calls of the rows before.
        n.sounds.ambient.clear();
        EXPECT_EQ(qeNavUpdateMotionSounds(), 0);
        EXPECT_EQ(n.sounds.ambient, k.heard) << k.mode << " " << k.forward << " " << k.turn;
    }
}

TEST(NavControl, ShakeAutoMoveAndStatusStartOnlyWhenNothingElseRuns) {
    FakeNavWorld n;
    QeObj *person = n.addPerson(0, 1.5f, 10);
    QeNaviContext *c = n.context();
    int moving = -1, gliding = -1;
    qeNavGetMoveStatus(&moving, &gliding);
    EXPECT_EQ(moving, 0);
    EXPECT_EQ(gliding, 0);
    EXPECT_EQ(qeNavStartShake(nullptr, 3.0f), -1);
    // A shake takes a quarter of the value asked for at each step, so 3.0 gives the 0.75 checked
    // below, over 10 steps.
    EXPECT_EQ(qeNavStartShake(person, 3.0f), 0);
    EXPECT_EQ(c->autoKind, QE_NAV_AUTO_SHAKE);
    EXPECT_EQ(c->autoSteps, 10);
    EXPECT_FLOAT_EQ(c->shakeStep, 0.75f);
    // The refused call must also leave the running shake alone: had it been stored, the step would
    // now read 0.25.
    EXPECT_EQ(qeNavStartShake(person, 1.0f), -1); // one at a time
    EXPECT_FLOAT_EQ(c->shakeStep, 0.75f);
    qeNavGetMoveStatus(&moving, &gliding);
    EXPECT_EQ(moving, 1);
    EXPECT_EQ(gliding, 1);
    // Nothing steps the world in this test, so the shake is ended by hand. The refusal at the end
    // is then due to the glide alone.
    c->autoKind = 0;
    c->autoSteps = 0;
    const QeSFVec3f to{3, 1.5f, 0}, facing{1, 0, 0};
    qeNavSetAutoMove(person, &to, &facing);
    EXPECT_EQ(c->mode, QE_NAV_GLIDE);
    EXPECT_EQ(c->autoSteps, 30);
    EXPECT_FLOAT_EQ(c->targetPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(c->targetDirection.x, 1.0f);
    EXPECT_EQ(qeNavStartShake(person, 3.0f), -1); // a glide runs
}

TEST(NavControl, DisablingMidDragReleasesTheMouseAndEndsTheDrag) {
    FakeNavWorld n;
    // Mouse capture needs a real window, so the test opens a display and a small top-level view.
    // The drag itself is set up through the context's fields and SetCapture, without a button
    // press.
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND view = qeWinCreateTopLevel(display, nullptr, "", 64, 64, nullptr);
    QeNaviContext *c = n.context();
    c->mode = QE_NAV_WALK;
    c->autoSteps = 4;
    SetCapture(view);
    EXPECT_EQ(qeNavDisable(), 1);
    EXPECT_EQ(c->mode, 0);
    EXPECT_EQ(c->autoSteps, 0);
    EXPECT_EQ(c->enabled, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // Both switches return the previous value, so the second qeNavDisable and the first
    // qeNavEnable give 0, and only the second qeNavEnable gives 1.
    EXPECT_EQ(qeNavDisable(), 0);
    EXPECT_EQ(qeNavEnable(), 0);
    EXPECT_EQ(qeNavEnable(), 1);
    qeWinCloseDisplay(display);
}

} // namespace
