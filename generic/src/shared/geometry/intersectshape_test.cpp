// intersectshape_test.cpp: a ray against shape objects by their leaf type:
// the entry's outputs and messages, cones, cylinders, ElevationGrids and
// Extrusions.
#include "intersectshape.h"

#include "intersect.h"
#include "mwshap.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

void expectPoint(const QeSFVec3f &p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-4);
    EXPECT_NEAR(p.y, y, 1e-4);
    EXPECT_NEAR(p.z, z, 1e-4);
}

// Shape objects of a world, their leaf chains freed with them.
struct Shapes {
    FakeObjWorld w;
    std::vector<QeObj *> objs;
    std::vector<QeLeaf *> bare; // records without a deleter, freed here

    QeObj *shape(QeLeaf *chain) {
        QeObj *obj = w.add(qeGEvrmlShape);
        qeAddLeaf(obj, 0, chain);
        objs.push_back(obj);
        return obj;
    }
    // A leaf that is nothing but its header.
    QeObj *bareLeaf(int type) {
        auto *leaf = qeNew<QeLeaf>();
        leaf->type = type;
        bare.push_back(leaf);
        return shape(leaf);
    }
    ~Shapes() {
        for (QeObj *obj : objs) {
            QeLeaf *chain = obj->leaf;
            obj->leaf = obj->lastLeaf = nullptr;
            if (chain && std::find(bare.begin(), bare.end(), chain) == bare.end())
                qeDeleteAllLeaf(chain);
        }
        for (QeLeaf *leaf : bare)
            qeFree(leaf);
    }
};

// A cone chain (side and bottom) of radius 1 and height 2, and a cylinder
// chain (side, bottom, top) of radius 1 and height 4.
QeLeaf *cone() {
    auto *side = static_cast<QeConeSide *>(qeNewShape(QE_LEAF_CONE_SIDE));
    auto *bottom = static_cast<QeCircle *>(qeNewShape(QE_LEAF_CONE_BOTTOM));
    side->bottom_radius = bottom->radius = 1;
    side->height = bottom->height = 2;
    side->next = bottom;
    return side;
}

QeLeaf *cylinder() {
    auto *side = static_cast<QeCylinderSide *>(qeNewShape(QE_LEAF_CYLINDER_SIDE));
    auto *bottom = static_cast<QeCircle *>(qeNewShape(QE_LEAF_CYLINDER_BOTTOM));
    auto *top = static_cast<QeCircle *>(qeNewShape(QE_LEAF_CYLINDER_TOP));
    side->top_radius = side->bottom_radius = bottom->radius = top->radius = 1;
    side->height = bottom->height = top->height = 4;
    side->next = bottom;
    bottom->next = top;
    return side;
}

QeMwElevationGrid *grid(int x, int z, std::vector<float> heights) {
    QeMwElevationGrid *g = qeGFnewQeMwElevationGrid();
    g->xDimension = x;
    g->zDimension = z;
    g->xSpacing = g->zSpacing = 1;
    qeGFinitMFFloat(&g->height, int(heights.size()));
    std::copy(heights.begin(), heights.end(), g->height.values);
    return g;
}

struct Hit {
    int got = 0;
    float best = -1.0f;
    QeLeaf *leaf = nullptr;
    int index = -1;
    QeSFVec3f point{};
};

Hit cast(QeObj *obj, QeSFVec3f p0, QeSFVec3f p1) {
    Hit h;
    h.got = qeIntersectLineAndLeafObj(&p0, &p1, &h.best, obj, &h.leaf, &h.index, &h.point);
    return h;
}

} // namespace

TEST(RayShapeObject, LeavesWithoutGeometryAndUnknownLeaves) {
    Shapes s;
    const QeSFVec3f p0{0, 0, 5}, p1{0, 0, 4};
    for (int type : {QE_LEAF_POINT_LIGHT, QE_LEAF_SPOT_LIGHT, QE_LEAF_DIRECTIONAL_LIGHT,
                     QE_LEAF_ORTHOGRAPHIC_CAMERA, QE_LEAF_PERSPECTIVE_CAMERA, QE_LEAF_SOUND_SOURCE,
                     QE_LEAF_SOUND})
        EXPECT_EQ(cast(s.bareLeaf(type), p0, p1).got, 0) << type;
    EXPECT_TRUE(s.w.fe.log.empty()) << s.w.fe.lastLog();
    EXPECT_EQ(cast(s.bareLeaf(QE_LEAF_TOUCH_SENSOR), p0, p1).got, 0);
    EXPECT_EQ(s.w.fe.lastLog(), "qeIntersectLineAndLeafObj: unknown leaf type: 29");
    EXPECT_EQ(cast(s.w.add(qeGEvrmlGroup), p0, p1).got, 0);
    EXPECT_EQ(s.w.fe.lastLog(), "qeIntersectLineAndLeafObj: not a shape object");
}

