// Tests of the IndexedFaceSet module with its face table and shared vertex
// record: the index lists it prepares, the leaves of both dialects, the
// bindings of the VRML 1.0 state, and what a failed set leaves behind.
#include "pnode_fake.h"

#include "facestore.h"
#include "mwmaterial.h"
#include "mwmvtx.h"
#include "mwvertex.h"
#include "objext.h"
#include "pbinding.h"
#include "pfaceset.h"
#include "pfclass.h"
#include "pfunnode.h"
#include "pftrav.h"
#include "pmat.h"
#include "pshdvtx.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qematerial.h"
#include "qeobj.h"
#include "texmovie.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";
using Ints = std::vector<int>;

std::vector<QeFace *> faces(const ModuleWorld &w) {
    return moduleLeaves<QeFace>(w, QE_LEAF_FACE);
}
std::vector<QeFace *> faces(const QeObj *obj) {
    return moduleLeaves<QeFace>(obj, QE_LEAF_FACE);
}

// Entry i of a face's material list, as the renderer reads it: the face's
// entries start at its first entry of the block its set's faces share, and a
// list shorter than that reads its last entry.
template <class MF> auto entryOf(const QeFace *f, const MF &list, int i = 0) {
    return list.values[std::min(f->materialEntry + i, list.count - 1)];
}
QeSFColor diffuse(const QeFace *f, int i = 0) {
    return entryOf(f, f->material->diffuse_color, i);
}

// A set of faces over six points with three colours, in a Shape; three
// triangles unless coordIndex says otherwise.
std::string threeTriangles(const std::string &fields,
                           const std::string &coordIndex = "0 1 2 -1 3 4 5 -1 0 4 5") {
    return k20 +
           "Shape { geometry IndexedFaceSet {\n"
           " coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, 2 0 0, 3 0 0, 2 1 0] }\n"
           " color Color { color [1 0 0, 0 1 0, 0 0 1] }\n"
           " coordIndex [" +
           coordIndex + "]\n" + fields + "} }\n";
}

TEST(FaceSetIndexLists, FacesAreCountedAndCoordIndexGetsItsLastEnd) {
    ModuleWorld w;
    struct Case {
        Ints coordIndex;
        int faces;
        Ints after;
    } cases[] = {
        {{0, 1, 2, -1, 3, 4, 5}, 2, {0, 1, 2, -1, 3, 4, 5, -1}},
        {{0, 1, 2, -1}, 1, {0, 1, 2, -1}},
        {{0, 1, -1, -1, 2}, 3, {0, 1, -1, -1, 2, -1}},
        {{}, 0, {}},
    };
    for (const Case &c : cases) {
        VpIndexedFaceSet r{};
        moduleFillInts(&r.coordIndex, c.coordIndex);
        EXPECT_EQ(qePFgetNumFaces(&r), c.faces);
        EXPECT_EQ(moduleInts(r.coordIndex), c.after);
        qeGFclearMFInt32(&r.coordIndex);
    }
    EXPECT_TRUE(w.logged("coordIndex has no data in IndexedFaceSet."));
}

// One colour per face without -1: the list becomes index, -1 pairs, and face
// f takes the colour of its own entry, not entry f of the paired list.
TEST(FaceSetIndexLists, PerFaceColorIndexIsPairedAndEachFaceGetsItsColour) {
    ModuleWorld w;
    ASSERT_EQ(w.read(threeTriangles("colorPerVertex FALSE colorIndex [2 0 1]")), 0);
    auto *r = static_cast<VpIndexedFaceSet *>(moduleParseNode(w, qeGEvrmlIndexedFaceSet)->vpRecord);
    EXPECT_EQ(moduleInts(r->colorIndex), (Ints{2, -1, 0, -1, 1, -1}));
    std::vector<QeFace *> f = faces(w);
    ASSERT_EQ(f.size(), 3u);
    const QeSFColor colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int expected[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(moduleInts(qeFaceIndex(f[i], QE_FACE_COLOR_INDEX)), Ints{expected[i]});
        EXPECT_EQ(f[i]->colorPerVertex, 0);
        ASSERT_EQ(qeLeafEntryCount(f[i]), 1);
        EXPECT_EQ(f[i]->faceWord0, qePEbindPerFaceIndexed);
        EXPECT_FLOAT_EQ(diffuse(f[i]).r, colours[expected[i]].r) << i;
        EXPECT_FLOAT_EQ(diffuse(f[i]).g, colours[expected[i]].g) << i;
        EXPECT_FLOAT_EQ(diffuse(f[i]).b, colours[expected[i]].b) << i;
    }
}

// Without colorIndex each face takes its own number's colour, or each vertex
// its coordinate's; both are read without a copy of any list, and a USE of
// the set builds the same faces again.
TEST(FaceSetIndexLists, DefaultColourIndicesFollowTheFacesOrTheCoordinates) {
    const QeSFColor colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    struct Case {
        bool perVertex;
        std::vector<Ints> runs; // each face's colour indices
    } cases[] = {
        {false, {{0}, {1}, {2}}},
        {true, {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}}},
    };
    for (const Case &c : cases) {
        ModuleWorld w;
        const std::string fields = c.perVertex ? "" : "colorPerVertex FALSE";
        ASSERT_EQ(w.read(threeTriangles(fields, "0 1 2 -1 2 1 0 -1 1 2 0") + "Group { children [ " +
                         "Shape { geometry DEF S IndexedFaceSet { coord Coordinate { point [0 0 "
                         "0, 1 0 0, 0 1 0] } color Color { color [1 0 0, 0 1 0, 0 0 1] } " +
                         "coordIndex [0 1 2 -1 2 1 0 -1 1 2 0] " + fields +
                         " } } Shape { geometry USE S } ] }"),
                  0);
        auto *r = static_cast<VpIndexedFaceSet *>(
            moduleParseNode(w, qeGEvrmlIndexedFaceSet)->vpRecord);
        EXPECT_EQ(r->colorIndex.count, 0);
        EXPECT_EQ(r->materialIndex.count, 0);
        const QeMFInt32 &colourIndex = qePFcolorIndexOf(r);
        EXPECT_EQ(colourIndex.values, c.perVertex ? r->coordIndex.values : nullptr);
        EXPECT_EQ(colourIndex.count, c.perVertex ? r->coordIndex.count : 0);
        // No texCoordIndex: each vertex uses its coordinate number, read from
        // coordIndex itself.
        EXPECT_EQ(r->texCoordIndex.count, 0);
        EXPECT_EQ(qePFtexCoordIndexOf(r).values, r->coordIndex.values);
        const std::vector<QeFace *> f = faces(w);
        ASSERT_EQ(f.size(), 9u) << c.perVertex;
        for (size_t i = 0; i < f.size(); ++i) {
            // The first set's faces, then the second set's and its USE's.
            const Ints &run = c.runs[i % 3];
            EXPECT_EQ(moduleInts(qeFaceIndex(f[i], QE_FACE_COLOR_INDEX)), run) << i;
            for (size_t k = 0; k < run.size(); ++k) {
                const QeSFColor want = colours[run[k]];
                EXPECT_EQ(diffuse(f[i], int(k)).r, want.r) << i << " " << k;
                EXPECT_EQ(diffuse(f[i], int(k)).g, want.g) << i << " " << k;
                EXPECT_EQ(diffuse(f[i], int(k)).b, want.b) << i << " " << k;
            }
        }
    }
}

