// Tests of the shape leaves' copy and delete by type and of the ElevationGrid
// and Extrusion records. The sanitizer's leak check proves that every copy
// and delete pair frees what the copy made.
#include "leafnew.h"
#include "mwattr_fake.h"
#include "mwshap.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct ShapeLeaves : ::testing::Test {
    FakeAttrWorld w;
};

template <class MF> void fill(MF *mf, std::initializer_list<typename MF::Element> elements) {
    mf->values = static_cast<typename MF::Element *>(
        qeMalloc(elements.size() * sizeof(typename MF::Element)));
    mf->count = 0;
    for (const auto &e : elements)
        mf->values[mf->count++] = e;
}

void setFaceIndex(QeFace *face, int which, std::initializer_list<int32_t> values) {
    std::copy(values.begin(), values.end(), qeSetFaceIndex(face, which, int(values.size())));
}

std::vector<int32_t> indices(const QeFace *face, int which) {
    const QeMFInt32 list = qeFaceIndex(face, which);
    return {list.values, list.values + list.count};
}

TEST_F(ShapeLeaves, ACopyIsItsSourcesTypeWithNoOwnerNextOrHandle) {
    QeObj *obj = w.shape(qeGEvrmlCone);
    QeLeaf *cone = qeNewConeParts(QE_PARTS_ALL, 2.0f, 3.0f);
    qeAddLeaf(obj, 0, cone);
    QeLeaf *bottom = cone->next;
    ASSERT_EQ(bottom->type, QE_LEAF_CONE_BOTTOM);
    int handle = 0;
    bottom->rendering = &handle;
    QeLeaf *copy = qeGFnewCopyQeLeafDescendant(bottom);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type, QE_LEAF_CONE_BOTTOM);
    EXPECT_EQ(static_cast<QeCircle *>(copy)->radius, 2.0f);
    EXPECT_EQ(copy->owner, nullptr);
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(copy->rendering, nullptr);
    bottom->rendering = nullptr;
    EXPECT_EQ(qeGFdeleteQeLeafDescendant(copy), 0);
}

TEST_F(ShapeLeaves, AFaceCopyOwnsTheArraysItCopiedAndLeavesEmptyOnesEmpty) {
    auto *face = static_cast<QeFace *>(qeNewFace());
    ASSERT_NE(face, nullptr);
    setFaceIndex(face, QE_FACE_COLOR_INDEX, {1, 2});
    setFaceIndex(face, QE_FACE_COORD_INDEX, {0, 1, 2, -1});
    *qeSetFaceNormals(face, 1) = {0, 0, 1};
    auto *copy = static_cast<QeFace *>(qeGFnewCopyQeLeafDescendant(face));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->lists, nullptr);
    EXPECT_NE(copy->lists, face->lists);
    EXPECT_EQ(qeFaceIndex(copy, QE_FACE_TEX_COORD_INDEX).count, 0);
    EXPECT_EQ(qeFaceIndex(copy, QE_FACE_TEX_COORD_INDEX).values, nullptr);
    EXPECT_EQ(indices(copy, QE_FACE_COLOR_INDEX), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(indices(copy, QE_FACE_COORD_INDEX), (std::vector<int32_t>{0, 1, 2, -1}));
    ASSERT_EQ(copy->normalCount, 1);
    EXPECT_EQ(qeFaceNormal(copy, 0).z, 1.0f);
    EXPECT_EQ(qeGFdeleteQeLeafDescendant(copy), 0);
    EXPECT_EQ(qeGFdeleteQeLeafDescendant(face), 0);
}

TEST_F(ShapeLeaves, LinesAndPointSetsCopyTheirPointsButNotTheListsTheyOwnApart) {
    auto *line = static_cast<QeLine *>(qeNewLine());
    fill(&line->points, {{1, 2, 3}});
    fill(&line->coordIndex, {0, -1});
    auto *lineCopy = static_cast<QeLine *>(qeGFnewCopyQeLeafDescendant(line));
    ASSERT_NE(lineCopy, nullptr);
    EXPECT_EQ(lineCopy->points.count, 1);
    EXPECT_NE(lineCopy->points.values, line->points.values);
    EXPECT_EQ(lineCopy->coordIndex.values, nullptr);
    auto *points = static_cast<QePointSet *>(qeNewPointSet());
    fill(&points->secondArray, {{4, 5, 6}});
    auto *pointsCopy = static_cast<QePointSet *>(qeGFnewCopyQeLeafDescendant(points));
    ASSERT_NE(pointsCopy, nullptr);
    EXPECT_EQ(pointsCopy->secondArray.values[0].z, 6.0f);
    EXPECT_EQ(pointsCopy->coord, nullptr);
    for (QeLeaf *leaf : {static_cast<QeLeaf *>(line), static_cast<QeLeaf *>(lineCopy),
                         static_cast<QeLeaf *>(points), static_cast<QeLeaf *>(pointsCopy)})
        EXPECT_EQ(qeGFdeleteQeLeafDescendant(leaf), 0);
}

