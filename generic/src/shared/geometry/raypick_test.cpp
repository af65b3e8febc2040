// raypick_test.cpp: the nearest object along a ray through small worlds of
// box shapes: what is skipped, what culls, and which hit is kept; and shapes
// of no height, picked and collided with where they lie.
#include "raypick.h"

#include "collide.h"
#include "objchoice.h"
#include "qeleaf.h"
#include "shapeworld_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A downward ray at x through the world; the object hit and its outputs.
struct Pick {
    QeObj *obj = nullptr;
    QeLeaf *leaf = nullptr;
    int index = -1;
    float best = -1.0f;
    QeSFVec3f hit{};
};

Pick pick(FakeShapeWorld &s, QeSFVec3f from, QeSFVec3f to, float best = -1.0f) {
    Pick p;
    p.best = best;
    p.obj = qeIntersectLineAndTopObjs(&s.w.world, &from, &to, &p.best, &p.leaf, &p.index, &p.hit);
    return p;
}

Pick down(FakeShapeWorld &s, float x) {
    return pick(s, {x, 10, 0}, {x, 9, 0});
}

const char *nameOf(const QeObj *obj) {
    return obj ? obj->node.comment[1] : "nothing";
}

} // namespace

TEST(RayPick, ThePersonIsLookedThroughAndNearerBoxesWin) {
    FakeShapeWorld s;
    QeObj *floor = s.box(nullptr, {-5, -1, -5}, {5, 0, 5}, "floor");
    QeObj *person = s.group(qeGEvrmlTransform, nullptr, "person");
    s.box(person, {-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}, "body");
    s.w.world.personRoot = person;
    Pick p = down(s, 0);
    EXPECT_EQ(p.obj, floor) << nameOf(p.obj);
    ASSERT_NE(p.leaf, nullptr);
    EXPECT_EQ(p.leaf->type, QE_LEAF_FACE);
    EXPECT_EQ(p.index, 0);
    EXPECT_FLOAT_EQ(p.best, 10);
    EXPECT_NEAR(p.hit.y, 0, 1e-5);

    // Without the person mark the body is in front.
    s.w.world.personRoot = nullptr;
    EXPECT_STREQ(nameOf(down(s, 0).obj), "body");

    // A limit nearer than any hit finds nothing and keeps the limit.
    p = pick(s, {0, 10, 0}, {0, 9, 0}, 3.0f);
    EXPECT_EQ(p.obj, nullptr);
    EXPECT_EQ(p.best, 3.0f);
}

TEST(RayPick, AGroupOutOfCollisionTestsHidesItsSubtree) {
    FakeShapeWorld s;
    s.box(nullptr, {-5, -1, -5}, {5, 0, 5}, "floor");
    QeObj *group = s.group(qeGEvrmlGroup);
    s.box(group, {-1, 0, -1}, {1, 1, 1}, "crate");
    EXPECT_STREQ(nameOf(down(s, 0).obj), "crate");
    group->obj_flags &= ~QE_OBJ_COLLISION;
    EXPECT_STREQ(nameOf(down(s, 0).obj), "floor");
}

TEST(RayPick, ACollisionProxyIsHitWhereItIsAndAGivenBoxCulls) {
    FakeShapeWorld s;
    QeObj *col = s.group(qeGEvrmlCollision);
    s.box(col, {-1, 0, -1}, {1, 1, 1}, "child");
    QeObj *proxy = s.looseBox({3, 0, -1}, {5, 4, 1});
    s.collision(col, {0, 0, 0}, {-1, -1, -1}, proxy);
    EXPECT_EQ(down(s, 0).obj, nullptr) << "the child is not hit";
    Pick p = down(s, 4);
    EXPECT_EQ(p.obj, proxy);
    EXPECT_NEAR(p.hit.y, 4, 1e-5);

    // A given box the ray misses skips everything below the Collision.
    FakeShapeWorld t;
    QeObj *c2 = t.group(qeGEvrmlCollision);
    t.box(c2, {-1, 0, -1}, {1, 1, 1}, "inside");
    t.collision(c2, {10, 0, 0}, {1, 1, 1}, nullptr);
    EXPECT_EQ(down(t, 0).obj, nullptr);
    QeObj *c3 = t.group(qeGEvrmlCollision);
    t.box(c3, {-1, 0, -1}, {1, 1, 1}, "reached");
    t.collision(c3, {0, 0, 0}, {2, 2, 2}, nullptr);
    EXPECT_STREQ(nameOf(down(t, 0).obj), "reached");
}