// What a face reads from its record or its set's points takes no entries
// of its block: a colour index that is its own number (counted over the
// faces that got no leaf too), and computed normals that are its plane's.
// Normals the file gives stay stored. A write of the face's lists, and a
// copy of them, keep both as they read before.
TEST(FaceSetIndexLists, FacesHoldNoCopyOfTheirNumberOrTheirPlanesNormal) {
    const std::string points = " coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, 2 0 0, 3 0 0, "
                               "2 1 0] }\n";
    const std::string colours = " color Color { color [1 0 0, 0 1 0, 0 0 1] }\n";
    struct Case {
        const char *fields; // besides the points and colours
        int8_t held;        // how the faces hold their normals
        int stored;         // normals in each face's block
        float z;            // the normals' z, of every face
    } cases[] = {
        {"", QE_FACE_NORMALS_OF_PLANE, 0, 1},
        {"ccw FALSE", QE_FACE_NORMALS_OF_PLANE, 0, -1},
        {"normal Normal { vector [0 0 1] } normalIndex [0 0 0 -1 0 0 0 -1 0 0 0 -1]",
         QE_FACE_NORMALS_ALIKE, 1, 1},
        {"normal Normal { vector [0 0 1] } normalPerVertex FALSE normalIndex [0 0 0]",
         QE_FACE_NORMALS_APART, 1, 1},
    };
    for (const Case &c : cases) {
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + "Shape { geometry IndexedFaceSet {\n" + points + colours +
                         " colorPerVertex FALSE\n coordIndex [0 1 2 -1 0 9 1 -1 3 4 5]\n" +
                         c.fields + "} }\n"),
                  0);
        const std::vector<QeFace *> f = faces(w);
        ASSERT_EQ(f.size(), 2u) << c.fields; // the face with index 9 has none
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(f[i]->indexCount[QE_FACE_COLOR_INDEX], QE_FACE_OWN_NUMBER) << c.fields;
            EXPECT_EQ(moduleInts(qeFaceIndex(f[i], QE_FACE_COLOR_INDEX)), Ints{2 * i}) << c.fields;
            EXPECT_EQ(f[i]->normalsAlike, c.held) << c.fields;
            EXPECT_EQ(qeFaceNormals(f[i]).count, c.stored) << c.fields;
            for (int v = 0; v < f[i]->normalCount; ++v)
                EXPECT_FLOAT_EQ(qeFaceNormal(f[i], v).z, c.z) << c.fields << " " << i;
        }
        EXPECT_FLOAT_EQ(diffuse(f[1]).b, 1.0f) << c.fields; // colour 2, not 1
        // New colours reach each face by its own number.
        auto *colour = reinterpret_cast<QeMwColor *>(
            moduleParseNode(w, qeGEvrmlIndexedFaceSet)->qeObj->attrNodes[QE_SLOT_COLOR]);
        ASSERT_NE(colour, nullptr);
        ASSERT_EQ(colour->color.count, 3);
        colour->color.values[2] = QeSFColor{0.5f, 0.25f, 0};
        ASSERT_EQ(qeGFnotifyIndexedFaceSetChangeColorMaterial(f[0]->owner), 0);
        EXPECT_FLOAT_EQ(diffuse(f[1]).r, 0.5f) << c.fields;
        EXPECT_FLOAT_EQ(diffuse(f[1]).g, 0.25f) << c.fields;
        EXPECT_FLOAT_EQ(diffuse(f[0]).r, 1.0f) << c.fields;
        // A copy of the lists holds both as entries of its own.
        QeFace copy = *f[1];
        ASSERT_EQ(qeCopyFaceLists(&copy, f[1]), 0);
        EXPECT_EQ(moduleInts(qeFaceIndex(&copy, QE_FACE_COLOR_INDEX)), Ints{2}) << c.fields;
        EXPECT_FLOAT_EQ(qeFaceNormal(&copy, 0).z, c.z) << c.fields;
        qeDropFaceLists(&copy);
        // New vertices, turned over: the normal stays as it was.
        int32_t *vertices = qeSetFaceIndex(f[1], QE_FACE_COORD_INDEX, 3);
        ASSERT_NE(vertices, nullptr);
        const int32_t turned[2][3] = {{5, 4, 3}, {3, 4, 5}}; // against the face's way
        std::copy(turned[c.z > 0 ? 0 : 1], turned[c.z > 0 ? 0 : 1] + 3, vertices);
        EXPECT_EQ(moduleInts(qeFaceIndex(f[1], QE_FACE_COLOR_INDEX)), Ints{2}) << c.fields;
        for (int v = 0; v < f[1]->normalCount; ++v)
            EXPECT_FLOAT_EQ(qeFaceNormal(f[1], v).z, c.z) << c.fields;
        EXPECT_FLOAT_EQ(qeFacePlaneNormal(f[1]).z, -c.z) << c.fields;
    }
}

TEST(FaceSetIndexLists, TooShortPerFaceListIsReportedAndKept) {
    ModuleWorld w;
    ASSERT_EQ(w.read(threeTriangles("colorPerVertex FALSE colorIndex [0 1]")), 0);
    auto *r = static_cast<VpIndexedFaceSet *>(moduleParseNode(w, qeGEvrmlIndexedFaceSet)->vpRecord);
    EXPECT_TRUE(w.logged("colorIndex number is bad."));
    EXPECT_EQ(moduleInts(r->colorIndex), (Ints{0, 1}));
}

TEST(FaceSetIndexLists, EmptyCoordIndexBuildsNoObject) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { geometry IndexedFaceSet {"
                           " coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } } }"),
              0);
    EXPECT_TRUE(w.logged("coordIndex has no data in IndexedFaceSet."));
    EXPECT_TRUE(w.logged("Line 2: no faces?"));
    EXPECT_TRUE(w.logged("no face generated."));
    EXPECT_TRUE(faces(w).empty());
    EXPECT_EQ(moduleParseNode(w, qeGEvrmlIndexedFaceSet)->qeObj, nullptr);
}

// ---- VRML 2.0 leaves ----

