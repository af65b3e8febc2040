// rffaceset_test.cpp: face sets, elevation grids and extrusions built into
// clumps, and the Billboard marking of their objects.
#include "rffaceset.h"

#include "mwshap.h"
#include "objext.h"
#include "rfcamera.h"
#include "rfframe.h"
#include "rftransfer.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfbuild.h"
#include "rfextrusion.h"
#include "rfgrid.h"
#include "rfleaf_fake.h"
#include "rfshape.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A 2 by 2 square in the plane z = 0, counter-clockwise when seen from +z. Face lists index it
// from 0, while the clump numbers its vertices from 1, so coordinate 3 is read back as vertex 4.
const std::vector<QeSFVec3f> kSquare = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};

// Walks n links from the first leaf without testing for the end, so n must be below the number of
// faces given to fakeFaceSet(). The cast holds because these leaves are faces.
QeFace *faceNo(QeObj *obj, int n) {
    QeLeaf *l = obj->leaf;
    while (n-- > 0)
        l = l->next;
    return static_cast<QeFace *>(l);
}

// Gives the corners in polygon order as the clump's own vertex numbers, which start at 1. Eight
// places are enough for the triangles and four-cornered faces built here.
std::vector<int> cornersOf(RwPolygon *p) {
    int v[8];
    const int n = RwGetPolygonVertices(p, v, 8);
    return std::vector<int>(v, v + n);
}

} // namespace

// The faces fail in different ways: face 0 repeats a neighbouring index, face 2 is too short, face
// 3 points past the four coordinates and face 4 below them. Face 1 ends on its own first index and
// is still good. A bad face costs a log line and its polygon, not the build, which returns 0.
TEST(FaceSetBuild, UnusableFacesAreSkippedWithTheirReasonAndGoodOnesBuilt) {
    FakeRenderWorld r;
    QeObj *obj = fakeFaceSet(r, kSquare, {{1, 1, 2}, {1, 2, 3, 1}, {0, 1}, {0, 1, 7}, {0, -1, 2}});
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    EXPECT_TRUE(r.w.logged("qeRwSetIndexedFaceSet() : invalid face (1,1,2,...)"));
    EXPECT_TRUE(r.w.logged("qeRwSetIndexedFaceSet() : this face has less than three vertices (2)"));
    EXPECT_TRUE(r.w.logged("qeRwSetIndexedFaceSet() : face index outside the coordinates (face 3, index 7)"));
    EXPECT_TRUE(r.w.logged("qeRwSetIndexedFaceSet() : face index outside the coordinates (face 4, index -1)"));
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(faceNo(obj, i)->rendering, nullptr) << i;
    auto *built = static_cast<RwPolygon *>(faceNo(obj, 1)->rendering);
    ASSERT_NE(built, nullptr);
    // The face {1, 2, 3, 1} with 1 added to each index. The closing corner is kept, not dropped.
    EXPECT_EQ(cornersOf(built), (std::vector<int>{2, 3, 4, 2}));
    // The links back from the drawing to the scene: the polygon leads to its face, the clump to
    // its object and, through the tag, to the first leaf.
    EXPECT_EQ(RwGetPolygonData(built), faceNo(obj, 1));
    RwClump *clump = RwGetPolygonClump(built);
    EXPECT_EQ(RwGetClumpData(clump), obj);
    EXPECT_EQ(RwGetClumpTag(clump), reinterpret_cast<std::intptr_t>(obj->leaf));
    // One vertex for each coordinate of the set, used or not: coordinate 0 belongs to no built
    // face and still has its vertex.
    EXPECT_EQ(RwGetClumpNumVertices(clump), 4);
}