TEST_F(ShapeLeaves, TypesWithoutARecordHereAreRefusedAndKept) {
    QeLeaf *text = qeNewAsciiText(1);
    EXPECT_EQ(qeGFnewCopyQeLeafDescendant(text), nullptr);
    EXPECT_EQ(w.fe.lastLog(), "qeGFnewCopyQeLeafDescendant : non supported type (1).");
    EXPECT_EQ(qeGFdeleteQeLeafDescendant(text), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFdeleteQeLeafDescendant : non supported type (1).");
    qeDeleteLeaf(text);
    EXPECT_EQ(qeGFdeleteQeLeafDescendant(nullptr), 0);
}

// A leaf record of a type another module registers: a bare header.
int freedSensors = 0;
int freeSensor(QeLeaf *leaf) {
    ++freedSensors;
    qeFree(leaf);
    return 0;
}
QeLeaf *copySensor(const QeLeaf *leaf) {
    auto *copy = static_cast<QeLeaf *>(qeMalloc(sizeof(QeLeaf)));
    qeCopyLeaf(copy, leaf);
    return copy;
}

TEST_F(ShapeLeaves, TouchSensorsAndSoundsGoThroughWhatTheirModulesRegister) {
    for (int type : {QE_LEAF_TOUCH_SENSOR, QE_LEAF_SOUND}) {
        auto *sensor = static_cast<QeLeaf *>(qeMalloc(sizeof(QeLeaf)));
        sensor->type = type;
        EXPECT_EQ(qeGFnewCopyQeLeafDescendant(sensor), nullptr);
        EXPECT_EQ(qeGFdeleteQeLeafDescendant(sensor), -1); // kept, not freed
        ASSERT_EQ(qeGFregisterLeafCopier(type, copySensor), 0);
        ASSERT_EQ(qeRegisterLeafDeleter(type, freeSensor, 0), 0);
        QeLeaf *copy = qeGFnewCopyQeLeafDescendant(sensor);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->type, type);
        freedSensors = 0;
        EXPECT_EQ(qeGFdeleteQeLeafDescendant(copy), 0);
        EXPECT_EQ(qeGFdeleteQeLeafDescendant(sensor), 0);
        EXPECT_EQ(freedSensors, 2);
        qeGFregisterLeafCopier(type, nullptr);
        qeRegisterLeafDeleter(type, nullptr, 0);
    }
    EXPECT_EQ(qeGFregisterLeafCopier(QE_LEAF_FACE, copySensor), -1);
}

TEST_F(ShapeLeaves, AnObjectsLeavesCopyAndDeleteAsAChain) {
    QeObj *src = w.shape(qeGEvrmlBox);
    qeAddLeaf(src, 0, qeNewCubeFaces());
    QeObj *dst = w.shape(qeGEvrmlBox);
    ASSERT_EQ(qeGFcopyLeaves(dst, src), 0);
    int n = 0;
    for (QeLeaf *leaf = dst->leaf; leaf; leaf = leaf->next, ++n)
        EXPECT_EQ(leaf->owner, dst);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(qeGFdeleteLeavesByType(dst), 0);
    EXPECT_EQ(dst->leaf, nullptr);
    EXPECT_EQ(dst->lastLeaf, nullptr);
}