TEST(FaceSetVrml2, TwoFacesShareOneRecordOfTheCoordinatePoints) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { geometry IndexedFaceSet {"
                           " coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }"
                           " coordIndex [0 1 2 -1 0 2 3] } }"),
              0);
    VpNodeList *node = moduleParseNode(w, qeGEvrmlIndexedFaceSet);
    ASSERT_NE(node->qeObj, nullptr);
    std::vector<QeFace *> f = faces(node->qeObj);
    ASSERT_EQ(f.size(), 2u);
    auto *info =
        static_cast<QeSharedVertexInfo *>(qeGetObjExtension(node->qeObj, QE_EXT_INDEXED_FACE_SET));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->points.count, 4);
    EXPECT_FLOAT_EQ(info->points.values[2].x, 1.0f);
    EXPECT_FLOAT_EQ(info->points.values[2].y, 1.0f);
    EXPECT_EQ(info->ccw, 1);
    EXPECT_EQ(info->solid, 1);
    EXPECT_EQ(info->normalsGiven, 0);
    EXPECT_EQ(moduleInts(qeFaceIndex(f[0], QE_FACE_COORD_INDEX)), (Ints{0, 1, 2}));
    EXPECT_EQ(moduleInts(qeFaceIndex(f[1], QE_FACE_COORD_INDEX)), (Ints{0, 2, 3}));
    // Both records and every list they have lie in the set's one store, they
    // share the set's material block, and their texture coordinates are
    // marked as borrowed.
    QeFaceStore *store = qeFaceStoreOf(f[0]);
    ASSERT_NE(store, nullptr);
    for (QeFace *face : f) {
        EXPECT_EQ(qeFaceStoreOf(face), store);
        for (const void *list : {static_cast<const void *>(face->lists),
                                 static_cast<const void *>(face->texture->uv.values),
                                 static_cast<const void *>(face->material->diffuse_color.values)})
            EXPECT_TRUE(qeFaceStoreHolds(store, list));
        EXPECT_TRUE(qeFaceStoreHolds(store, face->material));
        EXPECT_EQ(face->material, f[0]->material);
        EXPECT_NE(face->flags & QE_LEAF_SHARED_MATERIAL, 0u);
        // 2: the other face uses the same coordinates.
        EXPECT_EQ(face->texture->uvShared, 2);
        // Without texCoordIndex the coordinate indices stand in, taking no
        // entries of their own.
        EXPECT_EQ(face->indexCount[QE_FACE_TEX_COORD_INDEX], QE_FACE_SAME_AS_COORD);
        EXPECT_EQ(moduleInts(qeFaceIndex(face, QE_FACE_TEX_COORD_INDEX)),
                  moduleInts(qeFaceIndex(face, QE_FACE_COORD_INDEX)));
        EXPECT_EQ(face->coord, &info->points);
        EXPECT_EQ(face->faceWord0, qePEbindOverall);
        EXPECT_EQ(face->faceWord1, qePEbindPerVertexIndexed);
        ASSERT_EQ(face->normalCount, 3);
        // Computed flat: the face's plane gives them, none is stored.
        EXPECT_EQ(face->normalsAlike, QE_FACE_NORMALS_OF_PLANE);
        EXPECT_EQ(qeFaceNormals(face).count, 0);
        EXPECT_FLOAT_EQ(qeFaceNormal(face, 2).z, 1.0f); // the flat normal of the face
    }
    auto *coord = reinterpret_cast<QeMwCoordinate *>(node->qeObj->attrNodes[QE_SLOT_COORDINATE]);
    ASSERT_NE(coord, nullptr);
    EXPECT_EQ(coord->point.count, 4);
}

TEST(FaceSetVrml2, CcwFalseReversesTheVerticesButNotTheIndexLists) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { geometry IndexedFaceSet { ccw FALSE"
                           " coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }"
                           " color Color { color [1 0 0, 0 1 0, 0 0 1, 1 1 1] }"
                           " normal Normal { vector [0 0 1, 0 0 -1] }"
                           " texCoord TextureCoordinate { point [0 0, 1 0, 1 1, 0 1] }"
                           " coordIndex [0 1 2 3 -1] colorIndex [3 2 1 0 -1]"
                           " normalIndex [0 1 1 0 -1] texCoordIndex [1 2 3 0 -1] } }"),
              0);
    std::vector<QeFace *> f = faces(w);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(moduleInts(qeFaceIndex(f[0], QE_FACE_COORD_INDEX)), (Ints{3, 2, 1, 0}));
    EXPECT_EQ(moduleInts(qeFaceIndex(f[0], QE_FACE_COLOR_INDEX)), (Ints{3, 2, 1, 0}));
    EXPECT_EQ(moduleInts(qeFaceIndex(f[0], QE_FACE_NORMAL_INDEX)), (Ints{0, 1, 1, 0}));
    EXPECT_EQ(moduleInts(qeFaceIndex(f[0], QE_FACE_TEX_COORD_INDEX)), (Ints{1, 2, 3, 0}));
    // The per-vertex normals and texture coordinates follow the reversed
    // vertices: vertex 0 is point 3.
    EXPECT_EQ(qeLeafEntryCount(f[0]), 4);
    EXPECT_FLOAT_EQ(qeFaceNormal(f[0], 0).z, 1.0f);      // normalIndex entry of point 3: 0
    EXPECT_FLOAT_EQ(qeFaceNormal(f[0], 1).z, -1.0f);     // of point 2: 1
    EXPECT_FLOAT_EQ(f[0]->texture->uv.values[0].y, 0.0f); // texCoordIndex of point 3: (0 0)
    EXPECT_FLOAT_EQ(f[0]->texture->uv.values[1].x, 0.0f); // of point 2: (0 1)
    EXPECT_FLOAT_EQ(f[0]->texture->uv.values[1].y, 1.0f);
    auto *info = static_cast<QeSharedVertexInfo *>(qeGetObjExtension(
        moduleParseNode(w, qeGEvrmlIndexedFaceSet)->qeObj, QE_EXT_INDEXED_FACE_SET));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ccw, 0);
    EXPECT_EQ(info->normalsGiven, 1);
}

