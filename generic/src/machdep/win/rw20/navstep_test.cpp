// Tests of the navigation step: walk drags move and turn the person, glides
// close in on their target, the shake comes back, the overview rises and
// returns onto its pose, the view keeps its tilt, and the helpers that face
// a heading, measure the tilt and cast rays from the eye.
#include "navstep.h"

#include "navctx.h"
#include "navworld_fake.h"
#include "objtrans.h"
#include "qevec.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

void expectNear(const QeSFVec3f &a, const QeSFVec3f &b, double eps, const char *what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// The direction the active camera looks in.
QeSFVec3f lookOf(const QeRotateTrans &pose) {
    return {-pose.r.m[6], -pose.r.m[7], -pose.r.m[8]};
}

// A walk drag of dx, dy pixels (left and up positive) at the given speeds.
void drag(QeNaviContext *c, QeInstance *inst, float dx, float dy, float forward, float turn) {
    c->mode = QE_NAV_WALK;
    c->dragDx = dx;
    c->dragDy = dy;
    c->forwardSpeed = forward;
    c->turnSpeed = turn;
    c->turnAngle = turn * 3.0f;
    inst->dragStarted = 1;
    qeGetCurrentFtime(&inst->dragClock);
}

TEST(NavStep, AWalkDragMovesAlongTheViewTurnsAcrossItOrDoesBoth) {
    struct Case {
        float dx, dy;     // the drag
        float forward;    // units per second
        float turn;       // turn value: degrees a step / 3
        QeSFVec3f eye;    // where the eye is after one step of a second
        float yawDegrees; // how far it turned to the left
    };
    const Case cases[] = {
        {0, 150, 1.0f, 0, {0, 1.5f, 9}, 0},      // straight ahead
        {0, -300, -2.0f, 0, {0, 1.5f, 12}, 0},   // backwards
        {150, 0, 0, 1.0f, {0, 1.5f, 10}, 3},     // a turn on the spot
        {150, 150, 1.0f, 1.0f, {0, 1.5f, 9}, 3}, // diagonal: both
        {0, 0, 0, 0, {0, 1.5f, 10}, 0},          // no drag, no move
    };
    for (const Case &k : cases) {
        FakeNavWorld n;
        n.addPerson(0, 1.5f, 10);
        drag(n.context(), n.instance(), k.dx, k.dy, k.forward, k.turn);
        n.step();
        const QeRotateTrans pose = n.eyePose();
        expectNear(pose.t, k.eye, 1e-4, "eye");
        const QeSFVec3f look = lookOf(pose);
        const double yaw = std::atan2(-look.x, -look.z) * 180.0 / M_PI;
        EXPECT_NEAR(yaw, k.yawDegrees, 1e-3) << k.dx << " " << k.dy;
    }
}

TEST(NavStep, ALongDragKeepsSpeedingUpAndAnUnmovedPressOnlyEndsAGlide) {
    FakeNavWorld n;
    n.addPerson(0, 1.5f, 10);
    QeNaviContext *c = n.context();
    drag(c, n.instance(), 0, 150, 1.0f, 0);
    n.clock.advance(19000); // with the step's second, twice the threshold time
    n.step();
    // ((2 - 0.88)^2 x 2 + 1) x 0.1 more, and again every step
    EXPECT_NEAR(c->forwardSpeed, 1.0f + 0.35088f, 1e-4);
    // A press that has not moved yet ends a glide without moving.
    c->mode = QE_NAV_WALK;
    c->forwardSpeed = c->turnSpeed = 0;
    c->autoSteps = 7;
    n.instance()->dragStarted = 0;
    const QeSFVec3f before = n.eyePose().t;
    n.step();
    EXPECT_EQ(c->autoSteps, 0);
    expectNear(n.eyePose().t, before, 1e-6, "unmoved");
}

TEST(NavStep, AGlideClosesInOnItsTargetAndEnds) {
    FakeNavWorld n;
    QeObj *person = n.addPerson(0, 1.5f, 10);
    const QeSFVec3f target{10, 1.5f, 10}, facing{1, 0, 0};
    qeNavSetAutoMove(person, &target, &facing);
    for (int i = 0; i < 30; ++i)
        n.step();
    const QeRotateTrans pose = n.eyePose();
    EXPECT_NEAR(10 - pose.t.x, 0.0124, 2e-4); // 10 x 0.8^30
    EXPECT_NEAR(pose.t.z, 10, 1e-4);
    const QeSFVec3f look = lookOf(pose);
    EXPECT_NEAR(look.x, 1, 1e-3); // facing the direction asked for
    EXPECT_EQ(n.context()->mode, 0);
    EXPECT_EQ(n.context()->autoSteps, 0);
}

TEST(NavStep, TheShakeGoesSidewaysAndComesBack) {
    FakeNavWorld n;
    QeObj *person = n.addPerson(2, 1.5f, 10);
    ASSERT_EQ(qeNavStartShake(person, 3.0f), 0);
    float furthest = 2;
    for (int i = 0; i < 10; ++i) {
        n.step();
        furthest = std::max(furthest, n.eyePose().t.x);
    }
    EXPECT_NEAR(furthest, 2 + 4 * 0.75f, 1e-4);
    expectNear(n.eyePose().t, {2, 1.5f, 10}, 1e-4, "back");
    EXPECT_EQ(n.context()->autoKind, 0);
    EXPECT_EQ(qeNavStartShake(person, 3.0f), 0); // over: another may start
}

TEST(NavStep, TheOverviewRisesAboveTheWorldAndGlidesBackOntoItsPose) {
    FakeNavWorld n;
    EXPECT_EQ(qeNavFitWorldInView(n.world()), -1); // no person to lift
    n.addPerson(3, 1.5f, 12);
    const float box[6] = {-10, 0, -10, 10, 2, 10};
    std::copy(box, box + 6, n.world()->boundingBox);
    QeNaviContext *c = n.context();
    const QeRotateTrans start = n.eyePose();
    ASSERT_EQ(qeNavFitWorldInView(n.world()), 1);
    EXPECT_EQ(c->autoKind, QE_NAV_AUTO_RISE);
    EXPECT_EQ(c->autoSteps, 10);
    EXPECT_FLOAT_EQ(c->overviewRadius, 10.0f);
    EXPECT_FLOAT_EQ(c->targetPosition.y, 11.5f); // risen by 10
    for (int i = 0; i < 10; ++i)
        n.step();
    EXPECT_EQ(c->autoKind, QE_NAV_AUTO_OVERVIEW);
    EXPECT_GT(n.eyePose().t.y, 10.0f);
    EXPECT_GT(c->pitch, 40.0f); // looking down onto the world
    ASSERT_EQ(qeNavFitWorldInView(n.world()), 0);
    EXPECT_EQ(c->autoKind, QE_NAV_AUTO_OVERVIEW);
    for (int i = 0; i < 10; ++i)
        n.step();
    const QeRotateTrans back = n.eyePose();
    expectNear(back.t, start.t, 1e-5, "position");
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(back.r.m[i], start.r.m[i], 1e-5) << i;
    EXPECT_EQ(c->autoKind, 0);
    EXPECT_FLOAT_EQ(c->pitch, 0.0f);
}

TEST(NavStep, TheViewKeepsItsTiltAndExamineWorldsDoNotMove) {
    FakeNavWorld n;
    n.addPerson(0, 1.5f, 10);
    QeNaviContext *c = n.context();
    c->pitch = 30;
    n.step();
    n.step();
    EXPECT_NEAR(qeNavGetPitch(n.eye), 30.0f, 1e-3);
    n.world()->navigationType = 1; // "EXAMINE"
    drag(c, n.instance(), 0, 150, 1.0f, 0);
    n.step();
    EXPECT_NEAR(n.eyePose().t.z, 10, 1e-5);
}

TEST(NavHelpers, HeadingLevelAndPitchOfAnObject) {
    FakeNavWorld n;
    QeObj *obj = n.s.group(qeGEvrmlTransform);
    const QeSFVec3f d{0.6f, 0, 0.8f};
    qeNavSetHeading(obj, &d);
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    const float rows[9] = {0.8f, 0, -0.6f, 0, 1, 0, 0.6f, 0, 0.8f};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(wrt.r.m[i], rows[i], 1e-6) << i;
    EXPECT_NEAR(qeNavGetPitch(obj), 0.0f, 1e-4);
    // Tilted 30 degrees down (looking along -z row): the pitch says so, and
    // levelling keeps only the heading.
    QeMat3 tilt;
    const QeSFVec3f x{1, 0, 0};
    qeMat3fromAxisAngle(&x, -M_PI / 6, &tilt);
    qeObjectRotate(obj, &tilt, QE_COORD_OWN, 1);
    EXPECT_NEAR(qeNavGetPitch(obj), 30.0f, 1e-3);
    qeNavLevelObject(obj);
    getQeObjWRT(&wrt, obj);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(wrt.r.m[i], rows[i], 1e-5) << i;
    qeMat3fromAxisAngle(&x, M_PI / 4, &tilt); // up
    qeObjectRotate(obj, &tilt, QE_COORD_OWN, 1);
    EXPECT_NEAR(qeNavGetPitch(obj), -45.0f, 1e-3);
    EXPECT_EQ(qeNavRatioOverThird(3, 1.01f), 1);
    EXPECT_EQ(qeNavRatioOverThird(3, 0.99f), 0);
    EXPECT_EQ(qeNavRatioUnderTriple(1, 2.99f), 1);
    EXPECT_EQ(qeNavRatioUnderTriple(1, 3.01f), 0);
}

TEST(NavHelpers, RaysFromTheEyeFindTheFloorAndTheGroundTest) {
    FakeNavWorld n;
    QeObj *floor = n.s.box(nullptr, {-5, -1, -5}, {5, 0, 5});
    n.addPerson(0, 1.5f, 0);
    const QeSFVec3f down{0, -10, 0};
    QeObj *hitObj = nullptr;
    QeSFVec3f hit{};
    float dy = 0;
    ASSERT_EQ(qeNavCastRay(n.person, &down, -1.0f, &hitObj, &hit, &dy), 1);
    EXPECT_EQ(hitObj, floor);
    EXPECT_NEAR(dy, -1.5f, 1e-5);
    EXPECT_EQ(qeNavCastRay(n.person, &down, 0.1f, &hitObj, &hit, &dy), 0); // beyond the limit
    const QeSFVec3f aside{20, 0, 0};                                       // off the floor
    EXPECT_EQ(qeNavCastRayFrom(n.person, &aside, -10, -1.0f, nullptr, &hit, &dy), 0);
    const QeSFVec3f near{1, 0, 0};
    ASSERT_EQ(qeNavCastRayFrom(n.person, &near, -10, -1.0f, nullptr, &hit, &dy), 1);
    EXPECT_NEAR(hit.x, 1, 1e-5);
    EXPECT_NEAR(dy, -1.5f, 1e-5);
    EXPECT_EQ(qeNavIsOnGround(n.person), 1); // 1.5 is the eye height of a bodiless person
    FakeShapeWorld::move(n.person, 0, 2.0f, 0);
    EXPECT_EQ(qeNavIsOnGround(n.person), 0);
    EXPECT_FLOAT_EQ(qeNavGetEyeHeight(nullptr), 1.5f);
}

} // namespace