TEST(FaceSetBuild, MissingExtensionIsRefused) {
    FakeRenderWorld r;
    QeObj *obj = fakeFaceSet(r, kSquare, {{0, 1, 2}});
    // The fake registers the extension, so it is taken away again to reach the refusal. The
    // builder is called directly to see its own return value.
    qeUnregisterObjExtension(obj, QE_EXT_INDEXED_FACE_SET);
    EXPECT_EQ(qeRwSetIndexedFaceSet(obj), -1);
    EXPECT_TRUE(r.w.logged("qeRwSetIndexedFaceSet() : cannot get extension field of indexed face set"));
}

TEST(FaceSetBuild, RedFaceDrawsRedInFrontOfTheCamera) {
    FakeRenderWorld r;
    QeObj *obj = fakeFaceSet(r, kSquare, {{0, 1, 2, 3}});
    fakeMaterial(faceNo(obj, 0)->material, {1, 0, 0}, {1, 0, 0}); // lit by the ambient light alone
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    ASSERT_EQ(qeRenderShowWorld(r.world()), 0);
    int rgb[3];
    r.pixel(32, 32, rgb);
    // The bounds compare the channels with each other, so the test asks for a red pixel and not
    // for an exact shade.
    EXPECT_GT(rgb[0], 30);
    EXPECT_LT(rgb[1], rgb[0] / 2);
    EXPECT_LT(rgb[2], rgb[0] / 2);
}

// Coordinates 0 and 2 are shared by both faces, coordinate 1 belongs to the first alone. The sum
// is taken from the normals stored in the faces, not from their geometry.
TEST(FaceSetBuild, SmoothNormalsAverageTheFacesAroundEachCoordinate) {
    FakeRenderWorld r;
    const std::vector<QeSFVec3f> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    QeObj *obj = fakeFaceSet(r, pts, {{0, 1, 2}, {0, 2, 3}});
    auto *info = static_cast<QeSharedVertexInfo *>(qeGetObjExtension(obj, QE_EXT_INDEXED_FACE_SET));
    // Without this the set counts as bringing its own normals and the smoothing under test is not
    // reached.
    info->normalsGiven = 0;
    faceNo(obj, 0)->normalPerVertex = faceNo(obj, 1)->normalPerVertex = 1;
    faceNo(obj, 0)->faceWord1 = faceNo(obj, 1)->faceWord1 = 7; // per-vertex binding
    // Deliberately not the normal of the triangle's plane, which points along (1,-1,1). Added to
    // the first face's (0,0,1) it gives (1,0,1), of length 1.4142, hence 0.7071 for x and z.
    qeFaceNormals(faceNo(obj, 1)).values[0] = {1, 0, 0};
    ASSERT_EQ(qeRwSetIndexedFaceSet(obj), 0);
    RwClump *clump = qeRwGetLeafClump(obj->leaf);
    RwV3d n{};
    RwGetClumpVertexNormal(clump, 1, &n); // both faces: (1,0,1) normalised
    EXPECT_NEAR(n.x, 0.7071f, 1e-4);
    EXPECT_NEAR(n.z, 0.7071f, 1e-4);
    RwGetClumpVertexNormal(clump, 2, &n); // first face only
    EXPECT_NEAR(n.z, 1, 1e-6);
}

