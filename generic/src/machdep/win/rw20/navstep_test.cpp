// Tests of the navigation step: walk drags move and turn the person, glides
// close in on their target, the shake comes back, the overview rises and
// returns onto its pose, a person placed meanwhile stays put, the view keeps
// its tilt, and the helpers that face a heading, measure the tilt and cast
// rays from the eye.
#include "navstep.h"

#include "bookmark.h"

#include "navctx.h"
#include "navmouse.h"
#include "navplace.h"
#include "navworld_fake.h"
#include "nodefield_fake.h"
#include "proxsensor.h"
#include "route.h"
#include "sensorleaf_fake.h"
#include "objtrans.h"
#include "camera.h"
#include "collide.h"
#include "evhandler.h"
#include "qethread.h"
#include "qealloc.h"
#include "qevec.h"
#include "tempdir_fake.h"
#include "toptree.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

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

// Going to a bookmark of the world shown, through the navigation the browser
// hands the bookmarks: thirty steps bring the person within 0.2% of the
// distance it started from, looking along the marked view.
TEST(NavStep, ABookmarkOfThisWorldIsReachedByAGlide) {
    TempDir home;
    EnvGuard qeHome{"QE_HOME", home.path.c_str()};
    FakeNavWorld n;
    QeObj *person = n.addPerson(10, 1.5f, 10);
    QeWorld *w = n.world();
    w->url = qeStrdup("http://x/a.wrl");
    w->title = qeStrdup("A");
    QeBookmarkHost host{};
    host.setAutoMove = qeNavSetAutoMove;
    qeSetBookmarkHost(&host);
    qeReadBookmark();
    ASSERT_NE(qeAddBookmark(w), nullptr);
    const QeRotateTrans start = fakeTranslation(0, 1.5f, 10);
    qeNavPlaceObject(person, &start);
    EXPECT_EQ(qeGoToBookmark(0), 0);
    for (int i = 0; i < 30; ++i)
        n.step();
    const QeRotateTrans pose = n.eyePose();
    const float left = std::hypot(10 - pose.t.x, 1.5f - pose.t.y, 10 - pose.t.z);
    EXPECT_LT(left, 0.002f * 10) << pose.t.x << " " << pose.t.y << " " << pose.t.z;
    EXPECT_NEAR(lookOf(pose).z, -1, 1e-3);
    qeDeleteAllBookmarks();
    qeSetBookmarkHost(nullptr);
    qeFree(w->url);
    qeFree(w->title);
    w->url = w->title = nullptr;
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
    EXPECT_FLOAT_EQ(c->overviewRadius, std::sqrt(153.0f)); // the world's middle
    EXPECT_FLOAT_EQ(c->targetPosition.y, 11.5f);           // risen by 10
    for (int i = 0; i < 10; ++i)
        n.step();
    EXPECT_EQ(c->autoKind, QE_NAV_AUTO_OVERVIEW);
    EXPECT_GT(n.eyePose().t.y, 10.0f);
    EXPECT_GT(c->pitch, 30.0f); // looking down onto the world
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

// Fitting the world in view rises and looks down onto the world's middle,
// wherever the person stands: at the world's edge looking in, inside it (a
// wide floor with the person near its middle), beside it or right above it.
TEST(NavStep, TheOverviewLooksDownOntoTheWorldsMiddle) {
    const struct Case {
        const char *what;
        float box[6];  // the world's box
        QeSFVec3f eye; // where the person's eye stands, looking along -z
        float radius;  // how far ahead along the floor the view aims
    } cases[] = {
        {"at the edge", {-10, 0, -10, 10, 2, 10}, {0, 1.5f, 10}, 10},
        {"inside a wide floor", {-50, 0, -50, 50, 2, 50}, {0, 1.5f, 10}, 10},
        {"to one side", {30, 0, -10, 50, 2, 10}, {0, 1.5f, 0}, 40},
        {"right above the middle", {-10, 0, -10, 10, 2, 10}, {0, 1.5f, 0}, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        FakeNavWorld n;
        n.addPerson(k.eye.x, k.eye.y, k.eye.z);
        std::copy(k.box, k.box + 6, n.world()->boundingBox);
        ASSERT_EQ(qeNavFitWorldInView(n.world()), 1);
        EXPECT_FLOAT_EQ(n.context()->overviewRadius, k.radius);
        for (int i = 0; i < 10; ++i)
            n.step();
        const QeRotateTrans pose = n.eyePose();
        const QeSFVec3f middle{0.5f * (k.box[0] + k.box[3]), 0.5f * (k.box[1] + k.box[4]),
                               0.5f * (k.box[2] + k.box[5])};
        QeSFVec3f toMiddle{middle.x - pose.t.x, middle.y - pose.t.y, middle.z - pose.t.z};
        qeVec3normalize(&toMiddle);
        const QeSFVec3f look = lookOf(pose);
        // Well within the half of the view's 45 degrees.
        EXPECT_GT(qeVec3dot(&look, &toMiddle), std::cos(15.0 * M_PI / 180.0));
        EXPECT_GT(pose.t.y, k.eye.y + 5); // above the world
    }
}

// The person put at a pose (Home, a viewpoint bound) while a glide or an
// automatic motion runs stays there: the motion ends with the placing.
TEST(NavStep, APersonPlacedWhileAMotionRunsStaysWhereItWasPut) {
    const struct Case {
        const char *what;
        void (*start)(FakeNavWorld &n, QeObj *person);
    } cases[] = {
        {"a glide",
         [](FakeNavWorld &, QeObj *person) {
             const QeSFVec3f target{10, 1.5f, 10}, facing{1, 0, 0};
             qeNavSetAutoMove(person, &target, &facing);
         }},
        {"the overview's rise",
         [](FakeNavWorld &n, QeObj *) { EXPECT_EQ(qeNavFitWorldInView(n.world()), 1); }},
        {"the shake", [](FakeNavWorld &, QeObj *person) { qeNavStartShake(person, 3.0f); }},
        {"a turn", [](FakeNavWorld &, QeObj *person) { qeNavStartAutoTurn(person, 90.0f); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        FakeNavWorld n;
        QeObj *person = n.addPerson(0, 1.5f, 10);
        const float box[6] = {-10, 0, -10, 10, 2, 10};
        std::copy(box, box + 6, n.world()->boundingBox);
        k.start(n, person);
        n.step();
        n.step();
        const QeRotateTrans home = fakeTranslation(-4, 1.5f, 20);
        ASSERT_EQ(qeNavPlaceObject(person, &home), 0);
        for (int i = 0; i < 30; ++i)
            n.step();
        const QeRotateTrans pose = n.eyePose();
        expectNear(pose.t, home.t, 1e-4, "where it was put");
        EXPECT_NEAR(lookOf(pose).z, -1, 1e-4) << "looking as put";
        EXPECT_EQ(n.context()->autoKind, QE_NAV_AUTO_NONE);
        EXPECT_NE(n.context()->mode, QE_NAV_GLIDE);
    }
}

TEST(NavStep, TheViewKeepsItsTiltAndExamineWorldsDoNotMove) {
    FakeNavWorld n;
    n.addPerson(0, 1.5f, 10);
    QeNaviContext *c = n.context();
    c->pitch = 30;
    c->asPlaced = 0; // as once the user has moved
    n.step();
    n.step();
    EXPECT_NEAR(qeNavGetPitch(n.eye), 30.0f, 1e-3);
    n.world()->navigationType = 1; // "EXAMINE"
    drag(c, n.instance(), 0, 150, 1.0f, 0);
    n.step();
    EXPECT_NEAR(n.eyePose().t.z, 10, 1e-5);
}

// A viewpoint looking steeply down and turned about its view (up on the
// screen about the world's -z): the entry view is the pose as given for as
// long as the user stays, in person mode and in free navigation; the first
// move levels it (its x axis back on the floor).
TEST(NavStep, AViewIsThePoseAsGivenUntilTheUsersFirstMove) {
    for (const int free : {0, 1}) {
        SCOPED_TRACE(free ? "free navigation" : "person mode");
        FakeNavWorld n;
        QeRotateTrans pose = fakeTranslation(0, 10, 0);
        const QeSFVec3f axis{0.984f, -0.147f, 0.0996f};
        qeMat3fromAxisAngle(&axis, -1.465, &pose.r);
        QeObj *person = n.addPerson(0, 10, 0);
        n.instance()->freeNavigation = free;
        ASSERT_EQ(qeNavPlaceObject(person, &pose), 0);
        for (int i = 0; i < 3; ++i)
            n.step(100);
        const QeRotateTrans still = n.eyePose();
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(still.r.m[i], pose.r.m[i], 1e-4) << "row " << i / 3 << " column " << i % 3;
        expectNear(still.t, pose.t, 1e-4, "where it was put");
        n.press(0x26); // the Up arrow
        n.step(100);
        const QeRotateTrans moved = n.eyePose();
        EXPECT_NEAR(moved.r.m[1], 0, 1e-4) << "levelled: no roll";
        EXPECT_GT(qeNavGetPitch(n.eye), 60) << "still looking down";
    }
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

// ---- keys, time, walls and floors ----

namespace {

enum { SHIFT = 0x10, CONTROL = 0x11, LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28 };

// A world of the default camera at (0, 0, 10) looking along -z (free
// navigation), steps 100 ms apart after the first, collision on, walking off.
struct KeyWorld {
    FakeNavWorld n;
    explicit KeyWorld(float speed = 1.0f) {
        n.world()->navigationSpeed = speed;
        n.step(100); // the step before: from now on each step stands for 100 ms
    }
    QeSFVec3f eye() { return n.eyePose().t; }
    // A turn of the active camera to the left.
    void turnLeft(double degrees) {
        QeMat3 r;
        qeMat3fromEuler(0, degrees * M_PI / 180, 0, &r);
        qeObjectRotate(qeGetActiveCamera(n.world()), &r, QE_COORD_OWN, 1);
    }
};

} // namespace

TEST(NavKeys, ArrowKeysWalkTurnSlideAndSpeedUpWithTheHoldingTime) {
    KeyWorld k(2.0f);
    QeNaviContext *c = k.n.context();
    k.n.press(UP);
    k.n.step(100);
    expectNear(k.eye(), {0, 0, 9.8f}, 1e-5, "speed x 0.1 a 100 ms step");
    k.n.step(100);
    expectNear(k.eye(), {0, 0, 9.6f}, 1e-5, "again");
    // Held for twice the threshold time: twice the speed.
    c->accelThresholdTime = 10000;
    k.n.clock.advance(19800);
    k.n.step(100);
    EXPECT_FLOAT_EQ(c->forwardSpeed, 4.0f);
    k.n.release(UP);
    k.n.step(100);
    EXPECT_EQ(c->keysHeld, 0);

    k.n.press(LEFT); // turnAngle 3v a step
    k.n.step(100);
    EXPECT_FLOAT_EQ(c->turnAngle, 6.0f);
    const QeSFVec3f look = lookOf(k.n.eyePose());
    EXPECT_NEAR(std::atan2(-look.x, -look.z) * 180 / M_PI, 6.0, 1e-3);
    k.n.release(LEFT);

    // Shift and Up: the slide mode, tilting up 2 degrees a step.
    k.n.press(SHIFT);
    k.n.press(UP);
    const QeSFVec3f before = k.eye();
    k.n.step(100);
    k.n.step(100);
    EXPECT_FLOAT_EQ(c->pitch, -4.0f);
    expectNear(k.eye(), before, 1e-5, "a slide without sideways speed");
}

TEST(NavKeys, AKeyEndsAGlideAndAStalledStepCountsOneSecond) {
    KeyWorld k;
    QeNaviContext *c = k.n.context();
    const QeSFVec3f target{20, 0, 10}, facing{1, 0, 0};
    qeNavSetAutoMove(qeGetActiveCamera(k.n.world()), &target, &facing);
    k.n.press(DOWN);
    k.n.step(100);
    EXPECT_EQ(c->autoSteps, 0);
    expectNear(k.eye(), {0, 0, 10.1f}, 1e-5, "backwards, not gliding");
    k.n.release(DOWN);
    k.n.step(100);
    k.n.press(DOWN); // pressed anew: no holding time to speed it up
    k.n.step(4000000); // a window stalled for over an hour
    expectNear(k.eye(), {0, 0, 11.1f}, 1e-4, "a second's walk");
}

TEST(NavKeys, InFreeNavigationAPersonWalksWhereTheCameraLooks) {
    FakeNavWorld n;
    n.addPerson(0, 1.5f, 10);
    n.instance()->freeNavigation = 1; // turns go to the camera, moves to the person
    n.step(100);
    n.instance()->turnSteps = 9;
    n.instance()->turnAngle = 10;
    for (int i = 0; i < 9; ++i)
        n.step(100);
    n.press(UP);
    n.step(1000);
    expectNear(n.eyePose().t, {-1, 1.5f, 10}, 1e-4, "along the new view, to the left");
}

TEST(NavWalls, AWallStopsAHeadOnWalkAndDeflectsAGlancingOne) {
    struct Case {
        float startZ, yaw, speed; // camera at (0, 0, startZ) turned left by yaw, keys' speed
        QeSFVec3f end;
        std::vector<int> alerts;
    };
    const Case cases[] = {
        {0.8f, 0, 0, {0, 0, 0.8f}, {}},   // no speed: no move, no alert
        {3.0f, 0, 10, {0, 0, 2.0f}, {}},  // short of the wall
        {0.8f, 0, 10, {0, 0, 0.6f}, {0}}, // head-on: 0.6 before the wall
        {0.8f,
         40,
         10,
         {-0.28561f, 0, 0.45963f},
         {0}},                                 // |cos| 0.77: head-on, 0.6 short along the view
        {2.0f, 60, 40, {-3.4641f, 0, 2}, {1}}, // 60 degrees: slides along
    };
    for (const Case &k : cases) {
        KeyWorld w(k.speed);
        w.n.s.box(nullptr, {-50, -5, -1}, {50, 5, 0}); // the wall's face at z = 0
        FakeShapeWorld::move(qeGetActiveCamera(w.n.world()), 0, 0, k.startZ);
        w.turnLeft(k.yaw);
        w.n.press(UP);
        w.n.step(100);
        expectNear(w.eye(), k.end, 1e-4, "end");
        EXPECT_EQ(w.n.alerts, k.alerts) << k.startZ << " " << k.yaw;
    }
}

TEST(NavWalls, AMoveAlongAWallIsCancelledAndElevenSlidesEndTheStep) {
    KeyWorld k(10);
    k.n.fakeRays();
    // Every ray meets a wall 0.1 ahead whose normal is given.
    QeSFVec3f normal{0, 0, 1};
    k.n.rays = [&](const QeSFVec3f &p0, const QeSFVec3f &p1, QeSFVec3f *hit, QeSFVec3f *n,
                   bool *faced) {
        QeSFVec3f d{p1.x - p0.x, 0, p1.z - p0.z};
        qeVec3normalize(&d);
        *hit = {p0.x + 0.1f * d.x, p0.y, p0.z + 0.1f * d.z};
        *n = normal;
        *faced = true;
        return 1;
    };
    k.turnLeft(90); // walking along -x, the wall's normal across
    k.n.press(UP);
    k.n.step(100);
    expectNear(k.eye(), {0, 0, 10}, 1e-6, "parallel: cancelled");
    EXPECT_TRUE(k.n.alerts.empty());
    // Now every ray meets a wall at 60 degrees to it: each slide meets another.
    k.n.rays = [](const QeSFVec3f &p0, const QeSFVec3f &p1, QeSFVec3f *hit, QeSFVec3f *n,
                  bool *faced) {
        QeSFVec3f d{p1.x - p0.x, 0, p1.z - p0.z};
        qeVec3normalize(&d);
        *hit = {p0.x + 0.1f * d.x, p0.y, p0.z + 0.1f * d.z};
        const float c = 0.5f, s = 0.8660254f;
        *n = {-(c * d.x - s * d.z), 0, -(c * d.z + s * d.x)};
        *faced = true;
        return 1;
    };
    k.n.step(100);
    expectNear(k.eye(), {0, 0, 10}, 1e-6, "eleven slides: cancelled");
    std::vector<int> expected(11, 1);
    expected.push_back(0);
    EXPECT_EQ(k.n.alerts, expected);
}

TEST(NavWalls, ACollisionGroupHitSendsCollideTime) {
    KeyWorld k(10);
    k.n.clock.set(1000400);
    k.n.context()->lastStepMs = k.n.clock.now();
    QeObj *group = k.n.s.group(qeGEvrmlCollision);
    k.n.s.box(group, {-50, -5, -1}, {50, 5, 0});
    FakeFieldAccess access{qeGEvrmlTimeSensor};
    std::vector<double> got;
    access.onSet = [&](const FakeFieldSet &set) {
        if (set.fieldId == qeGEfieldStartTime) got.push_back(*static_cast<double *>(set.value));
        return 0;
    };
    QeNode timer{};
    timer.vrmlType = qeGEvrmlTimeSensor;
    timer.world = k.n.world();
    const QeRoute r{nullptr, qeGEfieldCollideTime, &timer, nullptr, qeGEfieldStartTime, qeGEsfTime};
    ASSERT_EQ(qeGFcopyAndAddRoute(&group->node.routes, &r), 0);
    FakeShapeWorld::move(qeGetActiveCamera(k.n.world()), 0, 0, 3.0f);
    k.n.press(UP);
    k.n.step(100); // short of the wall: nothing sent
    EXPECT_TRUE(got.empty());
    FakeShapeWorld::move(qeGetActiveCamera(k.n.world()), 0, 0, 0.8f);
    k.n.clock.set(1000500);
    k.n.context()->lastStepMs = 1000400;
    qeNavStep(); // the hit at {1000, 500}
    EXPECT_EQ(got, std::vector<double>{1000.5});
    qeGFclearQeNode(&timer);
}

// A person of eye height 1.6 (its body's box reaches 1.6 below the eye),
// walking on, over a floor whose top is at y = 0.
struct GroundWorld {
    FakeNavWorld n;
    GroundWorld(float eyeY, int collision) {
        n.s.box(nullptr, {-50, -1, -50}, {50, 0, 50});
        n.addPerson(0, eyeY, 10);
        n.s.box(n.person, {-0.3f, -1.6f, -0.3f}, {0.3f, 0, 0.3f});
        n.world()->navigationSpeed = 1;
        qeNavSetCollisionAndWalk(collision, 1);
    }
    float eyeY() { return n.eyePose().t.y; }
};

TEST(NavGround, WalkingClimbsLowStepsUnlessTheHeadRoomIsShort) {
    struct Case {
        int collision;
        float ceiling; // bottom of a ceiling over the step, 0 for none
        QeSFVec3f eye;
    };
    const Case cases[] = {
        {1, 0, {0, 1.9f, 9.9f}},    // climbed in the same step
        {1, 2.1f, {0, 1.6f, 10}},   // 0.2 head room: the whole move blocked
        {1, 2.4f, {0, 1.9f, 9.9f}}, // 0.5: climbed
        {0, 0, {0, 1.6f, 9.9f}},    // collision off: no step-up
    };
    for (const Case &k : cases) {
        GroundWorld g(1.6f, k.collision);
        g.n.s.box(nullptr, {-5, 0, -5}, {5, 0.3f, 9.95f}); // the step, 0.3 high
        if (k.ceiling > 0) g.n.s.box(nullptr, {-5, k.ceiling, -5}, {5, k.ceiling + 1, 9.95f});
        g.n.press(UP);
        g.n.step(100);
        expectNear(g.n.eyePose().t, k.eye, 1e-4, "eye");
        EXPECT_EQ(g.n.alerts, k.ceiling == 2.1f ? std::vector<int>{0} : std::vector<int>{});
    }
}

// Thousands of people standing behind the walker, out of reach of its rays
// (which look 100 steps ahead for walls) and of its box: a step walking away
// from them and one walking back towards them take up a few top objects and
// tree boxes, hardly more for ten times as many, and walk as far as without
// them.
TEST(NavGround, AStepAmongThousandsOutOfReachTakesUpAFew) {
    unsigned long cost[2][2] = {}; // by crowd, by key
    const int crowds[2] = {1000, 10000}, keys[2] = {UP, DOWN};
    for (int c = 0; c < 2; ++c) {
        GroundWorld g(1.6f, 1);
        for (int i = 0; i < crowds[c]; ++i) {
            QeObj *person = g.n.s.box(nullptr, {-0.3f, -1.6f, -0.3f}, {0.3f, 0, 0.3f});
            FakeShapeWorld::move(person, float(i % 150) * 0.8f - 60, 1.6f,
                                 40 + float(i / 150) * 0.8f);
        }
        g.n.step(100); // the boxes taken
        for (int k = 0; k < 2; ++k) {
            g.n.press(keys[k]);
            const float z = g.n.eyePose().t.z;
            const unsigned long before = qeTopTreeVisits();
            g.n.step(100);
            cost[c][k] = qeTopTreeVisits() - before;
            EXPECT_NEAR(std::fabs(g.n.eyePose().t.z - z), 0.1f, 1e-4) << crowds[c] << " people";
            g.n.release(keys[k]);
        }
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_LE(cost[0][k], 100u) << "1,000 people, key " << keys[k];
        EXPECT_LE(cost[1][k], cost[0][k] + 20) << "10,000 people, key " << keys[k];
    }
}

TEST(NavGround, AnIdlePersonFallsAnEyeHeightAStepOntoTheFloor) {
    GroundWorld g(6.6f, 1); // feet 5 above the floor
    std::vector<float> falls;
    for (int i = 0; i < 5; ++i) {
        const float before = g.eyeY();
        g.n.step(100);
        falls.push_back(before - g.eyeY());
    }
    const float expected[] = {1.6f, 1.6f, 1.6f, 0.2f, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(falls[i], expected[i], 1e-4) << i;
}

TEST(NavGround, RisingStopsUnderACeiling) {
    GroundWorld g(1.6f, 1);
    g.n.s.box(nullptr, {-50, 2.6f, -50}, {50, 3, 50});
    g.n.world()->navigationSpeed = 10;
    g.n.press(SHIFT);
    g.n.press(CONTROL);
    g.n.press(UP); // pan up a unit a step
    g.n.step(100);
    EXPECT_NEAR(g.eyeY(), 2.2f, 1e-4);
    EXPECT_EQ(g.n.alerts, std::vector<int>{0});
}

// A world modelled with z up: its viewpoint stands in a frame turned a
// quarter turn about x (the frame's +y is the world's +z), 10 back along -y,
// over a floor whose top is z = 0. The frame is a group of its own (a VRML
// 2.0 Transform), or the turn is the camera object's own, kept as the frame
// it stands in (a VRML 1.0 camera after a Transform). The person of eye
// height 1.6 joins the viewpoint's parent at the viewpoint, looking along the
// world's +y; walking is on.
struct ZUpWorld {
    FakeNavWorld n;
    ZUpWorld(float eyeZ, bool turnInCamera) {
        n.s.box(nullptr, {-50, -50, -1}, {50, 50, 0});
        QeObj *group = turnInCamera ? nullptr : n.s.group(qeGEvrmlTransform);
        QeObj *viewpoint = n.s.w.add(qeGEvrmlViewpoint, group);
        QeObj *turned = turnInCamera ? viewpoint : group;
        const QeSFRotation quarter{1, 0, 0, float(M_PI / 2)};
        setQeObjRotation(turned, &quarter);
        FakeShapeWorld::move(turned, 0, -10, eyeZ);
        auto *lens = static_cast<QePerspectiveCamera *>(qeMalloc(sizeof(QePerspectiveCamera)));
        lens->type = QE_LEAF_PERSPECTIVE_CAMERA;
        qeAddLeaf(viewpoint, 0, lens);
        if (turnInCamera) {
            QeRotateTrans standing;
            getQeObjRT(&standing, viewpoint);
            qeSetCameraFrameTurn(lens, &standing.r);
        }
        qeReginsterToCameraTable(viewpoint, qeInactiveCamera);
        qeGFbindCamera(viewpoint);
        QeRotateTrans pose;
        getQeObjWRT(&pose, viewpoint);
        n.addPerson(group, pose);
        n.s.box(n.person, {-0.3f, -1.6f, -0.3f}, {0.3f, 0, 0.3f});
        n.world()->navigationSpeed = 1;
        qeNavSetCollisionAndWalk(1, 1);
        n.step(100); // from now on each step stands for 100 ms
    }
};

// The view stays upright in the viewpoint's frame (its up the world's +z),
// walks on the floor of that frame, turns about its up and falls down it.
TEST(NavFrame, AZUpWorldWalksUprightOnItsFloorAndFallsDownItsZ) {
    const double turn = 2 * 3 * M_PI / 180; // two steps of the Left key
    const float across = float(-std::sin(turn)), ahead = float(std::cos(turn));
    struct Case {
        const char *what;
        float eyeZ;     // the eye over the floor at the start
        int key;        // held during the steps, 0 for none
        int steps;      // of 100 ms
        QeSFVec3f eye;  // where the eye ends
        QeSFVec3f look; // where it looks
    };
    const Case cases[] = {
        {"standing", 1.6f, 0, 1, {0, -10, 1.6f}, {0, 1, 0}},
        {"walking ahead", 1.6f, UP, 3, {0, -9.7f, 1.6f}, {0, 1, 0}},
        {"turning left", 1.6f, LEFT, 2, {0, -10, 1.6f}, {across, ahead, 0}},
        {"falling onto the floor", 6.6f, 0, 4, {0, -10, 1.6f}, {0, 1, 0}},
    };
    for (const bool turnInCamera : {false, true})
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.what) +
                         (turnInCamera ? ", the camera turned" : ", in a turned group"));
            ZUpWorld z(k.eyeZ, turnInCamera);
            if (k.key) z.n.press(k.key);
            for (int i = 0; i < k.steps; ++i)
                z.n.step(100);
            const QeRotateTrans pose = z.n.eyePose();
            expectNear(pose.t, k.eye, 1e-4, "eye");
            expectNear(lookOf(pose), k.look, 1e-4, "look");
            expectNear({pose.r.m[3], pose.r.m[4], pose.r.m[5]}, {0, 0, 1}, 1e-4, "up");
            EXPECT_NEAR(qeNavGetPitch(z.n.eye), 0, 1e-3);
        }
}

namespace {

// What the collision handler below saw and did.
struct HandlerRun {
    QeObj *target = nullptr; // the object it moves
    int calls = 0;           // times it ran
    int underLock = 0;       // times it ran while its thread held the render lock
};
HandlerRun handlerRun;

// Moves the target up as a script would: under the render lock, taken here.
void moveOnCollision(QeObj *, QeObjEvent *, const char *) {
    ++handlerRun.calls;
    if (qeHoldsRenderLock()) {
        ++handlerRun.underLock; // taking it again would never return
        return;
    }
    qeLockRender();
    const QeSFVec3f up{20, 5, 20};
    setQeObjTranslation(handlerRun.target, &up);
    qeUnlockRender();
}

} // namespace

// The person's collision with a wall is told after the step let go of the
// render lock, so the person's handler can move another object.
TEST(NavWalls, ACollisionHandlerMovesAnObjectOnceTheRenderLockIsFree) {
    qeThreadGlobalInit();
    {
        GroundWorld g(1.6f, 1);
        g.n.s.box(nullptr, {-5, -5, 9.95f}, {5, 5, 10.05f}); // a wall across the body
        handlerRun = HandlerRun{g.n.s.box(nullptr, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})};
        FakeShapeWorld::move(handlerRun.target, 20, 0, 20);
        ASSERT_EQ(qeAddEventHandler(g.n.person, nullptr, QE_EVENT_COLLISION, QE_HANDLER_NATIVE,
                                    reinterpret_cast<const void *>(moveOnCollision), "", nullptr),
                  0);
        g.n.step(100);
        EXPECT_GT(handlerRun.calls, 0);
        EXPECT_EQ(handlerRun.underLock, 0);
        QeSFVec3f at{};
        getQeObjTranslation(&at, handlerRun.target);
        EXPECT_FLOAT_EQ(at.y, 5);
        EXPECT_FALSE(qeHoldsRenderLock());
    }
    qeThreadGlobalTerm();
}

TEST(NavSensors, AnExamineWorldMovesNothingButItsSensorsRunOnceLoaded) {
    struct Case {
        int type;      // navigation type
        int loadState; // of the instance
        int entered;   // the sensor saw the viewer
    };
    const Case cases[] = {{1, 2, 1}, {3, 2, 1}, {1, 3, 0}, {0, 2, 1}};
    for (const Case &k : cases) {
        FakeSensorDeleters deleters; // the leaf goes with its object
        KeyWorld w(10);
        QeObj *obj = w.n.s.group(qeGEvrmlProximitySensor);
        QeProximitySensor *leaf = qeGFnewQeProximitySensor();
        qeGFinitQeProximitySensor(leaf, {0, 0, 10}, {2, 2, 2}, 1);
        w.n.s.withLeaf(obj, leaf);
        ASSERT_EQ(qeGFaddProximitySensor(w.n.world(), obj), 0);
        w.n.world()->navigationType = k.type;
        w.n.instance()->loadState = k.loadState;
        w.n.press(UP);
        w.n.step(100);
        EXPECT_EQ(leaf->isActive, k.entered) << k.type << " " << k.loadState;
        EXPECT_NEAR(w.eye().z, k.type == 0 ? 9 : 10, 1e-5);
    }
}

TEST(NavWalls, ADragWalksAPersonUpToAWallAndStops) {
    FakeNavWorld n;
    n.s.box(nullptr, {-10, -5, -5.1f}, {10, 5, -4.9f}); // its front face at z = -4.9
    n.addPerson(0, 1.6f, 10);
    n.step(100);
    qeNavButtonDown(nullptr, 0, 64, 64, 0);
    qeNavMouseMove(nullptr, 64, -236);
    const float speed = n.context()->forwardSpeed;
    ASSERT_GT(speed, 0);
    float z = n.eyePose().t.z;
    n.step(100);
    EXPECT_NEAR(z - n.eyePose().t.z, speed * 0.1f, 1e-4); // a tenth of the speed a step
    for (int i = 0; i < 100; ++i)
        n.step(100);
    EXPECT_NEAR(n.eyePose().t.z, -4.3f, 1e-3); // at rest 0.6 before the wall
    ASSERT_FALSE(n.alerts.empty());
    EXPECT_EQ(n.alerts.back(), 0);
    z = n.eyePose().t.z;
    n.step(100);
    EXPECT_FLOAT_EQ(n.eyePose().t.z, z);
}

// The queries the front end and scripts read: where the current world's
// camera stands, and whether the world examines or lets nobody move.
TEST(NavStep, TheCameraPositionAndTheWorldsKindAreReadBack) {
    FakeNavWorld n;
    n.addPerson(2, 1.5f, 10);
    QeSFVec3f at{-9, -9, -9};
    qeNavGetCameraPosition(nullptr, &at);
    expectNear(at, {2, 1.5f, 10}, 1e-5, "camera");
    const struct {
        int type;         // navigationType: 0 walk, 1 examine, 2 fly, 3 none
        int examine, none; // what the queries answer
    } kinds[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 0, 1}};
    for (const auto &k : kinds) {
        n.world()->navigationType = k.type;
        EXPECT_EQ(qeNavIsExamine(n.world()), k.examine) << k.type;
        EXPECT_EQ(qeNavIsNone(n.world()), k.none) << k.type;
    }
    EXPECT_EQ(qeNavIsExamine(nullptr), 0);
    EXPECT_EQ(qeNavIsNone(nullptr), 0);
}
