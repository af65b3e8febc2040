// Tests of the field events of geometry nodes, on shapes read from small
// worlds: what a setting writes into the leaves and node records, what the
// getters hand out, the messages of refused fields, and the rebuild of a
// shape the renderer holds.
#include "geomfield.h"

#include "pnode_fake.h"

#include "mwshap.h"
#include "nodefield.h"
#include "objext.h"
#include "objfield.h"
#include "objseam.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the renderer was asked to do.
int destructs = 0, constructs = 0;

// Each test starts with a fresh world and the two render callbacks replaced by counting stubs. The
// stubs capture nothing, so their counters sit at file scope.
struct GeomFields : ::testing::Test {
    ModuleWorld w;

    void SetUp() override {
        // The counters outlive the fixture object that gtest builds for each test, so without this
        // reset a test would start from the counts of the one before.
        destructs = constructs = 0;
        // Starting from a copy of the current seam replaces only the two render entries. Both
        // stubs count first and then answer 0 through the comma operator, and that 0 reaches the
        // tests as the status of a rebuild.
        QeObjSeam seam = qeObjSeam();
        seam.renderDestructPartInViewer = [](QeObj *) { return ++destructs, 0; };
        seam.renderConstructPartInViewer = [](QeObj *) { return ++constructs, 0; };
        qeSetObjSeam(&seam);
        ASSERT_EQ(qeGFregisterObjectFieldAccess(), 0);
    }
    void TearDown() override {
        // Field access is registered per node type, so each of the nine geometry types gets its
        // own null setter and getter here.
        for (int t :
             {qeGEvrmlBox, qeGEvrmlCone, qeGEvrmlCylinder, qeGEvrmlElevationGrid, qeGEvrmlExtrusion,
              qeGEvrmlIndexedFaceSet, qeGEvrmlIndexedLineSet, qeGEvrmlPointSet, qeGEvrmlSphere})
            qeGFregisterNodeFieldAccess(t, nullptr, nullptr);
        qeSetObjSeam(nullptr);
    }

    // The object of a world holding one Shape of the geometry.
    QeObj *shape(const std::string &geometry) {
        // A test may call this several times and keep all the objects: each read goes into the
        // same world, and the last top object is taken as the new one. The check is EXPECT because
        // gtest's ASSERT cannot be used in a function that returns a value; callers test for null
        // instead.
        const std::string text = "#VRML V2.0 utf8\nShape { geometry " + geometry + " }\n";
        EXPECT_EQ(w.read(text), 0);
        std::vector<QeObj *> tops = w.tops();
        return tops.empty() ? nullptr : tops.back();
    }
    // Goes through the node-type dispatcher rather than a geometry setter, so the registration
    // made in SetUp is exercised too. The cast only lets tests pass const locals to the untyped
    // parameter.
    static int set(QeObj *o, int field, int type, const void *value) {
        return qeGFsetNodeField(&o->node, nullptr, field, type, const_cast<void *>(value));
    }
    // The stored value a getter hands out, null when it refuses.
    template <class T> static T *get(QeObj *o, int field, int wantType) {
        // The result points at the getter's own storage, not at a copy, so a later set can show
        // through it. Callers that dereference it at once rely on the field being accepted.
        int type = -1;
        void *value = nullptr;
        if (qeGFgetNodeField(&o->node, nullptr, field, &type, &value) != 0) return nullptr;
        EXPECT_EQ(type, wantType);
        return static_cast<T *>(value);
    }
    // Counts entries equal to the whole text, so the uneven spacing around the colons in the
    // expected messages matters. The log keeps growing during a test: a count of 1 means once
    // since its start.
    int lines(const std::string &text) const {
        return static_cast<int>(std::count(w.fe.log.begin(), w.fe.log.end(), text));
    }
};

// Index 0 is the first leaf, and an index past the end gives null. The cast is unchecked, so the
// caller must know which kind of leaf stands at that place.
template <class L> L *leafAt(QeObj *o, int n) {
    QeLeaf *l = o->leaf;
    while (l && n-- > 0)
        l = l->next;
    return static_cast<L *>(l);
}

