// viewvol_test.cpp: VisibilitySensor boxes against the view volume of a
// camera at (0, 0, 10) looking along -z (near 1, far 100), the volume's
// arithmetic, and distances between objects.
#include "viewvol.h"

#include "camera.h"
#include "funmf.h"
#include "objtrans.h"
#include "qeleaf.h"
#include "sensorleaf.h"
#include "shapeworld_fake.h"
#include "vissensor.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the view volume test from a camera's corners through to the answer for a box, then the
// geometry beneath it on bare numbers. The fixture fetches the near and far corners and wraps the
// two arrays as polygons that point at them, so a test that moves the camera or alters the view
// only has to fetch the corners again before it calls visible(). The world is declared before the
// camera view because the view takes its address. Boxes sit on scene objects, so the objects'
// frames take part in the answer.
struct View : ::testing::Test {
    FakeShapeWorld s;
    FakeCameraView view{&s.w.world};
    QeSFVec3f nearCorners[4], farCorners[4];
    QeMFVec3f nearPoly{4, nearCorners}, farPoly{4, farCorners};

    void SetUp() override {
        qeGFregisterSensorLeaves();
        ASSERT_EQ(qeGetViewVolumeCorners(&s.w.world, nearCorners, farCorners), 0);
    }
    // A VisibilitySensor object whose box has that centre and size.
    QeObj *sensor(QeSFVec3f center, QeSFVec3f size, QeObj *parent = nullptr) {
        // The object is not put on the world's sensor list here, because these tests call the
        // volume test directly and need no navigation step.
        return s.withLeaf(s.group(qeGEvrmlVisibilitySensor, parent),
                          qeGFnewQeVisibilitySensor(center, size, 1));
    }
    int visible(QeObj *obj) { return qeIntersectBoxAndViewVolume(obj, &nearPoly, &farPoly); }
};

} // namespace

