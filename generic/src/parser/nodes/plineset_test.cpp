// Tests of the IndexedLineSet module with its line table: the polylines and
// their leaves in both dialects, the colour indexes of VRML 2.0 leaves, the
// bindings of the VRML 1.0 state, and what a failed set leaves behind.
#include "pnode_fake.h"

#include "mwvertex.h"
#include "objext.h"
#include "pbinding.h"
#include "pfclass.h"
#include "pfmessage_fake.h"
#include "pftrav.h"
#include "plineset.h"
#include "pmat.h"
#include "pshdvtx.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Put in front of a scene text so that it is read as VRML 2.0. The newline has to stay: the header
// is a comment line, and without it the scene would run on inside the comment.
const std::string k20 = "#VRML V2.0 utf8\n";
using Ints = std::vector<int>;

// This overload collects the line leaves of the whole world, for tests that read a complete scene.
// The other takes one object, for tests that hold the set's node and ask for its leaves alone.
std::vector<QeLine *> lines(const ModuleWorld &w) {
    return moduleLeaves<QeLine>(w, QE_LEAF_LINE);
}
std::vector<QeLine *> lines(const QeObj *obj) {
    return moduleLeaves<QeLine>(obj, QE_LEAF_LINE);
}

// The index is not checked against the list's count, here or in diffuse, so a test that asks for
// an index above 0 asserts the list's length first.
QeSFColor emissive(const QeLine *l, int i = 0) {
    return l->material->emmisive_color.values[i];
}
QeSFColor diffuse(const QeLine *l, int i = 0) {
    return l->material->diffuse_color.values[i];
}

// A line set over five points with three colours, in a Shape.
std::string fivePoints(const std::string &fields, const std::string &coordIndex) {
    // Valid coordinate indexes are 0 to 4 and valid colour indexes 0 to 2. Both arguments are
    // pasted in as raw scene text: coordIndex goes between the brackets without a closing -1
    // unless the caller writes one, and fields may be empty or hold several fields.
    return k20 +
           "Shape { geometry IndexedLineSet {\n"
           " coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 2 0 0, 2 1 0] }\n"
           " color Color { color [1 0 0, 0 1 0, 0 0 1] }\n"
           " coordIndex [" +
           coordIndex + "]\n" + fields + "} }\n";
}

// ---- VRML 2.0 ----

TEST(LineSetVrml2, TwoPolylinesShareOneRecordOfTheCoordinatePoints) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { geometry IndexedLineSet {"
                           " coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 2 0 0, 2 1 0] }"
                           " coordIndex [0 1 2 -1 3 4] } }"),
              0);
    VpNodeList *node = moduleParseNode(w, qeGEvrmlIndexedLineSet);
    auto *r = static_cast<VpIndexedLineSet *>(node->vpRecord);
    EXPECT_EQ(qePFgetNumLines(r), 2);
    // The missing final -1 is stored in the node's own list, so six written entries become seven.
    // The two -1 entries are what makes the count above 2.
    EXPECT_EQ(moduleInts(r->coordIndex), (Ints{0, 1, 2, -1, 3, 4, -1}));
    ASSERT_NE(node->qeObj, nullptr);
    std::vector<QeLine *> l = lines(node->qeObj);
    ASSERT_EQ(l.size(), 2u);
    // A leaf's list holds the vertices of one polyline only; the separators are left out.
    EXPECT_EQ(moduleInts(l[0]->coordIndex), (Ints{0, 1, 2}));
    EXPECT_EQ(moduleInts(l[1]->coordIndex), (Ints{3, 4}));
    // The line set's record is found under the face set's extension key, so a lookup has to use
    // that key for lines too.
    auto *info =
        static_cast<QeSharedVertexInfo *>(qeGetObjExtension(node->qeObj, QE_EXT_INDEXED_FACE_SET));
    ASSERT_NE(info, nullptr);
    EXPECT_FLOAT_EQ(info->creaseAngle, 0.5f);
    ASSERT_EQ(info->points.count, 5);
    for (QeLine *line : l) {
        EXPECT_EQ(line->type, QE_LEAF_LINE);
        // Compares addresses, not contents: a leaf points at the list inside the record instead of
        // keeping a copy, so the record has to stay in place as long as the leaves are used.
        EXPECT_EQ(line->coord, &info->points);
        EXPECT_EQ(line->lineWord0, qePEbindOverall);
        EXPECT_EQ(line->colorPerVertex, 1);
    }
    // Without Color the default colour indexes follow the coordinates.
    EXPECT_EQ(moduleInts(l[1]->colorIndex), (Ints{3, 4}));
    auto *coord = reinterpret_cast<QeMwCoordinate *>(node->qeObj->attrNodes[QE_SLOT_COORDINATE]);
    ASSERT_NE(coord, nullptr);
    EXPECT_EQ(coord->point.count, 5);
}

