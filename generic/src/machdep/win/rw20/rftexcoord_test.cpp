// rftexcoord_test.cpp: the scaling rule, side and projection coordinates, face
// sets with and without coordinates of their own, and the picture's place at
// each vertex of spheres, cylinders, grids and extrusions.
#include "rftexcoord.h"

#include "mwappear.h"
#include "mwshap.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfbuild.h"
#include "rfextrusion.h"
#include "rffaceset.h"
#include "rfgrid.h"
#include "rfleaf_fake.h"
#include "rftransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

RwUV uvOf(RwClump *clump, int v) {
    RwUV uv{};
    RwGetClumpVertexUV(clump, v, &uv);
    return uv;
}

QeFace *faceNo(QeObj *obj, int n) {
    QeLeaf *l = obj->leaf;
    while (n-- > 0)
        l = l->next;
    return static_cast<QeFace *>(l);
}

void setUV(QeFace *face, std::vector<QeSFVec2f> pairs) {
    qeFree(face->texture->uv.values);
    face->texture->uv.count = int(pairs.size());
    face->texture->uv.values = qeNew<QeSFVec2f>(pairs.size());
    std::copy(pairs.begin(), pairs.end(), face->texture->uv.values);
}

std::vector<RwUV> polygonUV(QeFace *face) {
    std::vector<RwUV> uv(size_t(qeFaceIndex(face, QE_FACE_COORD_INDEX).count));
    RwGetPolygonUV(static_cast<RwPolygon *>(face->rendering), int(uv.size()), uv.data());
    return uv;
}

const std::vector<QeSFVec3f> kSquare = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};

} // namespace