// Float addition is not associative: the sum around a coordinate starts at
// the last face, as it always has, so that no normal (and no picture) moves.
// Normals that cancel leave the vertex without one, with a warning.
TEST(FaceSetBuild, SmoothNormalsAddTheLaterFacesFirstAndLeaveCancelledOnesUnset) {
    FakeRenderWorld r;
    const std::vector<QeSFVec3f> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    QeObj *obj = fakeFaceSet(r, pts, {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}});
    auto *info = static_cast<QeSharedVertexInfo *>(qeGetObjExtension(obj, QE_EXT_INDEXED_FACE_SET));
    info->normalsGiven = 0;
    // Near 1e8 neighbouring floats lie 8 apart, so adding 1 to -1e8 changes nothing. That makes
    // the order of the additions visible in the result.
    const QeSFVec3f normals[] = {{1e8f, 0, 0}, {-1e8f, 0, 0}, {1, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        faceNo(obj, i)->normalPerVertex = 1;
        faceNo(obj, i)->faceWord1 = 7; // per-vertex binding
        qeFaceNormals(faceNo(obj, i)).values[0] = normals[i];
    }
    ASSERT_EQ(qeRwSetIndexedFaceSet(obj), 0);
    RwClump *clump = qeRwGetLeafClump(obj->leaf);
    RwV3d n{};
    RwGetClumpVertexNormal(clump, 1, &n); // (1 + -1e8) + 1e8 = 0, then y alone
    // Added from the first face on, the sum would be (1e8 - 1e8) + 1 = 1, and x would come out as
    // 0.7071 instead of 0.
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_NEAR(n.y, 1, 1e-6);
    // Vertex 3 is coordinate 2, which the third face {0, 3, 1} does not touch, so just 1e8 and
    // -1e8 meet here.
    RwGetClumpVertexNormal(clump, 3, &n); // the first two faces cancel
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
    EXPECT_TRUE(r.w.logged("qeRFsetNVFromCreaseAngle() : normal vector is (0,0,0)"));
}

// Dimensions count points, not cells: 2 by 2 points enclose one cell. Its triangles carry the tags
// 0 and 1, by which they are found again, and share the diagonal from vertex 2 to vertex 3.
TEST(ElevationGridBuild, TwoByTwoGivesOneCellOfTwoTaggedTriangles) {
    FakeRenderWorld r;
    QeObj *obj = fakeGrid(r, 2, 2);
    ASSERT_EQ(qeRwSetElevationGrid(obj), 0);
    RwClump *clump = qeRwGetLeafClump(obj->leaf);
    ASSERT_EQ(qeRwLeafPolygonCount(obj->leaf), 2);
    // K = 1, L = 2, M = 3, N = 4
    EXPECT_EQ(cornersOf(RwFindTaggedPolygon(clump, 0)), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(cornersOf(RwFindTaggedPolygon(clump, 1)), (std::vector<int>{2, 3, 4}));
    RwV3d n{};
    RwGetPolygonNormal(RwFindTaggedPolygon(clump, 0), &n);
    EXPECT_GT(n.y, 0.99f); // counter-clockwise from above
}

// Two cases have a single row or column, and 3 by 3 points would need nine heights. For -2 by -2
// the product is 4, which matches four heights, so testing the product alone would let it through.
// Refusal is a report and no clump, with 0 returned so that a bad grid does not stop the rest.
TEST(ElevationGridBuild, BadDimensionsOrTooFewHeightsBuildNothing) {
    struct Case {
        int x, z, heights;
    } cases[] = {{1, 3, 3}, {3, 1, 3}, {3, 3, 8}, {0, 0, 0}, {-2, -2, 4}};
    for (const Case &c : cases) {
        FakeRenderWorld r;
        QeObj *obj = fakeGrid(r, 2, 2);
        QeMwElevationGrid *g = gridOf(obj);
        g->xDimension = c.x;
        g->zDimension = c.z;
        // Lowers the count only, so that it does not claim more heights than the fake supplied.
        g->height.count = std::min(g->height.count, c.heights);
        EXPECT_EQ(qeRwSetElevationGrid(obj), 0);
        EXPECT_EQ(g->rendering, nullptr);
        EXPECT_TRUE(rwReported(r, "grid has too few points or heights"));
    }
}

TEST(ElevationGridBuild, ComputedNormalsOfAFlatGridPointUp) {
    FakeRenderWorld r;
    QeObj *obj = fakeGrid(r, 3, 3);
    gridOf(obj)->normal.count = 8; // one too few: all are computed
    ASSERT_EQ(qeRwSetElevationGrid(obj), 0);
    RwV3d n{};
    // A corner, an edge point, the centre and the opposite corner. They touch different numbers of
    // triangles, so the sums differ in length and must be normalised to agree.
    for (int v : {1, 2, 5, 9}) {
        RwGetClumpVertexNormal(qeRwGetLeafClump(obj->leaf), v, &n);
        EXPECT_NEAR(n.y, 1, 1e-5) << v;
    }
}

// The section is left open, so four points give three side strips of two triangles, tags 0 to 5.
// The begin cap follows as tags 6 and 7, the end cap as 8 and 9.
TEST(ExtrusionBuild, SquareWithCapsHasTwoTrianglesPerCapAndItsSideExtentAsBox) {
    FakeRenderWorld r;
    QeObj *obj = fakeExtrusion(r, {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}}, {{0, 0, 0}, {0, 2, 0}});
    ASSERT_EQ(qeRwSetExtrusion(obj), 0);
    EXPECT_EQ(qeRwLeafPolygonCount(obj->leaf), 2 * 3 * 1 + 2 + 2);
    // Four section points at two spine points make the 8 side vertices. Each cap has four of its
    // own instead of sharing those of the sides.
    EXPECT_EQ(RwGetClumpNumVertices(qeRwGetLeafClump(obj->leaf)), 8 + 4 + 4);
    QeSFVec3f c[3];
    RwV3d begin{}, end{};
    ASSERT_EQ(qeRwGetTaggedTriangleCorners(obj->leaf, 6, c), 0);
    RwGetPolygonNormal(RwFindTaggedPolygon(qeRwGetLeafClump(obj->leaf), 6), &begin);
    RwGetPolygonNormal(RwFindTaggedPolygon(qeRwGetLeafClump(obj->leaf), 8), &end);
    EXPECT_NEAR(begin.y * end.y, -1, 1e-5); // the caps face away from each other
    // Ten triangles end at tag 9, so tag 10 must be refused.
    EXPECT_EQ(qeRwGetTaggedTriangleCorners(obj->leaf, 10, c), -1);
    const QeBoundingCube &b = obj->boundingCube;
    EXPECT_FLOAT_EQ(b.local_min.x, -1);
    EXPECT_FLOAT_EQ(b.local_min.y, 0);
    EXPECT_FLOAT_EQ(b.local_min.z, -1);
    EXPECT_FLOAT_EQ(b.local_max.x, 1);
    EXPECT_FLOAT_EQ(b.local_max.y, 2);
    EXPECT_FLOAT_EQ(b.local_max.z, 1);
}