// An empty list is no read error: the read still returns 0. The refusal shows only in the three
// log messages and in the node being left without an object.
TEST(LineSetVrml2, EmptyCoordIndexBuildsNoObject) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { geometry IndexedLineSet {"
                           " coord Coordinate { point [0 0 0, 1 0 0] } } }"),
              0);
    EXPECT_TRUE(w.logged("coordIndex has no data in IndexedLineSet."));
    EXPECT_TRUE(w.logged("no lines?"));
    EXPECT_TRUE(w.logged("no line generated."));
    EXPECT_TRUE(lines(w).empty());
    EXPECT_EQ(moduleParseNode(w, qeGEvrmlIndexedLineSet)->qeObj, nullptr);
}

// One colour per polyline: what each of three polylines gets as its colour
// index, or the whole set refused.
TEST(LineSetVrml2, PerPolylineColourIndexes) {
    // All cases use the polylines 0 1, 1 2 and 3 4. Without colorIndex a polyline's own number is
    // its colour index. Separators between the entries make no difference, so [2 -1 0 -1 1 -1]
    // gives the same as [2 0 1]. A closing -1 counts as an entry: [1 2] becomes three entries and
    // passes, the third leaf getting an empty list, while [0] becomes only two entries for three
    // polylines and the whole set is refused.
    struct Case {
        const char *colorIndex; // the field as written, "" for none
        bool built;
        std::vector<Ints> indexes; // per leaf
    } cases[] = {
        {"", true, {{0}, {1}, {2}}},
        {"colorIndex [2 0 1]", true, {{2}, {0}, {1}}},
        {"colorIndex [2 -1 0 -1 1 -1]", true, {{2}, {0}, {1}}},
        // With its closing -1 the list has an entry for each polyline.
        {"colorIndex [1 2]", true, {{1}, {2}, {}}},
        {"colorIndex [0]", false, {}},
    };
    for (const Case &c : cases) {
        ModuleWorld w;
        // Has to exist before the read, because the set is built and its messages are raised
        // during it.
        FakeMessages messages(w.fe);
        ASSERT_EQ(w.read(fivePoints(std::string("colorPerVertex FALSE ") + c.colorIndex,
                                    "0 1 -1 1 2 -1 3 4")),
                  0)
            << c.colorIndex;
        std::vector<QeLine *> l = lines(w);
        if (!c.built) {
            EXPECT_TRUE(l.empty()) << c.colorIndex;
            EXPECT_TRUE(w.logged("not enough color info for all lines.")) << c.colorIndex;
            // The shortage is reported once for the set, not once for each polyline left without a
            // colour.
            EXPECT_EQ(messages.count(150), 1) << c.colorIndex;
            EXPECT_EQ(moduleParseNode(w, qeGEvrmlIndexedLineSet)->qeObj, nullptr);
            continue;
        }
        ASSERT_EQ(l.size(), 3u) << c.colorIndex;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(moduleInts(l[i]->colorIndex), c.indexes[i]) << c.colorIndex << " " << i;
            EXPECT_EQ(l[i]->colorPerVertex, 0);
            EXPECT_EQ(l[i]->lineWord0, qePEbindPerFaceIndexed);
            // Every leaf carries all the colours, as emissive colours.
            ASSERT_EQ(l[i]->material->emmisive_color.count, 3);
            // Colour 1 is the green entry of the Color node. Finding it in a leaf whose own index
            // may be 0 or 2 shows that the list was not cut down to the colours the polyline uses.
            EXPECT_FLOAT_EQ(emissive(l[i], 1).g, 1.0f);
        }
        EXPECT_EQ(messages.count(150), 0);
    }
}

