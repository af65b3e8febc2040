// boundcube_test.cpp: lazily cached object boxes, each shape leaf's own box and
// the vector helpers.
#include "boundcube.h"

#include "mwshap.h"

#include "objchoice.h"
#include "objext.h"
#include "objtrans.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "shapeworld_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct BoxWorld {
    FakeObjWorld w;
    BoxWorld() {
        qeSetObjSeam(nullptr);
        qeRegisterBoundingCube();
    }
    // A shape whose face leaf spans the cube -h..h.
    QeObj *cube(QeObj *parent, float h) {
        QeObj *obj = w.add(qeGEvrmlShape, parent);
        auto *face = static_cast<QeFace *>(qeNewShape(QE_LEAF_FACE));
        auto *coord = qeNew<QeMFVec3f>();
        coord->count = 2;
        coord->values = qeNew<QeSFVec3f>(2);
        coord->values[0] = {-h, -h, -h};
        coord->values[1] = {h, h, h};
        face->coord = coord;
        qeSetFaceIndex(face, QE_FACE_COORD_INDEX, 2)[1] = 1;
        qeAddLeaf(obj, 0, face);
        coords.push_back(coord);
        return obj;
    }
    ~BoxWorld() {
        while (w.world.topObjHead)
            qeDeleteQeObj(w.world.topObjHead->obj);
        for (QeMFVec3f *c : coords) {
            qeFree(c->values);
            qeFree(c);
        }
    }
    std::vector<QeMFVec3f *> coords;
};

} // namespace

TEST(BoundingCube, RotatedTransformWidensItsOuterBox) {
    BoxWorld b;
    QeObj *t = b.w.add(qeGEvrmlTransform);
    b.cube(t, 1);
    const QeSFRotation r{0, 1, 0, 0.78539816f};
    setQeObjRotation(t, &r);
    QeBoundingCube *c = qeGetBoundingCube(t);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->p_local_max.x, 1.4142f, 1e-4);
    EXPECT_NEAR(c->p_local_min.z, -1.4142f, 1e-4);
    EXPECT_NEAR(c->p_local_max.y, 1, 1e-6);
    EXPECT_NEAR(c->local_max.x, 1, 1e-6);
}

TEST(BoundingCube, SwitchShowingNothingHasNoBoxAndBareObjectIsAPoint) {
    BoxWorld b;
    QeObj *sw = b.w.add(qeGEvrmlSwitch);
    b.cube(sw, 1);
    EXPECT_EQ(qeGetBoundingCube(sw), nullptr); // no choice word: -1
    QeObj *bare = b.w.add(qeGEvrmlGroup);
    QeBoundingCube *c = qeGetBoundingCube(bare);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->local_min.x, 0);
    EXPECT_EQ(c->local_max.z, 0);
}

// A group's box is the box of what it draws: an empty group, or a group of
// empty groups, placed far off is left out, and so is a shape whose place
// overflows (3e38 under 3e38), which is not drawn; a Switch showing an empty
// group draws nothing and has no box.
TEST(BoundingCube, ChildrenThatDrawNothingLeaveTheGroupsBoxAlone) {
    BoxWorld b;
    QeObj *top = b.w.add(qeGEvrmlGroup);
    b.cube(top, 1);
    const QeSFVec3f far{500, 0, 0}, back{0, -500, 0};
    setQeObjTranslation(b.w.add(qeGEvrmlTransform, top), &far);
    QeObj *nest = b.w.add(qeGEvrmlTransform, top);
    setQeObjTranslation(nest, &back);
    b.w.add(qeGEvrmlGroup, nest);
    QeObj *sw = b.w.add(qeGEvrmlSwitch, top);
    setQeObjTranslation(sw, &far);
    b.w.add(qeGEvrmlGroup, sw);
    FakeShapeWorld::choose(sw, 0);
    const QeSFVec3f huge{3e38f, 0, 0};
    QeObj *overflow = b.w.add(qeGEvrmlTransform, top);
    setQeObjTranslation(overflow, &huge);
    QeObj *inner = b.w.add(qeGEvrmlTransform, overflow);
    setQeObjTranslation(inner, &huge);
    b.cube(inner, 1);
    QeBoundingCube *c = qeGetBoundingCube(top);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::vector<float>(&c->local_min.x, &c->local_min.x + 6),
              (std::vector<float>{-1, -1, -1, 1, 1, 1}));
    EXPECT_EQ(qeGetBoundingCube(nest), nullptr);
    EXPECT_EQ(qeGetBoundingCube(sw), nullptr);
}

