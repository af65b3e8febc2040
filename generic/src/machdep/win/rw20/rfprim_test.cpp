// rfprim_test.cpp: cone, cylinder and sphere meshes, their zero-size cases,
// the shared finishing steps, and the faces of textured boxes.
#include "rfprim.h"

#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfbuild.h"
#include "rfcamera.h"
#include "rfleaf_fake.h"
#include "rftransfer.h"
#include "rwimagefile_fake.h"
#include "qewwwurl.h"
#include "urlhash.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Vertices count from 1. The result of the read is not checked, so p starts at zero rather than
// undefined.
RwV3d vertexOf(RwClump *clump, int v) {
    RwV3d p{};
    RwGetClumpVertex(clump, v, &p);
    return p;
}

RwV3d normalOf(RwClump *clump, int v) {
    RwV3d n{};
    RwGetClumpVertexNormal(clump, v, &n);
    return n;
}

// n counts from 0 and must lie inside the chain, as the walk does not check for its end.
QeLeaf *leafNo(QeObj *obj, int n) {
    QeLeaf *l = obj->leaf;
    while (n-- > 0)
        l = l->next;
    return l;
}

// Visits the clumps of the world's scene and compares handles. The callback captures nothing, so
// the wanted clump and the answer travel through its data pointer.
bool inScene(FakeRenderWorld &r, RwClump *clump) {
    struct Find {
        RwClump *wanted;
        bool found;
    } f{clump, false};
    RwForAllClumpsInScene(
        qeRwGetScene(r.world()),
        [](RwClump *c, void *data) {
            auto *find = static_cast<Find *>(data);
            if (c == find->wanted) find->found = true;
            return c;
        },
        &f);
    return f.found;
}

// The tolerance absorbs the rounding of sines and cosines taken at float multiples of pi / 8. The
// label tells which point of a mesh was off.
void expectPoint(RwV3d p, float x, float y, float z, const char *what) {
    EXPECT_NEAR(p.x, x, 1e-5) << what;
    EXPECT_NEAR(p.y, y, 1e-5) << what;
    EXPECT_NEAR(p.z, z, 1e-5) << what;
}

} // namespace

// With radius 1 and height 2 the mesh has 17 columns of an apex copy and a rim point, 34 vertices
// in all. The apex is repeated because each column gives its copy a normal of its own.
TEST(PrimitiveBuild, ConeSideIsAFanOfSixteenTrianglesUnderRepeatedApexes) {
    FakeRenderWorld r;
    QeObj *obj = fakeShape(r, {fakeConeSide(1, 2), fakeDisc(QE_LEAF_CONE_BOTTOM, 1, 2)});
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    RwClump *side = qeRwGetLeafClump(obj->leaf);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(RwGetClumpNumVertices(side), 34);
    EXPECT_EQ(RwGetClumpNumPolygons(side), 16);
    expectPoint(vertexOf(side, 1), 0, 1, 0, "apex copy 0");
    expectPoint(vertexOf(side, 2), 0, -1, -1, "rim point 0");
    // Vertex 34 is the rim point of column 16, at angle 2 pi. It is a vertex of its own at the
    // place of vertex 2, equal only up to rounding.
    expectPoint(vertexOf(side, 34), vertexOf(side, 2).x, -1, -1,
                "the 17th rim point closes the seam");
    // The normal of rim point 0 leans up the slant and out along -z.
    const RwV3d n = normalOf(side, 2);
    // At column 0 the radial direction is (0, 0, -1) and the slant is (0, 2, 1), of length
    // sqrt(5). Their cross products give the normal (0, 1, -2) / sqrt(5).
    EXPECT_NEAR(n.y, 1 / std::sqrt(5.0f), 1e-5);
    EXPECT_NEAR(n.z, -2 / std::sqrt(5.0f), 1e-5);
    // The data leads from a clump back to its object and the tag to the leaf it was built from.
    EXPECT_EQ(RwGetClumpData(side), obj);
    EXPECT_EQ(RwGetClumpTag(side), reinterpret_cast<std::intptr_t>(obj->leaf));
    RwClump *bottom = qeRwGetLeafClump(leafNo(obj, 1));
    ASSERT_NE(bottom, nullptr);
    // The bottom disc is made at offset -h/2 = -1 with a negative radius, which turns its face
    // towards -y.
    EXPECT_NEAR(vertexOf(bottom, 1).y, -1, 1e-6);
    EXPECT_NEAR(normalOf(bottom, 1).y, -1, 1e-6);
    EXPECT_TRUE(inScene(r, side));
    EXPECT_TRUE(inScene(r, bottom));
}

