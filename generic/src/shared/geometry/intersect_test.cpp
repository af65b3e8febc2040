// intersect_test.cpp: rays against boxes, spheres, polygons, faces, lines and
// points, and the nearest-hit rule they share.
#include "intersect.h"

#include "intersectray.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "objtrans.h"
#include "qert.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace {

QeRotateTrans identity() {
    QeRotateTrans rt;
    qeRTidentity(&rt);
    return rt;
}

void expectPoint(const QeSFVec3f &p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-5);
    EXPECT_NEAR(p.y, y, 1e-5);
    EXPECT_NEAR(p.z, z, 1e-5);
}

QeMFVec3f *newCoords(std::initializer_list<QeSFVec3f> points) {
    auto *coord = qeNew<QeMFVec3f>();
    coord->count = int(points.size());
    coord->values = qeNew<QeSFVec3f>(points.size());
    std::copy(points.begin(), points.end(), coord->values);
    return coord;
}

// A chain of indexed leaves (faces or lines) over one coordinate list, with
// the recording front end and an instance current.
struct Chain {
    FakeObjWorld w;
    QeMFVec3f *coord;
    QeLeaf *first = nullptr;
    QeLeaf *last = nullptr;

    explicit Chain(std::initializer_list<QeSFVec3f> points) : coord(newCoords(points)) {}
    ~Chain() {
        if (first) qeDeleteAllLeaf(first);
        qeFree(coord->values);
        qeFree(coord);
    }
    QeLeaf *append(QeLeaf *leaf) {
        (last ? last->next : first) = leaf;
        last = leaf;
        return leaf;
    }
    template <class Leaf> Leaf *indexed(int type, std::initializer_list<int> index) {
        auto *leaf = static_cast<Leaf *>(qeNewShape(type));
        if constexpr (std::is_same_v<Leaf, QeFace>) {
            std::copy(index.begin(), index.end(),
                      qeSetFaceIndex(leaf, QE_FACE_COORD_INDEX, int(index.size())));
        } else {
            qeGFinitMFInt32(&leaf->coordIndex, int(index.size()));
            std::copy(index.begin(), index.end(), leaf->coordIndex.values);
        }
        leaf->coord = coord;
        append(leaf);
        return leaf;
    }
    QeFace *face(std::initializer_list<int> index) { return indexed<QeFace>(QE_LEAF_FACE, index); }
    QeLine *line(std::initializer_list<int> index) { return indexed<QeLine>(QE_LEAF_LINE, index); }
    int warnings() const { return int(w.fe.log.size()); }
};

} // namespace

TEST(RayAcceptance, NearestSoFarRule) {
    struct Case {
        float best;
        double t;
        int accepted;
    } const cases[] = {
        {-1.0f, 0.3, 1},       // no hit yet takes any t ahead
        {-1.0f, -2e-5, 0},     // behind the start
        {-1.0f, -5e-6, 1},     // just behind, within the tolerance
        {1.0f, 1.0 + 5e-6, 1}, // a near tie replaces the best
        {1.0f, 1.0 + 1e-4, 0}, // beyond the best
        {1.0f, 0.5, 1},        // nearer
    };
    for (const Case &c : cases)
        EXPECT_EQ(qeAcceptHitParameter(c.t, c.best), c.accepted) << c.best << " " << c.t;
}

