// rfmaterial_test.cpp: material blocks condensed into polygon surfaces.
#include "rfmaterial.h"

#include "mwshap.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "rfgrid.h"
#include "rfleaf_fake.h"
#include "rwinternal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Owns one material block per test. The destructor also runs when a failed ASSERT leaves the test
// early, so the block's lists are released on each way out.
struct Block {
    QeMaterial m{};
    Block() { qeInitMaterial(&m); }
    ~Block() { qeDeleteMaterial(&m); }
};

} // namespace

// The expected shares are three quarters of the colours given: 0.75 * 0.8 = 0.6 diffuse and 0.75 *
// 0.2 = 0.15 ambient. The colour is scaled until its brightest component is 1, so the grey itself
// survives in the shares and not in red, green and blue.
TEST(MaterialCalc, GreyMaterialGivesTheDocumentedSurface) {
    Block b;
    fakeMaterial(&b.m, {0.8f, 0.8f, 0.8f}, {0.2f, 0.2f, 0.2f});
    QePolygonMaterial out{};
    ASSERT_EQ(qeRwCalcMaterial(&out, &b.m, 0), 0);
    EXPECT_NEAR(out.ambient, 0.15f, 1e-6);
    EXPECT_NEAR(out.diffuse, 0.6f, 1e-6);
    EXPECT_FLOAT_EQ(out.specular, 0);
    EXPECT_FLOAT_EQ(out.red, 1);
    EXPECT_FLOAT_EQ(out.green, 1);
    EXPECT_FLOAT_EQ(out.blue, 1);
    EXPECT_FLOAT_EQ(out.opacity, 1);
}

TEST(MaterialCalc, AllBlackGivesBlackWithoutDividingByZero) {
    Block b;
    fakeMaterial(&b.m, {0, 0, 0});
    QePolygonMaterial out{};
    ASSERT_EQ(qeRwCalcMaterial(&out, &b.m, 0), 0);
    // Scaling by the brightest component would give 0 / 0 here. The exact comparison with 0 also
    // fails on a NaN.
    EXPECT_EQ(out.red, 0);
    EXPECT_EQ(out.green, 0);
    EXPECT_EQ(out.blue, 0);
}

TEST(MaterialCalc, ElementIndexWrapsAndShortListsUseTheirLastValue) {
    Block b;
    fakeMaterial(&b.m, {0, 0, 0});
    // The element count and the length of the diffuse list are separate values and both become 3.
    // The other lists keep the length fakeMaterial gave them, so element 2 has to fall back on
    // their last value.
    b.m.numMaterials = 3;
    b.m.diffuse_color.values = static_cast<QeSFColor *>(qeRealloc(b.m.diffuse_color.values, 3 * sizeof(QeSFColor)));
    b.m.diffuse_color.count = 3;
    b.m.diffuse_color.values[0] = {1, 0, 0};
    b.m.diffuse_color.values[1] = {0, 1, 0};
    b.m.diffuse_color.values[2] = {0, 0, 1};
    QePolygonMaterial out{};
    ASSERT_EQ(qeRwCalcMaterial(&out, &b.m, 5), 0); // 5 mod 3 = 2: blue
    EXPECT_EQ(out.blue, 1);
    EXPECT_EQ(out.red, 0);
}

// The block comes straight from qeInitMaterial with no element in it. The count must be checked
// before the index is wrapped, since a modulo by zero is undefined.
TEST(MaterialCalc, ZeroElementsIsReported) {
    FakeRenderWorld r;
    Block b;
    QePolygonMaterial out{};
    EXPECT_EQ(qeRwCalcMaterial(&out, &b.m, 0), -1);
    EXPECT_TRUE(rwReported(r, "max element number of material attributes is set to zero"));
}

// The mean of red and green is (0.5, 0.5, 0). Scaled by its brightest component it becomes (1, 1,
// 0), and its diffuse share is 0.75 * (0.5 + 0.5 + 0) / 3 = 0.25.
TEST(MaterialCalc, MeanOfElementsAveragesEachAttribute) {
    Block b;
    fakeMaterial(&b.m, {0, 0, 0});
    b.m.numMaterials = 2;
    b.m.diffuse_color.values = static_cast<QeSFColor *>(qeRealloc(b.m.diffuse_color.values, 2 * sizeof(QeSFColor)));
    b.m.diffuse_color.count = 2;
    b.m.diffuse_color.values[0] = {1, 0, 0};
    b.m.diffuse_color.values[1] = {0, 1, 0};
    QePolygonMaterial out{};
    ASSERT_EQ(qeRwCalcMeanMaterial(&out, &b.m, 0, 2), 0);
    EXPECT_FLOAT_EQ(out.red, 1);
    EXPECT_FLOAT_EQ(out.green, 1);
    EXPECT_FLOAT_EQ(out.diffuse, 0.25f);
    // An empty range has no mean, even though the block itself has elements.
    EXPECT_EQ(qeRwCalcMeanMaterial(&out, &b.m, 0, 0), -1);
}