// The Color node's colours reach the leaves; the Material's parse record,
// which another Shape uses, keeps its own colour.
TEST(FaceSetVrml2, ColoursMakeOneMaterialEachAndLeaveTheSharedMaterialAlone) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { appearance Appearance { material DEF M Material {"
                           " diffuseColor 1 0 0 shininess 0.5 } }"
                           " geometry IndexedFaceSet {"
                           " coord DEF C Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }"
                           " color Color { color [0 1 0, 0 0 1, 1 1 0, 0 1 1] }"
                           " coordIndex [0 1 2 3] } }\n"
                           "Shape { appearance Appearance { material USE M }"
                           " geometry IndexedFaceSet { coord USE C coordIndex [0 1 2] } }\n"),
              0);
    auto *m = static_cast<VpMaterial *>(moduleParseNode(w, qeGEvrmlMaterial)->vpRecord);
    ASSERT_EQ(m->diffuseColor.count, 1);
    EXPECT_FLOAT_EQ(m->diffuseColor.values[0].r, 1.0f);
    std::vector<QeFace *> f = faces(w);
    ASSERT_EQ(f.size(), 2u);
    ASSERT_EQ(qeLeafEntryCount(f[0]), 4);
    EXPECT_EQ(f[0]->faceWord0, qePEbindPerVertexIndexed);
    EXPECT_FLOAT_EQ(diffuse(f[0], 0).g, 1.0f);
    EXPECT_FLOAT_EQ(diffuse(f[0], 3).b, 1.0f);
    EXPECT_FLOAT_EQ(entryOf(f[0], f[0]->material->shininess, 3), 0.5f);
    ASSERT_EQ(qeLeafEntryCount(f[1]), 1);
    EXPECT_FLOAT_EQ(diffuse(f[1]).r, 1.0f);
    EXPECT_FLOAT_EQ(diffuse(f[1]).g, 0.0f);
    // Without texture coordinates every vertex gets (0, 0).
    for (QeFace *face : f) {
        ASSERT_EQ(face->texture->uv.count, qeFaceIndex(face, QE_FACE_COORD_INDEX).count);
        for (int v = 0; v < face->texture->uv.count; ++v) {
            EXPECT_EQ(face->texture->uv.values[v].x, 0.0f);
            EXPECT_EQ(face->texture->uv.values[v].y, 0.0f);
        }
    }
}

// Faces of one set with a colour each share one material block, each face
// its own entry of the diffuse colours, and their (0, 0) texture
// coordinates; a setting on one face gives it a block of its own and
// changes that face only.
TEST(FaceSetVrml2, FacesShareTheirSetsMaterialBlockUntilOneIsSet) {
    ModuleWorld w;
    ASSERT_EQ(w.read(threeTriangles("colorPerVertex FALSE colorIndex [0 1 2]")), 0);
    std::vector<QeFace *> f = faces(w);
    ASSERT_EQ(f.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f[i]->material, f[0]->material);
        EXPECT_EQ(f[i]->materialEntry, i);
        EXPECT_EQ(f[i]->texture->uv.values, f[0]->texture->uv.values);
        EXPECT_EQ(f[i]->texture->uvShared, 2);
    }
    // The lists the Material alone gives hold one entry for all.
    EXPECT_EQ(f[0]->material->diffuse_color.count, 3);
    EXPECT_EQ(f[0]->material->specular_color.count, 1);
    EXPECT_EQ(f[0]->material->numMaterials, 3);
    EXPECT_FLOAT_EQ(diffuse(f[0]).r, 1.0f);
    EXPECT_FLOAT_EQ(diffuse(f[1]).g, 1.0f);
    EXPECT_FLOAT_EQ(diffuse(f[2]).b, 1.0f);

    QeSFColor red = {0.5f, 0, 0};
    QeMFColor one{};
    one.count = 1;
    one.values = &red;
    qeSetLeafSpecularColor(f[1], &one); // the answer is the renderer's
    EXPECT_NE(f[1]->material, f[0]->material);
    EXPECT_EQ(f[1]->flags & QE_LEAF_SHARED_MATERIAL, 0u);
    EXPECT_EQ(f[1]->materialEntry, 0);
    EXPECT_EQ(f[1]->material->numMaterials, 1);
    EXPECT_FLOAT_EQ(f[1]->material->specular_color.values[0].r, 0.5f);
    EXPECT_FLOAT_EQ(entryOf(f[0], f[0]->material->specular_color).r, 0.0f);
    EXPECT_FLOAT_EQ(entryOf(f[2], f[2]->material->specular_color).r, 0.0f);
    EXPECT_FLOAT_EQ(diffuse(f[1]).g, 1.0f); // the face's other entries came along
    EXPECT_FLOAT_EQ(diffuse(f[2]).b, 1.0f); // and the next face keeps its own
}

// A run of faces whose texture parts say the same holds one part, cut from
// the set's store and counting its holders; a face that differs (other
// coordinates, another count of them) starts a new run, and a face with a
// movie keeps a part of its own, as each plays its own movie.
TEST(FaceSetVrml2, ARunOfEqualFacesHoldsOneTexturePart) {
    struct Case {
        const char *what;
        std::string world;
        Ints runs; // face i holds the part of run runs[i]
    } cases[] = {
        {"untextured", threeTriangles("colorPerVertex FALSE colorIndex [0 1 2]"), {0, 0, 0}},
        {"a picture, no coordinates",
         threeTriangles("colorPerVertex FALSE colorIndex [0 1 2 0 1]",
                        "0 1 2 -1 3 4 5 -1 0 4 5 -1 0 1 2 3 -1 3 4 5"),
         {0, 0, 0, 1, 2}},
        {"coordinates of each face",
         threeTriangles("colorPerVertex FALSE"
                        " texCoord TextureCoordinate { point [0 0, 1 0, 0 1] }"
                        " texCoordIndex [0 1 2 -1 1 2 0 -1 0 1 2]"),
         {0, 1, 2}},
        {"the same coordinates",
         threeTriangles("colorPerVertex FALSE"
                        " texCoord TextureCoordinate { point [0 0, 1 0, 0 1] }"
                        " texCoordIndex [0 1 2 -1 0 1 2 -1 0 1 2]"),
         {0, 0, 0}},
        {"a movie", threeTriangles("colorPerVertex FALSE"), {0, 1, 2}},
    };
    for (Case &c : cases) {
        ModuleWorld w;
        w.write("t.bmp", "x");
        w.write("m.avi", "x");
        std::string world = c.world;
        const std::string shape = "Shape { ";
        if (std::string(c.what) == "a movie")
            world.insert(world.find(shape) + shape.size(),
                         "appearance Appearance { texture MovieTexture { url \"m.avi\" } } ");
        else if (std::string(c.what) != "untextured")
            world.insert(world.find(shape) + shape.size(),
                         "appearance Appearance { texture ImageTexture { url \"t.bmp\" } } ");
        ASSERT_EQ(w.read(world), 0) << c.what;
        std::vector<QeFace *> f = faces(w);
        ASSERT_EQ(f.size(), c.runs.size()) << c.what;
        for (size_t i = 0; i < f.size(); ++i) {
            const QeTexture *part = f[i]->texture;
            ASSERT_NE(part, nullptr) << c.what << i;
            EXPECT_TRUE(qeFaceStoreHolds(qeFaceStoreOf(f[i]), part)) << c.what << i;
            const int run = c.runs[i];
            const auto holders = std::count(c.runs.begin(), c.runs.end(), run);
            EXPECT_EQ(part->holders, holders) << c.what << i;
            const size_t first = std::find(c.runs.begin(), c.runs.end(), run) - c.runs.begin();
            EXPECT_EQ(part, f[first]->texture) << c.what << i;
            if (i > 0 && run != c.runs[i - 1]) {
                EXPECT_NE(part, f[i - 1]->texture) << c.what << i;
            }
            EXPECT_EQ(part->picture != nullptr, std::string(c.what) != "untextured") << c.what;
            EXPECT_EQ(part->movie != nullptr, std::string(c.what) == "a movie") << c.what;
            // A movie, and its record through its first movie, name the part
            // the face holds.
            if (part->movie) {
                EXPECT_EQ(part->movie->texture, part) << i;
                ASSERT_NE(part->movie->movieTexture, nullptr) << i;
                EXPECT_EQ(part->movie->movieTexture->texture, f[0]->texture) << i;
            }
            EXPECT_EQ(part->uv.count, qeFaceIndex(f[i], QE_FACE_COORD_INDEX).count) << c.what << i;
        }
    }
}

