// Tests of leaves: the type table (sizes, registered deleters), hanging
// chains on objects, deletion by type with its refusals and what each
// deletion frees, the leaf lookups and the debug text.
#include "frontend_fake.h"
#include "facestore.h"
#include "gfobj.h"
#include "leafnew.h"
#include "message.h"
#include "mwshap.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qeleaf.h"
#include "qeleaf_fake.h"
#include "qematerial.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct Leaves : ::testing::Test {
    FakeFrontEnd fe;
    FakeLeafServices services;
    Leaves() { qeResetFlags(); }

    bool logged(const std::string &text) const {
        return std::find(fe.log.begin(), fe.log.end(), text) != fe.log.end();
    }
    static QeObj *object(QeObj *parent = nullptr) {
        QeObj *obj = qeGFnewQeObj(qeGEvrmlTransform, "Transform");
        if (parent) qeAddChild(parent, obj);
        return obj;
    }
    // A bare record of a type this module does not build, with the material
    // block a geometry record's maker gives it.
    static QeLeaf *foreignLeaf(int type) {
        auto *leaf = static_cast<QeShapeLeaf *>(qeMalloc(sizeof(QeShapeLeaf)));
        leaf->type = type;
        qeOwnLeafTexture(leaf);
        qeOwnLeafMaterial(leaf);
        return leaf;
    }
};

std::vector<int> chainTypes(const QeLeaf *first) {
    std::vector<int> out;
    for (const QeLeaf *leaf = first; leaf; leaf = leaf->next)
        out.push_back(leaf->type);
    return out;
}

// A registered deleter that frees the record and counts its calls.
int registeredCalls = 0;
int countingDeleter(QeLeaf *leaf) {
    ++registeredCalls;
    qeFree(leaf);
    return 0;
}

TEST_F(Leaves, TypesBuiltElsewhereHaveNoSizeUntilTheirModuleSaysSo) {
    for (int type : {12, 13, 24, 0, 99}) {
        fe.log.clear();
        EXPECT_EQ(qeGetLeafSize(type), 0u) << type;
        EXPECT_EQ(fe.lastLog(), "Undefined QE leaf " + std::to_string(type));
        EXPECT_EQ(qeNewShape(type), nullptr) << type;
    }

    // A fog made by an earlier test of this program registered its record.
    ASSERT_EQ(qeRegisterLeafDeleter(QE_LEAF_FOG, nullptr, 0), 0);
    EXPECT_EQ(qeGetLeafSize(QE_LEAF_FOG), 0u);
    ASSERT_EQ(qeRegisterLeafDeleter(QE_LEAF_FOG, countingDeleter, 96), 0);
    EXPECT_EQ(qeGetLeafSize(QE_LEAF_FOG), 96u);
    ASSERT_EQ(qeRegisterLeafDeleter(QE_LEAF_FOG, nullptr, 0), 0);
    EXPECT_EQ(qeGetLeafSize(QE_LEAF_FOG), 0u);
    // A size is not taken for a record that qeGetLeafSize does not report.
    ASSERT_EQ(qeRegisterLeafDeleter(QE_LEAF_EXTRUSION, countingDeleter, 96), 0);
    EXPECT_EQ(qeGetLeafSize(QE_LEAF_EXTRUSION), 0u);
    ASSERT_EQ(qeRegisterLeafDeleter(QE_LEAF_EXTRUSION, nullptr, 0), 0);
}

TEST_F(Leaves, OnlyTypesBuiltElsewhereTakeADeleter) {
    for (int type : {8, 17, 24, 14, 38, -1}) // own, own, the viewpoint, unknown
        EXPECT_EQ(qeRegisterLeafDeleter(type, countingDeleter, 0), -1) << type;
}

