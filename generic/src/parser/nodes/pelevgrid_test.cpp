// Tests of the ElevationGrid and Extrusion modules: the node records they
// make into leaves, the children a grid copies, and the nodes that build
// nothing.
#include "pnode_fake.h"

#include "mwshap.h"
#include "pbinding.h"
#include "pelevgrid.h"
#include "pextrusion.h"
#include "pfclass.h"
#include "pftrav.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sources given to the tests start with this header line, which marks them as VRML 2.0. Under the
// 1.0 dialect both modules pass their nodes over.
const std::string k20 = "#VRML V2.0 utf8\n";

// Null comes back for a null object, an object without a leaf, or a first leaf of another type, so
// the cast runs only on a matching tag. The caller must pair Leaf with its own type constant, as
// the compiler cannot check that.
template <class Leaf> Leaf *leafOf(const QeObj *obj, int type) {
    return obj && obj->leaf && obj->leaf->type == type ? static_cast<Leaf *>(obj->leaf) : nullptr;
}

// The empty Material leaves every material value at its default, which the first test relies on.
// The geometry must sit in a Shape's geometry field, or the node builds nothing.
std::string shape(const std::string &geometry) {
    return "Shape { appearance Appearance { material Material {} } geometry " + geometry + " }\n";
}

// The fields written here differ from their defaults, so a leaf filled from defaults alone would
// fail. normalPerVertex and solid are left out on purpose and must arrive as TRUE.
TEST(ElevationGridModule, AGridLeafHoldsCopiesOfItsFields) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + shape("DEF G ElevationGrid { xDimension 3 zDimension 2"
                                 " xSpacing 0.5 zSpacing 2 creaseAngle 0.7"
                                 " height [0 1 2 3 4 5] ccw FALSE colorPerVertex FALSE }")),
              0);
    std::vector<QeObj *> tops = w.tops();
    ASSERT_EQ(tops.size(), 1u);
    auto *g = leafOf<QeMwElevationGrid>(tops[0], QE_LEAF_ELEVATION_GRID);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->next, nullptr);
    EXPECT_EQ(g->xDimension, 3);
    EXPECT_EQ(g->zDimension, 2);
    EXPECT_FLOAT_EQ(g->xSpacing, 0.5f);
    EXPECT_FLOAT_EQ(g->zSpacing, 2.0f);
    EXPECT_FLOAT_EQ(g->creaseAngle, 0.7f);
    // Three columns by two rows give 6 heights, so index 5 is the last one.
    ASSERT_EQ(g->height.count, 6);
    EXPECT_FLOAT_EQ(g->height.values[5], 5.0f);
    // The node keeps its record after the read, so the list is walked for the grid's node to
    // compare the two height arrays by address. Equal pointers would mean that the leaf and the
    // record hold one array between them.
    auto *r = static_cast<VpElevationGrid *>([&] {
        for (VpNodeList *n = w.head; n; n = n->next)
            if (n->type == qeGEvrmlElevationGrid) return n;
        return static_cast<VpNodeList *>(nullptr);
    }()
                                                 ->vpRecord);
    EXPECT_NE(g->height.values, r->height.values); // the leaf's own copy
    EXPECT_EQ(g->ccw, 0);
    EXPECT_EQ(g->colorPerVertex, 0);
    EXPECT_EQ(g->normalPerVertex, 1);
    EXPECT_EQ(g->solid, 1);
    // Bit 0x20 is the back-face flag. It stays clear here because solid keeps its default of TRUE.
    EXPECT_EQ(g->flags & 0x20u, 0u);
    EXPECT_EQ(g->color.count, 0);
    EXPECT_EQ(g->normal.count, 0);
    EXPECT_EQ(g->texCoord.count, 0);
    EXPECT_EQ(g->base.node.world, &w.world);
    ASSERT_NE(g->base.node.comment[1], nullptr);
    EXPECT_STREQ(g->base.node.comment[1], "G");
    ASSERT_EQ(g->material->numMaterials, 1);
    // 0.8 is the VRML default for diffuseColor, as the Material gives none.
    EXPECT_FLOAT_EQ(g->material->diffuse_color.values[0].r, 0.8f);
}

// Three cases share one body: back faces asked for, no fields, and a grid with one dimension of
// zero. The last two have no heights to draw, yet each must still give one object with a grid
// leaf.
TEST(ElevationGridModule, SolidFalseDrawsBackFacesAndAnEmptyGridStillBuilds) {
    for (const char *fields : {"solid FALSE", "", "xDimension 0 zDimension 4"}) {
        // A new world for each case keeps the objects of one read out of the count of the next.
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + shape(std::string("ElevationGrid { ") + fields + " }")), 0);
        std::vector<QeObj *> tops = w.tops();
        ASSERT_EQ(tops.size(), 1u) << fields;
        auto *g = leafOf<QeMwElevationGrid>(tops[0], QE_LEAF_ELEVATION_GRID);
        ASSERT_NE(g, nullptr) << fields;
        // Only the first case expects the flag, so the other two also check that it is not set by
        // default.
        const bool backFaces = std::string(fields) == "solid FALSE";
        EXPECT_EQ((g->flags & 0x20u) != 0, backFaces) << fields;
        // Left out, the spacing is a unit a step.
        EXPECT_FLOAT_EQ(g->xSpacing, 1.0f) << fields;
        EXPECT_FLOAT_EQ(g->zSpacing, 1.0f) << fields;
        EXPECT_EQ(g->solid, backFaces ? 0 : 1);
    }
}