TEST(FaceSetVrml2, FaceWithABadIndexLosesOnlyItsOwnLeaf) {
    ModuleWorld w;
    ASSERT_EQ(w.read(threeTriangles("colorIndex [0 0 0 -1 1 1 1 -1 2 2 2 -1]",
                                    "0 1 2 -1 3 99 5 -1 0 4 5")),
              0);
    std::vector<QeFace *> f = faces(w);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_TRUE(w.logged("Invalid coordIndex."));
    EXPECT_FALSE(w.logged("order is bad"));
    EXPECT_EQ(moduleInts(qeFaceIndex(f[0], QE_FACE_COLOR_INDEX)), (Ints{0, 0, 0}));
    EXPECT_EQ(moduleInts(qeFaceIndex(f[1], QE_FACE_COLOR_INDEX)), (Ints{2, 2, 2}));
    EXPECT_EQ(moduleInts(qeFaceIndex(f[1], QE_FACE_TEX_COORD_INDEX)), (Ints{0, 4, 5}));
    EXPECT_FLOAT_EQ(diffuse(f[1], 0).b, 1.0f);
}

// A set past the bound of a shape keeps the faces before it, a set past
// what is left of the world's keeps what fits, with one message a load; the
// faces are counted by their vertices.
TEST(FaceSetVrml2, FacesPastTheBoundOfAShapeOrAWorldAreLeftOut) {
    const std::string twoSets = threeTriangles("") + threeTriangles("").substr(k20.size());
    const struct {
        const char *what;
        std::string world;
        long long shape, whole; // the bounds, in vertices
        size_t kept;            // the faces of the world
        const char *message;    // its end
    } cases[] = {
        {"a shape", threeTriangles(""), 7, 100, 2,
         "one shape; the set keeps its first 2 faces of 3"},
        {"a world", twoSets, 9, 10, 3, "one world; the set keeps its first 0 faces of 3"},
        {"within both", twoSets, 9, 18, 6, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        qePFsetFaceVertexBounds(c.shape, c.whole);
        qePFstartInstanceBudget(nullptr);
        ModuleWorld w;
        ASSERT_EQ(w.read(c.world), 0);
        EXPECT_EQ(faces(w).size(), c.kept);
        EXPECT_EQ(w.logged("too many faces for"), c.message != nullptr);
        if (c.message) EXPECT_TRUE(w.logged(c.message));
    }
    qePFsetFaceVertexBounds(0, 0);
    qePFstartInstanceBudget(nullptr);
}

TEST(FaceSetVrml2, EmptyFaceIsPassedOverSilently) {
    ModuleWorld w;
    ASSERT_EQ(w.read(threeTriangles("colorIndex [0 0 0 -1 -1 2 2 2 -1]", "0 1 2 -1 -1 3 4 5 -1")),
              0);
    std::vector<QeFace *> f = faces(w);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_FALSE(w.logged("cannot allocate memory for uv."));
    EXPECT_EQ(moduleInts(qeFaceIndex(f[1], QE_FACE_COORD_INDEX)), (Ints{3, 4, 5}));
    EXPECT_EQ(moduleInts(qeFaceIndex(f[1], QE_FACE_COLOR_INDEX)), (Ints{2, 2, 2}));
}

TEST(FaceSetVrml2, GivenNormalsWithoutIndicesFollowTheCoordinatesOrTheFaces) {
    for (bool perVertex : {true, false}) {
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + "Shape { geometry IndexedFaceSet {" +
                         (perVertex ? "" : " normalPerVertex FALSE") +
                         " coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }"
                         " normal Normal { vector [1 0 0, 0 1 0, 0 0 1, 0 0 -1] }"
                         " coordIndex [2 1 0 -1 0 2 3] } }"),
                  0);
        std::vector<QeFace *> f = faces(w);
        ASSERT_EQ(f.size(), 2u);
        if (perVertex) {
            ASSERT_EQ(f[0]->normalCount, 3);
            EXPECT_EQ(f[0]->normalsAlike, 0);
            EXPECT_FLOAT_EQ(qeFaceNormal(f[0], 0).z, 1.0f); // vector 2 for point 2
            EXPECT_FLOAT_EQ(qeFaceNormal(f[0], 2).x, 1.0f); // vector 0 for point 0
            EXPECT_FLOAT_EQ(qeFaceNormal(f[1], 2).z, -1.0f);
        } else {
            ASSERT_EQ(f[1]->normalCount, 1);
            EXPECT_FLOAT_EQ(qeFaceNormal(f[0], 0).x, 1.0f);
            EXPECT_FLOAT_EQ(qeFaceNormal(f[1], 0).y, 1.0f);
        }
    }
}

TEST(FaceSetVrml2, OutsideAShapeNothingIsBuilt) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 +
                     "Group { children [ IndexedFaceSet {"
                     " coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2] } ] }"),
              0);
    EXPECT_TRUE(faces(w).empty());
}

// ---- the element stack ----

struct HandSet {
    ModuleWorld w;
    VpNodeList *shape = w.node(qeGEvrmlShape, qePEversion20);

    // A face set in the shape with its own Coordinate child.
    VpNodeList *faceSet(const std::vector<QeSFVec3f> &points, const Ints &coordIndex) {
        VpNodeList *set = w.node(qeGEvrmlIndexedFaceSet, qePEversion20, shape);
        VpNodeList *coord = w.node(qeGEvrmlCoordinate, qePEversion20, set);
        moduleFill(&static_cast<VpCoordinate3 *>(coord->vpRecord)->list, points);
        auto *r = static_cast<VpIndexedFaceSet *>(set->vpRecord);
        r->coord = VpSFNode{1, coord, 0};
        moduleFillInts(&r->coordIndex, coordIndex);
        return set;
    }
    std::vector<int> counts() const {
        std::vector<int> out;
        for (int kind : {qePEelementCoordinate3, qePEelementColor, qePEelementNormal,
                         qePEelementTextureCoordinate2})
            out.push_back(qePFgetVpElementCount(kind));
        return out;
    }
};