TEST(RayBox, HitsFromOutsideInsideAndInItsPlane) {
    const QeSFVec3f min{-1, -1, -1}, max{1, 1, 1};
    const QeRotateTrans id = identity();
    QeSFVec3f hit;
    float best = -1.0f;
    const QeSFVec3f p0{0, 0, 5}, p1{0, 0, 4};
    ASSERT_EQ(qeIntersectLineAndBox(&p0, &p1, &best, &id, &min, &max, &hit), 1);
    EXPECT_FLOAT_EQ(best, 4);
    expectPoint(hit, 0, 0, 1);

    // From inside: t 0 at the start, whatever the best was.
    const QeSFVec3f in0{0.5f, 0, 0}, in1{0.5f, 0, 1};
    best = 3;
    ASSERT_EQ(qeIntersectLineAndBox(&in0, &in1, &best, &id, &min, &max, &hit), 1);
    EXPECT_EQ(best, 0);
    expectPoint(hit, 0.5f, 0, 0);

    // A ray lying in the plane z = 1 hits the edge x = -1 it crosses.
    const QeSFVec3f e0{-3, 0, 1}, e1{-2, 0, 1};
    best = -1.0f;
    ASSERT_EQ(qeIntersectLineAndBox(&e0, &e1, &best, &id, &min, &max, &hit), 1);
    EXPECT_FLOAT_EQ(best, 2);
    expectPoint(hit, -1, 0, 1);

    // A box in a moved frame: the hit comes back in world coordinates; a
    // nearer best refuses it and is left alone.
    const QeRotateTrans moved = fakeTranslation(10, 0, 0);
    const QeSFVec3f m0{10, 0, 5}, m1{10, 0, 4};
    best = -1.0f;
    ASSERT_EQ(qeIntersectLineAndBox(&m0, &m1, &best, &moved, &min, &max, &hit), 1);
    expectPoint(hit, 10, 0, 1);
    best = 2;
    EXPECT_EQ(qeIntersectLineAndBox(&m0, &m1, &best, &moved, &min, &max, nullptr), 0);
    EXPECT_EQ(best, 2);
}

TEST(RayBox, PointAndTransformOriginInABox) {
    const QeSFVec3f min{-1, -1, -1}, max{1, 1, 1};
    const QeRotateTrans frame = fakeTranslation(5, 0, 0);
    const QeSFVec3f inside{5.5f, 0, 0}, outside{3.5f, 0, 0};
    EXPECT_EQ(qeIntersectPointAndBox(&inside, &frame, &min, &max), 1);
    EXPECT_EQ(qeIntersectPointAndBox(&outside, &frame, &min, &max), 0);
    const QeRotateTrans a = fakeTranslation(5.5f, 0.5f, 0);
    QeRotateTrans rel;
    ASSERT_EQ(qeIntersectRTAndBox(&a, &frame, &min, &max, &rel), 1);
    expectPoint(rel.t, 0.5f, 0.5f, 0);
    EXPECT_FLOAT_EQ(rel.r.m[0], 1);
    // A frame scaled to nothing holds nothing.
    QeRotateTrans flat = identity();
    flat.r.m[0] = 0;
    EXPECT_EQ(qeIntersectPointAndBox(&inside, &flat, &min, &max), 0);
}

// A transform's origin against an object's box in its world frame: inside,
// the transform comes back relative to the object; an empty group's box is
// the point at its origin.
TEST(RayBox, TransformOriginInAnObjectsBox) {
    FakeObjWorld w;
    QeObj *obj = w.add(qeGEvrmlShape);
    auto *sphere = static_cast<QeSphere *>(qeNewShape(QE_LEAF_SPHERE));
    sphere->radius = 2; // box -2..2
    qeAddLeaf(obj, 0, sphere);
    const QeSFVec3f at{0, 0, -10};
    setQeObjTranslation(obj, &at);
    QeObj *empty = w.add(qeGEvrmlGroup);
    const struct {
        QeObj *obj;
        QeSFVec3f origin; // of transform A
        int in;           // the answer
    } cases[] = {{obj, {0.5f, 1, -9}, 1}, {obj, {0, 3, -10}, 0}, {empty, {1, 0, 0}, 0}};
    for (const auto &c : cases) {
        const QeRotateTrans a = fakeTranslation(c.origin.x, c.origin.y, c.origin.z);
        QeRotateTrans rel = identity();
        ASSERT_EQ(qeIntersectRTAndQeObj(&a, c.obj, &rel), c.in) << c.origin.y;
        if (c.in) expectPoint(rel.t, 0.5f, 1, 1);
    }
    obj->leaf = obj->lastLeaf = nullptr;
    qeDeleteLeaf(sphere);
}