// Index 9 lies beyond the five points, so the first polyline is dropped. Its colour group 0 0 has
// to be skipped with it: otherwise the three vertices of 0 1 2 would be paired with a group of two
// and the later polylines would take their neighbours' colours. The colour numbers equal the
// polyline numbers, so the leaves that remain must show 1 1 1 and 2 2.
TEST(LineSetVrml2, PolylineWithABadIndexLosesOnlyItsOwnLeaf) {
    ModuleWorld w;
    ASSERT_EQ(w.read(fivePoints("colorIndex [0 0 -1 1 1 1 -1 2 2 -1]", "9 1 -1 0 1 2 -1 3 4")), 0);
    std::vector<QeLine *> l = lines(w);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_TRUE(w.logged("Invalid coordIndex."));
    EXPECT_FALSE(w.logged("colorIndex order is bad."));
    EXPECT_EQ(moduleInts(l[0]->coordIndex), (Ints{0, 1, 2}));
    EXPECT_EQ(moduleInts(l[0]->colorIndex), (Ints{1, 1, 1}));
    EXPECT_EQ(moduleInts(l[1]->colorIndex), (Ints{2, 2}));
}

TEST(LineSetVrml2, ShortAndEmptyPolylines) {
    ModuleWorld w;
    // Three polylines: the single vertex 0, an empty one between the two -1 entries, and 3 4.
    ASSERT_EQ(w.read(fivePoints("", "0 -1 -1 3 4")), 0);
    std::vector<QeLine *> l = lines(w);
    // One vertex still draws (a point); the empty one is passed over.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_TRUE(w.logged("1 found a line with less than two vertices."));
    // The message starts with the number of vertices found, so this checks that the empty polyline
    // is skipped without a report.
    EXPECT_FALSE(w.logged("0 found a line"));
    EXPECT_EQ(moduleInts(l[0]->coordIndex), Ints{0});
    EXPECT_EQ(moduleInts(l[1]->coordIndex), (Ints{3, 4}));
    EXPECT_EQ(moduleInts(l[1]->colorIndex), (Ints{3, 4}));
}