TEST(RayShapeObject, OutputsOnAHitAndNoNegativeBest) {
    Shapes s;
    auto *sphere = static_cast<QeSphere *>(qeNewShape(QE_LEAF_SPHERE));
    sphere->radius = 1;
    QeObj *obj = s.shape(sphere);
    const QeSFVec3f at{0, 2, 0};
    setQeObjTranslation(obj, &at);
    Hit h = cast(obj, {0, 2, 5}, {0, 2, 4});
    ASSERT_EQ(h.got, 1);
    EXPECT_EQ(h.leaf, sphere);
    EXPECT_EQ(h.index, 0);
    EXPECT_FLOAT_EQ(h.best, 4);
    expectPoint(h.point, 0, 2, 1);
    // Crossing the sphere's surface 5e-6 behind the start: accepted, stored as 0.
    h = cast(obj, {0, 2, 1 - 5e-6f}, {0, 2, -1 - 5e-6f});
    ASSERT_EQ(h.got, 1);
    EXPECT_EQ(h.best, 0);
    // A miss leaves every output alone.
    h = cast(obj, {5, 2, 5}, {5, 2, 4});
    EXPECT_EQ(h.got, 0);
    EXPECT_EQ(h.best, -1.0f);
    EXPECT_EQ(h.leaf, nullptr);
}

TEST(RayShapeObject, CylinderPartsByTheRaysDirection) {
    Shapes s;
    QeObj *obj = s.shape(cylinder());
    const QeLeaf *side = obj->leaf, *bottom = side->next, *top = bottom->next;
    struct Case {
        QeSFVec3f p0, p1;
        const QeLeaf *leaf;
        float t;
        QeSFVec3f point;
        const char *what;
    } const cases[] = {
        {{0, 5, 0}, {0, 4, 0}, top, 3, {0, 2, 0}, "down the axis: the top disk"},
        {{0, -5, 0}, {0, -4, 0}, bottom, 3, {0, -2, 0}, "up the axis: the bottom disk"},
        {{-3, 0, 0}, {-2, 0, 0}, side, 2, {-1, 0, 0}, "level: the side"},
        {{-3, 2, 0}, {-2, 2, 0}, top, 2, {-1, 2, 0}, "level in the top plane: the top disk"},
        {{0, 2, 0}, {1, 2, 0}, top, 0, {0, 2, 0}, "in the top plane from inside it"},
        {{-3, 2.5f, 0}, {-2, 1.5f, 0}, side, 2, {-1, 0.5f, 0}, "down across the side"},
        {{-2, 4, 0}, {-1.5f, 3, 0}, top, 2, {-1, 2, 0}, "down onto the top's rim"},
    };
    for (const Case &c : cases) {
        const Hit h = cast(obj, c.p0, c.p1);
        ASSERT_EQ(h.got, 1) << c.what;
        EXPECT_EQ(h.leaf, c.leaf) << c.what;
        EXPECT_NEAR(h.best, c.t, 1e-4) << c.what;
        expectPoint(h.point, c.point.x, c.point.y, c.point.z);
    }
    EXPECT_EQ(cast(obj, {-3, 2.5f, 0}, {-2, 2.5f, 0}).got, 0); // level above it
    EXPECT_EQ(cast(obj, {2, 5, 0}, {2, 4, 0}).got, 0);         // down beside it
}

TEST(RayShapeObject, ConeSideAndBottom) {
    Shapes s;
    QeObj *obj = s.shape(cone());
    const QeLeaf *side = obj->leaf, *bottom = side->next;
    // Up from below, passing the bottom's rim outside: the side at y 0 (radius 0.5).
    Hit h = cast(obj, {2, -2, 0}, {0.5f, 0, 0});
    ASSERT_EQ(h.got, 1);
    EXPECT_EQ(h.leaf, side);
    expectPoint(h.point, 0.5f, 0, 0);
    EXPECT_NEAR(h.best, 1, 1e-4);
    // Up from below through the bottom.
    h = cast(obj, {0.2f, -3, 0}, {0.2f, -2, 0});
    ASSERT_EQ(h.got, 1);
    EXPECT_EQ(h.leaf, bottom);
    expectPoint(h.point, 0.2f, -1, 0);
    // Down the axis: the tip.
    h = cast(obj, {0, 5, 0}, {0, 4, 0});
    ASSERT_EQ(h.got, 1);
    EXPECT_EQ(h.leaf, side);
    expectPoint(h.point, 0, 1, 0);
    // Level above the middle, outside the side's radius there.
    EXPECT_EQ(cast(obj, {-3, 0.5f, 0.5f}, {-2, 0.5f, 0.5f}).got, 0);
}