TEST(RaySphere, LeafFromItsCentreAndATangent) {
    FakeObjWorld w;
    auto *sphere = static_cast<QeSphere *>(qeNewShape(QE_LEAF_SPHERE));
    sphere->radius = 2;
    const QeRotateTrans at = fakeTranslation(0, 1, 0);
    QeSFVec3f hit;
    float best = -1.0f;
    const QeSFVec3f c0{0, 1, 0}, c1{1, 1, 0};
    ASSERT_EQ(qeIntersectLineAndSphereLeaf(&c0, &c1, &best, sphere, &at, &hit), 1);
    EXPECT_FLOAT_EQ(best, 2);
    expectPoint(hit, 2, 1, 0);

    // Tangent at the top: one hit, where it touches.
    const QeSFVec3f t0{-5, 3, 0}, t1{-4, 3, 0};
    best = -1.0f;
    ASSERT_EQ(qeIntersectLineAndSphereLeaf(&t0, &t1, &best, sphere, &at, &hit), 1);
    EXPECT_NEAR(best, 5, 1e-4);
    expectPoint(hit, 0, 3, 0);
    const QeSFVec3f m0{-5, 3.1f, 0}, m1{-4, 3.1f, 0};
    EXPECT_EQ(qeIntersectLineAndSphereLeaf(&m0, &m1, &best, sphere, &at, &hit), 0);
    qeDeleteLeaf(sphere);
}

TEST(RaySphere, BoundingSphereScaledInTheObjectsFrame) {
    FakeObjWorld w;
    QeObj *obj = w.add(qeGEvrmlShape);
    auto *sphere = static_cast<QeSphere *>(qeNewShape(QE_LEAF_SPHERE));
    sphere->radius = 2; // box -2..2: the sphere around it has radius 2 sqrt 3
    qeAddLeaf(obj, 0, sphere);
    const QeSFVec3f at{0, 0, -10};
    setQeObjTranslation(obj, &at);
    const QeSFVec3f p0{0, 0, 5}, p1{0, 0, 4};
    QeSFVec3f hit;
    float best = -1.0f;
    ASSERT_EQ(qeIntersectLineAndBoundingSphere(&p0, &p1, &best, obj, 0.5f, &hit), 1);
    EXPECT_NEAR(hit.z, -10 + std::sqrt(3.0f), 1e-4);
    EXPECT_NEAR(best, 15 - std::sqrt(3.0f), 1e-4);
    obj->leaf = obj->lastLeaf = nullptr;
    qeDeleteLeaf(sphere);
}

TEST(RaySphere, UnitSphereFromOutsideAndBehind) {
    QeSFVec3f hit;
    float best = -1.0f;
    const QeSFVec3f p0{0, 0, 3}, p1{0, 0, 2};
    ASSERT_EQ(qeIntersectLineAndUnitSphere(&p0, &p1, &best, &hit), 1);
    EXPECT_FLOAT_EQ(best, 2);
    expectPoint(hit, 0, 0, 1);
    const QeSFVec3f away{0, 0, 4}; // pointing away: both crossings behind the start
    best = -1.0f;
    EXPECT_EQ(qeIntersectLineAndUnitSphere(&p0, &away, &best, &hit), 0);
}

