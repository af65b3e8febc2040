// Tests of the PointSet module: the leaf's points and colours, the Material
// it shares with other shapes, and the point sets that build nothing.
#include "pnode_fake.h"

#include "mwvertex.h"
#include "pbinding.h"
#include "pfclass.h"
#include "pftrav.h"
#include "pmat.h"
#include "ppointset.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds point sets and checks the resulting leaf: its points, its own colour record and its
// material. Most cases read VRML text and take the finished objects from the world's top list. Two
// cases link nodes by hand and traverse the set directly, which lets them leave out the Material
// or make allocations fail. The Color and Coordinate elements pushed during a traversal sit on
// shared stacks, so those two cases also check that nothing is left there.
const std::string k20 = "#VRML V2.0 utf8\n";

// The leaf type is tested before the cast. A missing object, a missing leaf and a leaf of another
// type all give null, so one ASSERT_NE in the caller covers the three.
QePointSet *pointSet(const QeObj *obj) {
    return obj && obj->leaf && obj->leaf->type == QE_LEAF_POINT_SET
               ? static_cast<QePointSet *>(obj->leaf)
               : nullptr;
}

// The Material is named M so that later shapes in the same text can share it through USE, and its
// red tells its colours apart from the green of a Color node.
std::string redShape(const std::string &geometryFields) {
    return "Shape { appearance Appearance { material DEF M Material { emissiveColor 1 0 0 } }"
           " geometry PointSet { " +
           geometryFields + " } }\n";
}

TEST(PointSetModule, TwoPointsTakeTheMaterialsEmissiveColour) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + redShape("coord Coordinate { point [0 0 0, 1 1 1] }")), 0);
    std::vector<QeObj *> tops = w.tops();
    ASSERT_EQ(tops.size(), 1u);
    QePointSet *p = pointSet(tops[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->next, nullptr);
    ASSERT_NE(p->coord, nullptr);
    ASSERT_EQ(p->coord->count, 2);
    EXPECT_FLOAT_EQ(p->coord->values[1].z, 1.0f);
    ASSERT_NE(p->color, nullptr);
    ASSERT_EQ(p->color->color.count, 1);
    EXPECT_FLOAT_EQ(p->color->color.values[0].r, 1.0f);
    // Colours taken from the Material have no Color node behind them, so the DEF/USE word is 0.
    EXPECT_EQ(p->color->base.node.useMark, 0);
    EXPECT_EQ(p->pointWord0, qePEbindOverall);
    EXPECT_EQ(p->pointWord1, qePEbindOverall);
    // Without a Color the leaf's material keeps the emissive list it was given from the Material.
    ASSERT_EQ(p->material->emmisive_color.count, 1);
    EXPECT_FLOAT_EQ(p->material->emmisive_color.values[0].r, 1.0f);
    EXPECT_NE(tops[0]->attrNodes[QE_SLOT_COORDINATE], nullptr);
}