TEST(RayShapeObject, WrongLeafInAConeChainMissesWithAWarning) {
    Shapes s;
    QeLeaf *chain = cone();
    chain->next->next = qeNewShape(QE_LEAF_SPHERE);
    QeObj *obj = s.shape(chain);
    EXPECT_EQ(cast(obj, {0, 5, 0}, {0, 4, 0}).got, 0);
    EXPECT_EQ(s.w.fe.lastLog(), "qeIntersectLineAndConeLeaf: wrong leaf type");
    EXPECT_EQ(s.w.fe.closes, 0);
}

TEST(RayShapeObject, ElevationGridTriangles) {
    Shapes s;
    QeObj *flat = s.shape(grid(3, 3, std::vector<float>(9, 0)));
    Hit h = cast(flat, {0.25f, 1, 0.75f}, {0.25f, 0, 0.75f});
    ASSERT_EQ(h.got, 1);
    EXPECT_EQ(h.leaf, flat->leaf);
    expectPoint(h.point, 0.25f, 0, 0.75f);
    EXPECT_NEAR(h.best, 1, 1e-5);
    // The plane is reached at x 1.2, beyond p1 and outside the cells under
    // the segment: those cells are not tested.
    EXPECT_EQ(cast(flat, {0.2f, 1, 0.2f}, {0.4f, 0.8f, 0.2f}).got, 0);
    // The same ray with p1 moved past the plane finds it.
    EXPECT_EQ(cast(flat, {0.2f, 1, 0.2f}, {1.4f, -0.2f, 0.2f}).got, 1);
    EXPECT_EQ(cast(flat, {5, 1, 5}, {5, 0, 5}).got, 0); // beside the grid

    // A ridge along z at x 1 crossed by a level ray coming from +x: the
    // column scan meets its far (x < 1) slope first, the hit is the near one.
    QeObj *ridge = s.shape(grid(3, 2, {0, 1, 0, 0, 1, 0}));
    h = cast(ridge, {3, 0.5f, 0.5f}, {0, 0.5f, 0.5f});
    ASSERT_EQ(h.got, 1);
    expectPoint(h.point, 1.5f, 0.5f, 0.5f);

    // One cell with its NE corner raised: split along SE-NW, so the far
    // triangle slopes (y = x + z - 1) and the near one stays flat.
    QeObj *raised = s.shape(grid(2, 2, {0, 0, 0, 1}));
    const struct {
        float x, z, y;
    } points[] = {{0.75f, 0.75f, 0.5f}, {0.25f, 0.25f, 0}, {0.9f, 0.3f, 0.2f}};
    for (const auto &p : points) {
        h = cast(raised, {p.x, 3, p.z}, {p.x, 2, p.z});
        ASSERT_EQ(h.got, 1) << p.x << " " << p.z;
        expectPoint(h.point, p.x, p.y, p.z);
    }
}

TEST(RayShapeObject, ElevationGridsThatCannotBeWalkedMissWithOneWarning) {
    Shapes s;
    const struct {
        int x, z;
        int heights;
        float spacing;
    } cases[] = {{2, 2, 3, 1}, {1, 4, 4, 1}, {2, 2, 4, 0}};
    for (const auto &c : cases) {
        QeMwElevationGrid *g = grid(c.x, c.z, std::vector<float>(size_t(c.heights), 0));
        g->zSpacing = c.spacing;
        QeObj *obj = s.shape(g);
        const size_t before = s.w.fe.log.size();
        EXPECT_EQ(cast(obj, {0.5f, 1, 0.5f}, {0.5f, 0, 0.5f}).got, 0);
        EXPECT_EQ(cast(obj, {0.5f, 1, 0.5f}, {0.5f, 0, 0.5f}).got, 0);
        EXPECT_EQ(s.w.fe.log.size(), before + 1) << c.x << "x" << c.z;
    }
}