TEST(RayPolygon, PointInPolygon) {
    const QeSFVec3f square[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const QeMFVec3f poly{{4, const_cast<QeSFVec3f *>(square)}};
    const QeSFVec3f up{0, 0, 1}, flat{0, 0, 1e-6f};
    struct Case {
        QeSFVec3f point;
        const QeSFVec3f *normal;
        int inside;
        const char *what;
    } const cases[] = {
        {{1, 1, 0}, &up, 1, "inside"},
        {{3, 1, 0}, &up, 0, "outside"},
        {{1, 0, 0}, &up, 1, "on an edge"},
        {{2, 1, 0}, &up, 1, "on a vertical edge"},
        {{1, 1, 0}, &flat, 0, "degenerate normal"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qeIsPointInPolygon(&c.point, &poly, c.normal), c.inside) << c.what;
    // The same square seen along x: the projection keeps (z, y).
    const QeSFVec3f side[] = {{0, 0, 0}, {0, 0, 2}, {0, 2, 2}, {0, 2, 0}};
    const QeMFVec3f wall{{4, const_cast<QeSFVec3f *>(side)}};
    const QeSFVec3f east{1, 0, 0}, p{0, 1, 1}, q{0, 1, 3};
    EXPECT_EQ(qeIsPointInPolygon(&p, &wall, &east), 1);
    EXPECT_EQ(qeIsPointInPolygon(&q, &wall, &east), 0);
}

TEST(RayFace, CoincidentFacesReportTheLaterAndCacheTheirNormal) {
    Chain c({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    QeFace *a = c.face({0, 1, 2, 3});
    QeFace *b = c.face({0, 1, 2, 3});
    const QeRotateTrans id = identity();
    const QeSFVec3f p0{1, 1, 5}, p1{1, 1, 4};
    QeLeaf *leaf = nullptr;
    QeSFVec3f hit;
    float best = -1.0f;
    qeClearLastHitFaceNormal();
    ASSERT_EQ(qeIntersectLineAndFaceLeaf(&p0, &p1, &best, a, &id, &leaf, &hit), 1);
    EXPECT_EQ(leaf, b);
    EXPECT_FLOAT_EQ(best, 5);
    expectPoint(hit, 1, 1, 0);
    // The normal is cached as the cross product, not normalised.
    EXPECT_EQ(a->orthogonal_normal_valid, 1);
    expectPoint(a->faceNormal, 0, 0, 4);
    QeSFVec3f last;
    ASSERT_EQ(qeGetLastHitFaceNormal(&last), 1);
    expectPoint(last, 0, 0, 4);
    // The instance keeps a copy: the face may go.
    EXPECT_EQ(c.w.instance.lastHitFaceNormalSet, 1);
    qeClearLastHitFaceNormal();
    EXPECT_EQ(qeGetLastHitFaceNormal(&last), 0);
    // Without a hit point the first face answers and no normal is left.
    best = -1.0f;
    ASSERT_EQ(qeIntersectLineAndFaceLeaf(&p0, &p1, &best, a, &id, &leaf, nullptr), 1);
    EXPECT_EQ(leaf, a);
    EXPECT_EQ(qeGetLastHitFaceNormal(&last), 0);
}

TEST(RayFace, ShortFacesAreSkippedAndInPlaneRaysHitAnEdge) {
    Chain c({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    c.face({0, 1}); // two vertices: no face, but the chain goes on
    QeFace *good = c.face({0, 1, 2, 3});
    const QeRotateTrans id = identity();
    QeLeaf *leaf = nullptr;
    QeSFVec3f hit;
    float best = -1.0f;
    const QeSFVec3f p0{1, 1, 5}, p1{1, 1, 4};
    ASSERT_EQ(qeIntersectLineAndFaceLeaf(&p0, &p1, &best, c.first, &id, &leaf, &hit), 1);
    EXPECT_EQ(leaf, good);

    // Lying in the face's plane, from outside across the edge x = 0.
    const QeSFVec3f i0{-3, 1, 0}, i1{-2, 1, 0};
    best = -1.0f;
    ASSERT_EQ(qeIntersectLineAndFaceLeaf(&i0, &i1, &best, c.first, &id, &leaf, &hit), 1);
    EXPECT_FLOAT_EQ(best, 3);
    expectPoint(hit, 0, 1, 0);
    // Parallel to it but off its plane: a miss, best untouched.
    const QeSFVec3f o0{-3, 1, 1}, o1{-2, 1, 1};
    best = -1.0f;
    EXPECT_EQ(qeIntersectLineAndFaceLeaf(&o0, &o1, &best, c.first, &id, &leaf, &hit), 0);
    EXPECT_EQ(best, -1.0f);
}

TEST(RayFace, OutOfRangeIndexSkipsTheFaceWithOneWarning) {
    Chain c({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    c.face({0, 1, 99}); // over a far corner
    QeFace *good = c.face({0, 1, 2, 3});
    const QeRotateTrans id = identity();
    QeLeaf *leaf = nullptr;
    float best = -1.0f;
    const QeSFVec3f p0{1, 0.5f, 5}, p1{1, 0.5f, 4};
    ASSERT_EQ(qeIntersectLineAndFaceLeaf(&p0, &p1, &best, c.first, &id, &leaf, nullptr), 1);
    EXPECT_EQ(leaf, good);
    best = -1.0f;
    ASSERT_EQ(qeIntersectLineAndFaceLeaf(&p0, &p1, &best, c.first, &id, &leaf, nullptr), 1);
    EXPECT_EQ(c.warnings(), 1) << c.w.fe.lastLog();
}

TEST(RayFace, WrongLeafOrBindingMissesWithAWarningOnly) {
    Chain c({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    QeFace *face = c.face({0, 1, 2, 3});
    c.line({0, 1});
    const QeRotateTrans id = identity();
    const QeSFVec3f p0{1, 1, 5}, p1{1, 1, 4};
    QeSFVec3f hit;
    float best = -1.0f;
    // The face is hit before the stranger is met: still a miss, nothing kept.
    EXPECT_EQ(qeIntersectLineAndFaceLeaf(&p0, &p1, &best, c.first, &id, nullptr, &hit), 0);
    EXPECT_EQ(best, -1.0f);
    EXPECT_TRUE(c.w.logged("qeIntersectLineAndFaceLeaf: QeFace is linked to another type of leaf"));
    face->faceWord1 = 8;
    EXPECT_EQ(qeIntersectLineAndFaceLeaf(&p0, &p1, &best, face, &id, nullptr, &hit), 0);
    EXPECT_TRUE(c.w.logged("qeIntersectLineAndFaceLeaf: wrong normal binding"));
    EXPECT_EQ(c.w.fe.closes, 0);
    EXPECT_TRUE(c.w.fe.boxes.empty());
}

TEST(RayLine, SegmentWithinHalfAUnitIsHitWithItsIndex) {
    Chain c({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    QeLine *line = c.line({0, 1, 2, 3});
    const QeRotateTrans id = identity();
    for (int k = 0; k < 3; ++k) {
        const float x = k + 0.5f;
        const QeSFVec3f p0{x, 0.3f, 5}, p1{x, 0.3f, 4};
        QeLeaf *leaf = nullptr;
        int index = -1;
        QeSFVec3f hit;
        float best = -1.0f;
        ASSERT_EQ(qeIntersectLineAndLineLeaf(&p0, &p1, &best, line, &id, &leaf, &index, &hit), 1)
            << k;
        EXPECT_EQ(leaf, line);
        EXPECT_EQ(index, k);
        EXPECT_FLOAT_EQ(best, 5);
        const QeSFVec3f f0{x, 0.6f, 5}, f1{x, 0.6f, 4};
        best = -1.0f;
        EXPECT_EQ(qeIntersectLineAndLineLeaf(&f0, &f1, &best, line, &id, &leaf, &index, &hit), 0);
    }
}

TEST(RayLine, ShortLeavesAndBadIndicesAreSkipped) {
    Chain c({{0, 0, 0}, {1, 0, 0}});
    c.line({0}); // one index: no segment, the chain goes on
    c.line({0, 7});
    QeLine *good = c.line({0, 1});
    const QeRotateTrans id = identity();
    const QeSFVec3f p0{0.5f, 0.2f, 5}, p1{0.5f, 0.2f, 4};
    QeLeaf *leaf = nullptr;
    int index = -1;
    float best = -1.0f;
    for (int ray = 0; ray < 2; ++ray) {
        best = -1.0f;
        ASSERT_EQ(qeIntersectLineAndLineLeaf(&p0, &p1, &best, c.first, &id, &leaf, &index, nullptr),
                  1);
        EXPECT_EQ(leaf, good);
    }
    EXPECT_EQ(c.warnings(), 1);
}

TEST(RayPointSet, PointsNearTheRayAndAxesItDoesNotMoveAlong) {
    FakeObjWorld w;
    auto *set = static_cast<QePointSet *>(qeNewShape(QE_LEAF_POINT_SET));
    set->coord = newCoords({{3, 0, 0}, {0.2f, 0, 0}});
    const QeRotateTrans id = identity();
    const QeSFVec3f p0{0, 0, 5}, p1{0, 0, 4};
    int index = -1;
    QeSFVec3f hit;
    float best = -1.0f;
    ASSERT_EQ(qeIntersectLineAndPointSetLeaf(&p0, &p1, &best, set, &id, &index, &hit), 1);
    EXPECT_EQ(index, 1);
    EXPECT_FLOAT_EQ(best, 5);
    expectPoint(hit, 0.2f, 0, 0);
    // Only the far point: the ray along z never meets it.
    set->coord->count = 1;
    best = -1.0f;
    EXPECT_EQ(qeIntersectLineAndPointSetLeaf(&p0, &p1, &best, set, &id, &index, &hit), 0);
    // Without a linked list the leaf's own array is read.
    qeFree(set->coord->values);
    qeFree(set->coord);
    set->coord = nullptr;
    qeGFinitMFVec3f(&set->firstArray, 1);
    set->firstArray.values[0] = {0, 0.4f, 1};
    ASSERT_EQ(qeIntersectLineAndPointSetLeaf(&p0, &p1, &best, set, &id, &index, &hit), 1);
    EXPECT_FLOAT_EQ(best, 4);
    qeDeleteLeaf(set);
}
