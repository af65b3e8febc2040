// Tests of the Switch and LOD modules on whole files: the children, the
// choice and LOD extensions, the world's list of LOD objects and the range
// of a PROTO instance.
#include "pnode_fake.h"

#include "nodefield.h"
#include "objext.h"
#include "pfclass.h"
#include "pftrav.h"
#include "qealloc.h"
#include "qeobj.h"
#include "qeproto.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads small worlds through ModuleWorld and inspects the objects that result. The Switch cases
// compare child order and the choice word; the LOD tests follow the range, the centre and
// membership in the world's lodObjs list. Node types that would need modules of their own are
// replaced by small test classes, one that builds a bare object and one that fails. Each test
// makes its own ModuleWorld, so objects and lists start afresh.
const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

std::vector<int> childTypes(const QeObj *obj) {
    std::vector<int> out;
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        out.push_back(c->obj->node.vrmlType);
    return out;
}

// -100 stands for a missing extension, since -1 is a real stored value meaning that no child is
// chosen.
int choiceOf(const QeObj *obj) {
    auto *word = static_cast<const int32_t *>(qeGetObjExtension(obj, QE_EXT_WHICH_CHILD));
    return word ? *word : -100;
}

// A node class that builds a bare object, or fails, for node types whose own
// modules are not the subject here.
int trvBare(VpNodeList *node) {
    // Traversal continues after the whole subtree: the node following subtreeLast, or the node's
    // own successor when there is no subtree. The children are therefore not visited.
    node->nextTraverse = node->subtreeLast ? node->subtreeLast->next : node->next;
    return qePFnewQeObj(node);
}
int trvFails(VpNodeList *node) {
    node->nextTraverse = node->next;
    // The number is a marker: the deletion test expects exactly -7 back from read, which shows
    // that the failure travelled up unchanged.
    return -7;
}
void *newBlock() {
    // One byte is enough, because trvBare and trvFails do not look at the record; it just has to
    // be a block that qeFree can release.
    return qeMalloc(1);
}
const VpFieldTable kNoFields[] = {qePFfieldTableEnd};
void registerTestClass(int type, int (*traverse)(VpNodeList *)) {
    const VpNodeClass ops{newBlock, qeFree,  nullptr, qePFsearchTable<kNoFields>, traverse,
                          nullptr,  nullptr, nullptr, qePFtableOf<kNoFields>};
    qePFregisterNodeClass(type, &ops);
}

struct SwitchCase {
    const char *name;       // what the case shows
    std::string file;       // the world
    std::vector<int> types; // child object types, in order
    int choice;             // the kind-4 word
};

TEST(SwitchModule, EveryChoiceIsAChildAndTheChoiceIsKept) {
    // The Shapes hold different geometries because a child object carries the geometry's type, not
    // Shape's. The order of the children can thus be read from their types.
    const std::string three = "choice [ Shape { geometry Box {} } Shape { geometry Sphere {} }"
                              " Shape { geometry Cylinder {} } ]";
    const SwitchCase cases[] = {
        {"whichChoice 1",
         k20 + "Switch { whichChoice 1 " + three + " }",
         {qeGEvrmlBox, qeGEvrmlSphere, qeGEvrmlCylinder},
         1},
        {"no whichChoice",
         k20 + "Switch { " + three + " }",
         {qeGEvrmlBox, qeGEvrmlSphere, qeGEvrmlCylinder},
         -1},
        {"VRML 1.0 whichChild 0",
         k10 + "Switch { whichChild 0 Cube {} Cube {} }",
         {qeGEvrmlCube, qeGEvrmlCube},
         0},
        {"a sensor written last comes first",
         k20 + "Switch { whichChoice 0 choice [ Shape {"
               " geometry Box {} } TouchSensor {} ] }",
         {qeGEvrmlTouchSensor, qeGEvrmlBox},
         0},
    };
    for (const SwitchCase &c : cases) {
        SCOPED_TRACE(c.name);
        ModuleWorld w;
        // The last case alone contains a TouchSensor. With whichChoice 0 its sensor moves ahead of
        // the Box, and the expected word is still 0: the number is kept as written.
        registerTestClass(qeGEvrmlTouchSensor, trvBare);
        ASSERT_EQ(w.read(c.file), 0) << w.fe.lastLog();
        ASSERT_EQ(w.tops().size(), 1u);
        QeObj *sw = w.tops()[0];
        EXPECT_EQ(sw->node.vrmlType, qeGEvrmlSwitch);
        EXPECT_EQ(childTypes(sw), c.types);
        EXPECT_EQ(choiceOf(sw), c.choice);
    }
}