namespace {

// Two triangles in the planes z = 1 and z = 2, both under (0, 0): the first
// in clump order is the farther from a ray coming down z.
int twoTriangles(QeLeaf *) {
    return 2;
}
int triangleCorners(QeLeaf *, int tag, QeSFVec3f corners[3]) {
    const float z = tag == 0 ? 1.0f : 2.0f;
    corners[0] = {-1, -1, z};
    corners[1] = {1, -1, z};
    corners[2] = {0, 1, z};
    return 0;
}

} // namespace

TEST(RayShapeObject, ExtrusionTrianglesFirstInClumpOrderOrNearest) {
    Shapes s;
    QeObj *obj = s.shape(qeGFnewQeMwExtrusion());
    qeSetExtrusionTriangles(nullptr);
    EXPECT_EQ(cast(obj, {0, 0, 5}, {0, 0, 4}).got, 0); // nothing built: a silent miss
    EXPECT_TRUE(s.w.fe.log.empty());
    const QeShapeTriangles triangles = {twoTriangles, triangleCorners};
    qeSetExtrusionTriangles(&triangles);
    // A yes/no query ends at the first triangle hit in clump order.
    const QeSFVec3f p0{0, 0, 5}, p1{0, 0, 4};
    float best = -1.0f;
    QeLeaf *leaf = nullptr;
    EXPECT_EQ(qeIntersectLineAndLeafObj(&p0, &p1, &best, obj, &leaf, nullptr, nullptr), 1);
    EXPECT_FLOAT_EQ(best, 4);
    EXPECT_EQ(leaf, obj->leaf);
    // With a hit point the nearest triangle is the hit, not the first in order.
    const Hit h = cast(obj, p0, p1);
    qeSetExtrusionTriangles(nullptr);
    ASSERT_EQ(h.got, 1);
    EXPECT_FLOAT_EQ(h.best, 3);
    expectPoint(h.point, 0, 0, 2);
}

// The disc and the side on their own, in the shape's scaled frame: where a
// ray meets them, how far along it, and the rays that miss (outside the
// disc, level beside it, above the side, or behind a nearer hit).
TEST(RayShapeObject, DiscAndSideEntriesHitWhereTheRayMeetsThem) {
    const struct Case {
        const char *what;
        bool disc;          // the disc, else the side
        float a, b;         // disc: radius and height; side: bottom and top radius
        QeSFVec3f q0, q1;   // the ray
        float best;         // the nearest so far (-1 none)
        int got;            // hit or not
        float along;        // how far along on a hit
        QeSFVec3f at;       // where
    } cases[] = {
        {"down onto a disc", true, 1, 1, {0.5f, 3, 0}, {0.5f, 2, 0}, -1, 1, 2, {0.5f, 1, 0}},
        {"beside the disc", true, 1, 1, {2, 3, 0}, {2, 2, 0}, -1, 0, 0, {}},
        {"level beside the disc", true, 1, 1, {2, 1.5f, 3}, {2, 1.5f, 2}, -1, 0, 0, {}},
        {"into a cone's side", false, 1, 0, {5, 0, 0}, {4, 0, 0}, -1, 1, 4.5f, {0.5f, 0, 0}},
        {"into a tube's side", false, 1, 1, {0, 0.5f, 5}, {0, 0.5f, 4}, -1, 1, 4, {0, 0.5f, 1}},
        {"over the side", false, 1, 1, {5, 2, 0}, {4, 2, 0}, -1, 0, 0, {}},
        {"behind a nearer hit", false, 1, 1, {5, 0, 0}, {4, 0, 0}, 1, 0, 0, {}},
    };
    for (const Case &c : cases) {
        float best = c.best;
        QeSFVec3f at{-9, -9, -9};
        const int got = c.disc ? qeIntersectLineAndDisk(&c.q0, &c.q1, &best, c.a, c.b, &at)
                               : qeIntersectLineAndConeSide(&c.q0, &c.q1, &best, c.a, c.b, &at);
        ASSERT_EQ(got, c.got) << c.what;
        if (!got) {
            EXPECT_EQ(best, c.best) << c.what;
            continue;
        }
        EXPECT_NEAR(best, c.along, 1e-5) << c.what;
        EXPECT_NEAR(at.x, c.at.x, 1e-5) << c.what;
        EXPECT_NEAR(at.y, c.at.y, 1e-5) << c.what;
        EXPECT_NEAR(at.z, c.at.z, 1e-5) << c.what;
    }
}