TEST_F(Leaves, ANewGeometryLeafHasAnIdentityTextureTransformAndAnEmptyBlock) {
    QeLeaf *leaf = qeNewShape(QE_LEAF_SPHERE);
    ASSERT_NE(leaf, nullptr);
    const auto *shape = static_cast<QeShapeLeaf *>(leaf);
    EXPECT_EQ(shape->texture->transform.r.m[0], 1.0f);
    EXPECT_EQ(shape->texture->transform.r.m[3], 1.0f);
    EXPECT_EQ(shape->texture->transform.r.m[1], 0.0f);
    EXPECT_EQ(shape->material->numMaterials, 0);
    EXPECT_EQ(shape->flags & QE_LEAF_RENDERER_FLAGS, 0u);
    qeDeleteLeaf(leaf);
}

TEST_F(Leaves, OutOfMemoryInNewShapeIsFatalWithTheType) {
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeNewShape(QE_LEAF_FACE), nullptr);
    ASSERT_FALSE(fe.boxes.empty());
    EXPECT_EQ(fe.boxes.back().text, "qeNewShape: qeMalloc failed\n8");
}

TEST_F(Leaves, AChainHangsAfterTheLastLeafAndLearnsItsOwner) {
    QeObj *obj = object();
    qeAddLeaf(obj, 0, qeNewSphere());
    QeLeaf *chain = qeNewCylinderParts(QE_PARTS_ALL, 1, 2, 3);
    qeAddLeaf(obj, 0, chain);

    EXPECT_EQ(chainTypes(obj->leaf), (std::vector<int>{11, 4, 6, 5}));
    EXPECT_EQ(obj->lastLeaf->type, QE_LEAF_CYLINDER_BOTTOM);
    EXPECT_EQ(obj->lastLeaf->next, nullptr);
    for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next)
        EXPECT_EQ(leaf->owner, obj);
    qeFreeQeObjTree(obj);
}

TEST_F(Leaves, AnyIndexButZeroIsRefused) {
    QeObj *obj = object();
    QeLeaf *sphere = qeNewSphere();
    qeAddLeaf(obj, 1, sphere);
    EXPECT_TRUE(logged("qeAddLeaf : leaf[1] is specified, which is prohibited."));
    EXPECT_EQ(obj->leaf, nullptr);
    EXPECT_EQ(sphere->owner, nullptr);
    qeDeleteLeaf(sphere);
    qeFreeQeObjTree(obj);
}

TEST_F(Leaves, DeletionKeepsWhatItMayNotFreeAndGoesOn) {
    struct Case {
        int type;            // the kept leaf's type
        std::string message; // its log line
    };
    const Case cases[] = {
        {QE_LEAF_VIEWPOINT, "qeDeleteLeaf : an instance of QeViewPoint must not exist."},
        {14, "qeDeleteLeaf: unknown leaf type (14)."},
        {99, "qeDeleteLeaf: unknown leaf type (99)."},
        {-3, "qeDeleteLeaf: unknown leaf type (-3)."},
        {QE_LEAF_ELEVATION_GRID,
         "qeDeleteLeaf: leaf type (12) has no deleter yet; the leaf is kept."},
        {QE_LEAF_TOUCH_SENSOR,
         "qeDeleteLeaf: leaf type (29) has no deleter yet; the leaf is kept."},
    };
    // A grid made by an earlier test registers its deleter, which would read
    // this bare record as a grid's.
    qeRegisterLeafDeleter(QE_LEAF_ELEVATION_GRID, nullptr, 0);
    for (const Case &c : cases) {
        // Deleters are registered once for the process, by whatever made a
        // leaf of the type first: a test run before this one in the same
        // program (the grids') leaves them in place.
        qeRegisterLeafDeleter(c.type, nullptr, 0);
        fe.log.clear();
        QeLeaf *kept = foreignLeaf(c.type);
        // A block the kept leaf holds must stay untouched as well.
        auto *shape = static_cast<QeShapeLeaf *>(kept);
        shape->material->diffuse_color.count = 1;
        shape->material->diffuse_color.values = qeNew<QeSFColor>();
        QeLeaf *chain = qeNewSphere();
        chain->next = kept;
        kept->next = qeNewConeSide();

        qeDeleteAllLeaf(chain);
        EXPECT_EQ(fe.log, std::vector<std::string>{c.message}) << c.type;
        EXPECT_NE(shape->material->diffuse_color.values, nullptr);
        qeFree(shape->material->diffuse_color.values);
        shape->material->diffuse_color = {};
        qeDropLeafMaterial(shape);
        qeDropLeafTexture(shape);
        qeFree(kept);
    }
}