// ---- the common rules ----

TEST_F(GeomFields, RefusedFieldsGiveTheirMessagesAndNoValue) {
    QeObj *box = shape("Box {}");
    QeObj *faces = shape("IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] }"
                         " coordIndex [0 1 2] }");
    QeObj *lineSet = shape("IndexedLineSet { coord Coordinate { point [0 0 0, 1 0 0] }"
                           " coordIndex [0 1] }");
    QeObj *points = shape("PointSet { coord Coordinate { point [0 0 0] } }");
    QeObj *cone = shape("Cone {}");
    ASSERT_TRUE(box && faces && lineSet && points && cone);
    const float one = 1;
    const struct {
        QeObj *obj;
        int field;
        const char *setLine; // what the setter logs; it answers -1
        const char *getLine; // what the getter logs; it answers -1 with data type 0
    } cases[] = {
        {box, qeGEfieldRadius, "qeGFsetBoxField : invalid field kind. 'radius'",
         "qeGFgetBoxField : invalid field kind 'radius'"},
        {faces, qeGEfieldCoord,
         "qeGFsetIndexedFaceSetField :changing 'coord' is not implemented yet.",
         "qeGFgetIndexedFaceSetField : getting 'coord' is not implemented yet."},
        {faces, qeGEfieldSet_coordIndex,
         "qeGFsetIndexedFaceSetField :changing 'set_coordIndex' is not implemented yet.",
         "qeGFgetIndexedFaceSetField : invalid field kind 'set_coordIndex'"},
        {lineSet, qeGEfieldCoord,
         "qeGFsetIndexedLineSetField : changing 'coord' is not implemented yet.",
         "qeGFgetIndexedLineSetField : getting 'coord' is not implemented yet."},
        {points, qeGEfieldColor, "qeGFsetPointSetField :changing 'color' is not implemented yet.",
         "qeGFgetPointSetField : getting 'color' is not implemented yet."},
        {cone, qeGEfieldRadius, "setConeSideLeafField : invalid field kind. 'radius'",
         "qeGFgetConeField : invalid field kind 'radius'"},
    };
    // The value sent is a float even for fields such as 'coord', and the expected message is still
    // the one about the field, so the field is judged before the data type.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setLine);
        EXPECT_EQ(set(c.obj, c.field, qeGEsfFloat, &one), -1);
        EXPECT_EQ(lines(c.setLine), 1);
        // Both outputs start with values the getter must replace, so the 0 and null checked below
        // show that it cleared them.
        int type = -1;
        void *value = &type;
        EXPECT_EQ(qeGFgetNodeField(&c.obj->node, nullptr, c.field, &type, &value), -1);
        EXPECT_EQ(type, 0);
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(lines(c.getLine), 1);
    }
    // A value of another type than the field's is never read.
    const int32_t word = 5;
    // The single word here is shorter than the three floats of a size, so a setter that read it
    // before checking the type would run past its end.
    EXPECT_EQ(set(box, qeGEfieldSize, qeGEsfInt32, &word), -1);
    EXPECT_TRUE(w.logged("qeGFsetBoxField : data type 7 does not fit 'size'."));
}

// ---- Box, Sphere, Cone, Cylinder ----

