// spheretest_test.cpp: spheres against shape objects, lightly (the tests
// have no caller yet).
#include "spheretest.h"

#include "objtrans.h"
#include "qeleaf.h"
#include "qert.h"
#include "shapeworld_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

namespace {

QeObj *ball(FakeShapeWorld &s, float radius) {
    auto *leaf = static_cast<QeSphere *>(qeNewShape(QE_LEAF_SPHERE));
    leaf->radius = radius;
    return s.withLeaf(s.group(qeGEvrmlShape), leaf);
}

} // namespace

TEST(SphereTests, SpheresMeetSurfacesNotInsides) {
    FakeShapeWorld s;
    // Against radius 2, a ball of radius 0.5 meets the surface while the centres are 1.5 to 2.5
    // apart, and one of radius 1 while they are 1 to 3 apart; the touching cases sit exactly on
    // those ends.
    QeObj *big = ball(s, 2);
    struct Case {
        const char *what;
        QeSFVec3f centre;
        float radius;
        int met;
    } const cases[] = {
        {"inside the sphere leaf", {0.5f, 0, 0}, 0.5f, 0},
        {"touching it from inside", {1.5f, 0, 0}, 0.5f, 1},
        {"crossing its surface", {2, 0, 0}, 0.5f, 1},
        {"touching it from outside", {3, 0, 0}, 1, 1},
        {"apart", {4, 0, 0}, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qeIntersectSphereAndQeObj(&c.centre, c.radius, big), c.met) << c.what;

    // A face box: its faces within the radius with the centre's foot inside,
    // or its outline crossing the sphere; a sphere wholly inside meets nothing.
    QeObj *box = s.box(nullptr, {-1, -1, -1}, {1, 1, 1});
    FakeShapeWorld::move(box, 10, 0, 0);
    // The moved box spans x from 9 to 11. nearFace is 0.5 from its face at x = 9, between the
    // radii 0.6 and 0.4; inside is 1 from each face; corner is about 0.35 from the vertex (11, 1,
    // 1).
    const QeSFVec3f nearFace{8.5f, 0, 0}, inside{10, 0, 0}, corner{11.2f, 1.2f, 1.2f};
    EXPECT_EQ(qeIntersectSphereAndQeObj(&nearFace, 0.6f, box), 1);
    EXPECT_EQ(qeIntersectSphereAndQeObj(&nearFace, 0.4f, box), 0);
    EXPECT_EQ(qeIntersectSphereAndQeObj(&inside, 0.5f, box), 0);
    EXPECT_EQ(qeIntersectSphereAndQeObj(&corner, 0.5f, box), 1);
    EXPECT_EQ(qeIntersectSphereAndQeObjBox(&nearFace, 0.6f, box), 1);
    EXPECT_EQ(qeIntersectSphereAndQeObjBox(&nearFace, 0.4f, box), 0);
}

TEST(SphereTests, ConesCylindersAndScaleAndUnknownLeaves) {
    FakeShapeWorld s;
    auto *side = static_cast<QeCylinderSide *>(qeNewShape(QE_LEAF_CYLINDER_SIDE));
    auto *top = static_cast<QeCircle *>(qeNewShape(QE_LEAF_CYLINDER_TOP));
    side->top_radius = side->bottom_radius = top->radius = 1;
    side->height = top->height = 4;
    // The chain holds a side and a top but no bottom, and reaches from y = -2 to y = 2.
    side->next = top;
    QeObj *tube = s.withLeaf(s.group(qeGEvrmlShape), side);
    // The gaps to compare with radius 0.5: beside is 0.4 from the wall, above 0.3 over the cap,
    // onAxisInside 1 from the wall and far 2 from it.
    const QeSFVec3f beside{1.4f, 0, 0}, above{0, 2.3f, 0}, onAxisInside{0, 0, 0}, far{3, 0, 0};
    EXPECT_EQ(qeIntersectSphereAndQeObj(&beside, 0.5f, tube), 1);
    EXPECT_EQ(qeIntersectSphereAndQeObj(&above, 0.5f, tube), 1);
    EXPECT_EQ(qeIntersectSphereAndQeObj(&onAxisInside, 0.5f, tube), 0);
    EXPECT_EQ(qeIntersectSphereAndQeObj(&far, 0.5f, tube), 0);

    auto *cone = static_cast<QeConeSide *>(qeNewShape(QE_LEAF_CONE_SIDE));
    cone->bottom_radius = 1;
    cone->height = 2;
    QeObj *spike = s.withLeaf(s.group(qeGEvrmlShape), cone);
    FakeShapeWorld::move(spike, 0, 10, 0);
    // The cone's tip is at y = 10 + 2/2 = 11, so these centres lie 0.3 and 0.6 above it, on either
    // side of the radius 0.5.
    const QeSFVec3f tip{0, 11.3f, 0}, aboveTip{0, 11.6f, 0};
    EXPECT_EQ(qeIntersectSphereAndQeObj(&tip, 0.5f, spike), 1);
    EXPECT_EQ(qeIntersectSphereAndQeObj(&aboveTip, 0.5f, spike), 0);

    // Under a non-uniform scale the answer is 1 untested.
    QeObj *squashed = ball(s, 1);
    const QeSFVec3f scale{1, 3, 1};
    setQeObjScale(squashed, &scale);
    // Far beyond the ball's reach along the unscaled x axis, so a real test would answer 0.
    const QeSFVec3f away{50, 0, 0};
    EXPECT_EQ(qeIntersectSphereAndQeObj(&away, 1, squashed), 1);

    // The leaf is made as a line and relabelled for one call only; its own type is put back before
    // the fixture goes away.
    QeObj *sensor = s.withLeaf(s.group(qeGEvrmlTouchSensor), qeNewShape(QE_LEAF_LINE));
    sensor->leaf->type = QE_LEAF_TOUCH_SENSOR;
    EXPECT_EQ(qeIntersectSphereAndQeObj(&away, 1, sensor), 0);
    sensor->leaf->type = QE_LEAF_LINE;
    EXPECT_TRUE(s.w.logged("qeIntersectSphereAndQeObj: unknown leaf type: 29"));
    EXPECT_EQ(qeIntersectSphereAndQeObj(&away, 1, s.group(qeGEvrmlGroup)), 0);
    EXPECT_TRUE(s.w.logged("qeIntersectSphereAndQeObj: no leaf"));
}