TEST_F(Leaves, ARegisteredDeleterRunsAfterTheGeometryPartsAreGone) {
    registeredCalls = 0;
    ASSERT_EQ(qeRegisterLeafDeleter(QE_LEAF_ELEVATION_GRID, countingDeleter, 0), 0);
    QeLeaf *grid = foreignLeaf(QE_LEAF_ELEVATION_GRID);
    auto *shape = static_cast<QeShapeLeaf *>(grid);
    shape->material->shininess.count = 2;
    shape->material->shininess.values = qeNew<float>(2);
    qeGFinitMFVec2f(&shape->texture->uv, 4);

    EXPECT_EQ(qeDeleteLeaf(grid), nullptr);
    EXPECT_EQ(registeredCalls, 1);
    EXPECT_TRUE(fe.log.empty());
    ASSERT_EQ(qeRegisterLeafDeleter(QE_LEAF_ELEVATION_GRID, nullptr, 0), 0);
}

TEST_F(Leaves, NullLeavesAreReported) {
    EXPECT_EQ(qeDeleteLeaf(nullptr), nullptr);
    EXPECT_TRUE(logged("qeDeleteLeaf: NULL leaf pointer argument."));
    qeDeleteAllLeaf(nullptr);
    EXPECT_TRUE(logged("qeDeleteAllLeaf: NULL specified.\n"));
}

// Fills every array a geometry leaf owns in its shape parts.
void fillShapeParts(QeLeaf *leaf) {
    auto *shape = static_cast<QeShapeLeaf *>(leaf);
    shape->material->numMaterials = 2;
    shape->material->ambient_color = {{2, qeNew<QeSFColor>(2)}};
    shape->material->emmisive_color = {{2, qeNew<QeSFColor>(2)}};
    shape->material->transparency = {{2, qeNew<float>(2)}};
    shape->material->specularpower = {{2, qeNew<float>(2)}};
    qeGFinitMFVec2f(&shape->texture->uv, 3);
    shape->texture->movie = FakeLeafServices::block<QeTextureMovie>();
}

TEST_F(Leaves, DeletingFaceLineAndPointSetFreesEveryOwnedArray) {
    QeObj *obj = object();
    QeMFVec3f shapeCoords{};
    qeGFinitMFVec3f(&shapeCoords, 4);

    auto *face = static_cast<QeFace *>(qeNewFace());
    qeSetFaceNormals(face, 2);
    for (int list = 0; list < QE_FACE_INDEX_LISTS; ++list)
        qeSetFaceIndex(face, list, 4);
    face->coord = &shapeCoords; // the shape's, not the leaf's

    auto *line = static_cast<QeLine *>(qeNewLine());
    qeGFinitMFVec3f(&line->points, 2);
    qeGFinitMFInt32(&line->colorIndex, 2);
    qeGFinitMFInt32(&line->coordIndex, 2);
    line->coord = &shapeCoords;

    auto *points = static_cast<QePointSet *>(qeNewPointSet());
    qeGFinitMFVec3f(&points->firstArray, 2);
    qeGFinitMFVec3f(&points->secondArray, 2);
    points->coord = qeGFnewMFVec3f(5);
    points->color = FakeLeafServices::block<QeMwColor>();
    QeMwColor *color = points->color;

    auto *text = static_cast<QeAsciiText *>(qeNewAsciiText(1));
    qeGFaddMFString(&text->strings, qeStrdup("hello"));
    qeGFinitMFFloat(&text->widths, 1);
    text->font.language = qeStrdup("en");
    qeGFaddMFString(&text->font.justify, qeStrdup("MIDDLE"));

    for (QeLeaf *leaf : std::vector<QeLeaf *>{face, line, points, text}) {
        fillShapeParts(leaf);
        qeAddLeaf(obj, 0, leaf);
    }
    qeDeleteAllLeaf(obj->leaf); // the leak check sees anything left
    obj->leaf = obj->lastLeaf = nullptr;

    EXPECT_EQ(services.moviesDeleted.size(), 4u);
    EXPECT_EQ(services.colorsDeleted, std::vector<void *>{color});
    EXPECT_EQ(services.moviesPaused, std::vector<const QeObj *>{obj}); // for the first leaf only
    EXPECT_TRUE(fe.log.empty());
    EXPECT_EQ(shapeCoords.count, 4);
    qeGFclearMFVec3f(&shapeCoords);
    qeFreeQeObjTree(obj);
}

