// Tests of the Cylinder and Sphere modules: which leaves each builds, in what
// order and with which dimensions, by dialect and parts.
#include "pnode_fake.h"

#include "pcylinder.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

TEST(CylinderAndSphere, LeavesFollowTheFieldsAndTheParts) {
    struct Case {
        std::string text;
        std::vector<int> leaves; // leaf types in chain order
        float radius, height;    // of every leaf (a sphere's height is not kept)
    };
    const Case cases[] = {
        {k20 + "Shape { geometry Cylinder { } }", {4, 6, 5}, 1, 2},
        {k20 + "Shape { geometry Cylinder { top FALSE radius 3 height 0.5 } }", {4, 5}, 3, 0.5f},
        {k20 + "Shape { geometry Cylinder { side FALSE bottom FALSE } }", {6}, 1, 2},
        {k10 + "Separator { Cylinder { parts TOP } }", {6}, 1, 2},
        {k10 + "Separator { Cylinder { parts ALL } }", {4, 6, 5}, 1, 2},
        {k10 + "Separator { Cylinder { parts (SIDES | BOTTOM) } }", {4, 5}, 1, 2},
        // No range test: the radius goes to the leaf as written.
        {k20 + "Shape { geometry Sphere { radius -2 } }", {11}, -2, 0},
        {k10 + "Separator { Sphere { radius 0 } }", {11}, 0, 0},
    };
    for (const Case &c : cases) {
        ModuleWorld w;
        ASSERT_EQ(w.read(c.text), 0) << c.text;
        ASSERT_EQ(w.tops().size(), 1u) << c.text;
        std::vector<int> types;
        for (QeLeaf *l = w.tops()[0]->leaf; l; l = l->next) {
            types.push_back(l->type);
            switch (l->type) {
            case QE_LEAF_CYLINDER_SIDE: {
                auto *side = static_cast<QeCylinderSide *>(l);
                EXPECT_FLOAT_EQ(side->top_radius, c.radius) << c.text;
                EXPECT_FLOAT_EQ(side->bottom_radius, c.radius) << c.text;
                EXPECT_FLOAT_EQ(side->height, c.height) << c.text;
                break;
            }
            case QE_LEAF_SPHERE:
                EXPECT_FLOAT_EQ(static_cast<QeSphere *>(l)->radius, c.radius) << c.text;
                break;
            default: {
                auto *cap = static_cast<QeCircle *>(l);
                EXPECT_FLOAT_EQ(cap->radius, c.radius) << c.text;
                EXPECT_FLOAT_EQ(cap->height, c.height) << c.text;
            }
            }
            // Every leaf has its material part, the default one here.
            ASSERT_NE(static_cast<QeShapeLeaf *>(l)->material, nullptr);
            EXPECT_EQ(static_cast<QeShapeLeaf *>(l)->material->numMaterials, 1) << c.text;
        }
        EXPECT_EQ(types, c.leaves) << c.text;
    }
}

TEST(CylinderAndSphere, Vrml2PartsStayAsReadAndAnotherDialectIsRefused) {
    ModuleWorld w;
    VpNodeList *shape = w.node(qeGEvrmlShape, qePEversion20);
    VpNodeList *cylinder = w.node(qeGEvrmlCylinder, qePEversion20, shape);
    auto *r = static_cast<VpCylinder *>(cylinder->vpRecord);
    r->top = 0;
    ASSERT_EQ(qePFtraverseNode(cylinder), 0);
    EXPECT_EQ(r->parts, 1u);
    cylinder->dialect = 0;
    EXPECT_EQ(setCylinderParts(cylinder), -1);
}

} // namespace