TEST(PrimitiveBuild, CylinderSideIsSixteenQuadsAndItsDiscsFaceAway) {
    FakeRenderWorld r;
    QeObj *obj = fakeShape(r, {fakeCylinderSide(1, 4), fakeDisc(QE_LEAF_CYLINDER_BOTTOM, 1, 4),
                               fakeDisc(QE_LEAF_CYLINDER_TOP, 1, 4)});
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    RwClump *side = qeRwGetLeafClump(obj->leaf);
    EXPECT_EQ(RwGetClumpNumVertices(side), 34);
    EXPECT_EQ(RwGetClumpNumPolygons(side), 16);
    // Height 4 puts the rims at y = 2 and y = -2. With equal radii the slant is vertical, so the
    // normals have no y part.
    expectPoint(vertexOf(side, 1), 0, 2, -1, "top rim point 0");
    expectPoint(vertexOf(side, 2), 0, -2, -1, "bottom rim point 0");
    expectPoint(normalOf(side, 1), 0, 0, -1, "straight side normal");
    int corners[8];
    // Four corners mark a quadrilateral; the cone's side has triangles in its place.
    EXPECT_EQ(RwGetPolygonVertices(RwFindTaggedPolygon(side, 0), corners, 8), 4);
    const struct {
        int leaf;
        float y;
    } discs[] = {{1, -2}, {2, 2}};
    for (const auto &d : discs) {
        RwClump *disc = qeRwGetLeafClump(leafNo(obj, d.leaf));
        ASSERT_NE(disc, nullptr) << d.leaf;
        EXPECT_NEAR(vertexOf(disc, 1).y, d.y, 1e-6) << d.leaf;
        // The discs lie at y = -2 and y = 2, so half of y is -1 or 1, the y of a unit normal
        // pointing outwards.
        EXPECT_NEAR(normalOf(disc, 1).y, d.y / 2, 1e-6) << d.leaf; // facing away from the middle
    }
}

// Vertex k of meridian m has the number 9m + k + 1, with k running from 0 at the north pole to 8
// at the south. That makes 17 * 9 = 153 vertices and 16 * 8 = 128 polygons. Vertex 5 is k = 4, at
// pi / 2 from the pole and so on the equator.
TEST(PrimitiveBuild, SphereHasSeventeenMeridiansOfNineVertices) {
    FakeRenderWorld r;
    QeObj *obj = fakeShape(r, {fakeSphere(2)});
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    RwClump *clump = qeRwGetLeafClump(obj->leaf);
    EXPECT_EQ(RwGetClumpNumVertices(clump), 153);
    EXPECT_EQ(RwGetClumpNumPolygons(clump), 128);
    expectPoint(vertexOf(clump, 1), 0, 2, 0, "north pole of meridian 0");
    expectPoint(vertexOf(clump, 9), 0, -2, 0, "south pole of meridian 0");
    expectPoint(vertexOf(clump, 5), 0, 0, -2, "equator of meridian 0");
    expectPoint(normalOf(clump, 5), 0, 0, -1, "its normal");
    expectPoint(vertexOf(clump, 9 * 16 + 5), vertexOf(clump, 5).x, 0, -2, "meridian 16 repeats 0");
    EXPECT_EQ(RwGetClumpData(clump), obj);
}

TEST(PrimitiveBuild, ZeroSizesWarnAndSkipThePartButTheRestIsBuilt) {
    struct Case {
        std::vector<QeLeaf *> leaves;
        const char *said;
        // One entry per leaf in chain order: whether that leaf ends up with a clump.
        std::vector<bool> built;
    };
    std::vector<Case> cases;
    // Height 0 stops the side, but a disc needs only a radius, so the bottom is still built, in
    // the plane y = 0.
    cases.push_back({{fakeConeSide(1, 0), fakeDisc(QE_LEAF_CONE_BOTTOM, 1, 0)},
                     "qeRwSetCone() : height or radius is 0",
                     {false, true}});
    cases.push_back({{fakeConeSide(1, 2), fakeDisc(QE_LEAF_CONE_BOTTOM, 0, 2)},
                     "qeRwSetCone() : radius is 0",
                     {true, false}});
    cases.push_back({{fakeCylinderSide(0, 2), fakeDisc(QE_LEAF_CYLINDER_TOP, 1, 2)},
                     "qeRwSetCylinder() : height or radius is 0",
                     {false, true}});
    for (Case &c : cases) {
        FakeRenderWorld r;
        QeObj *obj = r.w.add(qeGEvrmlShape);
        for (QeLeaf *l : c.leaves) {
            // A part that does get built has its material set on the way into the scene, so the
            // leaf needs one before the build.
            fakeMaterial(static_cast<QeShapeLeaf *>(l)->material, {1, 1, 1});
            qeAddLeaf(obj, 0, l);
        }
        obj->node.versionType = 1;
        // A skipped part counts as success, otherwise the leaves after it would not be built.
        EXPECT_EQ(qeRenderConstructPartInViewer(obj), 0) << c.said;
        EXPECT_TRUE(r.w.logged(c.said)) << c.said;
        for (size_t i = 0; i < c.built.size(); ++i)
            EXPECT_EQ(leafNo(obj, int(i))->rendering != nullptr, c.built[i]) << c.said << i;
    }
}