// Face i of a set's store, its lists cut from the store as the builder cuts
// them (four vertex indices, read as texture-coordinate indices too, and one
// normal standing for the four vertices' alike ones), reading entry i of the
// material block the set's faces share.
QeFace *storedFace(QeFaceStore *store, QeMaterial *block, int i) {
    QeFace *face = qeNewStoredFace(store);
    face->texture = qeNewStoredTexture(store);
    face->indexCount[QE_FACE_COORD_INDEX] = 4;
    face->indexCount[QE_FACE_TEX_COORD_INDEX] = QE_FACE_SAME_AS_COORD;
    face->normalCount = 4;
    face->normalsAlike = 1;
    face->lists = static_cast<int32_t *>(
        qeFaceStoreTake(store, qeFaceListBytes(face->indexCount, 1), alignof(int32_t)));
    for (int k = 0; k < 4; ++k)
        face->lists[k] = 10 * i + k;
    qeFaceNormals(face).values[0] = {0, 0, float(i)};
    face->texture->uv = {{4, qeFaceStoreArray<QeSFVec2f>(store, 4)}};
    face->texture->uvShared = 1;
    face->material = block;
    face->materialEntry = i;
    face->flags |= QE_LEAF_SHARED_MATERIAL;
    return face;
}

// The block of n faces a set's builder cuts from the store: a diffuse colour
// per face, every other list one entry for all.
QeMaterial *storedBlock(QeFaceStore *store, int n) {
    auto *block = static_cast<QeMaterial *>(
        qeFaceStoreTake(store, sizeof(QeMaterial), alignof(QeMaterial)));
    block->diffuse_color = {{n, qeFaceStoreArray<QeSFColor>(store, n)}};
    block->specular_color = {{1, qeFaceStoreArray<QeSFColor>(store, 1)}};
    block->numMaterials = n;
    block->shared = 2;
    for (int i = 0; i < n; ++i)
        block->diffuse_color.values[i] = {float(i), 0, 0};
    block->specular_color.values[0] = {0, 0, 0.5f};
    return block;
}

// Three faces of a set as its builder leaves them, sharing the block of
// storedBlock; the store is held by the faces alone.
void threeStoredFaces(QeFace *faces[3]) {
    QeFaceStore *store = qeNewFaceStore(0);
    QeMaterial *block = storedBlock(store, 3);
    for (int i = 0; i < 3; ++i)
        faces[i] = storedFace(store, block, i);
    qeReleaseFaceStore(store); // the builder is done
}