// The grid's colours, by binding; the node's own diffuse colour must survive.
TEST(MaterialElevation, TrianglePairsTakeTheirCellColourAndTheNodeKeepsItsOwn) {
    // A 3 by 3 grid has 2 * 2 = 4 cells of two triangles each, so binding by cell needs four
    // colours and binding by vertex needs nine.
    struct Case {
        int perVertex;
        std::vector<QeSFColor> colors;
        float firstRed; // red of triangles 0 and 1
    } cases[] = {
        {0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}}, 1},
        {1, {{1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         1}, // mean (0.5, 0, 0) normalised
        {0, {{1, 0, 0}, {0, 1, 0}}, 1}, // too few: the white material stays
    };
    for (const Case &c : cases) {
        FakeRenderWorld r;
        QeObj *obj = fakeGrid(r, 3, 3);
        QeMwElevationGrid *g = gridOf(obj);
        g->colorPerVertex = c.perVertex;
        g->color.count = static_cast<int>(c.colors.size());
        g->color.values = qeNew<QeSFColor>(c.colors.size());
        for (size_t i = 0; i < c.colors.size(); ++i)
            g->color.values[i] = c.colors[i];
        // The colours have to be in place before this call, because the build also sets the
        // triangles' materials. Too few colours do not make the build fail.
        ASSERT_EQ(qeRwSetElevationGrid(obj), 0);
        // Cell i holds the triangles tagged 2i and 2i + 1, so tags 0 and 1 must show one colour.
        auto *clump = static_cast<RwClump *>(g->rendering);
        RwPolygon *t0 = RwFindTaggedPolygon(clump, 0), *t1 = RwFindTaggedPolygon(clump, 1);
        EXPECT_FLOAT_EQ(t0->surface.red, c.firstRed);
        EXPECT_FLOAT_EQ(t1->surface.red, t0->surface.red);
        EXPECT_FLOAT_EQ(t1->surface.green, t0->surface.green);
        // Red is 1 for the list's first colour as well as for white, so green has to tell them
        // apart.
        if (c.colors.size() == 2) {
            EXPECT_FLOAT_EQ(t0->surface.green, 1); // white
        }
        // Tag 2 is the first triangle of the second cell and must show the second colour, green.
        if (c.perVertex == 0 && c.colors.size() == 4) {
            RwPolygon *t2 = RwFindTaggedPolygon(clump, 2);
            EXPECT_FLOAT_EQ(t2->surface.green, 1);
            EXPECT_FLOAT_EQ(t2->surface.red, 0);
        }
        // In the first case the last cell is yellow (1, 1, 0), so blue is the component that would
        // betray a grid colour left behind in the node.
        const QeSFColor d = g->material->diffuse_color.values[0];
        EXPECT_EQ(d.r, 1); // the node's white, not the last triangle's colour
        EXPECT_EQ(d.g, 1);
        EXPECT_EQ(d.b, 1);
    }
}

TEST(MaterialDispatch, WireFrameObjectsAndPointSetsGetTheirSampling) {
    FakeRenderWorld r;
    QeObj *obj = fakeGrid(r, 2, 2);
    // Cleared before the build, since the sampling is set together with the material.
    obj->obj_flags &= ~QE_OBJ_SOLID;
    ASSERT_EQ(qeRwSetElevationGrid(obj), 0);
    RwPolygon *p = RwFindTaggedPolygon(static_cast<RwClump *>(obj->leaf->rendering), 0);
    EXPECT_EQ(p->surface.geometrySampling, RW_WIREFRAME);
    // Nothing but the type is set, so the leaf must be turned down by its type before a clump is
    // looked for.
    QeLeaf bogus{};
    bogus.type = QE_LEAF_FOG;
    EXPECT_EQ(qeRenderSetMaterial(&bogus), -1);
}

// Lines and points are unlit: a Color node's colour or a colour that glows
// shows as it is; else the material's diffuse colour (VRML 1.0 shapes always
// have a material); else, for a VRML 2.0 shape without a Material, white.
TEST(MaterialUnlit, EmissiveElseDiffuseElseWhite) {
    const struct {
        const char *what;
        QeSFColor emissive; // of the block
        int versionType;    // of the object: 1 VRML 2.0, 2 VRML 1.0
        bool material;      // the shape has a Material node
        // Tells a black that was asked for from a black that merely means no glow: with a Color
        // node black is shown, without one the choice moves on to the diffuse colour.
        bool color;         // the shape has a Color node
        QeSFColor shown;
    } cases[] = {
        {"a glowing colour", {1, 0, 0}, 1, true, false, {1, 0, 0}},
        {"a Color node's black", {0, 0, 0}, 1, true, true, {0, 0, 0}},
        {"a Material's diffuse colour", {0, 0, 0}, 1, true, false, {0, 0, 1}},
        {"a VRML 1.0 material's diffuse colour", {0, 0, 0}, 2, false, false, {0, 0, 1}},
        {"no Material at all", {0, 0, 0}, 1, false, false, {1, 1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Block b;
        // The diffuse colour is blue in each case, so the result names the branch taken: blue for
        // diffuse, white for no material, red or black for emissive.
        fakeMaterial(&b.m, {0, 0, 1}, {0, 0, 0}, c.emissive);
        QeObj obj{};
        QeNode any{};
        obj.node.versionType = c.versionType;
        obj.attrNodes[QE_SLOT_MATERIAL] = c.material ? &any : nullptr;
        obj.attrNodes[QE_SLOT_COLOR] = c.color ? &any : nullptr;
        const QeSFColor shown = qeRwUnlitColor(&obj, &b.m, 0);
        EXPECT_FLOAT_EQ(shown.r, c.shown.r);
        EXPECT_FLOAT_EQ(shown.g, c.shown.g);
        EXPECT_FLOAT_EQ(shown.b, c.shown.b);
    }
}