// The mesh function and its caller each log a warning. Because the radius is not above zero the
// caller still returns 0, and the next sphere in the group gets its turn.
TEST(PrimitiveBuild, ZeroSphereWarnsTwiceAndTheWalkGoesOn) {
    FakeRenderWorld r;
    QeObj *group = r.w.add(qeGEvrmlTransform);
    QeObj *empty = fakeShape(r, {fakeSphere(0)}, 0, group);
    QeObj *next = fakeShape(r, {fakeSphere(1)}, 0, group);
    ASSERT_EQ(qeRenderConstructPartInViewer(group), 0);
    EXPECT_TRUE(r.w.logged("qeRwSphere() : radius is 0"));
    EXPECT_TRUE(r.w.logged("qeRwSetSphere() : cannot create sphere"));
    EXPECT_EQ(empty->leaf->rendering, nullptr);
    EXPECT_NE(next->leaf->rendering, nullptr);
}

// Being hidden affects only the place in the scene: the clumps are built and stay with their
// leaves, ready to be shown later.
TEST(PrimitiveBuild, HiddenObjectKeepsItsClumpsOutOfTheScene) {
    FakeRenderWorld r;
    QeObj *obj = fakeShape(r, {fakeConeSide(1, 2), fakeDisc(QE_LEAF_CONE_BOTTOM, 1, 2)});
    obj->obj_flags &= ~QE_OBJ_VISIBLE;
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    for (QeLeaf *l = obj->leaf; l; l = l->next) {
        ASSERT_NE(l->rendering, nullptr);
        EXPECT_FALSE(inScene(r, qeRwGetLeafClump(l)));
    }
    qeRenderSetShapeState(obj, 1);
    EXPECT_TRUE(inScene(r, qeRwGetLeafClump(obj->leaf)));
}

// The transform stands between the billboard and the sphere, so looking at the direct parent alone
// would miss the hint.
TEST(PrimitiveBuild, SphereBelowBillboardAndTransformGetsTheBillboardHint) {
    FakeRenderWorld r;
    QeObj *board = r.w.add(qeGEvrmlBillboard);
    QeObj *group = r.w.add(qeGEvrmlTransform, board);
    QeObj *ball = fakeShape(r, {fakeSphere(1)}, 0, group);
    ASSERT_EQ(qeRenderConstructPartInViewer(board), 0);
    EXPECT_EQ(RwGetClumpHints(qeRwGetLeafClump(ball->leaf)), RW_HINT_BILLBOARD);
}

// The box has 8 shared corners, yet six faces of four corners give 24 vertices. In the second case
// index 9 lies outside 0 to 7; that face is dropped before it adds a vertex, leaving 2 * 4 = 8.
TEST(PrimitiveBuild, TexturedBoxGivesEachFaceFourVerticesOfItsOwn) {
    const std::vector<QeSFVec3f> corners = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    struct Case {
        std::vector<std::vector<int>> faces;
        int built; // faces that become polygons
    } cases[] = {
        {{{4, 5, 6, 7}, {1, 0, 3, 2}, {5, 1, 2, 6}, {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}}, 6},
        // A face naming a coordinate the box does not have is left out.
        {{{4, 5, 6, 7}, {1, 0, 3, 9}, {5, 1, 2, 6}}, 2},
    };
    for (const Case &c : cases) {
        FakeRenderWorld r;
        QeObj *box = fakeFaceSet(r, corners, c.faces);
        box->node.vrmlType = qeGEvrmlBox;
        QeHash *urls = nullptr;
        ASSERT_EQ(qeNewUrlHash(QE_URL_HASH_SIZE, &urls), 0);
        // The picture is set through the first leaf alone, but each polygon that was built is
        // expected to carry a texture.
        static_cast<QeShapeLeaf *>(box->leaf)->texture->picture = qeNewUrlHashEntry(
            urls, "file:///box.bmp",
            rwFakeFile("box.bmp", rwFakeBmp(2, 2, {0xff0000, 0xff00, 0xff, 0})).c_str(),
            QE_MIME_BMP, QE_URL_NO_BASE);
        ASSERT_EQ(qeRenderConstructPartInViewer(box), 0);
        RwClump *clump = qeRwGetLeafClump(box->leaf);
        ASSERT_NE(clump, nullptr);
        EXPECT_EQ(RwGetClumpNumVertices(clump), 4 * c.built);
        EXPECT_EQ(RwGetClumpNumPolygons(clump), c.built);
        // Only the second case, with its two polygons, may log this.
        EXPECT_EQ(r.w.logged("qeRwSetFace() : face index outside the coordinates"), c.built < 3);
        for (QeLeaf *l = box->leaf; l; l = l->next) {
            // Here a leaf's rendering is its polygon inside the shared clump, not a clump as with
            // the cone's parts. It stays null for the face left out.
            auto *polygon = static_cast<RwPolygon *>(l->rendering);
            if (!polygon) continue;
            EXPECT_EQ(RwGetPolygonData(polygon), l);
            EXPECT_EQ(RwGetPolygonClump(polygon), clump);
            EXPECT_NE(RwGetPolygonTexture(polygon), nullptr);
        }
        // The order matters: the rendering goes first, then the leaf lets go of the picture, and
        // only then is the table holding the entry deleted, so no pointer into the table is left.
        qeRenderDestructPartInViewer(box);
        static_cast<QeShapeLeaf *>(box->leaf)->texture->picture = nullptr;
        qeDeleteUrlHash(urls);
    }
}