TEST_F(GeomFields, BoxSizeMovesTheCornersTheFacesShare) {
    QeObj *box = shape("Box { size 1 1 1 }");
    ASSERT_NE(box, nullptr);
    // Three different lengths make a swapped axis visible. The corners lie at plus and minus half
    // of each: 2, 4, 6 gives 1, 2, 3, so the first corner is (-1, 2, 3).
    const QeSFVec3f size{2, 4, 6};
    ASSERT_EQ(set(box, qeGEfieldSize, qeGEsfVec3f, &size), 0);
    QeMFVec3f *corners = leafAt<QeFace>(box, 0)->coord;
    ASSERT_NE(corners, nullptr);
    const float want[8][3] = {{-1, 2, 3}, {-1, -2, 3}, {1, -2, 3},   {1, 2, 3},
                              {1, 2, -3}, {1, -2, -3}, {-1, -2, -3}, {-1, 2, -3}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(corners->values[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(corners->values[i].y, want[i][1]) << i;
        EXPECT_FLOAT_EQ(corners->values[i].z, want[i][2]) << i;
    }
    for (QeLeaf *l = box->leaf; l; l = l->next)
        EXPECT_EQ(static_cast<QeFace *>(l)->coord, corners); // one list for the six faces
    const auto *back = get<QeSFVec3f>(box, qeGEfieldSize, qeGEsfVec3f);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->z, 6.0f);

    // Faces that lost their list refuse the size and keep the one drawn.
    for (QeLeaf *l = box->leaf; l; l = l->next)
        static_cast<QeFace *>(l)->coord = nullptr;
    const QeSFVec3f other{8, 8, 8};
    EXPECT_EQ(set(box, qeGEfieldSize, qeGEsfVec3f, &other), -1);
    EXPECT_TRUE(w.logged("qeGFsetBoxField : the faces have no corner list."));
    // Still 2, not 8: the corner list has to be checked before the new size is stored, or the
    // getter would report a size that the faces do not have.
    EXPECT_FLOAT_EQ(get<QeSFVec3f>(box, qeGEfieldSize, qeGEsfVec3f)->x, 2.0f);
    for (QeLeaf *l = box->leaf; l; l = l->next)
        static_cast<QeFace *>(l)->coord = corners; // the world frees the list with the box
}

TEST_F(GeomFields, RoundShapesTakeARadiusAndAHeightIntoEachLeaf) {
    QeObj *sphere = shape("Sphere {}");
    QeObj *cylinder = shape("Cylinder {}");
    QeObj *tube = shape("Cylinder { top FALSE bottom FALSE }");
    QeObj *cone = shape("Cone {}");
    ASSERT_TRUE(sphere && cylinder && tube && cone);

    const float r = 2.5f, h = 7;
    ASSERT_EQ(set(sphere, qeGEfieldRadius, qeGEsfFloat, &r), 0);
    EXPECT_FLOAT_EQ(*get<float>(sphere, qeGEfieldRadius, qeGEsfFloat), 2.5f);

    ASSERT_EQ(set(cylinder, qeGEfieldRadius, qeGEsfFloat, &r), 0);
    ASSERT_EQ(set(cylinder, qeGEfieldHeight, qeGEsfFloat, &h), 0);
    auto *side = leafAt<QeCylinderSide>(cylinder, 0);
    // Checked before the radii are trusted, because leafAt casts without looking at the leaf's
    // type.
    ASSERT_EQ(side->type, QE_LEAF_CYLINDER_SIDE);
    EXPECT_FLOAT_EQ(side->top_radius, 2.5f);
    EXPECT_FLOAT_EQ(side->bottom_radius, 2.5f);
    EXPECT_FLOAT_EQ(side->height, 7.0f);
    // The caps are counted as well, since a chain that ended after the side would pass the loop
    // without a single check.
    int circles = 0;
    for (QeLeaf *l = side->next; l; l = l->next, ++circles) {
        EXPECT_FLOAT_EQ(static_cast<QeCircle *>(l)->radius, 2.5f);
        EXPECT_FLOAT_EQ(static_cast<QeCircle *>(l)->height, 7.0f);
    }
    EXPECT_EQ(circles, 2);
    EXPECT_FLOAT_EQ(*get<float>(cylinder, qeGEfieldHeight, qeGEsfFloat), 7.0f);
    EXPECT_EQ(set(cylinder, qeGEfieldBottomRadius, qeGEsfFloat, &r), -1);
    EXPECT_EQ(lines("setCylinderSideLeafField : invalid field kind. 'bottomRadius'"), 1);

    // Without caps the radius is the side's first.
    leafAt<QeCylinderSide>(tube, 0)->top_radius = 3;
    // The setter gives both ends the same radius, as 2.5 above shows, so only unequal values
    // written straight into the leaf, 3 and 4, tell which one the getter reads.
    leafAt<QeCylinderSide>(tube, 0)->bottom_radius = 4;
    EXPECT_FLOAT_EQ(*get<float>(tube, qeGEfieldRadius, qeGEsfFloat), 3.0f);
    EXPECT_EQ(*get<int32_t>(tube, qeGEfieldTop, qeGEsfBool), 0);
    EXPECT_EQ(*get<int32_t>(cylinder, qeGEfieldTop, qeGEsfBool), 1);

    // Flags cannot change: each leaf says so, and the answer is 14.
    const int32_t no = 0;
    EXPECT_EQ(set(cone, qeGEfieldBottom, qeGEsfBool, &no), 14);
    EXPECT_EQ(lines("setConeSideLeafField: bottom field is unsuppoterd yet."), 1);
    EXPECT_EQ(lines("setConeBottomLeafField: bottom field is unsuppoterd yet."), 1);
    EXPECT_EQ(set(cylinder, qeGEfieldSide, qeGEsfBool, &no), 14);
    EXPECT_EQ(lines("setCylinderBottomLeafField: 'side' field is unsuppoterd yet."), 1);
    EXPECT_EQ(*get<int32_t>(cone, qeGEfieldBottom, qeGEsfBool), 1);
    ASSERT_EQ(set(cone, qeGEfieldBottomRadius, qeGEsfFloat, &r), 0);
    EXPECT_FLOAT_EQ(leafAt<QeCircle>(cone, 1)->radius, 2.5f);
    EXPECT_FLOAT_EQ(*get<float>(cone, qeGEfieldBottomRadius, qeGEsfFloat), 2.5f);

    // A leaf of another kind in the chain stops the walk.
    QeLeaf *kept = sphere->leaf;
    sphere->leaf = cone->leaf;
    cone->leaf = kept;
    // EXPECT rather than ASSERT, so that a failure here still reaches the lines that give both
    // objects their own leaves back.
    EXPECT_EQ(set(cone, qeGEfieldHeight, qeGEsfFloat, &h), -1);
    EXPECT_EQ(lines("qeGFsetConeField : invalid leaf type. 'No=11'"), 1);
    // The cone takes its chain back first, while the sphere still points to it; the other order
    // would lose the only pointer to it.
    cone->leaf = sphere->leaf;
    sphere->leaf = kept;
}

TEST_F(GeomFields, FlagGettersHandEachThreadItsOwnCell) {
    QeObj *cone = shape("Cone {}");
    QeObj *tube = shape("Cylinder { bottom FALSE }");
    ASSERT_TRUE(cone && tube);
    int32_t *mine = get<int32_t>(cone, qeGEfieldBottom, qeGEsfBool);
    ASSERT_NE(mine, nullptr);
    int32_t *theirs = nullptr;
    int32_t theirValue = -1;
    // The value is copied inside the thread because its cell ends with the thread; afterwards only
    // the address is compared. The join makes both results visible to the test.
    std::thread other([&] {
        int type = 0;
        void *value = nullptr;
        if (qeGFgetNodeField(&tube->node, nullptr, qeGEfieldBottom, &type, &value) == 0) {
            theirs = static_cast<int32_t *>(value);
            theirValue = *theirs;
        }
    });
    other.join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirValue, 0); // the tube has no bottom
    EXPECT_EQ(*mine, 1);      // and the cone's answer is still the cone's
}