// The Color's colours are the leaf's own; the Material's record, which a
// later Shape uses, keeps its emissive colour.
TEST(PointSetModule, ColoursAreTheLeafsOwnAndTheSharedMaterialStays) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 +
                     redShape("coord DEF C Coordinate { point [0 0 0] }"
                              " color DEF G Color { color [0 1 0] }") +
                     "Shape { appearance Appearance { material USE M }"
                     " geometry PointSet { coord USE C color USE G } }\n"
                     "Shape { appearance Appearance { material USE M }"
                     " geometry PointSet { coord USE C } }\n"),
              0);
    // This is the parser's record of M, not a leaf's material. The green written into the leaves'
    // materials must not have reached it.
    auto *m = static_cast<VpMaterial *>(moduleParseNode(w, qeGEvrmlMaterial)->vpRecord);
    ASSERT_EQ(m->emissiveColor.count, 1);
    EXPECT_FLOAT_EQ(m->emissiveColor.values[0].r, 1.0f);
    std::vector<QeObj *> tops = w.tops();
    ASSERT_EQ(tops.size(), 3u);
    // The first set defines its Color and Coordinate and the second names them by USE; both must
    // give the same leaf data.
    for (int i = 0; i < 2; ++i) {
        QePointSet *p = pointSet(tops[i]);
        ASSERT_NE(p, nullptr) << i;
        ASSERT_NE(p->color, nullptr);
        ASSERT_EQ(p->color->color.count, 1);
        EXPECT_FLOAT_EQ(p->color->color.values[0].g, 1.0f) << i;
        EXPECT_FLOAT_EQ(p->color->color.values[0].r, 0.0f) << i;
        EXPECT_FLOAT_EQ(p->material->emmisive_color.values[0].g, 1.0f) << i;
        // Given by USE, the points come from the DEF node's record.
        ASSERT_NE(p->coord, nullptr) << i;
        EXPECT_EQ(p->coord->count, 1) << i;
    }
    EXPECT_EQ(pointSet(tops[0])->color->base.node.useMark, 1); // a DEF that a USE names
    EXPECT_EQ(pointSet(tops[1])->color->base.node.useMark, 2); // the USE
    QePointSet *plain = pointSet(tops[2]);
    ASSERT_NE(plain, nullptr);
    // The third set has no Color, so the green of the earlier shapes must be out of force and M's
    // red shows again.
    EXPECT_FLOAT_EQ(plain->color->color.values[0].r, 1.0f);
    EXPECT_FLOAT_EQ(plain->material->emmisive_color.values[0].g, 0.0f);
}

TEST(PointSetModule, WithoutCoordTheLeafHasNoPoints) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + redShape("")), 0);
    std::vector<QeObj *> tops = w.tops();
    ASSERT_EQ(tops.size(), 1u);
    QePointSet *p = pointSet(tops[0]);
    ASSERT_NE(p, nullptr);
    // Without a Coordinate the leaf's array is never made, yet the object is still built. This
    // differs from an empty range in VRML 1.0, which gives an array of zero points.
    EXPECT_EQ(p->coord, nullptr);
}