TEST(RayPick, SwitchesOfferTheirShownChildren) {
    // Three children side by side at x -3, 0 and 3.
    struct Case {
        int version; // 1 VRML 2.0, 2 VRML 1.0
        int choice;  // the choice word, -2 for none
        bool hit[3]; // which child a ray finds
    } const cases[] = {
        {2, QE_CHOICE_ALL_V1, {true, true, true}},
        {1, QE_CHOICE_ALL_V1, {false, false, false}},
        {1, QE_CHOICE_NONE, {false, false, false}},
        {1, -2, {false, false, false}},
        {1, 1, {false, true, false}},
        {2, 2, {false, false, true}},
    };
    for (const Case &c : cases) {
        FakeShapeWorld s;
        QeObj *sw = s.group(qeGEvrmlSwitch);
        sw->node.versionType = c.version;
        const char *names[3] = {"a", "b", "c"};
        for (int k = 0; k < 3; ++k)
            s.box(sw, {3.0f * k - 4, 0, -1}, {3.0f * k - 2, 1, 1}, names[k]);
        if (c.choice != -2) s.choose(sw, c.choice);
        // The Switch's box is that of its shown child: give it all three so
        // that the choice, not the box, decides.
        QeBoundingCube &box = sw->boundingCube;
        box.local_min = box.p_local_min = {-4, 0, -1};
        box.local_max = box.p_local_max = {4, 1, 1};
        sw->obj_flags |= QE_OBJ_HAS_BOX | QE_OBJ_LOCAL_BOX_VALID | QE_OBJ_WORLD_BOX_VALID;
        for (int k = 0; k < 3; ++k) {
            const QeObj *got = down(s, 3.0f * k - 3).obj;
            EXPECT_EQ(got != nullptr, c.hit[k])
                << "version " << c.version << " choice " << c.choice << " child " << k;
        }
    }
}

TEST(RayPick, AnObjectWithNothingBelowItIsHitAtItsBox) {
    FakeShapeWorld s;
    QeObj *marker = s.group(qeGEvrmlTransform, nullptr, "marker");
    QeObj *low = s.group(qeGEvrmlTransform, nullptr, "low");
    for (QeObj *o : {marker, low}) {
        QeBoundingCube &box = o->boundingCube;
        box.local_min = box.p_local_min = {-1, 0, -1};
        box.local_max = box.p_local_max = {1, 1, 1};
        o->obj_flags |= QE_OBJ_HAS_BOX | QE_OBJ_LOCAL_BOX_VALID | QE_OBJ_WORLD_BOX_VALID;
    }
    // low lies below marker; listed second, it is still the farther.
    low->boundingCube.local_min.y = low->boundingCube.p_local_min.y = -3;
    low->boundingCube.local_max.y = low->boundingCube.p_local_max.y = -2;
    Pick p = down(s, 0.5f);
    EXPECT_EQ(p.obj, marker);
    EXPECT_EQ(p.leaf, nullptr);
    EXPECT_EQ(p.index, 0);
    EXPECT_FLOAT_EQ(p.best, 9);
    EXPECT_NEAR(p.hit.x, 0.5f, 1e-5);
    EXPECT_NEAR(p.hit.y, 1, 1e-5);
    marker->obj_flags &= ~QE_OBJ_COLLISION;
    p = down(s, 0.5f);
    EXPECT_EQ(p.obj, low);
    EXPECT_FLOAT_EQ(p.best, 12);
}

TEST(RayPick, TransformsCarryTheRay) {
    FakeShapeWorld s;
    QeObj *t = s.group(qeGEvrmlTransform, nullptr, "moved");
    s.box(t, {-1, 0, -1}, {1, 1, 1}, "crate");
    FakeShapeWorld::move(t, 5, 0, 0);
    EXPECT_EQ(down(s, 0).obj, nullptr);
    Pick p = down(s, 5);
    EXPECT_STREQ(nameOf(p.obj), "crate");
    EXPECT_NEAR(p.hit.x, 5, 1e-5);
    EXPECT_NEAR(p.hit.y, 1, 1e-5);
}