const std::vector<QeSFVec3f> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST(FaceSetElements, ASetThatBuildsNothingPopsWhatItsChildrenPushed) {
    HandSet h;
    const std::vector<int> before = h.counts();
    VpNodeList *bad = h.faceSet(kTriangle, {7, 8, 9});
    ASSERT_EQ(qePFtraverseNode(bad), 0);
    EXPECT_EQ(bad->qeObj, nullptr);
    EXPECT_EQ(h.counts(), before);
    VpNodeList *good = h.faceSet({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2});
    ASSERT_EQ(qePFtraverseNode(good), 0);
    ASSERT_NE(good->qeObj, nullptr);
    EXPECT_EQ(h.counts(), before);
    auto *coord = reinterpret_cast<QeMwCoordinate *>(good->qeObj->attrNodes[QE_SLOT_COORDINATE]);
    ASSERT_NE(coord, nullptr);
    EXPECT_FLOAT_EQ(coord->point.values[1].x, 2.0f);
}

TEST(FaceSetElements, RunningOutOfMemoryAnywhereLeavesTheStackAsItWas) {
    for (int failAfter = 1; failAfter < 120; ++failAfter) {
        HandSet h;
        const std::vector<int> before = h.counts();
        VpNodeList *set =
            h.faceSet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, -1, 0, 2, 3});
        qeFailAllocationAfter(failAfter);
        qePFtraverseNode(set);
        qeFailAllocationAfter(0);
        EXPECT_EQ(h.counts(), before) << failAfter;
        if (!set->qeObj) continue;
        auto *info = static_cast<QeSharedVertexInfo *>(
            qeGetObjExtension(set->qeObj, QE_EXT_INDEXED_FACE_SET));
        for (QeFace *f : faces(set->qeObj))
            EXPECT_EQ(f->coord, info ? &info->points : nullptr) << failAfter;
    }
}

// Three faces of 400, 399 and 400 vertices with a colour, a normal and a
// texture coordinate per vertex: lists of other lengths than the face before
// cannot be shared, so the faces take more than the set's first estimate of
// its store and need a second block.
std::string threeLargeFaces() {
    std::string points, colours, normals, index, shorter;
    for (int i = 0; i < 400; ++i) {
        const double a = 6.283185307179586 * i / 400;
        points += std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0,";
        colours += "1 " + std::to_string(i / 400.0) + " 0,";
        normals += "0 0 1,";
        index += std::to_string(i) + " ";
        if (i < 399) shorter += std::to_string(i) + " ";
    }
    index += "-1 ";
    shorter += "-1 ";
    return k20 + "Shape { geometry IndexedFaceSet {\n coord Coordinate { point [" + points +
           "] }\n color Color { color [" + colours + "] }\n normal Normal { vector [" + normals +
           "] }\n texCoord TextureCoordinate { point [0 0, 1 0, 1 1] }\n coordIndex [" + index +
           shorter + index + "] } }\n";
}

TEST(FaceSetElements, RunningOutOfMemoryInTheFaceBuildLeavesNoPartOfTheSet) {
    const std::string text = threeLargeFaces();
    {
        ModuleWorld w;
        ASSERT_EQ(w.read(text), 0);
        ASSERT_EQ(faces(w).size(), 3u);
    }
    bool cut = false; // a run lost the set to memory
    // The traversal of the set makes about forty allocations.
    for (int failAfter = 1; failAfter < 60; ++failAfter) {
        ModuleWorld w;
        ASSERT_EQ(w.parse(text), 0);
        qeFailAllocationAfter(failAfter);
        trvWorldVRML(w.head, "r.wrl");
        qeFailAllocationAfter(0);
        const size_t made = faces(w).size();
        // A set is drawn whole or not at all: a face lost to memory would
        // leave a hole the file does not have.
        EXPECT_TRUE(made == 0 || made == 3) << failAfter << ": " << made;
        cut = cut || w.logged("out of memory at face");
    }
    EXPECT_TRUE(cut);
}

TEST(FaceSetIndexLists, AQuarterMillionCoordIndexEntriesAreReadAndBuilt) {
    // The values of a long list grow one array, never a buffer on the stack.
    std::string index;
    index.reserve(2500000);
    for (int i = 0; i < 50000; ++i)
        index += "0 1 2 3 -1\n";
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { geometry IndexedFaceSet {\n"
                           " coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }\n"
                           " coordIndex [" +
                     index + "] } }\n"),
              0);
    const std::vector<QeFace *> f = faces(w);
    ASSERT_EQ(f.size(), 50000u);
    EXPECT_EQ(moduleInts(qeFaceIndex(f.back(), QE_FACE_COORD_INDEX)), (Ints{0, 1, 2, 3}));
}