// With no Material in force a point set without Color keeps no colours of
// its own and the default material (it shows white, unlit); with a Color the
// colours are the Color's.
TEST(PointSetModule, WithoutMaterialASetIsBuiltWithOrWithoutColours) {
    for (bool coloured : {false, true}) {
        SCOPED_TRACE(coloured);
        ModuleWorld w;
        // The set needs a Shape as its parent, or the traversal skips it. The Shape itself is not
        // traversed and no Material is made, so none is in force.
        VpNodeList *shape = w.node(qeGEvrmlShape, qePEversion20);
        VpNodeList *set = w.node(qeGEvrmlPointSet, qePEversion20, shape);
        if (coloured) {
            VpNodeList *color = w.node(qeGEvrmlColor, qePEversion20, set);
            auto *c = static_cast<VpColor *>(color->vpRecord);
            ASSERT_EQ(qeGFinitMFColor(&c->list, 1), 0);
            c->list.values[0] = QeSFColor{0, 0, 1};
            // Being a child of the set is not enough: the traversal works from the record's color
            // field, which the parser would normally fill.
            static_cast<VpPointSet *>(set->vpRecord)->color = VpSFNode{1, color, 0};
        }
        EXPECT_EQ(qePFtraverseNode(set), 0);
        // Traversal must go on behind the set, not descend into its Color child a second time.
        EXPECT_EQ(set->nextTraverse, set->next);
        EXPECT_EQ(qePFgetVpElementCount(qePEelementColor), 0);
        QePointSet *p = pointSet(set->qeObj);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->material->diffuse_color.values[0].r, 0.8f);
        ASSERT_NE(p->color, nullptr);
        if (!coloured) {
            // The colour record exists even without colours; it is its list that is empty.
            EXPECT_EQ(p->color->color.count, 0);
            EXPECT_EQ(p->material->emmisive_color.values[0].b, 0.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(p->color->color.values[0].b, 1.0f);
        // The Color's blue also replaces the emissive list of the leaf's material.
        EXPECT_FLOAT_EQ(p->material->emmisive_color.values[0].b, 1.0f);
    }
}

// A VRML 1.0 PointSet takes numPoints of the points of the Coordinate3 in
// force from startIndex on (-1: all the rest, as far as there are), in the
// Material in force.
TEST(PointSetModule, AVrml1PointSetTakesItsRangeOfTheCoordinates) {
    // The point at index i has x equal to i, so xs also lists the indexes taken. With startIndex 3
    // and numPoints 5 one point is left, and min(5, 1) gives {3}. A startIndex of 9 is clamped to
    // the count 4, which leaves none. Without numPoints the -1 default takes the rest, so
    // startIndex 2 gives {2, 3}.
    const struct {
        const char *fields;    // of the PointSet
        std::vector<float> xs; // of its points
    } cases[] = {
        {"", {0, 1, 2, 3}},       {"startIndex 1 numPoints 2", {1, 2}},
        {"startIndex 2", {2, 3}}, {"startIndex 3 numPoints 5", {3}},
        {"startIndex 9", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields);
        ModuleWorld w;
        ASSERT_EQ(w.read("#VRML V1.0 ascii\nSeparator { Material { diffuseColor 0 0 1 }\n"
                         "Coordinate3 { point [0 0 0, 1 0 0, 2 0 0, 3 0 0] }\n"
                         "PointSet { " +
                         std::string(c.fields) + " } }\n"),
                  0);
        std::vector<QeObj *> tops = w.tops();
        ASSERT_EQ(tops.size(), 1u);
        QePointSet *p = pointSet(tops[0]);
        ASSERT_NE(p, nullptr);
        // Holds for the empty range too, where the leaf gets an array of zero points instead of
        // null.
        ASSERT_NE(p->coord, nullptr);
        ASSERT_EQ(p->coord->count, int(c.xs.size()));
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_FLOAT_EQ(p->coord->values[i].x, c.xs[i]) << i;
        // The blue Material before the set in the Separator is the one in force.
        EXPECT_FLOAT_EQ(p->material->diffuse_color.values[0].b, 1.0f);
    }
}

TEST(PointSetModule, RunningOutOfMemoryAnywhereLeavesTheStackAsItWas) {
    // Each round starts from a new world and moves the failure one allocation further, so that
    // different steps of the build are the one to fail.
    for (int failAfter = 1; failAfter < 80; ++failAfter) {
        ModuleWorld w;
        VpNodeList *shape = w.node(qeGEvrmlShape, qePEversion20);
        VpNodeList *set = w.node(qeGEvrmlPointSet, qePEversion20, shape);
        VpNodeList *color = w.node(qeGEvrmlColor, qePEversion20, set);
        VpNodeList *coord = w.node(qeGEvrmlCoordinate, qePEversion20, set);
        auto *c = static_cast<VpColor *>(color->vpRecord);
        qeGFinitMFColor(&c->list, 1);
        auto *r = static_cast<VpPointSet *>(set->vpRecord);
        r->color = VpSFNode{1, color, 0};
        r->coord = VpSFNode{1, coord, 0};
        // Armed after the nodes and their lists exist, so the failure falls in the traversal and
        // not in the setup.
        qeFailAllocationAfter(failAfter);
        // The status is not checked, because it depends on where the failure falls: a failed
        // appearance, for example, is logged and the build goes on.
        qePFtraverseNode(set);
        // Reset before the checks and the world's teardown, so that they do not run with a failure
        // still pending.
        qeFailAllocationAfter(0);
        // Both elements must be popped on the failing paths as well, or a later point set would
        // pick up a Color or Coordinate that is not its own.
        EXPECT_EQ(qePFgetVpElementCount(qePEelementColor), 0) << failAfter;
        EXPECT_EQ(qePFgetVpElementCount(qePEelementCoordinate3), 0) << failAfter;
    }
}

} // namespace