// Copies of leaves that hold one texture part (faces 1-3 here) hold one copy
// of it, with coordinates of its own; a setting on one copy touches neither
// the other copies' part nor the source's.
TEST_F(ShapeLeaves, CopiesOfARunHoldingOnePartHoldOneCopy) {
    QeObj *src = w.shape(qeGEvrmlBox);
    qeAddLeaf(src, 0, qeNewCubeFaces());
    std::vector<QeShapeLeaf *> s;
    for (QeLeaf *leaf = src->leaf; leaf; leaf = leaf->next)
        s.push_back(static_cast<QeShapeLeaf *>(leaf));
    qeGFinitMFVec2f(&s[1]->texture->uv, 4);
    s[1]->texture->uv.values[2] = {0.5f, 1};
    for (int i : {2, 3})
        qeShareLeafTexture(s[i], s[1]->texture);
    QeObj *dst = w.shape(qeGEvrmlBox);
    ASSERT_EQ(qeGFcopyLeaves(dst, src), 0);
    std::vector<QeShapeLeaf *> d;
    for (QeLeaf *leaf = dst->leaf; leaf; leaf = leaf->next)
        d.push_back(static_cast<QeShapeLeaf *>(leaf));
    ASSERT_EQ(d.size(), 6u);
    QeTexture *copy = d[1]->texture;
    EXPECT_NE(copy, s[1]->texture);
    EXPECT_EQ(copy->holders, 3);
    for (int i : {2, 3})
        EXPECT_EQ(d[i]->texture, copy) << i;
    for (int i : {0, 4, 5})
        EXPECT_EQ(d[i]->texture->holders, 1) << i;
    EXPECT_NE(copy->uv.values, s[1]->texture->uv.values);
    EXPECT_EQ(copy->uv.values[2].x, 0.5f);

    qeOwnLeafTexture(d[2])->wrapS = 1;
    EXPECT_EQ(d[1]->texture->wrapS, 0u);
    EXPECT_EQ(s[2]->texture->wrapS, 0u);
    EXPECT_EQ(copy->holders, 2);
    EXPECT_EQ(qeGFdeleteLeavesByType(dst), 0);
    EXPECT_EQ(s[1]->texture->uv.values[2].x, 0.5f);
}

TEST_F(ShapeLeaves, ANonSupportedLeafStopsTheChainsDeleteAndStaysWithTheRest) {
    QeObj *obj = w.shape(qeGEvrmlText);
    QeLeaf *sphere = qeNewSphere();
    sphere->next = qeNewAsciiText(1);
    qeAddLeaf(obj, 0, sphere);
    EXPECT_EQ(qeGFdeleteLeavesByType(obj), -1);
    ASSERT_NE(obj->leaf, nullptr);
    EXPECT_EQ(obj->leaf->type, QE_LEAF_ASCII_TEXT);
}

TEST_F(ShapeLeaves, NewGridsAndExtrusionsHoldTheirDefaults) {
    QeMwElevationGrid *grid = qeGFnewQeMwElevationGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->type, QE_LEAF_ELEVATION_GRID);
    EXPECT_EQ(grid->base.node.vrmlType, qeGEvrmlElevationGrid);
    EXPECT_EQ(grid->colorPerVertex + grid->normalPerVertex + grid->ccw + grid->solid, 4);
    EXPECT_EQ(grid->height.count + grid->color.count + grid->xDimension, 0);
    QeMwExtrusion *extrusion = qeGFnewQeMwExtrusion();
    ASSERT_NE(extrusion, nullptr);
    EXPECT_EQ(extrusion->type, QE_LEAF_EXTRUSION);
    EXPECT_EQ(extrusion->base.node.vrmlType, qeGEvrmlExtrusion);
    EXPECT_EQ(extrusion->beginCap + extrusion->endCap + extrusion->ccw + extrusion->solid +
                  extrusion->convex,
              5);
    EXPECT_EQ(extrusion->spine.count + extrusion->crossSection.count, 0);
    EXPECT_EQ(qeGFdeleteQeMwElevationGrid(grid), 0);
    EXPECT_EQ(qeGFdeleteQeMwExtrusion(extrusion), 0);
    EXPECT_EQ(qeGFdeleteQeMwExtrusion(nullptr), 0);
}