// The box of a Switch is that of what it shows: all children of a VRML 1.0
// Switch choosing -3, none of a VRML 2.0 one, the numbered one otherwise. An
// LOD's is that of the level shown, or of all its levels while the renderer
// has picked none (a world without a camera is framed before its first
// frame: an LOD had no box then, and the view was put inside its shapes).
TEST(BoundingCube, SwitchBoxCoversTheChildrenItShows) {
    struct Case {
        int version;    // 1 VRML 2.0, 2 VRML 1.0
        int choice;     // the choice word
        float min, max; // the box along x, or min > max for none
        int type = qeGEvrmlSwitch;
    } const cases[] = {
        {2, QE_CHOICE_ALL_V1, -1, 5},
        {1, QE_CHOICE_ALL_V1, 1, 0},
        {2, QE_CHOICE_NONE, 1, 0},
        {2, 1, 3, 5},
        {1, 0, -1, 1},
        {1, QE_CHOICE_NONE, -1, 5, qeGEvrmlLOD},
        {2, QE_CHOICE_NONE, -1, 5, qeGEvrmlLOD},
        {1, 1, 3, 5, qeGEvrmlLOD},
        {2, 0, -1, 1, qeGEvrmlLOD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " version " << c.version
                                        << " choice " << c.choice);
        BoxWorld b;
        QeObj *sw = b.w.add(c.type);
        sw->node.versionType = c.version;
        b.cube(sw, 1);
        QeObj *right = b.w.add(qeGEvrmlTransform, sw);
        const QeSFVec3f at{4, 0, 0};
        setQeObjTranslation(right, &at);
        b.cube(right, 1);
        FakeShapeWorld::choose(sw, c.choice);
        QeBoundingCube *box = qeGetBoundingCube(sw);
        if (c.min > c.max) {
            EXPECT_EQ(box, nullptr);
            continue;
        }
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->local_min.x, c.min);
        EXPECT_FLOAT_EQ(box->local_max.x, c.max);
    }
}

TEST(BoundingCube, ChangedChildGrowsTheTopAndASecondQueryRecomputesNothing) {
    BoxWorld b;
    QeObj *top = b.w.add(qeGEvrmlGroup);
    QeObj *shape = b.cube(top, 1);
    ASSERT_NE(qeGetBoundingCube(top), nullptr);
    b.coords[0]->values[1] = {3, 3, 3};
    qeClearBoundingCube(shape);
    EXPECT_FALSE(top->obj_flags & QE_OBJ_LOCAL_BOX_VALID);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 3);
    b.coords[0]->values[1] = {9, 9, 9}; // not announced: the cache answers
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 3);
}

// A child that comes or goes changes a box cached before, up the chain.
TEST(BoundingCube, ChildrenComingAndGoingRenewTheBoxesAbove) {
    BoxWorld b;
    QeObj *top = b.w.add(qeGEvrmlGroup);
    QeObj *group = b.w.add(qeGEvrmlGroup, top);
    b.cube(group, 1);
    ASSERT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 1);
    QeObj *big = b.cube(group, 4);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 4);
    ASSERT_EQ(qeRemoveQeObj(big), 0);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 1);
    ASSERT_EQ(qeAddChild(group, big), 0);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 4);
    ASSERT_EQ(qeDeleteQeObj(big), 0);
    EXPECT_FLOAT_EQ(qeGetBoundingCube(top)->local_max.x, 1);
}

TEST(BoundingCube, FaceIndicesOutsideTheCoordinatesAreSkipped) {
    BoxWorld b;
    QeObj *obj = b.cube(nullptr, 1);
    qeFaceIndex(static_cast<QeFace *>(obj->leaf), QE_FACE_COORD_INDEX).values[1] = 1000;
    QeBoundingCube *c = qeGetBoundingCube(obj);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->local_max.x, -1);
}