TEST(TextureCoords, ScaleToRangeSwapsItsBoundsAndGivesHalfForAFlatRange) {
    struct Case {
        float p, lo, hi, k, expected;
    } cases[] = {
        {3, 2, 2, 7, 0.5f}, {1, 0, 2, 1, 0.5f}, {0.5f, 2, 0, 1, 0.25f}, {1, 0, 4, -1, -0.25f}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(qeRwScaleToRange(c.p, c.lo, c.hi, c.k), c.expected) << c.p << " " << c.lo;
}

// The picture lies once over the side, edge to edge: u from 0 to 1 around,
// v 0 at the top row and 1 at the bottom one (a clamped axis shows the whole
// image, not one edge texel).
TEST(TextureCoords, ConeSideRunsFromZeroToOneAcrossAndDownWithIdentity) {
    FakeRenderWorld r;
    QeObj *obj = fakeShape(r, {fakeConeSide(1, 2), fakeDisc(QE_LEAF_CONE_BOTTOM, 1, 2)});
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    ASSERT_EQ(qeRwSetConeTextureCoord(obj->leaf), 0);
    RwClump *side = qeRwGetLeafClump(obj->leaf);
    EXPECT_FLOAT_EQ(uvOf(side, 1).u, 0);
    EXPECT_FLOAT_EQ(uvOf(side, 33).u, 1);
    EXPECT_FLOAT_EQ(uvOf(side, 17).u, 0.5f);
    for (int column = 0; column <= 16; ++column) {
        EXPECT_FLOAT_EQ(uvOf(side, 2 * column + 1).v, 0) << column;
        EXPECT_FLOAT_EQ(uvOf(side, 2 * column + 2).v, 1) << column;
    }
    // The bottom disc is projected from below: every coordinate inside the image once.
    RwClump *bottom = qeRwGetLeafClump(obj->leaf->next);
    for (int v = 1; v <= RwGetClumpNumVertices(bottom); ++v) {
        EXPECT_GE(uvOf(bottom, v).u, 0) << v;
        EXPECT_LE(uvOf(bottom, v).u, 1) << v;
        EXPECT_GE(uvOf(bottom, v).v, 0) << v;
        EXPECT_LE(uvOf(bottom, v).v, 1) << v;
    }
}

TEST(TextureCoords, ProjectionOfAClumpFlatAlongItsWidthStaysFinite) {
    FakeRenderWorld r;
    QeObj *obj = fakeShape(r, {fakeSphere(1)});
    RwClump *clump = RwCreateClump(4, 1);
    for (const QeSFVec3f &p :
         std::vector<QeSFVec3f>{{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}})
        RwAddVertexToClump(clump, p.x, p.y, p.z);
    obj->leaf->rendering = clump;
    for (int axis : {1, -1, 2, -2, 3, -3}) {
        ASSERT_EQ(qeRwDefaultTexturizeClump(obj->leaf, axis), 0) << axis;
        for (int v = 1; v <= 4; ++v) {
            EXPECT_TRUE(std::isfinite(uvOf(clump, v).u)) << axis << " " << v;
            EXPECT_TRUE(std::isfinite(uvOf(clump, v).v)) << axis << " " << v;
        }
    }
    EXPECT_EQ(qeRwDefaultTexturizeClump(obj->leaf, 0), -1);
    obj->leaf->rendering = nullptr;
    RwDestroyClump(clump);
}

TEST(TextureCoords, FacesWithCoordinatesKeepThemAndAllZeroOnesAreProjected) {
    FakeRenderWorld r;
    QeObj *obj = fakeFaceSet(r, kSquare, {{0, 1, 2}, {0, 2, 3}});
    ASSERT_EQ(qeRwSetIndexedFaceSet(obj), 0);
    setUV(faceNo(obj, 0), {{0, 0}, {1, 0}, {1, 1}});
    setUV(faceNo(obj, 1), {{0, 0}, {0, 0}, {0, 0}});
    ASSERT_EQ(qeRwSetFaceSetTextureCoord(obj->leaf), 0);
    // The first face keeps its own pairs.
    EXPECT_FLOAT_EQ(faceNo(obj, 0)->texture->uv.values[1].x, 1);
    EXPECT_FLOAT_EQ(faceNo(obj, 0)->texture->uv.values[1].y, 0);
    // The second is projected over the 2 x 1 box: s from x, t from y scaled by 1/2.
    const QeSFVec2f *projected = faceNo(obj, 1)->texture->uv.values;
    EXPECT_FLOAT_EQ(projected[1].x, 1); // (2, 1, 0)
    EXPECT_FLOAT_EQ(projected[1].y, 0.5f);
    EXPECT_FLOAT_EQ(projected[2].x, 0); // (0, 1, 0)
    // Shifts 0 and 1 over the range [0, 1]: u = s, v = 1 - t.
    const std::vector<RwUV> uv = polygonUV(faceNo(obj, 0));
    EXPECT_FLOAT_EQ(uv[2].u, 1);
    EXPECT_FLOAT_EQ(uv[2].v, 0);
    EXPECT_FLOAT_EQ(uv[0].v, 1);
}

// Pairs of the file's beyond the unit square stay where the file put them
// (a clamped axis shows the image's edge there, a repeating one wraps).
TEST(TextureCoords, FacePairsOutsideTheUnitSquareReachTheRendererUnshifted) {
    FakeRenderWorld r;
    QeObj *obj = fakeFaceSet(r, kSquare, {{0, 1, 2}});
    ASSERT_EQ(qeRwSetIndexedFaceSet(obj), 0);
    setUV(faceNo(obj, 0), {{2, -1.5f}, {3.5f, -1.5f}, {3.5f, -0.5f}});
    ASSERT_EQ(qeRwSetFaceSetTextureCoord(obj->leaf), 0);
    const std::vector<RwUV> uv = polygonUV(faceNo(obj, 0));
    const RwUV expected[] = {{2, 2.5f}, {3.5f, 2.5f}, {3.5f, 1.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(uv[size_t(i)].u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(uv[size_t(i)].v, expected[i].v) << i;
    }
}

// Faces of a large set share one array of (0, 0)s, and mostly one texture
// part holding it; each projection goes into a part and an array of the
// face's own, not into those the other face reads.
TEST(TextureCoords, FacesSharingTheirZerosAreProjectedEachIntoItsOwn) {
    for (bool onePart : {false, true}) {
        FakeRenderWorld r;
        QeObj *obj = fakeFaceSet(r, kSquare, {{0, 1, 2}, {0, 2, 3}});
        ASSERT_EQ(qeRwSetIndexedFaceSet(obj), 0);
        QeSFVec2f zeros[3] = {};
        for (int n : {0, 1}) {
            QeTexture &t = *faceNo(obj, n)->texture;
            qeFree(t.uv.values);
            t.uv = {};
            t.uv.count = 3;
            t.uv.values = zeros;
            t.uvShared = 2;
        }
        // The part the builder would have given both: the first face's.
        QeTexture *shared = faceNo(obj, 0)->texture;
        if (onePart) qeShareLeafTexture(faceNo(obj, 1), shared);
        ASSERT_EQ(qeRwSetFaceSetTextureCoord(obj->leaf), 0);
        for (int n : {0, 1}) {
            EXPECT_NE(faceNo(obj, n)->texture->uv.values, zeros) << n;
            EXPECT_EQ(faceNo(obj, n)->texture->uvShared, 0) << n;
            EXPECT_EQ(faceNo(obj, n)->texture->holders, 1) << n;
        }
        EXPECT_NE(faceNo(obj, 0)->texture, faceNo(obj, 1)->texture);
        EXPECT_FLOAT_EQ(faceNo(obj, 0)->texture->uv.values[1].y, 0);    // (2, 0, 0)
        EXPECT_FLOAT_EQ(faceNo(obj, 1)->texture->uv.values[1].y, 0.5f); // (2, 1, 0)
        EXPECT_FLOAT_EQ(zeros[1].x, 0);
    }
}

// Coordinates that span a face set or an extrusion far more than 32 times
// are written as they come, so that the picture repeats across the whole
// shape. Such a shape was once left without coordinates, drawn plain.
TEST(TextureCoords, FaceSetsAndExtrusionsRepeatTheirPictureHoweverFar) {
    FakeRenderWorld r;
    QeObj *obj = fakeFaceSet(r, kSquare, {{0, 1, 2}});
    ASSERT_EQ(qeRwSetIndexedFaceSet(obj), 0);
    setUV(faceNo(obj, 0), {{0, 0}, {100, 0}, {100, 1}});
    ASSERT_EQ(qeRwSetFaceSetTextureCoord(obj->leaf), 0);
    EXPECT_FLOAT_EQ(polygonUV(faceNo(obj, 0))[1].u, 100);
    const std::vector<QeSFVec2f> wall = {{-1, 0}, {1, 0}};
    QeObj *extrusion = fakeExtrusion(r, wall, {{0, 0, 0}, {0, 1, 0}});
    ASSERT_EQ(qeRwSetExtrusion(extrusion), 0);
    static_cast<QeShapeLeaf *>(extrusion->leaf)->texture->transform.r.m[0] = 100;
    ASSERT_EQ(qeRwSetExtrusionTexturizeClump(extrusion->leaf), 0);
    EXPECT_FLOAT_EQ(uvOf(qeRwGetLeafClump(extrusion->leaf), 2).u, 100);
    EXPECT_FALSE(r.w.logged("qeRwSetFaceSetTextureCoord() : cannot map texture for uv range"));
    EXPECT_FALSE(r.w.logged(
        "qeRwSetExtrusionTexturizeClump() : It is impossible to mapping texture for u range."));
}

// A texture transform that takes an extrusion's coordinates beyond a float
// (a scale, translation, rotation or centre of 1e39) is left out: the side
// and both caps get the coordinates they get without it. Every vertex was
// refused, each a fatal box that took the world down.
TEST(TextureCoords, AnExtrusionShowsItsPictureAsWithoutATransformBeyondAFloat) {
    FakeRenderWorld r;
    const std::vector<QeSFVec2f> square = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    const auto tube = [&](const QeRT2 &transform) {
        QeObj *obj = fakeExtrusion(r, square, {{0, 0, 0}, {0, 3, 0}});
        extrusionOf(obj)->beginCap = extrusionOf(obj)->endCap = 1;
        EXPECT_EQ(qeRwSetExtrusion(obj), 0);
        static_cast<QeShapeLeaf *>(obj->leaf)->texture->transform = transform;
        EXPECT_EQ(qeRwSetExtrusionTexturizeClump(obj->leaf), 0);
        RwClump *clump = qeRwGetLeafClump(obj->leaf);
        std::vector<RwUV> uv;
        for (int v = 1; v <= RwGetClumpNumVertices(clump); ++v)
            uv.push_back(uvOf(clump, v));
        return uv;
    };
    const QeRT2 identity{{{1, 0, 0, 1}}, {0, 0}};
    const std::vector<RwUV> plain = tube(identity);
    ASSERT_EQ(plain.size(), 20u); // the side's 10, then each cap's 5
    const float inf = INFINITY;
    const struct {
        const char *what;
        QeRT2 transform;
    } cases[] = {
        {"scale", {{{inf, 0, 0, inf}}, {0, 0}}},
        {"translation", {{{1, 0, 0, 1}}, {inf, 0}}},
        {"rotation", {{{std::cos(inf), std::sin(inf), -std::sin(inf), std::cos(inf)}}, {0, 0}}},
        // Finite alone, beyond a float together.
        {"scale and translation", {{{3e38f, 0, 0, 3e38f}}, {3e38f, 3e38f}}},
    };
    for (const auto &c : cases) {
        const std::vector<RwUV> uv = tube(c.transform);
        ASSERT_EQ(uv.size(), plain.size()) << c.what;
        for (size_t v = 0; v < uv.size(); ++v) {
            EXPECT_FLOAT_EQ(uv[v].u, plain[v].u) << c.what << " vertex " << v + 1;
            EXPECT_FLOAT_EQ(uv[v].v, plain[v].v) << c.what << " vertex " << v + 1;
        }
    }
    EXPECT_FALSE(rwReported(r, "cannot create vertex"));
    // A transform the coordinates can take still moves them.
    const std::vector<RwUV> moved = tube({{{2, 0, 0, 2}}, {0.5f, 0}});
    EXPECT_FLOAT_EQ(moved[1].u, 2 * plain[1].u + 0.5f);
}

TEST(TextureCoords, FaceOfManyCornersTakesThemAll) {
    FakeRenderWorld r;
    std::vector<QeSFVec3f> ring;
    std::vector<int> index;
    for (int i = 0; i < 600; ++i) {
        const float a = float(i) * 6.2831853f / 600;
        ring.push_back({std::cos(a), std::sin(a), 0});
        index.push_back(i);
    }
    QeObj *obj = fakeFaceSet(r, ring, {index});
    ASSERT_EQ(qeRwSetIndexedFaceSet(obj), 0);
    setUV(faceNo(obj, 0), std::vector<QeSFVec2f>(600, QeSFVec2f{0, 0}));
    ASSERT_EQ(qeRwSetFaceSetTextureCoord(obj->leaf), 0);
    const std::vector<RwUV> uv = polygonUV(faceNo(obj, 0));
    EXPECT_FLOAT_EQ(uv[599].u, faceNo(obj, 0)->texture->uv.values[599].x);
}

namespace {

// The texture transform the place test runs under: none, or a move by
// (0.5, -2.25), which the renderer's (u, v) keeps as it is.
const QeSFVec2f kMoves[] = {{0, 0}, {0.5f, -2.25f}};

// The (s, t) a vertex shows, back from its renderer (u, v) = (s', 1 - t')
// under a texture transform that moves by `move`.
QeSFVec2f stOf(RwClump *clump, int v, QeSFVec2f move) {
    const RwUV uv = uvOf(clump, v);
    return {uv.u - move.x, 1 - uv.v - move.y};
}

// The texture transform of every leaf of the object: a move.
void moveTexture(QeObj *obj, QeSFVec2f move) {
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        static_cast<QeShapeLeaf *>(l)->texture->transform.t = move;
}

RwV3d positionOf(RwClump *clump, int v) {
    RwV3d p{};
    RwGetClumpVertex(clump, v, &p);
    return p;
}

// Around the y axis, counter-clockwise seen from above, from the back (-z):
// the s that a round shape shows at (x, z); 0 and 1 are both the seam.
double aroundFromBack(double x, double z) {
    double a = std::atan2(-x, -z) / (2 * M_PI);
    return a < 0 ? a + 1 : a;
}

void expectS(double s, double expected, const std::string &what) {
    const bool seam = std::fabs(expected) < 1e-4 || std::fabs(expected - 1) < 1e-4;
    if (seam)
        EXPECT_TRUE(std::fabs(s) < 1e-4 || std::fabs(s - 1) < 1e-4) << what << " s " << s;
    else
        EXPECT_NEAR(s, expected, 1e-4) << what;
}

} // namespace

// A textured sphere, cylinder, elevation grid and extrusion: the picture's
// place at each vertex follows from where the vertex lies (a mismatch of the
// coordinate rule and the builder's vertex order tears the picture apart).
// Round shapes wrap it once around counter-clockwise from the back, bottom
// to top; a grid lays it along x and z; an extrusion's side along its
// cross-section and up its spine. A texture transform's move reaches the
// renderer as it is, no whole period taken off.
TEST(TextureCoords, EachVertexShowsThePlaceOfThePictureWhereItLies) {
    for (const QeSFVec2f move : kMoves) {
        SCOPED_TRACE("texture moved by " + std::to_string(move.x) + ", " + std::to_string(move.y));
        FakeRenderWorld r;
        // Sphere of radius 2: s around, t by the latitude's angle.
        QeObj *sphere = fakeShape(r, {fakeSphere(2)});
        ASSERT_EQ(qeRenderConstructPartInViewer(sphere), 0);
        moveTexture(sphere, move);
        ASSERT_EQ(qeRwSetSphereTextureCoord(sphere->leaf), 0);
        RwClump *ball = qeRwGetLeafClump(sphere->leaf);
        ASSERT_GT(RwGetClumpNumVertices(ball), 0);
        for (int v = 1; v <= RwGetClumpNumVertices(ball); ++v) {
            const RwV3d p = positionOf(ball, v);
            const QeSFVec2f st = stOf(ball, v, move);
            const std::string what = "sphere vertex " + std::to_string(v);
            EXPECT_NEAR(st.y, 0.5 + std::asin(std::clamp(p.y / 2.0, -1.0, 1.0)) / M_PI, 1e-3)
                << what;
            if (std::hypot(p.x, p.z) > 1e-3) expectS(st.x, aroundFromBack(p.x, p.z), what);
        }
        // Cylinder side of radius 1, height 2.
        QeObj *cylinder = fakeShape(r, {fakeCylinderSide(1, 2)});
        ASSERT_EQ(qeRenderConstructPartInViewer(cylinder), 0);
        moveTexture(cylinder, move);
        ASSERT_EQ(qeRwSetCylinderSideTextureCoord(cylinder->leaf), 0);
        RwClump *side = qeRwGetLeafClump(cylinder->leaf);
        for (int v = 1; v <= RwGetClumpNumVertices(side); ++v) {
            const RwV3d p = positionOf(side, v);
            const QeSFVec2f st = stOf(side, v, move);
            const std::string what = "cylinder vertex " + std::to_string(v);
            EXPECT_NEAR(st.y, (p.y + 1) / 2, 1e-4) << what;
            expectS(st.x, aroundFromBack(p.x, p.z), what);
        }
        // A 4 by 3 grid of spacing 1.
        QeObj *grid = fakeGrid(r, 4, 3);
        ASSERT_EQ(qeRwSetElevationGrid(grid), 0);
        moveTexture(grid, move);
        ASSERT_EQ(qeRwSetElevationGridTextureCoord(grid->leaf), 0);
        RwClump *cells = qeRwGetLeafClump(grid->leaf);
        ASSERT_EQ(RwGetClumpNumVertices(cells), 12);
        for (int v = 1; v <= 12; ++v) {
            const RwV3d p = positionOf(cells, v);
            const QeSFVec2f st = stOf(cells, v, move);
            EXPECT_NEAR(st.x, p.x / 3, 1e-5) << "grid vertex " << v;
            EXPECT_NEAR(st.y, p.z / 2, 1e-5) << "grid vertex " << v;
        }
        // A square of side 2 up a spine of 3: its edges all alike, so s runs with
        // the way along the square from its first corner.
        const std::vector<QeSFVec2f> square = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
        QeObj *extrusion = fakeExtrusion(r, square, {{0, 0, 0}, {0, 3, 0}});
        ASSERT_EQ(qeRwSetExtrusion(extrusion), 0);
        moveTexture(extrusion, move);
        ASSERT_EQ(qeRwSetExtrusionTexturizeClump(extrusion->leaf), 0);
        RwClump *tube = qeRwGetLeafClump(extrusion->leaf);
        for (int v = 1; v <= 10; ++v) {
            const RwV3d p = positionOf(tube, v);
            const QeSFVec2f st = stOf(tube, v, move);
            // The way along the square: a quarter per edge.
            double way = 0;
            if (p.x > 0.999f)
                way = (1 - p.z) / 8; // first edge, z 1 to -1
            else if (p.z < -0.999f)
                way = 0.25 + (1 - p.x) / 8; // second, x 1 to -1
            else if (p.x < -0.999f)
                way = 0.5 + (p.z + 1) / 8; // third, z -1 to 1
            else
                way = 0.75 + (p.x + 1) / 8; // fourth, x -1 to 1
            if (v % 5 == 0) way = 1;        // the closing corner
            EXPECT_NEAR(st.x, way, 1e-4) << "extrusion vertex " << v;
            EXPECT_NEAR(st.y, p.y / 3, 1e-4) << "extrusion vertex " << v;
        }
    }
}

// The discs of a cone and a cylinder show the picture once, as seen from
// outside along the axis, its s along +x: a top seen from above has the
// image's top towards the back (-z), a bottom seen from below towards the
// front (+z). A flipped disc shows it mirrored (every value still in the
// image, as a check of the range alone would let pass).
TEST(TextureCoords, DiscsShowThePictureAsSeenFromOutside) {
    const struct {
        int type;       // the disc's leaf type
        bool fromAbove; // a top, seen from above
    } cases[] = {{QE_LEAF_CONE_BOTTOM, false},
                 {QE_LEAF_CYLINDER_BOTTOM, false},
                 {QE_LEAF_CYLINDER_TOP, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE("leaf type " + std::to_string(c.type));
        FakeRenderWorld r;
        const bool cone = c.type == QE_LEAF_CONE_BOTTOM;
        QeObj *obj = fakeShape(
            r, {cone ? fakeConeSide(2, 4) : fakeCylinderSide(2, 4), fakeDisc(c.type, 2, 4)});
        ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
        ASSERT_EQ(
            cone ? qeRwSetConeTextureCoord(obj->leaf) : qeRwSetCylinderTextureCoord(obj->leaf), 0);
        RwClump *disc = qeRwGetLeafClump(obj->leaf->next);
        ASSERT_GT(RwGetClumpNumVertices(disc), 2);
        for (int v = 1; v <= RwGetClumpNumVertices(disc); ++v) {
            const RwV3d p = positionOf(disc, v);
            const QeSFVec2f st = stOf(disc, v, {0, 0});
            const double towardsBack = (2 - p.z) / 4; // 0 at the front, 1 at the back
            EXPECT_NEAR(st.x, (p.x + 2) / 4, 1e-5) << "vertex " << v;
            EXPECT_NEAR(st.y, c.fromAbove ? towardsBack : 1 - towardsBack, 1e-5) << "vertex " << v;
        }
    }
}
