// Tests of the tree of boxes over a large face set: a ray through the tree
// takes exactly what the walk of every face takes, a changed set is not
// searched through its old tree, and the sets that keep the walk.
#include "facerays.h"

#include "boundcube.h"
#include "facestore.h"
#include "intersect.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"
#include "shapeworld_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using qeray::LocalRay;

// A side x side grid of quads 0.2 apart from the origin along x and z,
// bumpy in y but for a flat band at y = 0 where x < 2, as one chain of
// faces: cut from a store as a face set's builder cuts them, or made one by
// one (which keeps the walk).
struct Grid {
    std::unique_ptr<QeMFVec3f> coord = std::make_unique<QeMFVec3f>();
    QeLeaf *first = nullptr;
    int side;

    Grid(int side, bool stored) : side(side) {
        const int n = side + 1;
        qeGFinitMFVec3f(coord.get(), n * n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const float x = 0.2f * float(i), z = 0.2f * float(j);
                const float y = x < 2 ? 0 : 0.1f * float((i * 7 + j * 13) % 5);
                coord->values[j * n + i] = {x, y, z};
            }
        QeFaceStore *store = stored ? qeNewFaceStore(size_t(side) * side * sizeof(QeFace)) : nullptr;
        QeLeaf **link = &first;
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                auto *face = static_cast<QeFace *>(stored ? qeNewStoredFace(store)
                                                          : qeNewShape(QE_LEAF_FACE));
                const int a = j * n + i;
                const int corners[4] = {a, a + n, a + n + 1, a + 1};
                std::memcpy(qeSetFaceIndex(face, QE_FACE_COORD_INDEX, 4), corners, sizeof corners);
                face->coord = coord.get();
                *link = face;
                link = &face->next;
            }
        qeReleaseFaceStore(store); // the builder is done
    }
    ~Grid() { qeGFclearMFVec3f(coord.get()); }
};

// Grids on objects of a world of their own, with their boxes computed.
struct Sets : ::testing::Test {
    std::vector<std::unique_ptr<Grid>> grids; // outlive the world, which frees the chains
    FakeShapeWorld s;
    QeRotateTrans id{};

    void SetUp() override { qeRTidentity(&id); }
    QeObj *add(int side, bool stored) {
        grids.push_back(std::make_unique<Grid>(side, stored));
        QeObj *obj = s.withLeaf(s.group(qeGEvrmlShape), grids.back()->first);
        qeGetBoundingCube(obj);
        return obj;
    }
};

// Where the chain's leaf stands in it, -1 when it is not there.
int positionOf(const QeLeaf *first, const QeLeaf *leaf) {
    int i = 0;
    for (const QeLeaf *l = first; l; l = l->next, ++i)
        if (l == leaf) return i;
    return -1;
}