// The Color's colours reach the line leaves as emissive colours; the
// Material's record, which a Box uses too, keeps its own.
TEST(LineSetVrml2, ColoursAreTheLeavesOwnAndTheSharedMaterialStays) {
    ModuleWorld w;
    // The boxes stand before and after the line set and use the same Material, so a change that
    // the set made to the shared record, or left behind for the next Shape, would show in one of
    // them.
    ASSERT_EQ(w.read(k20 + "Shape { appearance Appearance { material DEF M Material {"
                           " emissiveColor 0 0 1 diffuseColor 1 0 0 } } geometry Box {} }\n"
                           "Shape { appearance Appearance { material USE M }"
                           " geometry IndexedLineSet {"
                           " coord Coordinate { point [0 0 0, 1 0 0] }"
                           " color Color { color [0 1 0] } coordIndex [0 1] } }\n"
                           "Shape { appearance Appearance { material USE M } geometry Box {} }\n"),
              0);
    auto *m = static_cast<VpMaterial *>(moduleParseNode(w, qeGEvrmlMaterial)->vpRecord);
    ASSERT_EQ(m->emissiveColor.count, 1);
    EXPECT_FLOAT_EQ(m->emissiveColor.values[0].b, 1.0f);
    std::vector<QeLine *> l = lines(w);
    ASSERT_EQ(l.size(), 1u);
    // A count of 1 shows that the Color's list replaces the Material's emissive list and is not
    // appended to it. The red diffuse colour below still comes from the Material.
    ASSERT_EQ(l[0]->material->emmisive_color.count, 1);
    EXPECT_FLOAT_EQ(emissive(l[0]).g, 1.0f);
    EXPECT_FLOAT_EQ(emissive(l[0]).b, 0.0f);
    EXPECT_FLOAT_EQ(diffuse(l[0]).r, 1.0f);
    EXPECT_EQ(l[0]->lineWord0, qePEbindPerVertexIndexed);
    std::vector<QeObj *> tops = w.tops();
    ASSERT_EQ(tops.size(), 3u);
    for (QeObj *box : {tops[0], tops[2]}) {
        auto *leaf = static_cast<QeShapeLeaf *>(box->leaf);
        ASSERT_NE(leaf, nullptr);
        ASSERT_GE(leaf->material->emmisive_color.count, 1);
        EXPECT_FLOAT_EQ(leaf->material->emmisive_color.values[0].b, 1.0f);
        EXPECT_FLOAT_EQ(leaf->material->emmisive_color.values[0].g, 0.0f);
    }
}

// A Shape without Appearance gets the default Material; the lines still show
// their colours.
TEST(LineSetVrml2, TheColourStandsInForTheDefaultMaterialsEmissive) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Shape { geometry IndexedLineSet {"
                           " coord Coordinate { point [0 0 0, 1 0 0] }"
                           " color Color { color [1 1 0] } coordIndex [0 1] } }\n"),
              0);
    // The default Material has a diffuse colour of 0.8 and a black emissive colour, so the yellow
    // found here can only come from the Color node, while the diffuse value shows that the rest of
    // the default is kept.
    std::vector<QeLine *> l = lines(w);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_FLOAT_EQ(emissive(l[0]).r, 1.0f);
    EXPECT_FLOAT_EQ(emissive(l[0]).g, 1.0f);
    EXPECT_FLOAT_EQ(diffuse(l[0]).r, 0.8f);
}

// The same kind of set that gives a leaf inside a Shape is read without error here, but a Group
// alone gives it nothing to draw with.
TEST(LineSetVrml2, OutsideAShapeNothingIsBuilt) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "Group { children [ IndexedLineSet {"
                           " coord Coordinate { point [0 0 0, 1 0 0] } coordIndex [0 1] } ] }"),
              0);
    EXPECT_TRUE(lines(w).empty());
}

// ---- the element stack ----

struct HandSet {
    // Declared before shape, whose initializer already uses it; members are initialized in the
    // order of their declaration.
    ModuleWorld w;
    VpNodeList *shape = w.node(qeGEvrmlShape, qePEversion20);