// The faces of a store go one by one in any order, the store with the last;
// what was put in place of a store array, and copies, are freed as their own
// (the leak and use-after-free checks see any fault).
TEST_F(Leaves, FacesOfAStoreGoInAnyOrderAndFreeOnlyWhatIsTheirs) {
    QeFace *faces[3];
    threeStoredFaces(faces);
    QeFaceStore *store = qeFaceStoreOf(faces[0]);
    QeMaterial *block = faces[0]->material;
    EXPECT_EQ(faces[0]->face_type, 1);
    EXPECT_EQ(qeFaceStoreOf(faces[1]), store);

    // A list written: the face takes a block of its own.
    ASSERT_NE(qeSetFaceIndex(faces[1], QE_FACE_COLOR_INDEX, 2), nullptr);
    qeFaceIndex(faces[1], QE_FACE_COORD_INDEX).values[3] = 9;
    EXPECT_FALSE(qeFaceStoreHolds(store, faces[1]->lists));
    EXPECT_TRUE(qeFaceStoreHolds(store, faces[2]->lists));
    // A material list of another length: the face takes a block of its own
    // with its own entries of the shared one, which the other faces keep.
    QeMFColor two{};
    qeGFinitMFColor(&two, 2);
    EXPECT_EQ(qeSetLeafMaterialColor(faces[1], &two, QE_MATERIAL_DIFFUSE_COLOR), 0);
    qeGFclearMFColor(&two);
    EXPECT_NE(faces[1]->material, block);
    EXPECT_EQ(faces[1]->flags & QE_LEAF_SHARED_MATERIAL, 0u);
    EXPECT_EQ(faces[1]->material->shared, 0);
    EXPECT_EQ(faces[1]->material->diffuse_color.count, 2);
    EXPECT_FALSE(qeFaceStoreHolds(store, faces[1]->material->diffuse_color.values));
    ASSERT_EQ(faces[1]->material->specular_color.count, 1);
    EXPECT_EQ(faces[1]->material->specular_color.values[0].b, 0.5f);
    EXPECT_EQ(faces[2]->material, block);
    EXPECT_EQ(block->diffuse_color.values[2].r, 2.0f);

    // A copy is all heap blocks and outlives the store.
    QeLeaf *copy = qeGFnewCopyQeLeafDescendant(faces[1]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qeFaceStoreOf(copy), nullptr);

    qeDeleteLeaf(faces[1]);
    qeDeleteLeaf(faces[2]);
    faces[0]->material->diffuse_color.values[0] = {1, 0, 0}; // still held by faces[0]
    qeDeleteLeaf(faces[0]);
    EXPECT_EQ(qeFaceIndex(static_cast<QeFace *>(copy), QE_FACE_COORD_INDEX).values[3], 9);
    EXPECT_EQ(qeFaceIndex(static_cast<QeFace *>(copy), QE_FACE_TEX_COORD_INDEX).values[0], 10);
    EXPECT_EQ(qeFaceNormal(static_cast<QeFace *>(copy), 3).z, 1.0f);
    qeDeleteLeaf(copy);
    EXPECT_TRUE(fe.log.empty());
}

std::vector<int32_t> listOf(const QeFace *face, int which) {
    const QeMFInt32 list = qeFaceIndex(face, which);
    return {list.values, list.values + list.count};
}