// The near plane lies at z = 10 - 1 = 9 and the far one at z = 10 - 100 = -90. The wall spans x
// and y from -5 to 5 only 1.5 in front of the eye, so its corners are off-screen and only edges
// crossing faces reveal it. The box of size 1000 reaches from z = -490 to 510 and swallows the
// whole volume, which leaves the corners of the volume as the evidence.
TEST_F(View, SensorBoxesOverlappingTheViewAreVisible) {
    struct Case {
        const char *what;
        QeSFVec3f center, size;
        int visible;
    } const cases[] = {
        {"a unit box at the origin", {0, 0, 0}, {1, 1, 1}, 1},
        {"a unit box behind the eye", {0, 0, 20}, {1, 1, 1}, 0},
        {"a wall filling the view, every corner off-screen", {0, 0, 8.5f}, {10, 10, 0.1f}, 1},
        {"a box around the eye", {0, 0, 10}, {1000, 1000, 1000}, 1},
        {"a box between the eye and the near plane", {0, 0, 9.5f}, {0.2f, 0.2f, 0.2f}, 0},
        {"a box beyond the far plane", {0, 0, -200}, {1, 1, 1}, 0},
        {"a box beside the view", {30, 0, 0}, {1, 1, 1}, 0},
        {"a pole across the view, ends off-screen", {0, 0, 0}, {100, 0.1f, 0.1f}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(visible(sensor(c.center, c.size)), c.visible) << c.what;
}

// The leaf's box stays centred on its own origin throughout; only the parent moves. At z = 20 the
// box spans 19.5 to 20.5, behind the eye at 10, so a test that ignored the parent's frame would
// still answer 1.
TEST_F(View, TheSensorsFrameCarriesItsBox) {
    QeObj *t = s.group(qeGEvrmlTransform);
    QeObj *obj = sensor({0, 0, 0}, {1, 1, 1}, t);
    EXPECT_EQ(visible(obj), 1);
    FakeShapeWorld::move(t, 0, 0, 20);
    EXPECT_EQ(visible(obj), 0);
}

// Each broken volume is tried with a box that the intact volume does see, so a 0 can only come
// from the volume being rejected.
TEST_F(View, BrokenVolumesAndObjectsWithoutASensorSeeNothing) {
    QeObj *obj = sensor({0, 0, 0}, {1, 1, 1});
    QeMFVec3f triangle{3, farCorners};
    EXPECT_EQ(qeIntersectBoxAndViewVolume(obj, &nearPoly, &triangle), 0);
    // Far corners pulled off the edge lines: no apex.
    QeSFVec3f skewed[4] = {farCorners[0], farCorners[1], farCorners[2], farCorners[3]};
    // Moving two corners by the same amount in x keeps the far polygon planar and parallel to the
    // near one, so the missing apex is the only thing wrong with it.
    skewed[2].x += 5;
    skewed[3].x += 5;
    QeMFVec3f skewedPoly{4, skewed};
    EXPECT_EQ(qeIntersectBoxAndViewVolume(obj, &nearPoly, &skewedPoly), 0);
    // Not planar.
    skewed[2] = farCorners[2];
    // Both corners are put back first, so that the next line breaks nothing but planarity: three
    // corners still fix the plane and the fourth leaves it by 1.
    skewed[3] = farCorners[3];
    skewed[3].z += 1;
    EXPECT_EQ(qeIntersectBoxAndViewVolume(obj, &nearPoly, &skewedPoly), 0);

    // This box lies in plain view, but its object carries no VisibilitySensor leaf, and that alone
    // makes the answer 0.
    QeObj *box = s.box(nullptr, {-1, -1, -1}, {1, 1, 1});
    EXPECT_EQ(visible(box), 0);
    EXPECT_EQ(visible(nullptr), 0);
}

// Along the axis the points bracket both planes: 9.5 and 8.9 lie on either side of the near plane
// at 9, -89 and -95 on either side of the far one at -90. The point at z = 11 is behind the eye.
// At z = 0, ten units from the eye, (4, 4) is inside and x = 6 is past the side.
TEST_F(View, PointsAreInsideBetweenTheNearAndFarPolygons) {
    struct Case {
        QeSFVec3f p;
        int inside;
    } const cases[] = {
        {{0, 0, 0}, 1}, {{0, 0, 9.5f}, 0}, {{0, 0, 11}, 0},  {{0, 0, -95}, 0},
        {{4, 4, 0}, 1}, {{6, 0, 0}, 0},    {{0, 0, -89}, 1}, {{0, 0, 8.9f}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qeIsPointInViewVolume(&c.p, &nearPoly, &farPoly), c.inside)
            << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(ViewArithmetic, PlanesLinesAndPolygons) {
    QeSFVec3f square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    QeMFVec3f poly{4, square};
    QeSFVec3f n;
    ASSERT_EQ(qeCalcPolygonNormal(&poly, &n), 1);
    // The sign of the normal depends on the winding of the vertices, so only its size along z is
    // checked.
    EXPECT_FLOAT_EQ(std::fabs(n.z), 1);
    QeMFVec3f two{2, square};
    EXPECT_EQ(qeCalcPolygonNormal(&two, &n), 0);

    const QeSFVec3f a{1, 1, 5}, through{1, 1, -1}, short_{1, 1, 4}, outside{3, 1, -1};
    QeSFVec3f x;
    ASSERT_EQ(qeIntersectSegmentAndConvexPolygon(&a, &through, &poly, &x), 1);
    EXPECT_NEAR(x.z, 0, 1e-6);
    // From (1, 1, 5) to (3, 1, -1) the plane z = 0 is reached after 5/6 of the way, at x = 1 + 2 *
    // 5/6 = 2.67, beyond the square's edge at 2.
    EXPECT_EQ(qeIntersectSegmentAndConvexPolygon(&a, &outside, &poly, &x), 0);
    // The line ends at its second point but runs on behind its start.
    EXPECT_EQ(qeIntersectSegmentAndConvexPolygon(&a, &short_, &poly, &x), 0);
    // With the ends swapped the line points away from the square, yet it still crosses at z = 0
    // behind its start, which is unbounded.
    EXPECT_EQ(qeIntersectSegmentAndConvexPolygon(&short_, &a, &poly, &x), 1);

    const QeSFVec3f p0{0, 0, 0}, p1{1, 1, 1}, q0{2, 0, 0}, q1{1, 1, 1}, r0{0, 0, 1}, r1{1, 0, 1};
    ASSERT_EQ(qeIntersectLines(&p0, &p1, &q0, &q1, &x), 1);
    EXPECT_NEAR(x.x, 1, 1e-6);
    EXPECT_EQ(qeIntersectLines(&p0, &p1, &r0, &r1, &x), 0); // skew
    EXPECT_EQ(qeIntersectLines(&p0, &p0, &q0, &q1, &x), 0); // a point
    const QeSFVec3f on{3, 3, 3}, off{3, 3, 2};
    // (3, 3, 3) lies beyond p1, so this also shows that the line is not cut off at its two
    // defining points.
    EXPECT_EQ(qeIsPointOnLine(&on, &p0, &p1), 1);
    EXPECT_EQ(qeIsPointOnLine(&off, &p0, &p1), 0);
}

// The box centres are (1, 1, 1) and (4, 1, 1), hence the distance 3. The light has no box and
// counts from its origin at (1, 1, 5), which is 4 away from the first centre.
TEST(ObjectDistance, BetweenBoxCentresOrOrigins) {
    FakeShapeWorld s;
    QeObj *a = s.box(nullptr, {0, 0, 0}, {2, 2, 2});
    QeObj *b = s.box(nullptr, {3, 0, 0}, {5, 2, 2});
    EXPECT_EQ(qeCalcDistanceToQeObj(a, a), 0);
    EXPECT_FLOAT_EQ(qeCalcDistanceToQeObj(a, b), 3);
    // Without a box: from the origin of its frame.
    QeObj *light = s.group(qeGEvrmlDirectionalLight);
    light->obj_flags =
        (light->obj_flags & ~QE_OBJ_HAS_BOX) | QE_OBJ_LOCAL_BOX_VALID | QE_OBJ_WORLD_BOX_VALID;
    FakeShapeWorld::move(light, 1, 1, 5);
    // The flags are set again after the move, so that the light still counts as an object with an
    // up-to-date but absent box when the distance is taken, whatever the move did to them.
    light->obj_flags =
        (light->obj_flags & ~QE_OBJ_HAS_BOX) | QE_OBJ_LOCAL_BOX_VALID | QE_OBJ_WORLD_BOX_VALID;
    EXPECT_FLOAT_EQ(qeCalcDistanceToQeObj(light, a), 4);
}

TEST_F(View, ACameraFarFromTheOriginStillSeesWhatIsInFrontOfIt) {
    // Its near polygon, small and far out, is rounded in float: its edges
    // and normal turn by more than 1e-5.
    QeObj *camera = s.w.world.cameraTable->pDefaultCamera;
    // Floats just above 1024 are about 1.2e-4 apart, so a z near 1234.7 is rounded more coarsely
    // than the plain 1e-5 tolerance.
    const QeSFVec3f at{1000.3f, 1.6f, 1234.7f};
    const QeSFRotation turn{0, 1, 0, 0.5236f};
    setQeObjTranslation(camera, &at);
    setQeObjRotation(camera, &turn);
    ASSERT_EQ(qeGetViewVolumeCorners(&s.w.world, nearCorners, farCorners), 0);
    QeSFVec3f look;
    ASSERT_EQ(qeGetCameraLookAt(camera, &look), 0);
    const QeSFVec3f ahead{at.x + 10 * look.x, at.y + 10 * look.y, at.z + 10 * look.z};
    EXPECT_EQ(qeIsPointInViewVolume(&ahead, &nearPoly, &farPoly), 1);
    EXPECT_EQ(visible(sensor(ahead, {1, 1, 1})), 1);
    const QeSFVec3f behind{at.x - 10 * look.x, at.y - 10 * look.y, at.z - 10 * look.z};
    EXPECT_EQ(visible(sensor(behind, {1, 1, 1})), 0);
}

// The browser's own camera has no far limit: its far plane lies 1e8 away,
// its near one 0.3 (a 4:3 view, 45 degrees high). Unit boxes 10 m from the
// eye, by direction: only those in the view are seen, however long the
// volume's side faces run, and none behind the eye on the line of a corner
// edge of the volume.
TEST_F(View, AVolumeWithoutAFarLimitSeesOnlyTheBoxesInIt) {
    view.nearDistance = 0.3f;
    view.farDistance = 1e8f;
    // The width and height are half extents at distance 1 from the eye: tan(22.5 degrees) is about
    // 0.414 for the height and 4/3 of it, about 0.552, for the width. The view therefore reaches
    // about 28.9 degrees to each side, which puts 20 degrees inside and 45 outside.
    view.viewHeight = std::tan(0.785f / 2);
    view.viewWidth = view.viewHeight * 4 / 3;
    ASSERT_EQ(qeGetViewVolumeCorners(&s.w.world, nearCorners, farCorners), 0);
    // Yaw turns to the right and pitch upwards, on a sphere of radius 10 about the eye: (0, 0)
    // gives the origin, yaw 90 gives (10, 0, 10) and yaw 180 gives (0, 0, 20).
    const auto around = [](double yawDegrees, double pitchDegrees) {
        const double yaw = yawDegrees * M_PI / 180, pitch = pitchDegrees * M_PI / 180;
        return QeSFVec3f{float(10 * std::sin(yaw) * std::cos(pitch)), float(10 * std::sin(pitch)),
                         float(10 - 10 * std::cos(yaw) * std::cos(pitch))};
    };
    // Length of the vector (width, height, 1) from the eye to a corner at distance 1, about 1.215.
    // Dividing by it puts the last box 10 units behind the eye, near (-4.54, -3.41, 18.23).
    const double corner =
        std::sqrt(view.viewWidth * view.viewWidth + view.viewHeight * view.viewHeight + 1.0);
    const struct Case {
        const char *direction;
        QeSFVec3f center;
        int visible;
    } cases[] = {
        {"ahead", around(0, 0), 1},
        {"20 degrees right", around(20, 0), 1},
        {"15 degrees up", around(0, 15), 1},
        {"above", around(0, 90), 0},
        {"below", around(0, -90), 0},
        {"45 degrees right", around(45, 0), 0},
        {"63 degrees right", around(63, 0), 0},
        {"90 degrees right", around(90, 0), 0},
        {"90 degrees left", around(-90, 0), 0},
        {"behind", around(180, 0), 0},
        {"behind, on a corner edge's line",
         {float(-10 * view.viewWidth / corner), float(-10 * view.viewHeight / corner),
          float(10 + 10 / corner)},
         0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(visible(sensor(c.center, {1, 1, 1})), c.visible) << c.direction;
}
