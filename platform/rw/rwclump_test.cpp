// Tests of clumps: vertex numbering from 1, polygons, faces, tags, family, duplication,
// the modelling block and discs.
#include "rw.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RwClumpTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(RwOpen("MSWindows", nullptr), 0); }
    void TearDown() override { RwClose(); }

    // A unit square in z = 0, counter-clockwise seen from +z.
    RwClump *square() {
        RwClump *c = RwCreateClump(4, 1);
        RwAddVertexToClump(c, -0.5f, -0.5f, 0);
        RwAddVertexToClump(c, 0.5f, -0.5f, 0);
        RwAddVertexToClump(c, 0.5f, 0.5f, 0);
        RwAddVertexToClump(c, -0.5f, 0.5f, 0);
        int corners[] = {1, 2, 3, 4};
        polygon = RwAddPolygonToClump(c, 4, corners);
        return c;
    }
    RwPolygon *polygon = nullptr; // the square's polygon
};

RwPolygon *countPolygon(RwPolygon *p, void *data) {
    ++*static_cast<int *>(data);
    return p;
}

RwPolygon *stopAtOnce(RwPolygon *, void *) {
    return nullptr;
}

} // namespace

TEST_F(RwClumpTest, VerticesAreNumberedFromOne) {
    RwClump *c = RwCreateClump(0, 0);
    EXPECT_EQ(RwAddVertexToClump(c, 1, 2, 3), 1);
    EXPECT_EQ(RwAddVertexToClump(c, 4, 5, 6), 2);
    EXPECT_EQ(RwAddVertexToClump(c, 7, 8, 9), 3);
    RwV3d p{};
    ASSERT_NE(RwGetClumpVertex(c, 1, &p), nullptr);
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_EQ(RwGetClumpVertex(c, 0, &p), nullptr);
    EXPECT_EQ(RwGetError(), RW_ERR_BAD_VERTEX);
    EXPECT_EQ(RwSetClumpVertex(c, 4, 0, 0, 0), nullptr); // one past the last
    int outOfRange[] = {1, 2, 4};
    EXPECT_EQ(RwAddPolygonToClump(c, 3, outOfRange), nullptr);
    EXPECT_EQ(RwGetError(), RW_ERR_BAD_VERTEX);
    int valid[] = {3, 1, 2};
    RwPolygon *poly = RwAddPolygonToClump(c, 3, valid);
    ASSERT_NE(poly, nullptr);
    int back[3] = {};
    EXPECT_EQ(RwGetPolygonVertices(poly, back, 3), 3);
    EXPECT_EQ(back[0], 3);
    EXPECT_EQ(back[2], 2);
    EXPECT_EQ(RwAddPolygonToClump(c, 2, valid), nullptr); // fewer than three corners
}

TEST_F(RwClumpTest, ReversingTurnsTheNormalAndKeepsTheFirstCorner) {
    RwClump *c = square();
    RwV3d n{};
    ASSERT_NE(RwGetPolygonNormal(polygon, &n), nullptr);
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);
    RwReversePolygonFace(polygon);
    RwGetPolygonNormal(polygon, &n);
    EXPECT_NEAR(n.z, -1.0f, 1e-6f);
    int corners[4] = {};
    RwGetPolygonVertices(polygon, corners, 4);
    EXPECT_EQ(corners[0], 1);
    EXPECT_EQ(corners[1], 4);
    RwReverseClumpFaces(c);
    RwGetPolygonNormal(polygon, &n);
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);

    RwClump *flat = RwCreateClump(3, 1); // three corners on one line: no area, no normal
    for (int i = 0; i < 3; i++)
        RwAddVertexToClump(flat, static_cast<float>(i), 0, 0);
    int line[] = {1, 2, 3};
    EXPECT_EQ(RwGetPolygonNormal(RwAddPolygonToClump(flat, 3, line), &n), nullptr);
}