TEST(VectorHelpers, NormalizeZeroGivesZero) {
    const QeSFVec3f zero{0, 0, 0}, v{3, 0, 4};
    QeSFVec3f out{1, 1, 1};
    qeVectorNormalize(&zero, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    qeVectorNormalize(&v, &out);
    EXPECT_FLOAT_EQ(out.z, 0.8f);
}

// The box of each kind of shape leaf in its own frame, as picking, collision,
// levels of detail and fitting the world in view read it: round shapes by
// their radii and height (a lone disc flat where it closes the solid), a
// sphere by its radius, a grid by its spacing and its lowest and highest
// heights (only as many heights as it has cells), a point or line set by the
// points it draws.
TEST(BoundingCube, EachShapeLeafBoxesWhatItDraws) {
    auto circle = [](int type, float radius, float height) {
        auto *c = static_cast<QeCircle *>(qeNewShape(type));
        c->radius = radius;
        c->height = height;
        return static_cast<QeLeaf *>(c);
    };
    auto chain = [](std::initializer_list<QeLeaf *> leaves) {
        QeLeaf *first = nullptr, **at = &first;
        for (QeLeaf *l : leaves) {
            *at = l;
            at = &l->next;
        }
        return first;
    };
    auto *coneSide = static_cast<QeConeSide *>(qeNewShape(QE_LEAF_CONE_SIDE));
    coneSide->bottom_radius = 1;
    coneSide->height = 4;
    auto *cylinderSide = static_cast<QeCylinderSide *>(qeNewShape(QE_LEAF_CYLINDER_SIDE));
    cylinderSide->top_radius = cylinderSide->bottom_radius = 1.5f;
    cylinderSide->height = 2;
    auto *sphere = static_cast<QeSphere *>(qeNewShape(QE_LEAF_SPHERE));
    sphere->radius = 2;
    QeMwElevationGrid *grid = qeGFnewQeMwElevationGrid();
    grid->xDimension = 3;
    grid->zDimension = 2;
    grid->xSpacing = 2;
    grid->zSpacing = 0.5f;
    grid->height.count = 7; // one more than the cells: not read
    grid->height.values = qeNew<float>(7);
    const float heights[7] = {0, 3, 1, -1, 2, 0, 9};
    std::copy(heights, heights + 7, grid->height.values);
    QeMwElevationGrid *shortGrid = qeGFnewQeMwElevationGrid();
    shortGrid->xDimension = shortGrid->zDimension = 100; // but only two heights
    shortGrid->xSpacing = shortGrid->zSpacing = 1;
    shortGrid->height.count = 2;
    shortGrid->height.values = qeNew<float>(2);
    shortGrid->height.values[0] = -4;
    shortGrid->height.values[1] = 5;
    auto *points = static_cast<QePointSet *>(qeNewShape(QE_LEAF_POINT_SET));
    points->coord = qeNew<QeMFVec3f>();
    points->coord->count = 3;
    points->coord->values = qeNew<QeSFVec3f>(3);
    points->coord->values[0] = {1, -2, 3};
    points->coord->values[1] = {-1, 4, 0};
    points->coord->values[2] = {0, 0, -5};
    auto *noPoints = static_cast<QePointSet *>(qeNewShape(QE_LEAF_POINT_SET));
    // Two polylines over four coordinates, the last one unused; -1 ends a
    // line and 7 lies past the coordinates (both passed over).
    QeSFVec3f lineCoords[4] = {{1, -2, 3}, {-1, 4, 0}, {0, 0, -5}, {9, 9, 9}};
    QeMFVec3f lineCoord{{4, lineCoords}};
    auto line = [&](std::initializer_list<int32_t> indices) {
        auto *l = static_cast<QeLine *>(qeNewShape(QE_LEAF_LINE));
        l->coord = &lineCoord;
        l->coordIndex.count = int(indices.size());
        l->coordIndex.values = qeNew<int32_t>(indices.size());
        std::copy(indices.begin(), indices.end(), l->coordIndex.values);
        return static_cast<QeLeaf *>(l);
    };
    const struct Case {
        const char *what;
        int (*box)(QeLeaf *, float[6]);
        QeLeaf *leaf;
        int made;
        float local[6];
    } cases[] = {
        {"cone", qeSetConeBoundingCube,
         chain({coneSide, circle(QE_LEAF_CONE_BOTTOM, 1, 4)}), 1, {-1, -2, -1, 1, 2, 1}},
        {"cone bottom alone", qeSetConeBoundingCube, circle(QE_LEAF_CONE_BOTTOM, 1, 4), 1,
         {-1, -2, -1, 1, -2, 1}},
        {"cylinder", qeSetCylinderBoundingCube,
         chain({cylinderSide, circle(QE_LEAF_CYLINDER_BOTTOM, 1.5f, 2),
                circle(QE_LEAF_CYLINDER_TOP, 1.5f, 2)}),
         1, {-1.5f, -1, -1.5f, 1.5f, 1, 1.5f}},
        {"cylinder ends only", qeSetCylinderBoundingCube,
         chain({circle(QE_LEAF_CYLINDER_BOTTOM, 1, 6), circle(QE_LEAF_CYLINDER_TOP, 2, 6)}), 1,
         {-2, -3, -2, 2, 3, 2}},
        {"cylinder top alone", qeSetCylinderBoundingCube, circle(QE_LEAF_CYLINDER_TOP, 1, 6), 1,
         {-1, 3, -1, 1, 3, 1}},
        {"sphere", qeSetSphereBoundingCube, sphere, 1, {-2, -2, -2, 2, 2, 2}},
        {"grid", qeSetElevationGridBoundingCube, grid, 1, {0, -1, 0, 4, 3, 0.5f}},
        {"grid short of heights", qeSetElevationGridBoundingCube, shortGrid, 1,
         {0, -4, 0, 99, 5, 99}},
        {"point set", qeSetPointSetBoundingCube, points, 1, {-1, -2, -5, 1, 4, 3}},
        {"point set of no points", qeSetPointSetBoundingCube, noPoints, 0, {}},
        {"line set", qeSetLineBoundingCube, chain({line({0, -1, 7}), line({1, 2, -1})}), 1,
         {-1, -2, -5, 1, 4, 3}},
        {"line set of no points it holds", qeSetLineBoundingCube, line({-1, 7}), 0, {}},
    };
    for (const Case &c : cases) {
        float local[6] = {};
        ASSERT_EQ(c.box(c.leaf, local), c.made) << c.what;
        if (!c.made) continue;
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(local[i], c.local[i]) << c.what << " " << i;
    }
    for (const Case &c : cases)
        qeDeleteAllLeaf(c.leaf);
}