// An L-shaped cross-section, begun at a corner of its notch so that a fan
// from its first point would lie over the notch: each cap covers the L (area
// 3) and nothing of the notch (x > 1, z > 1), open or closed.
TEST(ExtrusionBuild, ConcaveCapsCoverTheirCrossSectionAndNotItsNotch) {
    // A 2 by 2 square without its 1 by 1 corner, which leaves the area of 3.
    std::vector<QeSFVec2f> l = {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}};
    std::vector<QeSFVec2f> closed = l;
    closed.push_back(l[0]);
    for (const std::vector<QeSFVec2f> &section : {l, closed}) {
        SCOPED_TRACE(section.size());
        FakeRenderWorld r;
        QeObj *obj = fakeExtrusion(r, section, {{0, 0, 0}, {0, 2, 0}});
        ASSERT_EQ(qeRwSetExtrusion(obj), 0);
        const int nC = static_cast<int>(section.size());
        const int sides = 2 * (nC - 1), count = qeRwLeafPolygonCount(obj->leaf);
        // Six distinct corners make 6 - 2 = 4 triangles for each cap. The closed section has seven
        // points, but its repeated one adds a side strip and no cap triangle.
        EXPECT_EQ(count, sides + 2 * 4);
        float area[2] = {0, 0};
        for (int tag = sides; tag < count; ++tag) {
            QeSFVec3f c[3];
            ASSERT_EQ(qeRwGetTaggedTriangleCorners(obj->leaf, tag, c), 0);
            // The triangle's centroid: a triangle lying over the notch shows by having its centre
            // there.
            const float x = (c[0].x + c[1].x + c[2].x) / 3, z = (c[0].z + c[1].z + c[2].z) / 3;
            EXPECT_FALSE(x > 1 && z > 1) << "triangle " << tag << " lies in the notch";
            // The caps lie at y = 0 and y = 2, so the comparison picks the sum for the begin or
            // the end cap. Half the absolute cross product is the area whichever way the triangle
            // winds, and overlapping triangles would push the sum above 3.
            area[c[0].y > 1] += std::fabs((c[1].x - c[0].x) * (c[2].z - c[0].z) -
                                          (c[2].x - c[0].x) * (c[1].z - c[0].z)) /
                                2;
        }
        EXPECT_FLOAT_EQ(area[0], 3);
        EXPECT_FLOAT_EQ(area[1], 3);
    }
}