// Every face taken anywhere in the box of its vertices; a face with a normal
// binding out of range refuses the chain, as the ray test does.
QeFaceRayRole vertexBoxes(QeLeaf *leaf, QeLeaf *, double box[6]) {
    const auto *face = static_cast<const QeFace *>(leaf);
    const QeMFInt32 index = qeFaceIndex(face, QE_FACE_COORD_INDEX);
    QeSFVec3f lo, hi;
    qeVectorMinMax(face->coord->values + index.values[0], 1, &hi, &lo);
    for (int k = 1; k < index.count; ++k) {
        const QeSFVec3f &p = face->coord->values[index.values[k]];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const double b[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    std::copy(b, b + 6, box);
    return static_cast<const QeFace *>(leaf)->faceWord1 > 7 ? QeFaceRayRole::kRefuse
                                                              : QeFaceRayRole::kTake;
}

// One ray test's answer, to the bit.
struct Answer {
    int got = 0;
    float best = 0;
    QeSFVec3f hit{};
    int leaf = -1;
    bool operator==(const Answer &o) const {
        return got == o.got && std::memcmp(&best, &o.best, sizeof best) == 0 &&
               std::memcmp(&hit, &o.hit, sizeof hit) == 0 && leaf == o.leaf;
    }
};

struct Ray {
    QeSFVec3f p0, p1;
    float best;     // -1 for none
    bool wantPoint; // a hit point asked for
};

Answer ask(QeObj *obj, const Ray &r, const QeRotateTrans &id) {
    Answer a;
    a.best = r.best;
    QeLeaf *leaf = nullptr;
    a.got = qeIntersectLineAndFaceLeaf(&r.p0, &r.p1, &a.best, obj->leaf, &id, &leaf,
                                       r.wantPoint ? &a.hit : nullptr);
    a.leaf = a.got ? positionOf(obj->leaf, leaf) : -1;
    return a;
}

TEST_F(Sets, ARayThroughTheTreeTakesWhatTheWalkTakes) {
    QeObj *tree = add(60, true), *walk = add(60, false);
    const Ray warm{{5, 3, 5}, {5, 2, 5}, -1, true};
    ask(tree, warm, id);
    ask(tree, warm, id); // the second test of an unchanged set builds its tree
    std::vector<QeFace *> faces;
    ASSERT_TRUE(qeFaceRayCandidates(tree->leaf, LocalRay::of(warm.p0, warm.p1), -1, vertexBoxes, &faces));

    std::vector<Ray> rays = {
        {{5.1f, 3, 5.1f}, {5.1f, 2, 5.1f}, -1, true},     // down into a face
        {{5, 3, 5}, {5, 2, 5}, -1, true},                 // down onto a corner of four
        {{5, 3, 5.1f}, {5, 2, 5.1f}, -1, false},          // onto an edge, yes or no
        {{5.1f, -3, 5.1f}, {5.1f, -2, 5.1f}, -1, true},   // up from below
        {{0, 2, 0}, {12, 0, 12}, -1, true},               // across at a slant
        {{-1, 0.3f, 6}, {13, 0.1f, 6.01f}, -1, true},     // grazing, crossing many
        {{-1, 0, 3}, {1, 0, 3.3f}, -1, true},             // in the plane of the flat band
        {{1, 0, 3}, {2, 0, 3.3f}, -1, true},              // from inside the band, in its plane
        {{6, 0.05f, 6}, {6.5f, 0.05f, 6}, 1.0f, false},   // a box edge against the set
        {{6, 0.05f, 6}, {6.5f, 0.35f, 6}, 1.0f, true},    // the same with a point
        {{5.1f, 3, 5.1f}, {5.1f, 4, 5.1f}, -1, true},     // away from the set
        {{5.1f, 3, 5.1f}, {5.1f, 2, 5.1f}, 0.5f, true},   // the set beyond the best
    };
    // Random rays through points of the set's slab from anywhere around it,
    // a third of them nearly level (many faces along the way).
    std::mt19937 random(86);
    std::uniform_real_distribution<float> across(-1, 13), over(0, 12), height(-1, 2),
        slab(-0.1f, 0.5f);
    const float bests[] = {-1, 0.5f, 1, 3};
    for (int i = 0; i < 3000; ++i) {
        const QeSFVec3f through{over(random), slab(random), over(random)};
        const QeSFVec3f p0{across(random), i % 3 == 0 ? slab(random) : height(random),
                           across(random)};
        rays.push_back({p0, through, bests[i % 4], i % 2 == 0});
    }
    int hits = 0;
    for (const Ray &r : rays) {
        const Answer a = ask(tree, r, id), b = ask(walk, r, id);
        hits += b.got;
        EXPECT_TRUE(a == b) << "ray from " << r.p0.x << " " << r.p0.y << " " << r.p0.z << " to "
                            << r.p1.x << " " << r.p1.y << " " << r.p1.z << " best " << r.best
                            << ": tree " << a.got << " " << a.best << " leaf " << a.leaf
                            << ", walk " << b.got << " " << b.best << " leaf " << b.leaf;
    }
    EXPECT_GT(hits, 1000); // the rays mostly meet the set
}

// The set moved aside after its tree was built: the old tree would send a
// ray to no face, whether the set's box was computed again before the ray
// or is still stale.
TEST_F(Sets, AChangedSetIsNotSearchedThroughItsOldTree) {
    for (bool boxFirst : {true, false}) {
        QeObj *obj = add(30, true);
        Grid &g = *grids.back();
        const Ray down{{1.1f, 3, 2.1f}, {1.1f, 2, 2.1f}, -1, true}; // onto the flat band
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(ask(obj, down, id).got, 1) << boxFirst << " " << i;
        for (int k = 0; k < g.coord->count; ++k)
            g.coord->values[k].x += 10;
        qeClearBoundingCube(obj); // as a change of the set's points does
        if (boxFirst) qeGetBoundingCube(obj);
        const Ray moved{{11.1f, 3, 2.1f}, {11.1f, 2, 2.1f}, -1, true};
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && !boxFirst) qeGetBoundingCube(obj);
            const Answer a = ask(obj, moved, id);
            EXPECT_EQ(a.got, 1) << boxFirst << " " << i;
            EXPECT_NEAR(a.hit.x, 11.1f, 1e-5) << boxFirst << " " << i;
            EXPECT_EQ(ask(obj, down, id).got, 0) << boxFirst << " " << i;
        }
    }
}

TEST_F(Sets, OnlyLargeStoredSetsOfSoundFacesGetATreeAndItNarrowsARay) {
    struct Case {
        const char *what;
        int side;
        bool stored;
        bool spoilt; // a face with a normal binding out of range: the walk refuses the chain
        bool tree;   // a tree is used from the second test on
    };
    const Case cases[] = {
        {"a large stored set", 100, true, false, true},
        {"faces made one by one", 100, false, false, false},
        {"fewer faces than a tree pays for", 15, true, false, false},
        {"a chain the test refuses", 100, true, true, false},
    };
    const LocalRay down = LocalRay::of({5.1f, 3, 5.1f}, {5.1f, 2, 5.1f});
    for (const Case &k : cases) {
        QeObj *obj = add(k.side, k.stored);
        if (k.spoilt) static_cast<QeFace *>(obj->leaf->next)->faceWord1 = 9;
        std::vector<QeFace *> faces;
        EXPECT_FALSE(qeFaceRayCandidates(obj->leaf, down, -1, vertexBoxes, &faces)) << k.what;
        const bool tree = qeFaceRayCandidates(obj->leaf, down, -1, vertexBoxes, &faces);
        EXPECT_EQ(tree, k.tree) << k.what;
        if (tree) EXPECT_LE(faces.size(), 8u) << k.what << ": a handful of 10,000";
    }
}

} // namespace
