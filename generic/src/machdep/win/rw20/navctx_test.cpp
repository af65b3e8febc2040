// Tests of the navigation context: when it is made, what a reset keeps, the
// current world's speed and switches, and the world services it fills in.
#include "navctx.h"

#include "frontend_fake.h"
#include "qeflags.h"
#include "world.h"
#include "worldsvc.h"

#include <gtest/gtest.h>

namespace {

struct NavContext : ::testing::Test {
    FakeFrontEnd fe;
    QeInstance instance{};
    QeWorld world{};

    void SetUp() override {
        qeResetFlags();
        qeSetFlagById(QE_FLAG_ERROR);
        fe.instance = &instance;
    }
    void TearDown() override {
        qeNavFreeContext(&world);
        qeSetWorldServices(nullptr);
        qeResetFlags();
    }
    void enter() { instance.currentWorld = &world; }
};

TEST_F(NavContext, InitWithoutCurrentWorldIsAFatalErrorAndMakesNothing) {
    qeNavInit();
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].text, "qeNavInit: can't get current world");
    EXPECT_EQ(world.naviContext, nullptr);
}

TEST_F(NavContext, FirstInitMakesTheContextLaterOnesOnlyStopWhatIsUnderWay) {
    enter();
    qeNavInit();
    QeNaviContext *c = world.naviContext;
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->accelThresholdY, 150.0f);
    EXPECT_FLOAT_EQ(c->accelThresholdX, 150.0f);
    EXPECT_FLOAT_EQ(c->accelThresholdTime, 10000.0f);
    EXPECT_EQ(c->navInfoApplied, 0);
    EXPECT_EQ(c->mode, 0);
    EXPECT_EQ(c->collisionSwitch, 1);
    EXPECT_EQ(c->walkSwitch, 0);
    // What a world file tuned and the switches survive a reset.
    c->mode = 3;
    c->autoSteps = 7;
    c->forwardSpeed = 2.0f;
    c->dragDy = 40.0f;
    c->accelThresholdX = 10.0f;
    c->navInfoApplied = 1;
    c->walkSwitch = 1;
    qeNavInit();
    EXPECT_EQ(world.naviContext, c);
    EXPECT_EQ(c->mode, 0);
    EXPECT_EQ(c->autoSteps, 0);
    EXPECT_FLOAT_EQ(c->forwardSpeed, 0.0f);
    EXPECT_FLOAT_EQ(c->dragDy, 0.0f);
    EXPECT_FLOAT_EQ(c->accelThresholdX, 10.0f);
    EXPECT_EQ(c->navInfoApplied, 1);
    EXPECT_EQ(c->walkSwitch, 1);
    EXPECT_TRUE(fe.boxes.empty());
}

TEST_F(NavContext, SpeedAndSwitchesGoToTheCurrentWorld) {
    qeUFsetBrowserNavigationSpeed(3.0f); // no world: nothing
    qeNavSetCollisionAndWalk(0, 1);
    EXPECT_FLOAT_EQ(world.navigationSpeed, 0.0f);
    enter();
    qeUFsetBrowserNavigationSpeed(3.0f);
    EXPECT_FLOAT_EQ(world.navigationSpeed, 3.0f);
    qeNavSetCollisionAndWalk(0, 1); // no context yet: nothing
    EXPECT_EQ(world.naviContext, nullptr);
    qeNavInit();
    qeNavSetCollisionAndWalk(0, 1);
    EXPECT_EQ(world.naviContext->collisionSwitch, 0);
    EXPECT_EQ(world.naviContext->walkSwitch, 1);
}

TEST_F(NavContext, RegisteredServicesMakeAndFreeTheContextOfTheWorldGiven) {
    qeNavRegister();
    qeWorldServices().navInit(&world); // the world a file is read into, not current
    ASSERT_NE(world.naviContext, nullptr);
    qeWorldServices().navFreeContext(&world);
    EXPECT_EQ(world.naviContext, nullptr);
    qeWorldServices().navFreeContext(&world); // none: ignored
    qeWorldServices().navInit(nullptr);
    ASSERT_EQ(fe.boxes.size(), 1u);
}

// A file's declaration tunes once; instances tune only a declared context;
// nothing is tuned without a context, and a new context takes a declaration
// again.
TEST_F(NavContext, AFilesTuningDeclaresOnceAndInstancesFollowTheDeclaration) {
    qeNavRegister();
    const QeNavTuning declare{1, 1, 40.0f, 0, 0.0f};
    const QeNavTuning instance{0, 0, 0.0f, 1, 500.0f};
    EXPECT_EQ(qeWorldServices().navTune(&world, &declare), -1);
    EXPECT_EQ(qeWorldServices().navTune(nullptr, &declare), -1);
    qeWorldServices().navInit(&world);
    QeNaviContext *c = world.naviContext;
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
    qeNavFreeContext(&world);
    qeWorldServices().navInit(&world);
    EXPECT_EQ(qeWorldServices().navTune(&world, &again), 0);
    EXPECT_FLOAT_EQ(world.naviContext->accelThresholdY, 7.0f);
}

} // namespace