// No section points, a single spine point and a single section point. The construction still
// returns 0, which lets the objects after this one be built.
TEST(ExtrusionBuild, TooFewPointsBuildNothingAndTheWalkGoesOn) {
    struct Case {
        std::vector<QeSFVec2f> section;
        std::vector<QeSFVec3f> spine;
        const char *said;
    } cases[] = {
        {{}, {{0, 0, 0}, {0, 1, 0}}, "'spine' or 'crossSection' has no data, so it ignored."},
        {{{0, 0}, {1, 0}}, {{0, 0, 0}}, "too few points to extrude"},
        {{{0, 0}}, {{0, 0, 0}, {0, 1, 0}}, "too few points to extrude"},
    };
    for (const Case &c : cases) {
        FakeRenderWorld r;
        QeObj *obj = fakeExtrusion(r, c.section, c.spine);
        EXPECT_EQ(qeRenderConstructPartInViewer(obj), 0);
        EXPECT_EQ(obj->leaf->rendering, nullptr);
        EXPECT_TRUE(rwReported(r, c.said)) << c.said;
    }
}

TEST(ShapeFinish, BillboardMarksTheFirstShapesBelowItAndHintsTheirClumps) {
    FakeRenderWorld r;
    QeObj *board = r.w.add(qeGEvrmlBillboard);
    QeObj *group = r.w.add(qeGEvrmlTransform, board);
    QeObj *shape = fakeFaceSet(r, kSquare, {{0, 1, 2}}, group);
    QeObj *below = fakeFaceSet(r, kSquare, {{0, 1, 2}}, shape);
    // Marking comes before the build, because the clump takes its hint from the object's flag
    // while it is being built.
    qeRwMarkBillboardChildren(board);
    EXPECT_FALSE(group->obj_flags & QE_OBJ_SPRITE);
    EXPECT_TRUE(shape->obj_flags & QE_OBJ_SPRITE);
    EXPECT_FALSE(below->obj_flags & QE_OBJ_SPRITE); // an object with leaves passes nothing on
    ASSERT_EQ(qeRwSetIndexedFaceSet(shape), 0);
    EXPECT_EQ(RwGetClumpHints(qeRwGetLeafClump(shape->leaf)), RW_HINT_BILLBOARD);
}

TEST(ShapeFinish, HiddenObjectIsBuiltButLeftOutOfTheScene) {
    FakeRenderWorld r;
    QeObj *obj = fakeFaceSet(r, kSquare, {{0, 1, 2}});
    obj->obj_flags &= ~QE_OBJ_VISIBLE;
    // Taken before the build, since the world's scene need not be empty to begin with.
    const int before = RwGetSceneNumClumps(qeRwGetScene(r.world()));
    ASSERT_EQ(qeRwSetIndexedFaceSet(obj), 0);
    EXPECT_NE(obj->leaf->rendering, nullptr);
    EXPECT_EQ(RwGetSceneNumClumps(qeRwGetScene(r.world())), before);
}