// The grid's children are copied into its leaf and are current only while
// the grid is built: the sibling after it sees none of them.
TEST(ElevationGridModule, ChildrenReachTheLeafAndNotTheNextShape) {
    ModuleWorld w;
    // The first grid gives all three children, the second gives none, and the third takes its
    // colour by USE. Colours left over from the first grid would show up in the second one's leaf.
    ASSERT_EQ(w.read(k20 +
                     shape("ElevationGrid { xDimension 2 zDimension 2 height [0 0 0 0]"
                           " color DEF C Color { color [1 0 0] }"
                           " normal Normal { vector [0 1 0] }"
                           " texCoord TextureCoordinate { point [0.5 0.5] } }") +
                     shape("ElevationGrid { xDimension 2 zDimension 2 height [0 0 0 0] }") +
                     shape("ElevationGrid { color USE C }")),
              0);
    std::vector<QeObj *> tops = w.tops();
    ASSERT_EQ(tops.size(), 3u);
    auto *first = leafOf<QeMwElevationGrid>(tops[0], QE_LEAF_ELEVATION_GRID);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->color.count, 1);
    EXPECT_FLOAT_EQ(first->color.values[0].r, 1.0f);
    ASSERT_EQ(first->normal.count, 1);
    EXPECT_FLOAT_EQ(first->normal.values[0].y, 1.0f);
    ASSERT_EQ(first->texCoord.count, 1);
    EXPECT_FLOAT_EQ(first->texCoord.values[0].x, 0.5f);
    // The Color is also recorded on the object, apart from the copy in the leaf. The same slot of
    // the second object must stay empty.
    EXPECT_NE(tops[0]->attrNodes[QE_SLOT_COLOR], nullptr);
    auto *second = leafOf<QeMwElevationGrid>(tops[1], QE_LEAF_ELEVATION_GRID);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->color.count, 0);
    EXPECT_EQ(second->normal.count, 0);
    EXPECT_EQ(tops[1]->attrNodes[QE_SLOT_COLOR], nullptr);
    // Given by USE, the colours come from the DEF node's record.
    auto *third = leafOf<QeMwElevationGrid>(tops[2], QE_LEAF_ELEVATION_GRID);
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(third->color.count, 1);
    EXPECT_FLOAT_EQ(third->color.values[0].r, 1.0f);
    // With the read finished no colour element may be left, so each grid has to take off what it
    // put on.
    EXPECT_EQ(qePFgetVpElementCount(qePEelementColor), 0);
}

// The first grid leaf in the subtree, depth first.
const QeMwElevationGrid *findGrid(const QeObj *obj) {
    // A null object ends this branch of the search, so neither the callers nor the recursion need
    // a check of their own.
    if (!obj) return nullptr;
    if (auto *g = leafOf<QeMwElevationGrid>(obj, QE_LEAF_ELEVATION_GRID)) return g;
    // The object's own leaf has been tried already. The children follow in list order, and the
    // first hit ends the walk.
    for (const QeObjCell *c = obj->child.head; c; c = c->next)
        if (const QeMwElevationGrid *g = findGrid(c->obj)) return g;
    return nullptr;
}

// Inside a PROTO the colour, normal and texture-coordinate nodes the instance
// gives reach the grid's leaf.
TEST(ElevationGridModule, ChildrenGivenThroughIsReachTheLeaf) {
    ModuleWorld w;
    // The PROTO's fields default to NULL, so the values found in the leaf can only come from the
    // instance. Blue, the x axis and 0.75 also differ from what the earlier test uses.
    ASSERT_EQ(w.read(k20 +
                     "PROTO Grid [ field SFNode c NULL field SFNode n NULL"
                     " field SFNode t NULL ] {\n" +
                     shape("ElevationGrid { xDimension 2 zDimension 2 height [0 0 0 0]"
                           " color IS c normal IS n texCoord IS t }") +
                     "}\n"
                     "Grid { c Color { color [0 0 1] } n Normal { vector [1 0 0] }"
                     " t TextureCoordinate { point [0.25 0.75] } }\n"),
              0);
    const QeMwElevationGrid *g = nullptr;
    // The grid may lie below the instance's top object, so each top is searched in depth; the
    // check on g keeps the first one found.
    for (QeObj *top : w.tops())
        if (!g) g = findGrid(top);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->color.count, 1);
    EXPECT_FLOAT_EQ(g->color.values[0].b, 1.0f);
    ASSERT_EQ(g->normal.count, 1);
    EXPECT_FLOAT_EQ(g->normal.values[0].x, 1.0f);
    ASSERT_EQ(g->texCoord.count, 1);
    EXPECT_FLOAT_EQ(g->texCoord.values[0].y, 0.75f);
}