TEST_F(ShapeLeaves, GridAndExtrusionCopiesOwnTheirArrays) {
    QeMwElevationGrid *grid = qeGFnewQeMwElevationGrid();
    fill(&grid->height, {1, 2, 3, 4});
    grid->xDimension = 2;
    grid->gridWord = 7;
    auto *gridCopy = static_cast<QeMwElevationGrid *>(qeGFnewCopyQeLeafDescendant(grid));
    ASSERT_NE(gridCopy, nullptr);
    EXPECT_NE(gridCopy->height.values, grid->height.values);
    EXPECT_EQ(gridCopy->height.values[3], 4.0f);
    EXPECT_EQ(gridCopy->xDimension, 2);
    EXPECT_EQ(gridCopy->gridWord, 7);
    QeMwExtrusion *extrusion = qeGFnewQeMwExtrusion();
    fill(&extrusion->spine, {{0, 0, 0}, {0, 1, 0}});
    QeMwExtrusion *into = qeGFnewQeMwExtrusion();
    fill(&into->scale, {{2, 2}}); // replaced by the copy, not leaked
    ASSERT_EQ(qeGFcopyQeMwExtrusion(into, extrusion), 0);
    EXPECT_NE(into->spine.values, extrusion->spine.values);
    EXPECT_EQ(into->scale.count, 0);
    ASSERT_EQ(qeGFcopyQeMwExtrusion(extrusion, extrusion), 0); // a copy onto itself keeps it
    EXPECT_EQ(extrusion->spine.count, 2);
    // Through the leaf chain, as an object's delete frees them.
    QeObj *obj = w.shape(qeGEvrmlElevationGrid);
    qeAddLeaf(obj, 0, gridCopy);
    EXPECT_EQ(qeGFdeleteLeavesByType(obj), 0);
    EXPECT_EQ(qeGFdeleteQeLeafDescendant(grid), 0);
    EXPECT_EQ(qeGFdeleteQeLeafDescendant(extrusion), 0);
    EXPECT_EQ(qeGFdeleteQeMwExtrusion(into), 0);
}

// A shallow copy borrows the arrays and parts: deleting it and its source
// frees them once (the sanitizer sees a second free), and a deep copy or a
// clear of the borrower frees nothing of the source's.
TEST_F(ShapeLeaves, GridAndExtrusionShallowCopiesBorrowTheirArrays) {
    QeMwElevationGrid *grid = qeGFnewQeMwElevationGrid();
    fill(&grid->height, {1, 2});
    grid->xDimension = 2;
    FakeAttrWorld::sizeMaterial(grid->material, 1);
    QeMwElevationGrid *shallow = qeGFnewQeMwElevationGrid();
    fill(&shallow->color, {{1, 0, 0}}); // its own, freed by the shallow copy
    ASSERT_EQ(qeGFshallowCopyQeMwElevationGrid(shallow, grid), 0);
    EXPECT_EQ(shallow->height.values, grid->height.values);
    EXPECT_EQ(shallow->color.count, 0);
    EXPECT_EQ(shallow->xDimension, 2);
    EXPECT_EQ(shallow->type, QE_LEAF_ELEVATION_GRID);
    QeMwElevationGrid *owner = qeGFnewQeMwElevationGrid();
    ASSERT_EQ(qeGFshallowCopyQeMwElevationGrid(owner, grid), 0);
    ASSERT_EQ(qeGFcopyQeMwElevationGrid(owner, grid), 0);
    EXPECT_NE(owner->height.values, grid->height.values);
    EXPECT_EQ(qeGFdeleteQeMwElevationGrid(owner), 0);
    EXPECT_EQ(qeGFdeleteQeMwElevationGrid(shallow), 0);
    EXPECT_EQ(grid->height.values[1], 2.0f);
    EXPECT_EQ(qeGFdeleteQeMwElevationGrid(grid), 0);

    QeMwExtrusion *extrusion = qeGFnewQeMwExtrusion();
    fill(&extrusion->spine, {{0, 0, 0}, {0, 1, 0}});
    QeMwExtrusion *borrower = qeGFnewQeMwExtrusion();
    ASSERT_EQ(qeGFshallowCopyQeMwExtrusion(borrower, extrusion), 0);
    EXPECT_EQ(qeGFclearQeMwExtrusion(borrower), 0);
    EXPECT_EQ(borrower->spine.count, 0);
    EXPECT_EQ(qeGFdeleteQeMwExtrusion(borrower), 0);
    EXPECT_EQ(extrusion->spine.count, 2);
    EXPECT_EQ(qeGFdeleteQeMwExtrusion(extrusion), 0);
}

TEST_F(ShapeLeaves, AClearFreesTheArraysAndRestoresTheDefaults) {
    QeMwExtrusion *extrusion = qeGFnewQeMwExtrusion();
    fill(&extrusion->crossSection, {{1, 1}, {-1, 1}});
    extrusion->convex = 0;
    extrusion->creaseAngle = 0.5f;
    EXPECT_EQ(qeGFclearQeMwExtrusion(extrusion), 0);
    EXPECT_EQ(extrusion->crossSection.count, 0);
    EXPECT_EQ(extrusion->convex, 1);
    EXPECT_EQ(extrusion->creaseAngle, 0.0f);
    EXPECT_EQ(extrusion->type, QE_LEAF_EXTRUSION);
    EXPECT_EQ(extrusion->base.node.vrmlType, qeGEvrmlExtrusion);
    EXPECT_EQ(qeGFdeleteQeMwExtrusion(extrusion), 0);
}