TEST(FaceSetIndexLists, EveryFaceOfAVeryLargeSetKeepsItsOwnVerticesAndColour) {
    // So many faces that the table the set is built from gives its first
    // pages back while the last faces are still to come.
    constexpr int kFaces = 160000;
    std::string points, index, colours;
    for (int p = 0; p < 8; ++p)
        points += std::to_string(std::cos(p * 0.785398)) + " " +
                  std::to_string(std::sin(p * 0.785398)) + " 0,\n";
    index.reserve(size_t(kFaces) * 10);
    colours.reserve(size_t(kFaces) * 2);
    for (int f = 0; f < kFaces; ++f) {
        index += std::to_string(f % 8) + " " + std::to_string((f + 1) % 8) + " " +
                 std::to_string((f + 3) % 8) + " -1\n";
        colours += std::to_string(f % 3) + "\n";
    }
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { geometry IndexedFaceSet {\n coord Coordinate { point [" +
                     points + "] }\n color Color { color [1 0 0, 0 1 0, 0 0 1] }\n"
                              " colorPerVertex FALSE\n coordIndex [" +
                     index + "]\n colorIndex [" + colours + "] } }\n"),
              0);
    const std::vector<QeFace *> f = faces(w);
    ASSERT_EQ(f.size(), size_t(kFaces));
    int wrong = 0;
    for (int i = 0; i < kFaces && wrong < 5; ++i) {
        const Ints want{i % 8, (i + 1) % 8, (i + 3) % 8};
        const QeSFColor c = diffuse(f[size_t(i)]);
        const QeSFColor wantColour{i % 3 == 0 ? 1.0f : 0, i % 3 == 1 ? 1.0f : 0,
                                   i % 3 == 2 ? 1.0f : 0};
        const bool ok = moduleInts(qeFaceIndex(f[size_t(i)], QE_FACE_COORD_INDEX)) == want &&
                        c.r == wantColour.r && c.g == wantColour.g && c.b == wantColour.b &&
                        qeFaceNormal(f[size_t(i)], 0).z > 0.99f;
        if (!ok) ADD_FAILURE() << "face " << i, ++wrong;
    }
}

// ---- VRML 1.0 ----

// A face set over the VRML 1.0 state, its elements pushed by hand.
struct Vrml1 : ModuleVrml1State {
    void colours(const std::vector<QeSFColor> &c) {
        VpNodeList *n = w.node(qeGEvrmlMaterial, qePEversion10);
        moduleFill(&static_cast<VpMaterial *>(n->vpRecord)->diffuseColor, c);
        ASSERT_EQ(qePFtraverseNode(n), 0);
    }
    // The set, traversed: its node.
    VpNodeList *faceSet(const Ints &coordIndex, const Ints &materialIndex = {-1},
                        const Ints &normalIndex = {-1}) {
        VpNodeList *n = w.node(qeGEvrmlIndexedFaceSet, qePEversion10);
        auto *r = static_cast<VpIndexedFaceSet *>(n->vpRecord);
        moduleFillInts(&r->coordIndex, coordIndex);
        moduleFillInts(&r->materialIndex, materialIndex);
        moduleFillInts(&r->normalIndex, normalIndex);
        qePFtraverseNode(n);
        return n;
    }
};

std::vector<QeSFVec3f> tenPoints() {
    std::vector<QeSFVec3f> p;
    for (int i = 0; i < 10; ++i)
        p.push_back(QeSFVec3f{float(i), float(i * i), 0});
    return p;
}

TEST(FaceSetVrml1, SharedVerticesAreNumberedInOrderOfFirstUse) {
    Vrml1 s;
    s.points(tenPoints());
    VpNodeList *n = s.faceSet({5, 9, 2, -1, 9, 5, 7, -1});
    ASSERT_NE(n->qeObj, nullptr);
    std::vector<QeFace *> f = faces(n->qeObj);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(moduleInts(qeFaceIndex(f[0], QE_FACE_COORD_INDEX)), (Ints{0, 1, 2}));
    EXPECT_EQ(moduleInts(qeFaceIndex(f[1], QE_FACE_COORD_INDEX)), (Ints{1, 0, 3}));
    auto *info =
        static_cast<QeSharedVertexInfo *>(qeGetObjExtension(n->qeObj, QE_EXT_INDEXED_FACE_SET));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->points.count, 4);
    const int used[] = {5, 9, 2, 7};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(info->points.values[i].x, float(used[i])) << i;
    EXPECT_FLOAT_EQ(info->creaseAngle, 0.5f);
    for (QeFace *face : f) {
        EXPECT_EQ(face->coord, &info->points);
        EXPECT_EQ(face->texture->uv.count, 3); // the single default (0, 0), per vertex
    }
    EXPECT_EQ(qePFcountCoordIndices(), 0); // the hash went with the set
}

TEST(FaceSetVrml1, EveryIndexLandsInABucket) {
    for (int32_t k : {0, 1, 498, 499, 70000, 46341, INT_MAX, -1, INT_MIN})
        EXPECT_LT(qePFhashCoordIndex(&k), 499u) << k;
    int32_t k = 70000;
    EXPECT_EQ(qePFhashCoordIndex(&k), uint32_t(4900000000ull % 4294967296ull % 499));
}

TEST(FaceSetVrml1, DefaultCoordIndexMakesAOneVertexFace) {
    Vrml1 s;
    s.points({{1, 2, 3}});
    VpNodeList *n = s.w.node(qeGEvrmlIndexedFaceSet, qePEversion10);
    ASSERT_EQ(qePFtraverseNode(n), 0);
    std::vector<QeFace *> f = faces(n->qeObj);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(s.w.logged("Line 1: 1 found a face with less than three vertices."));
    EXPECT_TRUE(s.w.logged("a face has less than three vertices."));
    ASSERT_EQ(f[0]->normalCount, 1);
    EXPECT_EQ(qeFaceNormal(f[0], 0).z, 0.0f);
}

// A Material whose lists differ entry by entry gives each face its own
// entries of every list: the set's shared block holds a list at full length
// from the first entry that differs, and a face's own copy takes the same
// entries.
TEST(FaceSetVrml1, ListsThatDifferByEntryKeepEachFacesEntries) {
    Vrml1 s;
    s.points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    VpNodeList *m = s.w.node(qeGEvrmlMaterial, qePEversion10);
    auto *mat = static_cast<VpMaterial *>(m->vpRecord);
    moduleFill(&mat->diffuseColor, std::vector<QeSFColor>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    const std::vector<float> shine = {0.1f, 0.1f, 0.9f}; // the first two agree
    moduleFill(&mat->shininess, shine);
    ASSERT_EQ(qePFtraverseNode(m), 0);
    s.bindMaterial(qePEbindPerFaceIndexed);
    VpNodeList *n = s.faceSet({0, 1, 2, -1, 2, 1, 0, -1, 0, 2, 1}, {1, 0, 2});
    std::vector<QeFace *> f = faces(n->qeObj);
    ASSERT_EQ(f.size(), 3u);
    const int picked[] = {1, 0, 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f[i]->material, f[0]->material);
        EXPECT_FLOAT_EQ(entryOf(f[i], f[i]->material->shininess), shine[size_t(picked[i])]) << i;
        EXPECT_FLOAT_EQ(diffuse(f[i]).r + 2 * diffuse(f[i]).g + 3 * diffuse(f[i]).b,
                        float(picked[i] + 1))
            << i;
    }
    EXPECT_EQ(f[0]->material->shininess.count, 3);
    EXPECT_EQ(f[0]->material->specular_color.count, 1); // every entry agrees

    QeMaterial own{};
    ASSERT_EQ(qeCopyLeafEntries(&own, f[2]), 0);
    EXPECT_EQ(own.numMaterials, 1);
    EXPECT_FLOAT_EQ(own.shininess.values[0], 0.9f);
    EXPECT_FLOAT_EQ(own.diffuse_color.values[0].b, 1.0f);
    qeDeleteMaterial(&own);
}

// How the MaterialBinding codes reach the leaves of two triangles over
// points 0 1 2 and 2 1 0, with three material colours.
TEST(FaceSetVrml1, MaterialBindingsGiveTheLeavesTheirColours) {
    const QeSFColor red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
    struct Case {
        const char *name;
        int code;                                    // -1: no MaterialBinding
        Ints materialIndex;                          // the set's list
        int leafBinding;                             // the leaves' material binding
        std::vector<std::vector<QeSFColor>> colours; // per leaf
    } cases[] = {
        {"none", -1, {-1}, qePEbindOverall, {{red}, {red}}},
        {"DEFAULT", qePEbindDefault, {-1}, qePEbindOverall, {{red}, {red}}},
        {"PER_FACE", qePEbindPerFace, {-1}, qePEbindPerFaceIndexed, {{red}, {green}}},
        {"PER_FACE_INDEXED, negative",
         qePEbindPerFaceIndexed,
         {-1, 2},
         qePEbindPerFaceIndexed,
         {{red}, {blue}}},
        {"PER_VERTEX",
         qePEbindPerVertex,
         {-1},
         qePEbindPerVertexIndexed,
         {{red, green, blue}, {red, green, blue}}},
        {"PER_VERTEX_INDEXED, default index",
         qePEbindPerVertexIndexed,
         {-1},
         qePEbindPerVertexIndexed,
         {{red, green, blue}, {blue, green, red}}},
        {"PER_VERTEX_INDEXED",
         qePEbindPerVertexIndexed,
         {1, 1, 1, -1, 2, 0, 2, -1},
         qePEbindPerVertexIndexed,
         {{green, green, green}, {blue, red, blue}}},
    };
    for (const Case &c : cases) {
        Vrml1 s;
        s.points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        s.colours({red, green, blue});
        if (c.code >= 0) s.bindMaterial(uint32_t(c.code));
        VpNodeList *n = s.faceSet({0, 1, 2, -1, 2, 1, 0}, c.materialIndex);
        std::vector<QeFace *> f = faces(n->qeObj);
        ASSERT_EQ(f.size(), 2u) << c.name;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(f[i]->faceWord0, c.leafBinding) << c.name;
            ASSERT_EQ(qeLeafEntryCount(f[i]), int(c.colours[i].size())) << c.name;
            for (size_t k = 0; k < c.colours[i].size(); ++k) {
                EXPECT_EQ(diffuse(f[i], int(k)).r, c.colours[i][k].r) << c.name << " " << i << k;
                EXPECT_EQ(diffuse(f[i], int(k)).g, c.colours[i][k].g) << c.name << " " << i << k;
                EXPECT_EQ(diffuse(f[i], int(k)).b, c.colours[i][k].b) << c.name << " " << i << k;
            }
        }
    }
}