TEST_F(RwClumpTest, TagsFindTheFirstPolygonCarryingThem) {
    RwClump *c = RwCreateClump(0, 0);
    for (int i = 0; i < 4; i++)
        RwAddVertexToClump(c, static_cast<float>(i), static_cast<float>(i * i), 0);
    int tri[] = {1, 2, 3};
    std::vector<RwPolygon *> polys;
    for (int t = 0; t < 5; t++) {
        polys.push_back(RwAddPolygonToClump(c, 3, tri));
        RwSetPolygonTag(polys.back(), t);
    }
    EXPECT_EQ(RwFindTaggedPolygon(c, 0), polys[0]);
    EXPECT_EQ(RwFindTaggedPolygon(c, 4), polys[4]);
    RwSetPolygonTag(polys[1], 4); // now two carry 4: the first wins
    EXPECT_EQ(RwFindTaggedPolygon(c, 4), polys[1]);
    EXPECT_EQ(RwFindTaggedPolygon(c, 1), nullptr);
    int word = 0;
    RwSetPolygonData(polys[2], &word);
    EXPECT_EQ(RwGetPolygonData(polys[2]), &word);
    EXPECT_EQ(RwGetPolygonClump(polys[2]), c);
}

TEST_F(RwClumpTest, DuplicateIsADeepCopyWithChildren) {
    RwClump *parent = square();
    RwClump *child = square();
    RwSetClumpTag(parent, 42);
    RwSetClumpHints(parent, RW_HINT_BILLBOARD);
    RwSetPolygonColor(polygon, 0, 1, 0);
    RwSetPolygonTag(polygon, 7);
    ASSERT_NE(RwAddChildToClump(parent, child), nullptr);
    RwClump *copy = RwDuplicateClump(parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(RwGetClumpTag(copy), 42);
    EXPECT_EQ(RwGetClumpHints(copy), RW_HINT_BILLBOARD);
    EXPECT_EQ(RwGetClumpParent(copy), nullptr);
    RwSetClumpVertex(copy, 1, 9, 9, 9);
    RwV3d p{};
    RwGetClumpVertex(parent, 1, &p);
    EXPECT_FLOAT_EQ(p.x, -0.5f);
    int count = 0;
    RwForAllPolygonsInClump(copy, countPolygon, &count);
    EXPECT_EQ(count, 2); // its own and its copied child's
    EXPECT_EQ(RwGetPolygonTag(RwFindTaggedPolygon(copy, 0)), 0);
    EXPECT_NE(RwDestroyClump(parent), 0); // the copy does not share the child
    count = 0;
    RwForAllPolygonsInClump(copy, countPolygon, &count);
    EXPECT_EQ(count, 2);
}

TEST_F(RwClumpTest, FamilyRefusesCyclesAndSceneMembersAndWalksStopOnNull) {
    RwClump *a = square(), *b = square(), *c = square();
    ASSERT_NE(RwAddChildToClump(a, b), nullptr);
    ASSERT_NE(RwAddChildToClump(b, c), nullptr);
    EXPECT_EQ(RwAddChildToClump(c, a), nullptr); // a is c's grandparent
    EXPECT_EQ(RwGetError(), RW_ERR_IN_USE);
    EXPECT_EQ(RwAddChildToClump(a, c), nullptr); // c has a parent already
    RwScene *scene = RwCreateScene();
    EXPECT_EQ(RwAddClumpToScene(scene, b), nullptr); // only top clumps join a scene
    ASSERT_NE(RwAddClumpToScene(scene, a), nullptr);
    EXPECT_EQ(RwForAllPolygonsInClump(a, stopAtOnce, nullptr), nullptr);
    RwMatrix m{};
    RwTranslateMatrix(RwScratchMatrix(), 1, 0, 0, RW_COMBINE_REPLACE);
    RwTransformClump(a, RwScratchMatrix(), RW_COMBINE_REPLACE);
    RwTransformClump(c, RwScratchMatrix(), RW_COMBINE_REPLACE);
    RwGetClumpLTM(c, &m);
    EXPECT_FLOAT_EQ(m.m[3][0], 2.0f); // its own step and its grandparent's
    RwGetClumpMatrix(c, &m);
    EXPECT_FLOAT_EQ(m.m[3][0], 1.0f); // its own step alone
    EXPECT_NE(RwDestroyClump(b), 0);  // takes c with it and leaves a alone
    EXPECT_EQ(RwGetSceneNumClumps(scene), 1);
    int count = 0;
    RwForAllPolygonsInClump(a, countPolygon, &count);
    EXPECT_EQ(count, 1);
    EXPECT_NE(RwDestroyScene(scene), 0);
}

namespace {

std::vector<RwClump *> *clumpsSeen = nullptr; // where collectClump writes

RwClump *collectClump(RwClump *c, void *) {
    clumpsSeen->push_back(c);
    return c;
}

} // namespace

// A scene keeps its clumps in the order they came while most of them leave
// one by one (as a world's shapes do when it is unloaded), while one moves
// to another scene and comes back, and over a fog reset.
TEST_F(RwClumpTest, ASceneKeepsItsClumpsInOrderAsMostOfThemLeave) {
    RwScene *scene = RwCreateScene(), *other = RwCreateScene();
    std::vector<RwClump *> all;
    for (int i = 0; i < 100; ++i) {
        all.push_back(square());
        ASSERT_NE(RwAddClumpToScene(scene, all.back()), nullptr);
    }
    std::vector<RwClump *> left;
    for (int i = 0; i < 100; ++i) {
        if (i % 10 == 3) { // these stay
            left.push_back(all[size_t(i)]);
            continue;
        }
        if (i == 50) { // this one goes away and comes back last
            ASSERT_NE(RwAddClumpToScene(other, all[50]), nullptr);
            EXPECT_EQ(RwGetSceneNumClumps(other), 1);
            continue;
        }
        EXPECT_NE(RwDestroyClump(all[size_t(i)]), 0);
    }
    ASSERT_NE(RwAddClumpToScene(scene, all[50]), nullptr);
    left.push_back(all[50]);
    EXPECT_EQ(RwGetSceneNumClumps(other), 0);
    EXPECT_NE(RwSetSceneFog(scene, RW_FOG_RESET), 0);
    EXPECT_EQ(RwGetSceneNumClumps(scene), int(left.size()));
    std::vector<RwClump *> seen;
    clumpsSeen = &seen;
    EXPECT_EQ(RwForAllClumpsInScene(scene, collectClump, nullptr), scene);
    EXPECT_EQ(seen, left);
    EXPECT_NE(RwDestroyScene(scene), 0); // the clumps left with it
    EXPECT_NE(RwDestroyScene(other), 0);
}

TEST_F(RwClumpTest, DiscsFaceTheWayTheirRadiusSaysAndTakeTheCurrentSurface) {
    for (float radius : {2.0f, -2.0f}) {
        SCOPED_TRACE(radius);
        ASSERT_NE(RwModelBegin(), 0);
        RwSetSurfaceMaterialModes(RW_DOUBLE_SIDED);
        ASSERT_NE(RwClumpBegin(), 0);
        ASSERT_NE(RwCreateDisc(1.5f, radius, 16), 0);
        RwClump *disc = nullptr;
        ASSERT_NE(RwClumpEnd(&disc), nullptr);
        ASSERT_NE(RwModelEnd(), 0);
        EXPECT_EQ(RwGetClumpNumVertices(disc), 16);
        RwPolygon *face = RwFindTaggedPolygon(disc, 0);
        RwV3d n{}, lo{}, hi{};
        RwGetPolygonNormal(face, &n);
        EXPECT_NEAR(n.y, radius > 0 ? 1.0f : -1.0f, 1e-5f);
        RwGetClumpBBox(disc, &lo, &hi);
        EXPECT_FLOAT_EQ(lo.y, 1.5f);
        EXPECT_NEAR(hi.x, 2.0f, 1e-5f);
        EXPECT_EQ(RwGetPolygonMaterialModes(face), RW_DOUBLE_SIDED);
    }
    RwClump *after = square(); // the block restored the surface it saved
    EXPECT_EQ(RwGetPolygonMaterialModes(polygon), 0);
    EXPECT_EQ(RwCreateDisc(0, 1, 16), 0); // no definition in progress
    EXPECT_NE(RwDestroyClump(after), 0);
}

TEST_F(RwClumpTest, EndingTheBlockDropsAnUnfinishedDefinition) {
    ASSERT_NE(RwModelBegin(), 0);
    ASSERT_NE(RwClumpBegin(), 0);
    EXPECT_EQ(RwCreateDisc(0, 1, 2), 0); // too few segments: the caller ends the block
    ASSERT_NE(RwModelEnd(), 0);
    EXPECT_NE(RwClumpBegin(), 0); // a new definition can begin
    EXPECT_NE(RwClumpEnd(nullptr), nullptr);
    EXPECT_EQ(RwModelEnd(), 0); // no block open
}

TEST_F(RwClumpTest, SurfaceSettersCheckTheirValues) {
    square();
    EXPECT_EQ(RwSetPolygonLightSampling(polygon, 3), nullptr);
    EXPECT_EQ(RwSetPolygonGeometrySampling(polygon, 3), nullptr);
    EXPECT_EQ(RwSetPolygonSurface(polygon, -1, 0, 0), nullptr);
    EXPECT_NE(RwSetPolygonGeometrySampling(polygon, RW_WIREFRAME), nullptr);
    EXPECT_NE(RwSetPolygonMaterialModes(polygon, 0x28), nullptr); // bits of the caller's kept
    EXPECT_EQ(RwGetPolygonMaterialModes(polygon), 0x28);
    RwUV uv[3] = {};
    EXPECT_EQ(RwSetPolygonUV(polygon, 3, uv), nullptr); // the square has four corners
    EXPECT_EQ(RwSetSurfaceGeometrySampling(5), 0);
}

// Polygons beyond the room a clump was made with go into further blocks: every polygon
// keeps its address and corners, is found by its tag and walked in order, and a copy
// holds the same polygons as its own.
TEST_F(RwClumpTest, PolygonsBeyondTheRoomKeepTheirPlaceAndCopyWhole) {
    struct Case {
        int room;     // polygons the clump is made for
        int polygons; // polygons added
    };
    const Case cases[] = {{0, 1}, {1, 1}, {1, 2}, {3, 40}, {16, 17}, {0, 300}, {100, 1000}};
    for (const Case &k : cases) {
        RwClump *c = RwCreateClump(3, k.room);
        for (int v = 0; v < 3; v++)
            RwAddVertexToClump(c, float(v == 1), float(v == 2), 0);
        std::vector<RwPolygon *> made;
        for (int i = 0; i < k.polygons; i++) {
            int corners[] = {1 + i % 3, 1 + (i + 1) % 3, 1 + (i + 2) % 3};
            made.push_back(RwAddPolygonToClump(c, 3, corners));
            ASSERT_NE(made.back(), nullptr);
            RwSetPolygonTag(made.back(), 1000 + i);
        }
        ASSERT_EQ(RwGetClumpNumPolygons(c), k.polygons) << k.room << "/" << k.polygons;
        std::vector<RwPolygon *> walked;
        RwForAllPolygonsInClump(
            c,
            [](RwPolygon *p, void *data) {
                static_cast<std::vector<RwPolygon *> *>(data)->push_back(p);
                return p;
            },
            &walked);
        EXPECT_EQ(walked, made) << k.room << "/" << k.polygons;
        RwClump *copy = RwDuplicateClump(c);
        ASSERT_NE(copy, nullptr);
        for (int i = 0; i < k.polygons; i++) {
            EXPECT_EQ(RwFindTaggedPolygon(c, 1000 + i), made[i]);
            int corners[3] = {};
            ASSERT_EQ(RwGetPolygonVertices(made[i], corners, 3), 3);
            EXPECT_EQ(corners[0], 1 + i % 3) << "polygon " << i;
            RwPolygon *twin = RwFindTaggedPolygon(copy, 1000 + i);
            ASSERT_NE(twin, nullptr);
            EXPECT_NE(twin, made[i]);
            EXPECT_EQ(RwGetPolygonClump(twin), copy);
            int twinCorners[3] = {};
            RwGetPolygonVertices(twin, twinCorners, 3);
            EXPECT_EQ(std::vector<int>(twinCorners, twinCorners + 3),
                      std::vector<int>(corners, corners + 3));
        }
        RwDestroyClump(copy);
        RwDestroyClump(c);
    }
}

// The corner list grows ahead of the polygons a clump is made for, also when later
// polygons have more corners than the first: each polygon keeps its own corners.
TEST_F(RwClumpTest, PolygonsOfRisingSizeKeepTheirCorners) {
    const int room = 60;
    RwClump *c = RwCreateClump(20, room);
    for (int v = 0; v < 20; v++)
        RwAddVertexToClump(c, float(v), float(v * v), 0);
    std::vector<RwPolygon *> made;
    auto cornersOf = [](int i) {
        std::vector<int> corners;
        for (int k = 0; k < 3 + i / 4; k++)
            corners.push_back(1 + (i + k) % 20);
        return corners;
    };
    for (int i = 0; i < room + 10; i++) {
        const std::vector<int> corners = cornersOf(i);
        made.push_back(RwAddPolygonToClump(c, int(corners.size()), corners.data()));
        ASSERT_NE(made.back(), nullptr) << i;
    }
    for (int i = 0; i < room + 10; i++) {
        const std::vector<int> want = cornersOf(i);
        std::vector<int> got(want.size());
        ASSERT_EQ(RwGetPolygonVertices(made[i], got.data(), int(got.size())), int(want.size()));
        EXPECT_EQ(got, want) << "polygon " << i;
    }
}

// Vertices read (0, 0) as texture coordinates until given one; vertices added after
// the first setting, and a copy's vertices, read theirs as well.
TEST_F(RwClumpTest, VertexTextureCoordinatesStartAtZeroAndFollowTheVertices) {
    RwClump *c = RwCreateClump(0, 0);
    RwAddVertexToClump(c, 0, 0, 0);
    RwAddVertexToClump(c, 1, 0, 0);
    RwUV uv{9, 9};
    ASSERT_NE(RwGetClumpVertexUV(c, 2, &uv), nullptr);
    EXPECT_EQ(uv.u, 0);
    EXPECT_EQ(uv.v, 0);
    ASSERT_NE(RwSetClumpVertexUV(c, 2, 0.25f, 0.75f), nullptr);
    EXPECT_EQ(RwAddVertexToClump(c, 0, 1, 0), 3);
    EXPECT_EQ(RwSetClumpVertexUV(c, 4, 1, 1), nullptr); // no such vertex
    EXPECT_EQ(RwGetError(), RW_ERR_BAD_VERTEX);
    RwClump *copy = RwDuplicateClump(c);
    for (RwClump *k : {c, copy}) {
        const RwUV want[] = {{0, 0}, {0.25f, 0.75f}, {0, 0}};
        for (int v = 1; v <= 3; v++) {
            ASSERT_NE(RwGetClumpVertexUV(k, v, &uv), nullptr);
            EXPECT_EQ(uv.u, want[v - 1].u) << "vertex " << v;
            EXPECT_EQ(uv.v, want[v - 1].v) << "vertex " << v;
        }
    }
}