TEST_F(ShapeLeaves, AFailedCopyLeavesNothingBehind) {
    auto *face = static_cast<QeFace *>(qeNewFace());
    setFaceIndex(face, QE_FACE_COLOR_INDEX, {1});
    setFaceIndex(face, QE_FACE_COORD_INDEX, {0, 1, 2});
    for (int n = 1; n < 12; ++n) {
        qeFailAllocationAfter(n);
        QeLeaf *copy = qeGFnewCopyQeLeafDescendant(face);
        qeFailAllocationAfter(0);
        if (copy) qeGFdeleteQeLeafDescendant(copy);
    }
    qeGFdeleteQeLeafDescendant(face);
}

} // namespace

// The operations of the seven geometry leaf records, over one table: each
// record is filled with values, parts and arrays of its own, and the test
// program runs under the sanitizer, whose leak check and use-after-free and
// double-free reports are what prove who frees what.
namespace {

struct LeafRecords : ::testing::Test {
    FakeAttrWorld w;
};

// Where a leaf's arrays lie (the parts' too), in a fixed order; null for an
// empty one.
using Arrays = std::vector<const void *>;

// One record's operations, over QeLeaf for the table.
struct RecordOps {
    const char *name;                               // the record, for failures
    int type;                                       // leaf type of a new record
    QeLeaf *(*make)();                              // its new
    int (*del)(QeLeaf *leaf);                       // its delete
    int (*clear)(QeLeaf *leaf);                     // its clear
    QeLeaf *(*newCopy)(const QeLeaf *src);          // its new copy
    int (*copy)(QeLeaf *dst, const QeLeaf *src);    // its deep copy
    int (*shallow)(QeLeaf *dst, const QeLeaf *src); // its shallow copy
};

template <class R, R *(*New)(), int (*Delete)(R *), int (*Clear)(R *), R *(*NewCopy)(const R *),
          int (*Copy)(R *, const R *), int (*Shallow)(R *, const R *)>
RecordOps opsOf(const char *name, int type) {
    return {name,
            type,
            [] { return static_cast<QeLeaf *>(New()); },
            [](QeLeaf *leaf) { return Delete(static_cast<R *>(leaf)); },
            [](QeLeaf *leaf) { return Clear(static_cast<R *>(leaf)); },
            [](const QeLeaf *src) -> QeLeaf * { return NewCopy(static_cast<const R *>(src)); },
            [](QeLeaf *dst, const QeLeaf *src) {
                return Copy(static_cast<R *>(dst), static_cast<const R *>(src));
            },
            [](QeLeaf *dst, const QeLeaf *src) {
                return Shallow(static_cast<R *>(dst), static_cast<const R *>(src));
            }};
}

#define QE_RECORD_OPS(R, type)                                                                     \
    opsOf<R, qeGFnew##R, qeGFdelete##R, qeGFclear##R, qeGFnewCopy##R, qeGFcopy##R,                \
          qeGFshallowCopy##R>(#R, type)

// A record and what the tests give it and look at.
struct RecordCase {
    RecordOps r;                          // its operations
    void (*fill)(QeLeaf *leaf);           // values and arrays of its own
    Arrays (*arrays)(const QeLeaf *leaf); // the arrays its copies take, as they lie
    float (*value)(const QeLeaf *leaf);   // a value fill gave; 0 in a new record
    bool shallowTakesAll;                 // false for the face, whose shallow copy
                                          // leaves its index list (arrays()[0]) empty
};

template <class R> R &as(QeLeaf *leaf) {
    return *static_cast<R *>(leaf);
}
template <class R> const R &as(const QeLeaf *leaf) {
    return *static_cast<const R *>(leaf);
}

Arrays noArrays(const QeLeaf *) {
    return {};
}

// The parts every record has: material lists and texture coordinates.
void fillParts(QeShapeLeaf *leaf) {
    FakeAttrWorld::sizeMaterial(leaf->material, 2);
    qeGFinitMFVec2f(&leaf->texture->uv, 3);
}
Arrays partArrays(const QeShapeLeaf *leaf) {
    return {leaf->material->diffuse_color.values, leaf->texture->uv.values};
}

const RecordCase kRecords[] = {
    {QE_RECORD_OPS(QeConeSide, QE_LEAF_CONE_SIDE),
     [](QeLeaf *l) { as<QeConeSide>(l).bottom_radius = 2, as<QeConeSide>(l).height = 3; },
     noArrays, [](const QeLeaf *l) { return as<QeConeSide>(l).height; }, true},
    {QE_RECORD_OPS(QeCylinderSide, QE_LEAF_CYLINDER_SIDE),
     [](QeLeaf *l) { as<QeCylinderSide>(l).top_radius = 1, as<QeCylinderSide>(l).height = 3; },
     noArrays, [](const QeLeaf *l) { return as<QeCylinderSide>(l).height; }, true},
    // A cone's bottom: the circle record takes the type it is given.
    {QE_RECORD_OPS(QeCircle, QE_LEAF_CIRCLE),
     [](QeLeaf *l) { l->type = QE_LEAF_CONE_BOTTOM, as<QeCircle>(l).radius = 2; }, noArrays,
     [](const QeLeaf *l) { return as<QeCircle>(l).radius; }, true},
    {QE_RECORD_OPS(QeFace, QE_LEAF_FACE),
     [](QeLeaf *l) {
         auto &face = as<QeFace>(l);
         setFaceIndex(&face, QE_FACE_COORD_INDEX, {0, 1, 2});
         *qeSetFaceNormals(&face, 1) = {0, 0, 1};
         face.faceNormal = {0, 0, 1};
         face.faceWord1 = 4;
     },
     [](const QeLeaf *l) {
         const auto &face = as<QeFace>(l);
         return Arrays{qeFaceIndex(&face, QE_FACE_COORD_INDEX).values, qeFaceNormals(&face).values};
     },
     [](const QeLeaf *l) { return as<QeFace>(l).faceNormal.z + as<QeFace>(l).faceWord1; }, false},
    {QE_RECORD_OPS(QeLine, QE_LEAF_LINE),
     [](QeLeaf *l) {
         fill(&as<QeLine>(l).points, {{1, 2, 3}, {4, 5, 6}});
         fill(&as<QeLine>(l).coordIndex, {0, 1, -1}); // the line's own: copies do not take it
         as<QeLine>(l).lineWord1 = 2;
     },
     [](const QeLeaf *l) { return Arrays{as<QeLine>(l).points.values}; },
     [](const QeLeaf *l) {
         const auto &line = as<QeLine>(l);
         return line.points.count ? line.points.values[1].z + line.lineWord1 : line.lineWord1;
     },
     true},
    {QE_RECORD_OPS(QePointSet, QE_LEAF_POINT_SET),
     [](QeLeaf *l) {
         fill(&as<QePointSet>(l).firstArray, {{1, 2, 3}});
         fill(&as<QePointSet>(l).secondArray, {{4, 5, 6}});
         as<QePointSet>(l).coord = qeGFnewMFVec3f(2); // the set's own, as the line's list
     },
     [](const QeLeaf *l) {
         return Arrays{as<QePointSet>(l).firstArray.values, as<QePointSet>(l).secondArray.values};
     },
     [](const QeLeaf *l) {
         const QeMFVec3f &second = as<QePointSet>(l).secondArray;
         return second.count ? second.values[0].x : 0.0f;
     },
     true},
    {QE_RECORD_OPS(QeSphere, QE_LEAF_SPHERE), [](QeLeaf *l) { as<QeSphere>(l).radius = 1.5f; },
     noArrays, [](const QeLeaf *l) { return as<QeSphere>(l).radius; }, true},
};

// A record of the table with its values, parts and arrays.
QeLeaf *filled(const RecordCase &c) {
    QeLeaf *leaf = c.r.make();
    if (!leaf) return nullptr;
    fillParts(static_cast<QeShapeLeaf *>(leaf));
    c.fill(leaf);
    return leaf;
}
Arrays allArrays(const RecordCase &c, const QeLeaf *leaf) {
    Arrays out = partArrays(static_cast<const QeShapeLeaf *>(leaf));
    const Arrays own = c.arrays(leaf);
    out.insert(out.end(), own.begin(), own.end());
    return out;
}

TEST_F(LeafRecords, NewRecordsAreWholeShapeLeavesOfTheirTypeOrNothing) {
    for (const RecordCase &c : kRecords) {
        const RecordOps &r = c.r;
        SCOPED_TRACE(r.name);
        QeLeaf *leaf = r.make();
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->type, r.type);
        EXPECT_NE(static_cast<QeShapeLeaf *>(leaf)->texture, nullptr);
        EXPECT_NE(static_cast<QeShapeLeaf *>(leaf)->material, nullptr);
        EXPECT_EQ(r.del(leaf), 0);
        EXPECT_EQ(r.del(nullptr), 0);
        // Out of memory at the record or at either part: nothing is left half made.
        const std::string failure = std::string("qeGFnew") + r.name + ": can not allocate memory.";
        for (int n = 1; n <= 3; ++n) {
            w.fe.log.clear();
            qeFailAllocationAfter(n);
            QeLeaf *made = r.make();
            qeFailAllocationAfter(0);
            EXPECT_EQ(made, nullptr) << n;
            EXPECT_EQ(w.fe.lastLog(), failure) << n;
            r.del(made);
        }
    }
}