TEST(FaceSetVrml1, NormalBindingsGiveTheLeavesTheirNormals) {
    const QeSFVec3f x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, down{0, 0, -1}, none{0, 0, 0};
    struct Case {
        const char *name;
        int code;                     // -1: no NormalBinding
        std::vector<QeSFVec3f> given; // the Normal node, empty for none
        std::vector<std::vector<QeSFVec3f>> normals;
        Ints normalIndex = {-1};
    } cases[] = {
        // Without NormalBinding: per vertex through coordIndex; the default
        // normalIndex leaves the coordinates to choose.
        {"none, given", -1, {x, y, z, down}, {{x, y, z}, {down, z, y}}},
        {"none, computed", -1, {}, {{z, z, z}, {down, down, down}}},
        {"OVERALL", qePEbindOverall, {y}, {{y}, {y}}},
        {"PER_FACE", qePEbindPerFace, {x}, {{x}, {down}}},
        {"PER_VERTEX, in order",
         qePEbindPerVertex,
         {x, y, z, down, x, y},
         {{x, y, z}, {down, x, y}}},
        // An index outside the given normals leaves the normal zero.
        {"PER_FACE_INDEXED", qePEbindPerFaceIndexed, {x, y}, {{y}, {none}}, {1, 5}},
        {"PER_VERTEX_INDEXED",
         qePEbindPerVertexIndexed,
         {x, y, z, down},
         {{down, z, y}, {x, x, none}},
         {3, 2, 1, -1, 0, 0, 9}},
    };
    for (const Case &c : cases) {
        Vrml1 s;
        s.points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
        if (!c.given.empty()) s.vectors(c.given);
        if (c.code >= 0) s.bindNormal(uint32_t(c.code));
        VpNodeList *n = s.faceSet({0, 1, 2, -1, 3, 2, 1}, {-1}, c.normalIndex);
        std::vector<QeFace *> f = faces(n->qeObj);
        ASSERT_EQ(f.size(), 2u) << c.name;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(f[i]->normalCount, int(c.normals[i].size())) << c.name;
            for (size_t k = 0; k < c.normals[i].size(); ++k) {
                EXPECT_FLOAT_EQ(qeFaceNormal(f[i], k).x, c.normals[i][k].x) << c.name << i << k;
                EXPECT_FLOAT_EQ(qeFaceNormal(f[i], k).y, c.normals[i][k].y) << c.name << i << k;
                EXPECT_FLOAT_EQ(qeFaceNormal(f[i], k).z, c.normals[i][k].z) << c.name << i << k;
            }
        }
    }
}

TEST(FaceSetVrml1, OverallNormalsWithoutANormalNodeBuildNothing) {
    Vrml1 s;
    s.points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    s.bindNormal(qePEbindOverall);
    VpNodeList *n = s.faceSet({0, 1, 2});
    EXPECT_EQ(n->qeObj, nullptr);
    EXPECT_TRUE(s.w.logged("no normal is defined when normalBinding = OVERALL."));
    EXPECT_TRUE(s.w.logged("fails to set normals."));
}

TEST(FaceSetVrml1, ClockwiseShapeHintsStoreFacesReversed) {
    Vrml1 s;
    s.points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    s.shapeHints.vertexOrdering = 1;
    s.push(qeGEvrmlShapeHints, qePEelementShapeHints, &s.shapeHints);
    VpNodeList *n = s.faceSet({0, 1, 2});
    std::vector<QeFace *> f = faces(n->qeObj);
    ASSERT_EQ(f.size(), 1u);
    // Compact numbers follow first use: 2 is met first.
    EXPECT_EQ(moduleInts(qeFaceIndex(f[0], QE_FACE_COORD_INDEX)), (Ints{0, 1, 2}));
    auto *info =
        static_cast<QeSharedVertexInfo *>(qeGetObjExtension(n->qeObj, QE_EXT_INDEXED_FACE_SET));
    ASSERT_NE(info, nullptr);
    EXPECT_FLOAT_EQ(info->points.values[0].y, 1.0f);
    EXPECT_EQ(info->ccw, 0);
    EXPECT_FLOAT_EQ(qeFaceNormal(f[0], 0).z, -1.0f); // wound the other way round
}

TEST(FaceSetVrml1, NoCoordinatesNoSet) {
    Vrml1 s;
    VpNodeList *n = s.faceSet({0, 1, 2});
    EXPECT_EQ(n->qeObj, nullptr);
    EXPECT_TRUE(s.w.logged("Coordinate3 doesn't exists."));
    EXPECT_TRUE(s.w.logged("state info is insufficient."));
}

} // namespace