// A face of a store written alone gets a block of its own holding its other
// lists as they were, while the store's bytes, which other faces read, stay;
// texture-coordinate indices read from the vertex indices keep reading the
// old ones when those change. Out of memory the face is left as it was.
TEST_F(Leaves, AFaceListWrittenAloneIsTheFacesOwnAndKeepsItsOtherLists) {
    using Ints = std::vector<int32_t>;
    QeFaceStore *store = qeNewFaceStore(0);
    QeMaterial *block = storedBlock(store, 2);
    QeFace *faces[2] = {storedFace(store, block, 0), storedFace(store, block, 1)};
    qeReleaseFaceStore(store);
    int32_t *const stored = faces[0]->lists;

    qeFailAllocationAfter(1);
    bool ok = true;
    EXPECT_EQ(qeSetFaceIndex(faces[0], QE_FACE_COLOR_INDEX, 2, &ok), nullptr);
    qeFailAllocationAfter(0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(faces[0]->lists, stored);
    EXPECT_EQ(listOf(faces[0], QE_FACE_COLOR_INDEX), Ints{});

    int32_t *colors = qeSetFaceIndex(faces[0], QE_FACE_COLOR_INDEX, 2, &ok);
    ASSERT_NE(colors, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Ints(colors, colors + 2), (Ints{0, 0})); // zeroed
    colors[0] = colors[1] = 7;
    int32_t *coords = qeSetFaceIndex(faces[0], QE_FACE_COORD_INDEX, 3);
    ASSERT_NE(coords, nullptr);
    coords[2] = 5;
    EXPECT_EQ(listOf(faces[0], QE_FACE_COORD_INDEX), (Ints{0, 0, 5}));
    EXPECT_EQ(listOf(faces[0], QE_FACE_TEX_COORD_INDEX), (Ints{0, 1, 2, 3}));
    EXPECT_EQ(listOf(faces[0], QE_FACE_COLOR_INDEX), (Ints{7, 7}));
    ASSERT_EQ(faces[0]->normalCount, 4);
    EXPECT_EQ(faces[0]->normalsAlike, 1);
    EXPECT_EQ(qeFaceNormal(faces[0], 3).z, 0.0f);

    // Emptying a list gives no entries and keeps the rest.
    EXPECT_EQ(qeSetFaceNormals(faces[0], 0, &ok), nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(faces[0]->normalCount, 0);
    EXPECT_EQ(faces[0]->normalsAlike, 0);
    ASSERT_NE(qeSetFaceNormals(faces[0], 2), nullptr); // two normals of their own
    EXPECT_EQ(faces[0]->normalsAlike, 0);
    EXPECT_EQ(qeFaceNormals(faces[0]).count, 2);
    EXPECT_EQ(listOf(faces[0], QE_FACE_COLOR_INDEX), (Ints{7, 7}));

    // The other face and the store's bytes are as they were.
    EXPECT_EQ(Ints(stored, stored + 4), (Ints{0, 1, 2, 3}));
    EXPECT_EQ(listOf(faces[1], QE_FACE_COORD_INDEX), (Ints{10, 11, 12, 13}));
    EXPECT_EQ(listOf(faces[1], QE_FACE_TEX_COORD_INDEX), (Ints{10, 11, 12, 13}));
    EXPECT_EQ(qeFaceNormal(faces[1], 3).z, 1.0f);
    qeDeleteLeaf(faces[0]);
    qeDeleteLeaf(faces[1]);
    EXPECT_TRUE(fe.log.empty());
}

// Faces that hold one texture part: a face that writes takes a copy first,
// which borrows the coordinates of the set's store (both parts then copy
// them before writing them) but copies an array a part owns; the others
// keep the part, and whoever lets go last empties it (the leak and
// use-after-free checks see a part freed twice, or never).
TEST_F(Leaves, AFaceWritesOnlyItsOwnCopyOfAPartOthersHold) {
    QeFace *stored[3];
    threeStoredFaces(stored);
    QeTexture *part = stored[0]->texture;
    for (QeFace *face : {stored[1], stored[2]})
        qeShareLeafTexture(face, part);
    EXPECT_EQ(part->holders, 3);

    QeTexture *own = qeOwnLeafTexture(stored[1]);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, part);
    EXPECT_EQ(stored[1]->texture, own);
    EXPECT_EQ(qeOwnLeafTexture(stored[1]), own); // already its own
    EXPECT_EQ(own->holders, 1);
    EXPECT_EQ(part->holders, 2);
    EXPECT_EQ(own->uv.values, part->uv.values);
    EXPECT_EQ(own->uvShared, 2);
    EXPECT_EQ(part->uvShared, 2);
    own->wrapS = 7;
    own->transform.t = {1, 2};
    EXPECT_EQ(part->wrapS, 0u);
    EXPECT_EQ(part->transform.t.x, 0.0f);
    EXPECT_EQ(stored[2]->texture, part);

    // Heap leaves whose part owns its array: the copy gets an array of its own.
    auto *a = static_cast<QeFace *>(qeNewFace());
    auto *b = static_cast<QeFace *>(qeNewFace());
    qeGFinitMFVec2f(&a->texture->uv, 2);
    a->texture->uv.values[1] = {3, 4};
    qeShareLeafTexture(b, a->texture);
    QeTexture *copy = qeOwnLeafTexture(b);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a->texture);
    EXPECT_NE(copy->uv.values, a->texture->uv.values);
    EXPECT_EQ(copy->uvShared, 0);
    ASSERT_EQ(copy->uv.count, 2);
    EXPECT_EQ(copy->uv.values[1].y, 4.0f);

    // The holders go in any order.
    for (QeLeaf *leaf : std::vector<QeLeaf *>{stored[0], a, stored[1], b, stored[2]})
        qeDeleteLeaf(leaf);
    EXPECT_TRUE(fe.log.empty());
}