namespace {

// Shapes of no height, each at x 0 in the plane y 0 and 2 wide: a cone or
// cylinder chain of radius 1 and height 0, a box's six faces over eight
// corners of no height, and one square face.
QeLeaf *flatCone(FakeShapeWorld &) {
    auto *side = static_cast<QeConeSide *>(qeNewShape(QE_LEAF_CONE_SIDE));
    auto *bottom = static_cast<QeCircle *>(qeNewShape(QE_LEAF_CONE_BOTTOM));
    side->bottom_radius = bottom->radius = 1;
    side->next = bottom;
    return side;
}

QeLeaf *flatCylinder(FakeShapeWorld &) {
    auto *side = static_cast<QeCylinderSide *>(qeNewShape(QE_LEAF_CYLINDER_SIDE));
    auto *bottom = static_cast<QeCircle *>(qeNewShape(QE_LEAF_CYLINDER_BOTTOM));
    auto *top = static_cast<QeCircle *>(qeNewShape(QE_LEAF_CYLINDER_TOP));
    side->top_radius = side->bottom_radius = bottom->radius = top->radius = 1;
    side->next = bottom;
    bottom->next = top;
    return side;
}

QeLeaf *flatSquare(FakeShapeWorld &s) {
    auto *face = static_cast<QeFace *>(qeNewShape(QE_LEAF_FACE));
    const int32_t corners[4] = {0, 1, 5, 4}; // the corners at the box's minimum y
    std::copy(corners, corners + 4, qeSetFaceIndex(face, QE_FACE_COORD_INDEX, 4));
    face->coord = s.corners({-1, 0, -1}, {1, 0, 1});
    return face;
}

} // namespace

// A flat shape is picked where it lies by a ray coming down, coming up, or
// lying in its plane (met at its rim), and a solid cube standing across it
// collides with it as with any face geometry; a round shape collides with
// nothing, flat or not.
TEST(RayPick, FlatShapesArePickedAndCollideWhereTheyLie) {
    const struct {
        const char *name;                  // the shape
        QeLeaf *(*make)(FakeShapeWorld &); // its leaves, null for a box of no height
        int down, up, level;               // the leaf types the three rays hit
        int collides;                      // the stop flag the cube leaves
    } cases[] = {
        {"cone", flatCone, QE_LEAF_CONE_BOTTOM, QE_LEAF_CONE_BOTTOM, QE_LEAF_CONE_BOTTOM, 0},
        {"cylinder", flatCylinder, QE_LEAF_CYLINDER_TOP, QE_LEAF_CYLINDER_BOTTOM,
         QE_LEAF_CYLINDER_BOTTOM, 0},
        {"box", nullptr, QE_LEAF_FACE, QE_LEAF_FACE, QE_LEAF_FACE, 1},
        {"square", flatSquare, QE_LEAF_FACE, QE_LEAF_FACE, QE_LEAF_FACE, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeShapeWorld s;
        QeObj *flat = c.make ? s.withLeaf(s.group(qeGEvrmlShape, nullptr, c.name), c.make(s))
                             : s.box(nullptr, {-1, 0, -1}, {1, 0, 1}, c.name);
        const struct {
            QeSFVec3f from, to; // the ray
            int leaf;           // the leaf type it hits
            float t, x;         // where: its parameter and the hit's x
        } rays[] = {
            {{0.5f, 10, 0}, {0.5f, 9, 0}, c.down, 10, 0.5f},
            {{0.5f, -4, 0}, {0.5f, -3, 0}, c.up, 4, 0.5f},
            {{-5, 0, 0}, {-4, 0, 0}, c.level, 4, -1},
        };
        for (const auto &r : rays) {
            Pick p = pick(s, r.from, r.to);
            EXPECT_EQ(p.obj, flat) << nameOf(p.obj) << " from " << r.from.x << ", " << r.from.y;
            EXPECT_EQ(p.leaf ? p.leaf->type : -1, r.leaf);
            EXPECT_NEAR(p.best, r.t, 1e-4);
            EXPECT_NEAR(p.hit.x, r.x, 1e-4);
            EXPECT_NEAR(p.hit.y, 0, 1e-5);
        }
        QeObj *cube = s.box(nullptr, {-0.25f, -0.25f, -0.25f}, {0.25f, 0.25f, 0.25f}, "cube");
        int stop = -1;
        EXPECT_EQ(qeCollideObjWithWorld(cube, 0, 0, &stop), 0);
        EXPECT_EQ(stop, c.collides);
    }
}