    // Builds the set with its Coordinate and Color children directly, without reading a scene, and
    // does not traverse it. The caller can therefore arm the allocation failure after this and
    // have it hit the traversal alone. The set hangs below the Shape because outside one no leaves
    // would be built.
    VpNodeList *lineSet(const Ints &coordIndex) {
        VpNodeList *set = w.node(qeGEvrmlIndexedLineSet, qePEversion20, shape);
        VpNodeList *coord = w.node(qeGEvrmlCoordinate, qePEversion20, set);
        moduleFill(&static_cast<VpCoordinate3 *>(coord->vpRecord)->list,
                   std::vector<QeSFVec3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
        VpNodeList *color = w.node(qeGEvrmlColor, qePEversion20, set);
        moduleFill(&static_cast<VpColor *>(color->vpRecord)->list,
                   std::vector<QeSFColor>{{1, 0, 0}, {0, 1, 0}});
        auto *r = static_cast<VpIndexedLineSet *>(set->vpRecord);
        r->coord = VpSFNode{1, coord, 0};
        r->color = VpSFNode{1, color, 0};
        moduleFillInts(&r->coordIndex, coordIndex);
        return set;
    }
    // The depths of the two element stacks that the set's children are pushed on. A traversal has
    // to leave both as it found them, whether it succeeds or not.
    std::vector<int> counts() const {
        return {qePFgetVpElementCount(qePEelementCoordinate3),
                qePFgetVpElementCount(qePEelementColor)};
    }
};

// Moves the failing allocation one step further in each round, with a fresh world, so that the
// traversal is broken off at a different point each time. An element pushed before the failure and
// not popped on that way out would show as a higher count.
TEST(LineSetElements, RunningOutOfMemoryAnywhereLeavesTheStackAsItWas) {
    for (int failAfter = 1; failAfter < 120; ++failAfter) {
        HandSet h;
        const std::vector<int> before = h.counts();
        VpNodeList *set = h.lineSet({0, 1, -1, 1, 2});
        qeFailAllocationAfter(failAfter);
        // The status is ignored on purpose: depending on where the failure falls, the set may be
        // refused or still be built.
        qePFtraverseNode(set);
        // Switched off before the checks, so that only the traversal runs with the failure armed.
        qeFailAllocationAfter(0);
        EXPECT_EQ(h.counts(), before) << failAfter;
        if (!set->qeObj) continue;
        // An object may survive without its shared record. Its leaves must then hold a null coord,
        // not the address of a list that is gone; with a record they must point into it.
        auto *info = static_cast<QeSharedVertexInfo *>(
            qeGetObjExtension(set->qeObj, QE_EXT_INDEXED_FACE_SET));
        for (QeLine *l : lines(set->qeObj))
            EXPECT_EQ(l->coord, info ? &info->points : nullptr) << failAfter;
    }
}

// ---- VRML 1.0 ----

// A line set over the VRML 1.0 state, its elements pushed by hand.
struct Vrml1 : ModuleVrml1State {
    // Traverses the node first and returns its record afterwards. The tests fill in colours only
    // after that, and the leaves still show them, so the state has to refer to this record and not
    // to a snapshot of it.
    VpMaterial *material() {
        VpNodeList *n = w.node(qeGEvrmlMaterial, qePEversion10);
        EXPECT_EQ(qePFtraverseNode(n), 0);
        return static_cast<VpMaterial *>(n->vpRecord);
    }
    // Traverses the set before returning it, so points, normals, materials, bindings and shape
    // hints have to be in the state before the call. The status is not checked, since some tests
    // expect a refusal; they look at the node's object or its leaves instead.
    VpNodeList *lineSet(const Ints &coordIndex, const Ints &materialIndex = {-1}) {
        VpNodeList *n = w.node(qeGEvrmlIndexedLineSet, qePEversion10);
        auto *r = static_cast<VpIndexedLineSet *>(n->vpRecord);
        moduleFillInts(&r->coordIndex, coordIndex);
        moduleFillInts(&r->materialIndex, materialIndex);
        qePFtraverseNode(n);
        return n;
    }
};

// How the MaterialBinding codes reach the leaves of two polylines over points
// 0 1 2 and 2 0, with three material colours.
TEST(LineSetVrml1, MaterialBindingsGiveTheLeavesTheirColours) {
    const QeSFColor red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
    // Unbound and DEFAULT give both leaves the first material. PER_PART counts polylines: red,
    // then green. PER_FACE_INDEXED looks the polyline up in materialIndex, so {2, 1} gives blue
    // and green, and {1} is too short for two polylines and refuses the set. PER_VERTEX starts
    // again at the first material for each polyline, hence red, green for 2 0. PER_VERTEX_INDEXED
    // with only the default -1 follows the coordinate indexes instead, so 2 0 gives blue, red.
    struct Case {
        const char *name;
        int code;           // -1: no MaterialBinding
        Ints materialIndex; // the set's list
        int leafBinding;    // 0: no leaves
        std::vector<std::vector<QeSFColor>> colours;
    } cases[] = {
        {"none", -1, {-1}, qePEbindOverall, {{red}, {red}}},
        {"DEFAULT", qePEbindDefault, {-1}, qePEbindOverall, {{red}, {red}}},
        {"PER_PART", qePEbindPerPart, {-1}, qePEbindPerFaceIndexed, {{red}, {green}}},
        {"PER_FACE_INDEXED",
         qePEbindPerFaceIndexed,
         {2, 1},
         qePEbindPerFaceIndexed,
         {{blue}, {green}}},
        {"PER_FACE_INDEXED, negative",
         qePEbindPerFaceIndexed,
         {-1, 2},
         qePEbindPerFaceIndexed,
         {{red}, {blue}}},
        {"PER_FACE_INDEXED, short", qePEbindPerFaceIndexed, {1}, 0, {}},
        {"PER_VERTEX",
         qePEbindPerVertex,
         {-1},
         qePEbindPerVertexIndexed,
         {{red, green, blue}, {red, green}}},
        {"PER_VERTEX_INDEXED, default index",
         qePEbindPerVertexIndexed,
         {-1},
         qePEbindPerVertexIndexed,
         {{red, green, blue}, {blue, red}}},
    };
    for (const Case &c : cases) {
        Vrml1 s;
        s.points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        moduleFill(&s.material()->diffuseColor, std::vector<QeSFColor>{red, green, blue});
        if (c.code >= 0) {
            // The value is set before the push, and the push before the set is traversed. A code
            // of -1 pushes nothing, which tests the state without a binding.
            s.materialBinding.value = uint32_t(c.code);
            s.push(qeGEvrmlMaterialBinding, qePEelementMaterialBinding, &s.materialBinding);
        }
        VpNodeList *n = s.lineSet({0, 1, 2, -1, 2, 0}, c.materialIndex);
        std::vector<QeLine *> l = lines(n->qeObj);
        if (c.leafBinding == 0) {
            EXPECT_TRUE(l.empty()) << c.name;
            EXPECT_TRUE(s.w.logged("not enough color info for all lines.")) << c.name;
            continue;
        }
        ASSERT_EQ(l.size(), 2u) << c.name;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(l[i]->lineWord0, c.leafBinding) << c.name;
            // Unlike the VRML 2.0 leaves, which carry the full colour list, these carry just the
            // colours of their own polyline: one when bound per line, one per vertex when bound
            // per vertex.
            ASSERT_EQ(l[i]->material->numMaterials, int(c.colours[i].size())) << c.name;
            for (size_t k = 0; k < c.colours[i].size(); ++k) {
                EXPECT_EQ(diffuse(l[i], int(k)).r, c.colours[i][k].r) << c.name << i << k;
                EXPECT_EQ(diffuse(l[i], int(k)).g, c.colours[i][k].g) << c.name << i << k;
                EXPECT_EQ(diffuse(l[i], int(k)).b, c.colours[i][k].b) << c.name << i << k;
            }
        }
    }
}