TEST(LODModule, RangesCentreAndTheLevelWordAreCopied) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 +
                     "LOD { level [ Group {} Group {} ] }"
                     "LOD { center 1 2 3 range [ 10 20 ] level [ Group {} Group {} Group {} ] }"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    // The first LOD names no range, so the extension must exist with a count of 0 and a null
    // array.
    auto *bare = static_cast<const QeLOD *>(qeGetObjExtension(tops[0], QE_EXT_LOD));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->range.count, 0);
    EXPECT_EQ(bare->range.values, nullptr);
    EXPECT_EQ(choiceOf(tops[0]), -1);
    auto *lod = static_cast<const QeLOD *>(qeGetObjExtension(tops[1], QE_EXT_LOD));
    ASSERT_NE(lod, nullptr);
    ASSERT_EQ(lod->range.count, 2);
    EXPECT_FLOAT_EQ(lod->range.values[1], 20);
    EXPECT_FLOAT_EQ(lod->center.z, 3);
    EXPECT_EQ(childTypes(tops[1]).size(), 3u);
    // The level word starts at -1 with or without ranges; reading the file selects no level.
    EXPECT_EQ(choiceOf(tops[1]), -1);
}

TEST(LODModule, BothDialectsJoinTheWorldListInTraverseOrder) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k10 + "Separator { LOD { range [ 5 ] Cube {} Cube {} } }"), 0);
    // Both reads go into the same world, so the second LOD is appended behind the first. tops()[1]
    // is then the Group of the second file, which must be the LOD's parent.
    ASSERT_EQ(w.read(k20 + "Group { children LOD { level [ Group {} ] } }"), 0);
    ASSERT_EQ(w.world.lodObjs.count, 2);
    EXPECT_EQ(w.world.lodObjs.objs[0]->node.versionType, qePEversion10);
    EXPECT_EQ(w.world.lodObjs.objs[1]->node.versionType, qePEversion20);
    EXPECT_EQ(w.world.lodObjs.objs[1]->parent, w.tops()[1]);
    auto *v1 = static_cast<const QeLOD *>(qeGetObjExtension(w.world.lodObjs.objs[0], QE_EXT_LOD));
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(v1->range.count, 1);
}

// The LOD joins the list as it is built; when its Group fails afterwards and
// takes it along, the list must not keep naming it.
TEST(LODModule, AnLODDeletedWithItsFailedParentLeavesTheList) {
    ModuleWorld w;
    // WorldInfo comes after the LOD in the children list, so the LOD has already joined lodObjs
    // when the failure arrives.
    registerTestClass(qeGEvrmlWorldInfo, trvFails);
    EXPECT_EQ(w.read(k20 + "Group { children [ LOD { level Group {} } WorldInfo {} ] }"), -7);
    EXPECT_TRUE(w.tops().empty());
    EXPECT_EQ(w.world.lodObjs.count, 0);
}

// The object's own field setter is not the subject: it takes the values the
// instance pushes and leaves them.
int acceptField(QeNode *, int, int, void *) {
    return 0;
}

TEST(LODModule, EachProtoInstanceHasItsOwnRange) {
    ModuleWorld w;
    // The instances push their r values through the node's field access, so a setter has to be
    // registered before the read.
    qeGFregisterNodeFieldAccess(qeGEvrmlLOD, acceptField, nullptr);
    const int status = w.read(k20 + "PROTO L [ field MFFloat r [ 1 2 ] ] {\n"
                                    "  LOD { range IS r level [ Group {} Group {} Group {} ] }\n"
                                    "}\n"
                                    "L { r [ 3 4 ] }\n"
                                    "L {}\n");
    // The registration is removed before the first ASSERT, since a failing ASSERT leaves the
    // function and would let the setter reach later tests.
    qeGFregisterNodeFieldAccess(qeGEvrmlLOD, nullptr, nullptr);
    ASSERT_EQ(status, 0) << w.fe.lastLog();
    ASSERT_EQ(w.world.lodObjs.count, 2);
    std::vector<float> firsts;
    for (int i = 0; i < 2; ++i) {
        auto *lod =
            static_cast<const QeLOD *>(qeGetObjExtension(w.world.lodObjs.objs[i], QE_EXT_LOD));
        ASSERT_NE(lod, nullptr);
        ASSERT_EQ(lod->range.count, 2);
        firsts.push_back(lod->range.values[0]);
    }
    // The first instance overrides r with [ 3 4 ] and the second keeps the default [ 1 2 ], so the
    // first values are 3 and 1. A shared range would give the same number twice.
    EXPECT_EQ(firsts, (std::vector<float>{3, 1}));
    // The prototype worlds are deleted last, after the ranges of their instances have been read.
    qeGFdeleteProtoWorlds(&w.world);
}

} // namespace
