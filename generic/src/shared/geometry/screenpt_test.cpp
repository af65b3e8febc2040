// screenpt_test.cpp: pixels of a 320 x 240 view to rays from the camera at
// (0, 0, 10) looking along -z, and drags on a plane and a sphere, lightly
// (the drags have no caller yet).
#include "screenpt.h"

#include "qert.h"
#include "shapeworld_fake.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ScreenPoint, APixelIsAPointHalfAUnitBeforeTheEye) {
    FakeShapeWorld s;
    QeSFVec3f eye, point;
    EXPECT_EQ(qeScreenPointToWorld(160, 120, &eye, &point), -1) << "no active camera";
    FakeCameraView view(&s.w.world);
    ASSERT_EQ(qeScreenPointToWorld(160, 120, &eye, &point), 0);
    EXPECT_FLOAT_EQ(eye.z, 10);
    EXPECT_NEAR(point.x, 0, 1e-6);
    EXPECT_NEAR(point.y, 0, 1e-6);
    EXPECT_FLOAT_EQ(point.z, 9.5f);
    // The right edge at half the view window's width, the top row up.
    ASSERT_EQ(qeScreenPointToWorld(320, 0, &eye, &point), 0);
    EXPECT_FLOAT_EQ(point.x, 0.25f);
    EXPECT_FLOAT_EQ(point.y, 0.25f);
}

TEST(ScreenPoint, DragOnAPlaneClampsByItsRange) {
    FakeShapeWorld s;
    FakeCameraView view(&s.w.world);
    // The drag plane z = 0 through the origin: the centre pixel meets it at
    // the origin, the pixel (240, 120) at x = 0.125 / 0.5 * 10 = 2.5.
    const QeRotateTrans frame = fakeTranslation(0, 0, 0);
    const QeSFVec3f offset{1, 0, 7};
    struct Case {
        QeSFVec2f min, max;
        float x; // the translation's x
    } const cases[] = {
        {{0, 0}, {2, 2}, 2},      // clamped into the range
        {{-5, -5}, {5, 5}, 3.5f}, // within it
        {{1, 1}, {1, 1}, 1},      // equal: the minimum
        {{5, 5}, {-5, -5}, 3.5f}, // maximum below minimum: left alone
    };
    for (const Case &c : cases) {
        QeSFVec3f hit, moved;
        float distance = 0;
        ASSERT_EQ(qeDragOnPlane(&frame, &c.max, &c.min, &offset, nullptr, 240, 120, &hit, &moved,
                                &distance),
                  0);
        EXPECT_NEAR(hit.x, 2.5f, 1e-5);
        EXPECT_NEAR(moved.x, c.x, 1e-5) << c.min.x << " " << c.max.x;
        EXPECT_FLOAT_EQ(moved.z, 7);
        EXPECT_FLOAT_EQ(distance, 10);
    }
    // A plane seen edge on: the ray runs parallel to it.
    QeRotateTrans edgeOn = fakeTranslation(0, 0, 0);
    const QeSFVec3f axis{0, 1, 0};
    qeMat3fromAxisAngle(&axis, 1.5707963267948966, &edgeOn.r);
    const QeSFVec2f lo{-1, -1}, hi{1, 1};
    QeSFVec3f hit{}, moved{};
    float distance = 0;
    ASSERT_EQ(qeDragOnPlane(&edgeOn, &hi, &lo, &offset, nullptr, 160, 120, &hit, &moved, &distance),
              0);
    EXPECT_EQ(distance, -1.0f);
}

TEST(ScreenPoint, DragOnASphereTurnsTheGrabOntoTheHit) {
    FakeShapeWorld s;
    FakeCameraView view(&s.w.world);
    const QeRotateTrans frame = fakeTranslation(0, 0, 0);
    QeMat3 base, rotation;
    qeMat3identity(&base);
    QeSFVec3f hit;
    float distance = 0;
    // Grabbed on the side (x) and dragged to the centre pixel, which meets the
    // sphere of radius 2 at its front (0, 0, 2): a quarter turn about y.
    const QeSFVec3f grab{2, 0, 0};
    ASSERT_EQ(qeDragOnSphere(&frame, &base, &grab, 160, 120, &hit, &rotation, &distance), 0);
    EXPECT_NEAR(hit.z, 2, 1e-4);
    EXPECT_FLOAT_EQ(distance, 10);
    const QeSFVec3f x{1, 0, 0};
    QeSFVec3f turned;
    const QeRotateTrans r{rotation, {0, 0, 0}};
    qeRTtransformPoint(&r, &x, &turned);
    EXPECT_NEAR(turned.z, 1, 1e-4);
    // Grabbed behind, at 120 degrees from the hit: turned by 120 degrees.
    const QeSFVec3f back{1.7320508f, 0, -1};
    ASSERT_EQ(qeDragOnSphere(&frame, &base, &back, 160, 120, &hit, &rotation, &distance), 0);
    const QeRotateTrans r2{rotation, {0, 0, 0}};
    QeSFVec3f unitBack{0.8660254f, 0, -0.5f};
    qeRTtransformPoint(&r2, &unitBack, &turned);
    EXPECT_NEAR(turned.z, 1, 1e-4) << turned.x << " " << turned.z;
    // A sphere the ray misses.
    const QeSFVec3f small{0.1f, 0, 0};
    const QeRotateTrans aside = fakeTranslation(5, 0, 0);
    ASSERT_EQ(qeDragOnSphere(&aside, &base, &small, 160, 120, &hit, &rotation, &distance), 0);
    EXPECT_EQ(distance, -1.0f);
    EXPECT_EQ(qeGetScreenPointDistance(&aside, 160, 120, &distance), 0);
    EXPECT_NEAR(distance, std::sqrt(125.0f), 1e-4);
}