// ---- rebuild ----

TEST_F(GeomFields, AShapeTheRendererHoldsIsBuiltAgainOnce) {
    QeObj *sphere = shape("Sphere {}");
    QeObj *grid = shape("ElevationGrid { xDimension 2 zDimension 2 height [0 0 0 0] }");
    ASSERT_TRUE(sphere && grid);
    const float r = 3;
    ASSERT_EQ(set(sphere, qeGEfieldRadius, qeGEsfFloat, &r), 0);
    EXPECT_EQ(destructs + constructs, 0); // not drawn: nothing to rebuild

    int handle = 0;
    // Any non-null handle marks a leaf as held by the renderer, and the stubs never look at it.
    // The radius set next is the same 3 as before, yet the sphere is rebuilt.
    sphere->leaf->rendering = grid->leaf->rendering = &handle;
    ASSERT_EQ(set(sphere, qeGEfieldRadius, qeGEsfFloat, &r), 0);
    EXPECT_EQ(destructs, 1);
    EXPECT_EQ(constructs, 1);
    // A field the grid cannot change is reported; the rebuild answers.
    QeMwColor *none = nullptr;
    // The answer is 0 although the field is refused, because it is the status of the construct
    // stub.
    EXPECT_EQ(set(grid, qeGEfieldColor, qeGEsfNode, none), 0);
    EXPECT_TRUE(w.logged("qeGFsetElevationGridField : changing 'color' is not implemented yet."));
    EXPECT_EQ(constructs, 2);
    // The handle is a local of this test, while the world is a fixture member destroyed later, so
    // no leaf may keep its address.
    sphere->leaf->rendering = grid->leaf->rendering = nullptr;
}