// A deep copy, new or into a record that held arrays of its own, owns what
// it copied: it outlives its source (a use after free otherwise), and its
// own arrays went (a leak otherwise).
TEST_F(LeafRecords, ADeepCopyOwnsEveryArrayAndOutlivesItsSource) {
    for (const RecordCase &c : kRecords) {
        const RecordOps &r = c.r;
        SCOPED_TRACE(r.name);
        QeLeaf *src = filled(c);
        ASSERT_NE(src, nullptr);
        src->owner = w.shape(qeGEvrmlBox); // as if it hung there: copies hang nowhere
        src->rendering = &w;
        QeLeaf *copy = r.newCopy(src);
        QeLeaf *into = filled(c);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(r.copy(into, src), 0);
        EXPECT_EQ(r.copy(src, src), 0);
        const Arrays from = allArrays(c, src);
        for (QeLeaf *made : {copy, into}) {
            EXPECT_EQ(made->type, src->type);
            EXPECT_EQ(made->owner, nullptr);
            EXPECT_EQ(made->rendering, nullptr);
            const Arrays to = allArrays(c, made);
            for (size_t i = 0; i < from.size(); ++i) {
                EXPECT_NE(to[i], nullptr) << i;
                EXPECT_NE(to[i], from[i]) << i;
            }
        }
        const float value = c.value(src);
        EXPECT_EQ(r.del(src), 0);
        EXPECT_EQ(c.value(copy), value);
        EXPECT_EQ(c.value(into), value);
        EXPECT_EQ(r.del(copy), 0);
        EXPECT_EQ(r.del(into), 0);
    }
}