// A write to a chain copies a part once for the run of leaves that held it
// and leaves a holder outside the chain the part as it was.
TEST_F(Leaves, AWriteToAChainKeepsItsRunsAndSparesOtherHolders) {
    QeObj *obj = object();
    QeFace *f[4];
    for (QeFace *&face : f)
        face = static_cast<QeFace *>(qeNewFace());
    auto *outside = static_cast<QeFace *>(qeNewFace());
    qeShareLeafTexture(f[1], f[0]->texture);
    qeShareLeafTexture(outside, f[0]->texture);
    qeShareLeafTexture(f[3], f[2]->texture);
    QeTexture *first = f[0]->texture;
    for (QeFace *face : f)
        qeAddLeaf(obj, 0, face);

    const QeRT2 moved = {{{2, 0, 0, 2}}, {5, 5}};
    ASSERT_EQ(qeWriteChainTextures(
                  obj->leaf,
                  [](QeTexture *part, const void *value) {
                      part->transform = *static_cast<const QeRT2 *>(value);
                  },
                  &moved),
              0);
    EXPECT_EQ(f[1]->texture, f[0]->texture);
    EXPECT_EQ(f[3]->texture, f[2]->texture);
    EXPECT_NE(f[2]->texture, f[0]->texture);
    for (QeFace *face : f) {
        EXPECT_EQ(face->texture->holders, 2);
        EXPECT_EQ(face->texture->transform.t.y, 5.0f);
        EXPECT_EQ(face->texture->transform.r.m[3], 2.0f);
    }
    EXPECT_NE(f[0]->texture, first);
    EXPECT_EQ(outside->texture, first);
    EXPECT_EQ(first->holders, 1);
    EXPECT_EQ(first->transform.t.y, 0.0f);

    qeDeleteLeaf(outside);
    qeDeleteAllLeaf(obj->leaf);
    obj->leaf = obj->lastLeaf = nullptr;
    qeFreeQeObjTree(obj);
    EXPECT_TRUE(fe.log.empty());
}

TEST_F(Leaves, LeavesAreFoundByTypeAndByIndexDepthFirst) {
    QeObj *top = object();
    qeAddLeaf(top, 0, qeNewSphere());
    QeObj *first = object(top);
    QeObj *second = object(top);
    qeAddLeaf(first, 0, qeNewCubeFaces());
    qeAddLeaf(second, 0, qeNewConeParts(QE_PARTS_ALL, 1, 2));
    QeLeaf *thirdFace = first->leaf->next->next;

    EXPECT_EQ(qeFindLeafByIndex(top, 0), top->leaf);
    EXPECT_EQ(qeFindLeafByIndex(top, 2), thirdFace);
    EXPECT_EQ(qeFindLeafByIndex(top, 7), nullptr);
    EXPECT_EQ(qeFindLeafByIndex(top, -1), nullptr);
    EXPECT_EQ(qeFindLeafByType(top, QE_LEAF_SPHERE), top->leaf);
    EXPECT_EQ(qeFindLeafByType(top, QE_LEAF_CONE_BOTTOM), second->leaf->next);
    EXPECT_EQ(qeFindLeafByType(top, QE_LEAF_LINE), nullptr);
    qeFreeQeObjTree(top);
}

