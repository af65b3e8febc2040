// Tests of the Material record and the colour mapping: which entries of a
// face's block take which colour, the defaults without Material, simple
// shapes and line sets, the owners the mapping refuses, and the material
// block's copies.
#include "gfmaterial.h"
#include "mwattr_fake.h"
#include "mwmaterial.h"
#include "qealloc.h"
#include "vrml.h"

#include <gtest/gtest.h>

namespace {

constexpr QeSFColor kMark = {9, 9, 9}; // what an entry the mapping must not write holds
constexpr float kMarkFloat = 9;

bool same(const QeSFColor &a, const QeSFColor &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

struct MaterialNodes : ::testing::Test {
    FakeAttrWorld w;
    FakeMF<QeMFColor> colors{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    QeMwMaterial *material = nullptr;
    QeMwColor *color = nullptr;

    // A face set object with the Material (emissive 0.5 grey, diffuse
    // (0.1, 0.2, 0.3)) and the four colours attached as they are asked for.
    QeObj *faceSet(bool withMaterial, bool withColor) {
        QeObj *obj = w.shape(qeGEvrmlIndexedFaceSet);
        if (withMaterial) {
            material = qeGFnewQeMwMaterial();
            qeGFaddMaterialToWorld(&w.world, material);
            material->diffuseColor = {0.1f, 0.2f, 0.3f};
            material->emissiveColor = {0.5f, 0.5f, 0.5f};
            qeGFattachMaterialToShape(obj, material);
        }
        if (withColor) {
            color = qeGFnewQeMwColor(&colors.mf);
            qeGFaddColorToWorld(&w.world, color);
            qeGFattachColorToShape(obj, color);
        }
        return obj;
    }
    // Every entry of every list of the face's block holds the mark.
    static void mark(QeMaterial *block) {
        for (int i = 0; i < block->numMaterials; ++i) {
            block->diffuse_color.values[i] = kMark;
            block->emmisive_color.values[i] = kMark;
            block->specularpower.values[i] = kMarkFloat;
        }
    }
    int remap(QeObj *obj) { return qeGFnotifyIndexedFaceSetChangeColorMaterial(obj); }
};

TEST_F(MaterialNodes, PerVertexColoursFollowTheVertexIndicesWithoutColourIndices) {
    QeObj *obj = faceSet(true, true);
    QeFace *face = FakeAttrWorld::addFace(obj, {3, 2, 1, 0}, {}, 1, 4);
    mark(face->material);
    EXPECT_EQ(remap(obj), 0);
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        EXPECT_TRUE(same(face->material->diffuse_color.values[j], colors.mf.values[3 - j]));
        EXPECT_TRUE(same(face->material->emmisive_color.values[j], {0.5f, 0.5f, 0.5f}));
        EXPECT_EQ(face->material->specularpower.values[j], kMarkFloat);
    }
    EXPECT_EQ(w.seam.materialLeaves, std::vector<const QeLeaf *>{face});
}

TEST_F(MaterialNodes, ColourIndicesFillOnlyTheirEntries) {
    QeObj *obj = faceSet(true, true);
    QeFace *face = FakeAttrWorld::addFace(obj, {0, 1, 2, 3}, {2, 0}, 1, 4);
    mark(face->material);
    remap(obj);
    EXPECT_TRUE(same(face->material->diffuse_color.values[0], colors.mf.values[2]));
    EXPECT_TRUE(same(face->material->diffuse_color.values[1], colors.mf.values[0]));
    EXPECT_TRUE(same(face->material->diffuse_color.values[2], kMark));
    EXPECT_TRUE(same(face->material->emmisive_color.values[3], kMark));
}

TEST_F(MaterialNodes, AFaceColouredPerFaceWithoutIndicesKeepsTheMaterial) {
    QeObj *obj = faceSet(true, true);
    QeFace *face = FakeAttrWorld::addFace(obj, {0, 1, 2}, {}, 0, 1);
    remap(obj);
    EXPECT_TRUE(same(face->material->diffuse_color.values[0], {0.1f, 0.2f, 0.3f}));
    // With an index, the face takes its first colour index's colour.
    QeFace *indexed = FakeAttrWorld::addFace(obj, {0, 1, 2}, {1, 3}, 0, 1);
    remap(obj);
    EXPECT_TRUE(same(indexed->material->diffuse_color.values[0], colors.mf.values[1]));
}

TEST_F(MaterialNodes, WithoutMaterialTheDefaultsHold) {
    QeObj *obj = faceSet(false, true);
    QeFace *face = FakeAttrWorld::addFace(obj, {1}, {}, 1, 1);
    remap(obj);
    const QeMaterial &m = *face->material;
    EXPECT_TRUE(same(m.diffuse_color.values[0], colors.mf.values[1]));
    EXPECT_TRUE(same(m.ambient_color.values[0], {0.2f, 0.2f, 0.2f}));
    EXPECT_EQ(m.ambientIntensity, 0.2f);
    EXPECT_EQ(m.shininess.values[0], 0.2f);
    EXPECT_TRUE(same(m.specular_color.values[0], {0, 0, 0}));
    EXPECT_EQ(m.transparency.values[0], 0.0f);
}

// A colour index outside the Color node's list reads nothing: the entry keeps
// the Material's diffuse colour. An empty colour list is a list of none.
TEST_F(MaterialNodes, ColourIndicesOutsideTheListReadNothing) {
    QeObj *obj = faceSet(true, true);
    QeFace *face = FakeAttrWorld::addFace(obj, {0, 1, 2}, {7, -1, 4}, 1, 3);
    remap(obj);
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(same(face->material->diffuse_color.values[j], {0.1f, 0.2f, 0.3f})) << j;
    // Setting an empty list empties the field, and the owners fall back.
    QeFace *good = FakeAttrWorld::addFace(obj, {0}, {}, 1, 1);
    remap(obj);
    ASSERT_TRUE(same(good->material->diffuse_color.values[0], colors.mf.values[0]));
    QeMFColor none{};
    EXPECT_EQ(qeGFsetColorField(&color->base.node, qeGEfieldColor, qeGEmfColor, &none), 0);
    EXPECT_EQ(color->color.count, 0);
    EXPECT_TRUE(same(good->material->diffuse_color.values[0], {0.1f, 0.2f, 0.3f}));
}

TEST_F(MaterialNodes, TransparencyReachesEveryLeafOfABox) {
    QeMwMaterial *node = qeGFnewQeMwMaterial();
    qeGFaddMaterialToWorld(&w.world, node);
    QeObj *box = w.shape(qeGEvrmlBox);
    QeShapeLeaf *a = FakeAttrWorld::addLeaf(box, QE_LEAF_FACE);
    QeShapeLeaf *b = FakeAttrWorld::addLeaf(box, QE_LEAF_FACE);
    qeGFattachMaterialToShape(box, node);
    float half = 0.5f;
    EXPECT_EQ(qeGFsetMaterialField(&node->base.node, qeGEfieldTransparency, qeGEsfFloat, &half), 0);
    EXPECT_EQ(a->material->transparency.values[0], 0.5f);
    EXPECT_EQ(b->material->transparency.values[0], 0.5f);
    EXPECT_EQ(w.seam.materialLeaves, (std::vector<const QeLeaf *>{a, b}));
    // A refusing renderer is logged; the walk goes on and the result stays 0.
    w.seam.answer = [](const std::string &, const QeObj *) { return -1; };
    EXPECT_EQ(qeGFsetMaterialField(&node->base.node, qeGEfieldTransparency, qeGEsfFloat, &half), 0);
    EXPECT_EQ(w.seam.materialLeaves.size(), 4u);
    EXPECT_EQ(w.fe.lastLog(), "notifySimpleShapeChangeMaterial : fail to update RW color.");
}

// An ElevationGrid's and an Extrusion's leaf take a change as a simple
// shape's do, the renderer told of each; a PointSet owner is not served. The
// grid once logged an owner of an invalid type and kept its material.
TEST_F(MaterialNodes, AnElevationGridAndAnExtrusionAreServedAsSimpleShapes) {
    QeMwMaterial *node = qeGFnewQeMwMaterial();
    qeGFaddMaterialToWorld(&w.world, node);
    QeShapeLeaf *grid =
        FakeAttrWorld::addLeaf(w.shape(qeGEvrmlElevationGrid), QE_LEAF_ELEVATION_GRID);
    QeShapeLeaf *extrusion = FakeAttrWorld::addLeaf(w.shape(qeGEvrmlExtrusion), QE_LEAF_EXTRUSION);
    qeGFattachMaterialToShape(grid->owner, node);
    qeGFattachMaterialToShape(extrusion->owner, node);
    qeGFattachMaterialToShape(w.shape(qeGEvrmlPointSet), node);
    float shiny = 1;
    EXPECT_EQ(qeGFsetMaterialField(&node->base.node, qeGEfieldShininess, qeGEsfFloat, &shiny), 0);
    EXPECT_EQ(grid->material->shininess.values[0], 1.0f);
    EXPECT_EQ(extrusion->material->shininess.values[0], 1.0f);
    EXPECT_EQ(w.seam.materialLeaves, (std::vector<const QeLeaf *>{grid, extrusion}));
    EXPECT_EQ(w.fe.lastLog(),
              "qeGFsetMaterialField : invalid VRML type for changing its Material. (PointSet)");
}

TEST_F(MaterialNodes, ALineSetTakesItsColoursAsEmissiveColours) {
    QeObj *obj = w.shape(qeGEvrmlIndexedLineSet);
    QeLine *line = FakeAttrWorld::addLine(obj, {0, 1}, {}, 1, 2);
    mark(line->material);
    color = qeGFnewQeMwColor(&colors.mf);
    qeGFaddColorToWorld(&w.world, color);
    EXPECT_EQ(qeGFattachColorToShape(obj, color), 0);
    // The diffuse entries take the Material part only, the defaults here.
    EXPECT_TRUE(same(line->material->diffuse_color.values[1], {0.8f, 0.8f, 0.8f}));
    ASSERT_EQ(line->material->emmisive_color.count, 4);
    EXPECT_TRUE(same(line->material->emmisive_color.values[3], colors.mf.values[3]));
    EXPECT_TRUE(w.seam.materialLeaves.empty()); // the renderer is not told
}

TEST_F(MaterialNodes, ClearingAMaterialEmptiesItsOwnersSlots) {
    QeMwMaterial *node = qeGFnewQeMwMaterial();
    qeGFaddMaterialToWorld(&w.world, node);
    QeObj *a = w.shape(qeGEvrmlBox);
    QeObj *b = w.shape(qeGEvrmlSphere);
    qeGFattachMaterialToShape(a, node);
    qeGFattachMaterialToShape(b, node);
    node->shininess = 1;
    EXPECT_EQ(qeGFclearQeMwMaterial(node), 0);
    EXPECT_EQ(a->attrNodes[QE_SLOT_MATERIAL], nullptr);
    EXPECT_EQ(b->attrNodes[QE_SLOT_MATERIAL], nullptr);
    EXPECT_EQ(node->base.owners, nullptr);
    EXPECT_EQ(node->shininess, 0.2f);
}

// The block's own copies: a deep copy owns its lists, a shallow copy borrows
// them and frees nothing.
TEST_F(MaterialNodes, MaterialBlockCopies) {
    QeMaterial *src = qeGFnewQeMaterial();
    FakeAttrWorld::sizeMaterial(src, 2);
    src->diffuse_color.values[1] = {0.5f, 0.25f, 1};
    src->ambientIntensity = 0.7f;
    QeMaterial *copy = qeGFnewCopyQeMaterial(src);
    ASSERT_NE(copy, nullptr);
    QeMaterial shallow{};
    qeGFshallowCopyQeMaterial(&shallow, src);
    EXPECT_EQ(shallow.diffuse_color.values, src->diffuse_color.values);
    qeGFclearQeMaterial(&shallow);
    EXPECT_TRUE(same(src->diffuse_color.values[1], {0.5f, 0.25f, 1}));
    qeGFdeleteQeMaterial(src);
    EXPECT_EQ(copy->numMaterials, 2);
    EXPECT_EQ(copy->ambientIntensity, 0.7f);
    EXPECT_EQ(copy->specularpower.count, 2);
    EXPECT_TRUE(same(copy->diffuse_color.values[1], {0.5f, 0.25f, 1}));
    qeGFdeleteQeMaterial(copy);
}

} // namespace