// A shallow copy borrows its source's arrays and parts: it frees what it
// held before, and its clear and delete free only what is its own, so that
// the source still reads its arrays and frees them once.
TEST_F(LeafRecords, AShallowCopySharesTheArraysAndFreesOnlyItsOwn) {
    for (const RecordCase &c : kRecords) {
        const RecordOps &r = c.r;
        SCOPED_TRACE(r.name);
        QeLeaf *src = filled(c);
        ASSERT_NE(src, nullptr);
        const Arrays from = allArrays(c, src);
        for (bool clearFirst : {false, true}) {
            QeLeaf *shallow = filled(c);
            ASSERT_EQ(r.shallow(shallow, src), 0);
            EXPECT_EQ(shallow->type, src->type);
            const Arrays to = allArrays(c, shallow);
            for (size_t i = 0; i < from.size(); ++i) {
                const bool anIndexList = !c.shallowTakesAll && i == 2;
                EXPECT_EQ(to[i], anIndexList ? nullptr : from[i]) << i;
            }
            if (clearFirst) {
                EXPECT_EQ(r.clear(shallow), 0);
                EXPECT_EQ(shallow->type, src->type);
            }
            EXPECT_EQ(r.del(shallow), 0);
            EXPECT_EQ(allArrays(c, src), from);
        }
        const float value = c.value(src);
        QeLeaf *owner = r.newCopy(src);
        ASSERT_NE(owner, nullptr);
        // A deep copy of a shallow copy owns what it copied.
        QeLeaf *shallow = r.make();
        ASSERT_EQ(r.shallow(shallow, src), 0);
        ASSERT_EQ(r.copy(owner, shallow), 0);
        EXPECT_EQ(r.del(shallow), 0);
        EXPECT_EQ(r.del(src), 0);
        EXPECT_EQ(c.value(owner), value);
        EXPECT_EQ(r.del(owner), 0);
    }
}