// There are two diffuse colours but a single ambient one. The second polyline uses material 1, for
// which the ambient list has no entry, and must get the one that exists.
TEST(LineSetVrml1, MaterialsShareTheirOneAmbientColour) {
    Vrml1 s;
    s.points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    VpMaterial *m = s.material();
    moduleFill(&m->diffuseColor, std::vector<QeSFColor>{{1, 0, 0}, {0, 1, 0}});
    moduleFill(&m->ambientColor, std::vector<QeSFColor>{{0.5f, 0.25f, 0}});
    s.materialBinding.value = qePEbindPerFace;
    s.push(qeGEvrmlMaterialBinding, qePEelementMaterialBinding, &s.materialBinding);
    std::vector<QeLine *> l = lines(s.lineSet({0, 1, -1, 1, 2})->qeObj);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_FLOAT_EQ(diffuse(l[0]).r, 1.0f);
    EXPECT_FLOAT_EQ(diffuse(l[1]).g, 1.0f);
    for (QeLine *line : l) {
        EXPECT_FLOAT_EQ(line->material->ambient_color.values[0].r, 0.5f);
        EXPECT_FLOAT_EQ(line->material->ambient_color.values[0].g, 0.25f);
    }
}

// The polylines are taken as 2 1 0 and 4 3. Numbering by first use turns these into 0 1 2 and 3 4,
// so the leaves' indexes look the same as without reversal; only the order of the points in the
// record, with x values 2 1 0 4 3, reveals it.
TEST(LineSetVrml1, ClockwiseShapeHintsReverseEachPolyline) {
    Vrml1 s;
    s.points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    s.shapeHints.vertexOrdering = 1;
    s.push(qeGEvrmlShapeHints, qePEelementShapeHints, &s.shapeHints);
    VpNodeList *n = s.lineSet({0, 1, 2, -1, 3, 4});
    std::vector<QeLine *> l = lines(n->qeObj);
    ASSERT_EQ(l.size(), 2u);
    // Compact numbers follow first use; the record holds the points in that
    // order, so it shows the order the vertices were taken in.
    EXPECT_EQ(moduleInts(l[0]->coordIndex), (Ints{0, 1, 2}));
    EXPECT_EQ(moduleInts(l[1]->coordIndex), (Ints{3, 4}));
    auto *info =
        static_cast<QeSharedVertexInfo *>(qeGetObjExtension(n->qeObj, QE_EXT_INDEXED_FACE_SET));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->points.count, 5);
    const float xs[] = {2, 1, 0, 4, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(info->points.values[i].x, xs[i]) << i;
    for (QeLine *line : l)
        EXPECT_EQ(line->coord, &info->points);
    EXPECT_EQ(qePFcountCoordIndices(), 0); // the hash went with the set
}