// ---- ElevationGrid and Extrusion ----

TEST_F(GeomFields, ListsAreCopiedInAndAnEmptyOneKeepsTheOld) {
    QeObj *ext = shape("Extrusion { spine [0 0 0, 0 1 0] }");
    QeObj *grid = shape("ElevationGrid { xDimension 2 zDimension 1 height [0 0] }");
    ASSERT_TRUE(ext && grid);
    QeSFVec3f points[] = {{0, 0, 0}, {0, 2, 0}, {1, 3, 0}};
    QeMFVec3f spine{};
    spine.count = 3;
    spine.values = points;
    // Sent under the event name and read back below under the plain field name: both reach the
    // same stored list, which grows from two points to three.
    ASSERT_EQ(set(ext, qeGEfieldSet_spine, qeGEmfVec3f, &spine), 0);
    points[1].y = 99; // the sender's value is its own
    const auto *kept = get<QeMFVec3f>(ext, qeGEfieldSpine, qeGEmfVec3f);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->count, 3);
    EXPECT_NE(kept->values, points);
    EXPECT_FLOAT_EQ(kept->values[1].y, 2.0f);
    QeMFVec3f empty{};
    EXPECT_EQ(set(ext, qeGEfieldSpine, qeGEmfVec3f, &empty), 0);
    EXPECT_EQ(kept->count, 3);
    // Its own value handed back is no change.
    EXPECT_EQ(set(ext, qeGEfieldSpine, qeGEmfVec3f, kept), 0);
    // Here the incoming list is the stored one itself, so a setter that released the old values
    // before copying would read freed memory.
    EXPECT_EQ(kept->count, 3);
    const int32_t no = 0;
    ASSERT_EQ(set(ext, qeGEfieldEndCap, qeGEsfBool, &no), 0);
    EXPECT_EQ(*get<int32_t>(ext, qeGEfieldEndCap, qeGEsfBool), 0);
    EXPECT_EQ(*get<int32_t>(ext, qeGEfieldBeginCap, qeGEsfBool), 1) << "each cap its own field";

    float heights[] = {1, 2};
    QeMFFloat h{};
    h.count = 2;
    h.values = heights;
    // Two heights fit the grid of 2 by 1 points.
    ASSERT_EQ(set(grid, qeGEfieldSet_height, qeGEmfFloat, &h), 0);
    heights[0] = 50;
    const auto *height = get<QeMFFloat>(grid, qeGEfieldHeight, qeGEmfFloat);
    ASSERT_NE(height, nullptr);
    EXPECT_FLOAT_EQ(height->values[0], 1.0f);
    const float spacing = 0.25f;
    ASSERT_EQ(set(grid, qeGEfieldXSpacing, qeGEsfFloat, &spacing), 0);
    EXPECT_FLOAT_EQ(*get<float>(grid, qeGEfieldXSpacing, qeGEsfFloat), 0.25f);
}

} // namespace