TEST_F(Leaves, TheKindPredicatesFollowTheTypeRanges) {
    struct Case {
        int type;
        int shape, light, camera; // expected answers
    };
    const Case cases[] = {
        {1, 1, 0, 0},  {13, 1, 0, 0}, {14, 0, 0, 0}, {16, 0, 1, 0}, {19, 0, 1, 0},
        {21, 0, 0, 0}, {22, 0, 0, 1}, {24, 0, 0, 1}, {37, 0, 0, 0},
    };
    QeObj *obj = object();
    for (const Case &c : cases) {
        QeLeaf leaf{c.type, 0, nullptr, nullptr, nullptr};
        obj->leaf = &leaf;
        EXPECT_EQ(qeIsShapeLeaf(&leaf), c.shape) << c.type;
        EXPECT_EQ(qeIsLightLeaf(&leaf), c.light) << c.type;
        EXPECT_EQ(qeIsCameraLeaf(&leaf), c.camera) << c.type;
        EXPECT_EQ(qeHasShapeLeaf(obj), c.shape) << c.type;
        EXPECT_EQ(qeHasLightLeaf(obj), c.light) << c.type;
        EXPECT_EQ(qeHasCameraLeaf(obj), c.camera) << c.type;
    }
    obj->leaf = nullptr;
    EXPECT_EQ(qeHasShapeLeaf(obj), 0);
    EXPECT_EQ(qeIsShapeLeaf(nullptr), 0);
    qeFreeQeObjTree(obj);
}

TEST_F(Leaves, CopiedHeadersKeepOnlyTheType) {
    QeObj *obj = object();
    QeLeaf src{QE_LEAF_TOUCH_SENSOR, 7, obj, &src, &src};
    QeLeaf dst{};
    ASSERT_EQ(qeCopyLeaf(&dst, &src), 0);
    EXPECT_EQ(dst.type, QE_LEAF_TOUCH_SENSOR);
    EXPECT_EQ(dst.number, 0);
    EXPECT_EQ(dst.owner, nullptr);
    EXPECT_EQ(dst.next, nullptr);
    EXPECT_EQ(dst.rendering, nullptr);
    qeFreeQeObjTree(obj);
}

TEST_F(Leaves, TheObjectDumpShowsConesCirclesAndFaces) {
    QeObj *obj = object();
    QeLeaf *cone = qeNewConeParts(QE_PARTS_ALL, 2, 3);
    qeAddLeaf(obj, 0, cone);
    QeLeaf *face = qeNewFace();
    qeAddLeaf(obj, 0, face);
    qeAddLeaf(obj, 0, qeNewSphere());

    std::string text;
    qeObjSeam().dumpLeaves(obj, &text);
    const auto *f = static_cast<QeFace *>(face);
    const std::string none = qeFormat("rendering = %p\n", static_cast<void *>(nullptr));
    const std::string expected =
        qeFormat("<pConeSide = %p>\n", static_cast<void *>(cone)) +
        "bottom_radius = 2.000000\nheight = 3.000000\n" + none +
        qeFormat("<pCircle = %p>\n", static_cast<void *>(cone->next)) + "radius = 2.000000\n" +
        none +
        qeFormat("<pFace = %p>\n&lists = %p\n&orthogonal_normal_valid = %p\n&face_type = %p\n",
                 static_cast<const void *>(f), static_cast<const void *>(&f->lists),
                 static_cast<const void *>(&f->orthogonal_normal_valid),
                 static_cast<const void *>(&f->face_type)) +
        "<a QeLeaf .... (dump routine does not support yet)>\n";
    EXPECT_EQ(text, expected);
    qeFreeQeObjTree(obj);
}

} // namespace