// With normals in the state, they are picked by coordinate index: 2 0 gives z, x and 1 2 gives y,
// z. Without them each vertex gets 1 1 1, which is not of unit length.
TEST(LineSetVrml1, NormalsFollowTheCoordinatesOrAreComputed) {
    const QeSFVec3f x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, one{1, 1, 1};
    for (bool given : {true, false}) {
        Vrml1 s;
        s.points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        if (given) s.vectors({x, y, z});
        std::vector<QeLine *> l = lines(s.lineSet({2, 0, -1, 1, 2})->qeObj);
        ASSERT_EQ(l.size(), 2u) << given;
        const std::vector<std::vector<QeSFVec3f>> expected =
            given ? std::vector<std::vector<QeSFVec3f>>{{z, x}, {y, z}}
                  : std::vector<std::vector<QeSFVec3f>>{{one, one}, {one, one}};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(l[i]->lineWord1, qePEbindPerVertexIndexed);
            // In these leaves points holds the normals, one for each vertex of the polyline, not
            // the vertex positions.
            ASSERT_EQ(l[i]->points.count, 2) << given;
            for (int k = 0; k < 2; ++k) {
                EXPECT_FLOAT_EQ(l[i]->points.values[k].x, expected[i][k].x) << given << i << k;
                EXPECT_FLOAT_EQ(l[i]->points.values[k].y, expected[i][k].y) << given << i << k;
                EXPECT_FLOAT_EQ(l[i]->points.values[k].z, expected[i][k].z) << given << i << k;
            }
            // Two vertices get two texture coordinates even though the test supplies none.
            EXPECT_EQ(l[i]->texture->uv.count, 2);
        }
    }
}

// No points are pushed, so the set has nothing to index and is refused with a single message. The
// message recorder has to be created before lineSet, which already traverses the node.
TEST(LineSetVrml1, NoCoordinatesNoSet) {
    Vrml1 s;
    FakeMessages messages(s.w.fe);
    VpNodeList *n = s.lineSet({0, 1});
    EXPECT_EQ(n->qeObj, nullptr);
    EXPECT_TRUE(s.w.logged("Coordinate3 doesn't exists."));
    EXPECT_EQ(messages.count(145), 1);
}

} // namespace
