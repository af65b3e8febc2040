// Tests of the Box and Cube modules: the corner list their six faces share,
// which the size alone shapes, the size record a Box keeps, and the texture
// coordinates each face gets.
#include "pnode_fake.h"

#include "objext.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

void expectPoint(const QeSFVec3f &p, const QeSFVec3f &want, const std::string &what) {
    EXPECT_FLOAT_EQ(p.x, want.x) << what;
    EXPECT_FLOAT_EQ(p.y, want.y) << what;
    EXPECT_FLOAT_EQ(p.z, want.z) << what;
}

TEST(BoxAndCube, TheSizeShapesTheCornersEverySideShares) {
    struct Case {
        std::string text;
        QeSFVec3f corner0, corner6;
        bool sizeRecord; // a Box keeps its size as an extension of its own
    };
    const Case cases[] = {
        {k20 + "Shape { geometry Box { } }", {-1, 1, 1}, {-1, -1, -1}, true},
        {k20 + "Shape { geometry Box { size 4 1 2 } }", {-2, 0.5f, 1}, {-2, -0.5f, -1}, true},
        // A flat box: its top and bottom share their four corners.
        {k20 + "Shape { geometry Box { size 2 0 2 } }", {-1, 0, 1}, {-1, 0, -1}, true},
        {k10 + "Separator { Cube { } }", {-1, 1, 1}, {-1, -1, -1}, false},
        {k10 + "Separator { Cube { width 4 height 1 depth 2 } }",
         {-2, 0.5f, 1},
         {-2, -0.5f, -1},
         false},
    };
    // The corners each side runs through, counter-clockwise seen from outside.
    const std::vector<int> sides[] = {{1, 2, 3, 0}, {5, 6, 7, 4}, {6, 1, 0, 7},
                                      {2, 5, 4, 3}, {0, 3, 4, 7}, {6, 5, 2, 1}};
    for (const Case &c : cases) {
        ModuleWorld w;
        ASSERT_EQ(w.read(c.text), 0) << c.text;
        const std::vector<QeFace *> faces = moduleLeaves<QeFace>(w, QE_LEAF_FACE);
        ASSERT_EQ(faces.size(), 6u) << c.text;
        const QeObj *obj = faces[0]->owner;
        auto *info =
            static_cast<QeSharedVertexInfo *>(qeGetObjExtension(obj, QE_EXT_INDEXED_FACE_SET));
        ASSERT_NE(info, nullptr) << c.text;
        ASSERT_EQ(info->points.count, 8) << c.text;
        expectPoint(info->points.values[0], c.corner0, c.text);
        expectPoint(info->points.values[6], c.corner6, c.text);
        for (size_t i = 0; i < faces.size(); ++i) {
            EXPECT_EQ(faces[i]->coord, &info->points) << c.text;
            EXPECT_EQ(moduleInts(qeFaceIndex(faces[i], QE_FACE_COORD_INDEX)), sides[i]) << c.text;
            // The single default point became the square's four corners.
            const QeMFVec2f &uv = faces[i]->texture->uv;
            ASSERT_EQ(uv.count, 4) << c.text;
            EXPECT_FLOAT_EQ(uv.values[2].x, 1.0f);
            EXPECT_FLOAT_EQ(uv.values[2].y, 1.0f);
        }
        auto *box = static_cast<QeExtBox *>(qeGetObjExtension(obj, QE_EXT_BOX));
        EXPECT_EQ(box != nullptr, c.sizeRecord) << c.text;
        if (box)
            expectPoint(box->size, {2 * -c.corner6.x, 2 * c.corner0.y, 2 * c.corner0.z}, c.text);
    }
}

TEST(BoxAndCube, ACubeTakesNoISAndItsSidesTheMaterialBinding) {
    ModuleWorld w;
    VpNodeList *cube = w.node(qeGEvrmlCube, qePEversion10);
    VpFieldList is{};
    is.fieldId = qeGEfieldIS;
    EXPECT_EQ(qePFsetFieldNode(cube, &is, nullptr), -1);

    ASSERT_EQ(w.read(k10 + "Separator { MaterialBinding { value PER_FACE } Cube { } }"), 0);
    const std::vector<QeFace *> faces = moduleLeaves<QeFace>(w, QE_LEAF_FACE);
    ASSERT_EQ(faces.size(), 6u);
    for (const QeFace *f : faces)
        EXPECT_EQ(f->faceWord0, 4);
}

} // namespace