TEST_F(LeafRecords, AClearFreesWhatTheRecordHoldsAndKeepsItsType) {
    for (const RecordCase &c : kRecords) {
        const RecordOps &r = c.r;
        SCOPED_TRACE(r.name);
        QeLeaf *leaf = filled(c);
        ASSERT_NE(leaf, nullptr);
        const int type = leaf->type;
        EXPECT_EQ(r.clear(leaf), 0);
        EXPECT_EQ(leaf->type, type);
        for (const void *array : allArrays(c, leaf))
            EXPECT_EQ(array, nullptr);
        EXPECT_EQ(c.value(leaf), 0.0f);
        EXPECT_EQ(r.del(leaf), 0);
    }
}

// Out of memory at any step of a copy: a new copy is null, a copy into a
// record leaves it whole to delete; nothing leaks and nothing is freed twice.
TEST_F(LeafRecords, ACopyThatRunsOutOfMemoryLeavesNothingBehind) {
    for (const RecordCase &c : kRecords) {
        const RecordOps &r = c.r;
        SCOPED_TRACE(r.name);
        QeLeaf *src = filled(c);
        ASSERT_NE(src, nullptr);
        for (int n = 1; n < 12; ++n) {
            qeFailAllocationAfter(n);
            QeLeaf *copy = r.newCopy(src);
            qeFailAllocationAfter(0);
            r.del(copy);
            for (auto *copyInto : {r.copy, r.shallow}) {
                QeLeaf *dst = r.make();
                ASSERT_NE(dst, nullptr);
                qeFailAllocationAfter(n);
                copyInto(dst, src);
                qeFailAllocationAfter(0);
                EXPECT_EQ(r.del(dst), 0);
            }
        }
        EXPECT_EQ(r.del(src), 0);
    }
}

} // namespace

namespace {

struct Shapes : ::testing::Test {
    FakeAttrWorld w;
    QeMwShape *shape = qeGFnewQeMwShape();
    QeObj *obj = w.shape(qeGEvrmlBox);
};

TEST_F(Shapes, ANewShapeHasNoOwnerOrAppearanceAndNeedsAWorldToLeave) {
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->base.node.vrmlType, qeGEvrmlShape);
    EXPECT_EQ(shape->owner, nullptr);
    EXPECT_EQ(shape->appearance, nullptr);
    EXPECT_EQ(qeGFremoveShapeFromWorld(shape), -1);
    EXPECT_EQ(w.fe.lastLog(), "qeGFremoveShapeFromWorld : cannot remove the Shape from no world.");
    ASSERT_EQ(qeGFaddShapeToWorld(&w.world, shape), 0);
    EXPECT_EQ(qeGFremoveShapeFromWorld(shape), 0);
    EXPECT_EQ(qeGFdeleteQeMwShape(shape), 0);
}

TEST_F(Shapes, AttachLinksBothWaysAndDetachKeepsTheOwner) {
    qeGFaddShapeToWorld(&w.world, shape);
    ASSERT_EQ(qeGFattachShapeToOwner(obj, shape), 0);
    EXPECT_EQ(obj->attrNodes[QE_SLOT_SHAPE], &shape->base.node);
    EXPECT_EQ(shape->owner, obj);
    ASSERT_EQ(qeGFdetachShapeFromOwner(obj, shape), 0);
    EXPECT_EQ(obj->attrNodes[QE_SLOT_SHAPE], nullptr);
    EXPECT_EQ(shape->owner, obj);
    EXPECT_EQ(qeGFdetachShapeFromOwner(obj, shape), -1);
}

TEST_F(Shapes, TheOwnerIsForgottenWhenItsObjectIsDeleted) {
    qeGFaddShapeToWorld(&w.world, shape);
    qeGFattachShapeToOwner(obj, shape);
    // What an object's delete does with each filled slot.
    qeGFdetachAttrNodeInSlot(obj, QE_SLOT_SHAPE);
    EXPECT_EQ(shape->owner, nullptr);
    EXPECT_EQ(shape->base.owners, nullptr);
}

TEST_F(Shapes, TheSetterChangesNothingAndCopiesCarryTheReferences) {
    qeGFaddShapeToWorld(&w.world, shape);
    qeGFattachShapeToOwner(obj, shape);
    int value = 1;
    EXPECT_EQ(qeGFsetShapeField(&shape->base.node, qeGEfieldAppearance, qeGEsfNode, &value), 0);
    EXPECT_EQ(shape->owner, obj);
    EXPECT_EQ(shape->appearance, nullptr);
    QeMwShape *copy = qeGFnewCopyQeMwShape(shape);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->owner, obj);
    EXPECT_EQ(qeGFdeleteQeMwShape(copy), 0);
    EXPECT_EQ(obj->attrNodes[QE_SLOT_SHAPE], &shape->base.node);
}

} // namespace