// The first two rows have a record but the wrong dialect; the last two have the right dialect but
// no record. In each row the traversal must return 0, log its reason and make no object.
TEST(ElevationGridModule, NodesThatBuildNothingArePassedOver) {
    struct Case {
        int type;
        int dialect;
        bool record;         // the node keeps its record
        const char *message; // what is logged
    } cases[] = {
        {qeGEvrmlElevationGrid, qePEversion10, true, "Invalid version type, so it ignored."},
        {qeGEvrmlExtrusion, qePEversion10, true, "Invalid version type, so it ignored."},
        {qeGEvrmlElevationGrid, qePEversion20, false, "ElevationGrid has no data, so it ignored."},
        {qeGEvrmlExtrusion, qePEversion20, false, "Extrusion has no data, so it ignored."},
    };
    for (const Case &c : cases) {
        ModuleWorld w;
        VpNodeList *parent = w.node(qeGEvrmlShape, qePEversion20);
        // A 2.0 node needs the Shape as its parent, or Extrusion's traversal would pass it over
        // without the message expected here. The 1.0 rows need none, as the dialect is tested
        // first.
        VpNodeList *n = w.node(c.type, c.dialect, c.dialect == qePEversion20 ? parent : nullptr);
        // The pointer is kept so that the record can be put back at the end of the pass, leaving
        // the node whole when the world is destroyed.
        void *record = n->vpRecord;
        if (!c.record) n->vpRecord = nullptr;
        EXPECT_EQ(qePFtraverseNode(n), 0) << c.message;
        EXPECT_TRUE(w.logged(c.message)) << c.message;
        EXPECT_EQ(n->qeObj, nullptr);
        // The traversal must continue at the node after this one, which is where skipping a node
        // without children leads.
        EXPECT_EQ(n->nextTraverse, n->next);
        n->vpRecord = record;
    }
}

// The first extrusion shows every default; the second overrides some fields to show that they are
// read one by one.
TEST(ExtrusionModule, AnExtrusionWithoutFieldsHasTheDefaultSquareAndSpine) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + shape("Extrusion {}") +
                     shape("Extrusion { convex FALSE solid FALSE beginCap FALSE"
                           " spine [0 0 0, 0 2 0, 1 3 0] }")),
              0);
    std::vector<QeObj *> tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    auto *e = leafOf<QeMwExtrusion>(tops[0], QE_LEAF_EXTRUSION);
    ASSERT_NE(e, nullptr);
    // The outline is closed by repeating its first corner, so four corners make five points.
    const QeSFVec2f square[] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    ASSERT_EQ(e->crossSection.count, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(e->crossSection.values[i].x, square[i].x) << i;
        EXPECT_FLOAT_EQ(e->crossSection.values[i].y, square[i].y) << i;
    }
    // The default spine runs one unit up the y axis, from 0 to 1.
    ASSERT_EQ(e->spine.count, 2);
    EXPECT_FLOAT_EQ(e->spine.values[0].y, 0.0f);
    EXPECT_FLOAT_EQ(e->spine.values[1].y, 1.0f);
    ASSERT_EQ(e->scale.count, 1);
    EXPECT_FLOAT_EQ(e->scale.values[0].x, 1.0f);
    EXPECT_FLOAT_EQ(e->scale.values[0].y, 1.0f);
    ASSERT_EQ(e->orientation.count, 1);
    EXPECT_FLOAT_EQ(e->orientation.values[0].z, 1.0f);
    EXPECT_FLOAT_EQ(e->orientation.values[0].angle, 0.0f);
    EXPECT_EQ(e->beginCap, 1);
    EXPECT_EQ(e->endCap, 1);
    EXPECT_EQ(e->convex, 1);
    EXPECT_EQ(e->flags & 0x20u, 0u);
    ASSERT_EQ(e->material->numMaterials, 1);
    auto *other = leafOf<QeMwExtrusion>(tops[1], QE_LEAF_EXTRUSION);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->convex, 0);
    EXPECT_EQ(other->solid, 0);
    EXPECT_EQ(other->beginCap, 0);
    // endCap is not in the file, so it must stay TRUE although beginCap was turned off.
    EXPECT_EQ(other->endCap, 1) << "each cap its own field";
    EXPECT_NE(other->flags & 0x20u, 0u);
    // The given spine replaces the default one: three points, not the two defaults plus three.
    ASSERT_EQ(other->spine.count, 3);
    EXPECT_FLOAT_EQ(other->spine.values[2].x, 1.0f);
}

// Both nodes are children of a Group, not the geometry of a Shape. The read still succeeds and the
// Group gets its object, but that object has neither leaf nor child.
TEST(ExtrusionModule, OutsideAShapeNothingIsBuilt) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Group { children [ Extrusion {} ElevationGrid {} ] }\n"), 0);
    std::vector<QeObj *> tops = w.tops();
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0]->leaf, nullptr);
    EXPECT_EQ(tops[0]->child.head, nullptr);
}

} // namespace
