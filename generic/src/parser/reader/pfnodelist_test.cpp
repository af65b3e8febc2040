// Tests of the parse-node list: headers, DEF and USE, PROTO links, depth and
// cursor, top objects, misplaced nodes and the class records.
#include "frontend_fake.h"
#include "pflex.h"
#include "pflex_fake.h"
#include "pfmessage_fake.h"
#include "pfnodelist.h"
#include "qealloc.h"
#include "qeflags.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A tiny class table: every type has a class whose record is its type id,
// except KinJoint, which has none.
std::set<void *> liveRecords;

// Keeps each record it makes in liveRecords, so a test can tell which records are still unfreed.
// It follows the hook contract: -1 leaves vpRecord untouched for a type without a class, -5
// reports a failed allocation, and 0 means the node now holds the record.
int tinyNew(VpNodeList *node) {
    if (node->type == qeGEvrmlKinJoint) return -1;
    int *record = qeNew<int>();
    if (!record) return -5;
    *record = node->type;
    node->vpRecord = record;
    liveRecords.insert(record);
    return 0;
}

// Takes the pointer out of the set before freeing it, so liveRecords holds no address that has
// already gone. A node without a record is harmless to the set, since erasing a null that isn't
// there does nothing.
void tinyDelete(VpNodeList *node) {
    liveRecords.erase(node->vpRecord);
    qeFree(node->vpRecord);
    node->vpRecord = nullptr;
}

// Gives each test an empty list, no header and the tiny class table. The fake front end is
// declared before the messages because they are constructed from it.
struct NodeList : ::testing::Test {
    FakeFrontEnd fe;
    FakeMessages messages{fe};
    void SetUp() override {
        qeResetFlags();
        VpNodeClassHooks hooks{tinyNew, tinyDelete};
        qePFsetNodeClassHooks(&hooks);
        qePFresetVpNodeList();
        qePFresetVRMLVersionType();
    }
    // The order matters: the list is freed while tinyDelete is still registered, because class
    // records are freed through that hook. With the hooks dropped first, the records would stay in
    // liveRecords and the check below would fail. Clearing the set afterwards keeps one test's
    // leftovers out of the next.
    void TearDown() override {
        qePFfreeVpNodeList(qePFgetTailVpNodeList());
        qePFresetVpNodeList();
        qePFsetNodeClassHooks(nullptr);
        qeFailAllocationAfter(0);
        EXPECT_TRUE(liveRecords.empty());
        liveRecords.clear();
    }

    // A node statement: type, optional DEF name, optional PROTO name.
    static int add(int type, const char *def = nullptr, const char *proto = nullptr, int kind = -1,
                   uint32_t line = 1) {
        // The names are heap copies because qePFnewVpNodeList takes ownership of them. The two
        // null checks below therefore run on each add, including those that tests expect to fail.
        char *defName = def ? qeStrdup(def) : nullptr;
        char *protoName = proto ? qeStrdup(proto) : nullptr;
        // Only a null def gives a plain node. An empty string still makes a DEF node, which the
        // USE test needs for its nameless Cone.
        if (kind < 0) kind = def ? qePEnodeDEF : qePEnodeNULL;
        int status = qePFnewVpNodeList(type, kind, &defName, &protoName, line);
        EXPECT_EQ(defName, nullptr);
        EXPECT_EQ(protoName, nullptr);
        return status;
    }
    static int use(const char *name, uint32_t line = 1) {
        return qePFuseVpNodeList(qeStrdup(name), line);
    }
    static void header(unsigned code) { qePFsetVRMLVersionType(static_cast<int>(code), ""); }
};

// The names "T" and "P" are passed so that add also checks they are taken when the node is
// refused. With no header line read, message 231 has an empty hint.
TEST_F(NodeList, NodeBeforeAnyHeaderIsRefused) {
    EXPECT_EQ(add(qeGEvrmlTransform, "T", "P"), -1);
    EXPECT_EQ(messages.last(231), "231 hint=\nVrmlHeader: #VRML V2.0 utf8");
    EXPECT_EQ(qePFgetHeadVpNodeList(), nullptr);
    {
        // One scanner call reads past the comment line, so the refusal that follows can quote that
        // line as the bad header in message 109 instead of giving message 231.
        ScanText file("# exported by hand\nShape");
        qePFyylex(nullptr, nullptr, nullptr);
        EXPECT_EQ(add(qeGEvrmlShape), -1);
        EXPECT_EQ(messages.last(109), "109 line=1\nVrmlHeader: NG = # exported by hand\n"
                                      "VrmlHeader: OK = #VRML V2.0 utf8");
    }
    // Code 99 lies outside the header codes 26-30. The text has no newline, and the expected
    // message runs straight on into "VrmlHeader: OK", so the line break seen in the case above
    // came from the scanned text itself.
    EXPECT_EQ(qePFsetVRMLVersionType(99, "#VRML V3.0"), -1);
    EXPECT_EQ(messages.last(109),
              "109 line=1\nVrmlHeader: NG = #VRML V3.0VrmlHeader: OK = #VRML V2.0 utf8");
    EXPECT_EQ(qePFgetVRMLVersionType(nullptr), 0);
}

TEST_F(NodeList, UseFindsTheLatestNonEmptyDef) {
    header(qePElexV20);
    ASSERT_EQ(add(qeGEvrmlBox, "A"), 0);
    // Closing each node's level makes the DEFs siblings at depth 1, so the USE below stands
    // outside all of them.
    qePFupVpNodeList();
    ASSERT_EQ(add(qeGEvrmlSphere, "A"), 0);
    VpNodeList *later = qePFgetTailVpNodeList();
    qePFupVpNodeList();
    ASSERT_EQ(add(qeGEvrmlCone, ""), 0);
    qePFupVpNodeList();
    ASSERT_EQ(use("A", 4), 0);
    VpNodeList *u = qePFgetTailVpNodeList();
    EXPECT_EQ(u->kind, qePEnodeUSE);
    EXPECT_EQ(u->defNode, later);
    EXPECT_EQ(u->type, qeGEvrmlSphere);
    EXPECT_STREQ(u->defName, "A");
    EXPECT_EQ(u->line, 4u);
    EXPECT_EQ(u->vpRecord, nullptr);
    EXPECT_EQ(later->lastUse, u);
    EXPECT_EQ(qePFgetDepth(), 1); // a USE neither nests nor moves the cursor
    // An empty name matches nothing, although the Cone was given an empty DEF name. A miss returns
    // 0, so the caller learns of it only through message 108.
    EXPECT_EQ(use("", 5), 0);
    EXPECT_EQ(messages.last(108), "108 line=5 name=");
    EXPECT_EQ(use("Nope", 6), 0);
    EXPECT_EQ(messages.last(108), "108 line=6 name=Nope");
    // The tail is still the first USE, which shows that neither miss appended a node.
    EXPECT_EQ(qePFgetTailVpNodeList(), u);
}

TEST_F(NodeList, UseObjectNodes) {
    header(qePElexV20);
    add(qeGEvrmlMaterial, "M");
    qePFupVpNodeList();
    add(qeGEvrmlTransform, "T");
    qePFupVpNodeList();
    use("M");
    EXPECT_EQ(qePFisUseObjectNode(qePFgetTailVpNodeList()), 0);
    use("T");
    EXPECT_EQ(qePFisUseObjectNode(qePFgetTailVpNodeList()), 1);
    EXPECT_EQ(qePFisUseObjectNode(qePFgetHeadVpNodeList()), 0); // not a USE
    // Changing the header midway gives the nodes made from here on the VRML 1.0 dialect, so one
    // list covers both vocabularies. In each, a USE of a Material builds no object while a USE of
    // a Transform or Cube does.
    header(qePElexV10);
    add(qeGEvrmlMaterial, "M1");
    qePFupVpNodeList();
    add(qeGEvrmlCube, "C1");
    qePFupVpNodeList();
    use("M1");
    EXPECT_EQ(qePFisUseObjectNode(qePFgetTailVpNodeList()), 0);
    use("C1");
    EXPECT_EQ(qePFisUseObjectNode(qePFgetTailVpNodeList()), 1);
}

// The reading depth goes 1, 2, 3 as the two blocks open, and a node gets the depth in force before
// its own block opens: 1 for the Transform, 2 for the Shape. The closing braces take it back to 2,
// then 1, where it stays.
TEST_F(NodeList, DepthAndCursorFollowTheBlocks) {
    header(qePElexV20);
    add(qeGEvrmlTransform); // Transform {
    VpNodeList *transform = qePFgetCurrentVpNodeList();
    add(qeGEvrmlShape); //   children Shape {
    VpNodeList *shape = qePFgetCurrentVpNodeList();
    EXPECT_EQ(transform->depth, 1);
    EXPECT_EQ(shape->depth, 2);
    EXPECT_EQ(shape->dialect, qePEversion20);
    EXPECT_EQ(qePFupVpNodeList(), 2); //   }
    EXPECT_EQ(qePFgetCurrentVpNodeList(), transform);
    EXPECT_EQ(qePFupVpNodeList(), 1);                 // }
    EXPECT_EQ(qePFgetCurrentVpNodeList(), transform); // no predecessor: the head
    EXPECT_EQ(qePFupVpNodeList(), 1);                 // a stray '}' stays at the top
    EXPECT_EQ(qePFgetVRMLVersionType(nullptr), qePEversion20);
    header(qePElexV10);
    EXPECT_EQ(qePFgetVRMLVersionType(nullptr), qePEversion20); // the cursor's dialect
    qePFsetCurrentVpNodeList(nullptr);
    EXPECT_EQ(qePFgetCurrentVpNodeList(), transform);
}

// Both declarations are named "Btn", so the instance must link to the EXTERNPROTO, the later one.
// A type id of 0 marks an instance, which is known by its PROTO name alone.
TEST_F(NodeList, ProtoInstanceLinksToTheLaterDeclaration) {
    header(qePElexV20);
    add(qeGEvrmlPROTO, nullptr, "Btn", qePEnodePROTO);
    qePFupVpNodeList();
    add(qeGEvrmlEXTERNPROTO, nullptr, "Btn", qePEnodeEXTERNPROTO);
    VpNodeList *later = qePFgetTailVpNodeList();
    qePFupVpNodeList();
    add(0, nullptr, "Btn");
    EXPECT_EQ(qePFgetTailVpNodeList()->protoDecl, later);
    add(0, nullptr, "Other");
    EXPECT_EQ(qePFgetTailVpNodeList()->protoDecl, nullptr);
    EXPECT_EQ(qePFgetHeadVpNodeList()->protoDecl, nullptr); // declarations link to nothing
}

TEST_F(NodeList, TopObjects) {
    header(qePElexV10);
    add(qeGEvrmlSeparator); // Separator {
    add(qeGEvrmlCube);      //   Cube { }
    qePFupVpNodeList();
    add(qeGEvrmlMaterial); //   Material { }
    qePFupVpNodeList();
    add(qeGEvrmlSeparator); //   Separator { Cube { } }
    add(qeGEvrmlCube);
    qePFupVpNodeList();
    qePFupVpNodeList();
    add(qeGEvrmlPerspectiveCamera); //   PerspectiveCamera { }
    // The root Separator has four children at depth 2. The Material makes no object, so three
    // count; the Cube inside the inner Separator is one level too deep to count.
    EXPECT_EQ(qePFgetNumTopObjs(qePFgetHeadVpNodeList()), 3);
    EXPECT_TRUE(qePFisRootSeparator(qePFgetHeadVpNodeList()));
    qePFfreeVpNodeList(qePFgetTailVpNodeList());
    // The outer Separator and the camera were left open, so the reading depth is 3 here. Without
    // the reset the next Separator would not be a top-level node. The reset also drops the version
    // type, which is why the header is given again.
    qePFresetVpNodeList();

    // A first Separator that other top-level nodes follow is no root: it is
    // one top object of its own, as they are.
    header(qePElexV10);
    add(qeGEvrmlSeparator); // Separator { Cube { } Cube { } Cube { } }
    for (int i = 0; i < 3; ++i) {
        add(qeGEvrmlCube);
        qePFupVpNodeList();
    }
    qePFupVpNodeList();
    add(qeGEvrmlCube); // Cube { }
    // The result would be 3 if the first Separator's Cubes were counted as its children. Because a
    // Cube follows at depth 1, the Separator counts as one object and that Cube as the other.
    EXPECT_EQ(qePFgetNumTopObjs(qePFgetHeadVpNodeList()), 2);
    EXPECT_FALSE(qePFisRootSeparator(qePFgetHeadVpNodeList()));
    qePFfreeVpNodeList(qePFgetTailVpNodeList());
    qePFresetVpNodeList();

    header(qePElexV20);
    add(qeGEvrmlTransform);
    qePFupVpNodeList();
    add(qeGEvrmlMaterial, "Red");
    qePFupVpNodeList();
    add(qeGEvrmlGroup);
    add(qeGEvrmlShape);
    qePFupVpNodeList();
    qePFupVpNodeList();
    add(qeGEvrmlTimeSensor);
    qePFupVpNodeList();
    use("Red");
    // Only the Transform and the Group count. The Material, its USE and the TimeSensor make no top
    // object, and the Shape is below the top level.
    EXPECT_EQ(qePFgetNumTopObjs(qePFgetHeadVpNodeList()), 2);
    EXPECT_EQ(qePFisTopObjectNode(qePFgetHeadVpNodeList()), 1);
    EXPECT_EQ(qePFisTopObjectNode(qePFgetTailVpNodeList()), 0);

    // A lone zeroed node with a dialect outside QePFversionType reaches the error branch, which
    // logs and answers 0. It never joins the file's list, so nothing has to free it.
    VpNodeList odd{};
    odd.dialect = 7;
    EXPECT_EQ(qePFgetNumTopObjs(&odd), 0);
    EXPECT_EQ(fe.lastLog(), "qePFgetNumTopObjs: Invalid version type.\nVrmlFile: ");
    EXPECT_EQ(qePFgetNumTopObjs(nullptr), 0);
}

TEST_F(NodeList, MisplacedNodeNamesTheFieldItBelongsIn) {
    header(qePElexV20);
    const struct {
        int parent;        // current node
        const char *node;  // the misplaced node
        const char *field; // the field named
    } cases[] = {
        {qeGEvrmlShape, "Box", "geometry"},
        {qeGEvrmlShape, "Appearance", "appearance"},
        {qeGEvrmlIndexedFaceSet, "Coordinate", "coord"},
        {qeGEvrmlIndexedFaceSet, "TextureCoordinate", "texCoord"},
        {qeGEvrmlAppearance, "TextureTransform", "textureTransform"},
        {qeGEvrmlTransform, "Shape", "children"},
        {qeGEvrmlCollision, "Shape", "qeGCfieldChildren or qeGCfieldProxy"},
    };
    // The parents are never closed, so each one nests in the one before. That does no harm here,
    // because the message depends on the current node, which is the parent just added.
    for (const auto &c : cases) {
        add(c.parent);
        qePFsyntaxErrorMFNode(c.node, 12);
        EXPECT_EQ(messages.last(210), std::string("210 line=12 node=") + c.node + " parent=" +
                                          qeGFgetVrmlTypeName(c.parent) + " field=" + c.field);
    }
    // The earlier messages are dropped so that the empty check at the end speaks only for the two
    // silent cases: a parent with no field for the node, and a VRML 1.0 parent.
    messages.clear();
    add(qeGEvrmlMaterial);
    qePFsyntaxErrorMFNode("Box", 12);
    header(qePElexV10);
    add(qeGEvrmlSeparator);
    qePFsyntaxErrorMFNode("Box", 12);
    EXPECT_TRUE(messages.numbers().empty());
}

TEST_F(NodeList, ClassRecordsAndFreeing) {
    header(qePElexV20);
    EXPECT_EQ(add(qeGEvrmlKinJoint), -1); // no class: kept, but no deeper level
    EXPECT_EQ(qePFgetDepth(), 1);
    EXPECT_EQ(qePFgetTailVpNodeList()->type, qeGEvrmlKinJoint);
    add(qeGEvrmlPROTO, nullptr, "Kept", qePEnodePROTO);
    VpNodeList *proto = qePFgetTailVpNodeList();
    // The pointer is kept because the node's record must outlive the node, and the test has to
    // free it by hand at the end.
    void *handedOver = proto->vpRecord;
    proto->depth = -2; // its record now belongs to the world
    proto->recordPassedOn = true;
    qePFupVpNodeList();
    // A declaration of a damaged file, moved before its statement, whose
    // depth the move took down to -2: its record is still its own.
    add(qeGEvrmlPROTO, nullptr, "Lifted", qePEnodePROTO);
    VpNodeList *lifted = qePFgetTailVpNodeList();
    void *own = lifted->vpRecord;
    qePFupVpNodeList();
    // The depth goes from 1 to 1 - 3 = -2, the same as the handed-over declaration's, but
    // recordPassedOn stays false. Code that judged by depth alone would leave this record unfreed.
    qePFmoveRunBefore(lifted, lifted, proto, 3);
    ASSERT_EQ(lifted->depth, -2);
    add(qeGEvrmlGroup);
    VpNodeList *group = qePFgetTailVpNodeList();
    add(qeGEvrmlShape);
    add(qeGEvrmlBox);
    qePFupVpNodeList();
    group->subtreeLast = qePFgetTailVpNodeList();
    VpNodeList *before = group->prev;
    // Six nodes stand in the list, but the KinJoint has no record, which leaves five: both PROTOs,
    // the Group, the Shape and the Box.
    EXPECT_EQ(liveRecords.size(), 5u);
    // This frees the Group, Shape and Box but leaves the neighbours' links alone. The predecessor
    // was therefore fetched beforehand, and its next link and the list's tail are mended by hand
    // afterwards.
    qePFfreeSubVpNodeList(group);
    before->next = nullptr;
    qePFsetTailVpNodeList(before);
    EXPECT_EQ(liveRecords, (std::set<void *>{handedOver, own}));
    qePFfreeVpNodeList(qePFgetTailVpNodeList());
    EXPECT_EQ(qePFgetHeadVpNodeList(), nullptr);
    EXPECT_EQ(liveRecords, std::set<void *>{handedOver});
    // TearDown expects an empty set, so the test, standing in for the record's new owner, removes
    // and frees it here.
    liveRecords.erase(handedOver);
    qeFree(handedOver);
}

TEST_F(NodeList, WithoutAClassTableNoTypeHasAClass) {
    header(qePElexV20);
    qePFsetNodeClassHooks(nullptr);
    EXPECT_EQ(add(qeGEvrmlBox), -1);
    EXPECT_EQ(fe.lastLog(), "qePFnewNode: 'Box' is unsupported yet.\nVrmlFile: ");
}

TEST_F(NodeList, OutOfMemoryLeavesTheListAsItWas) {
    header(qePElexV20);
    add(qeGEvrmlGroup, "G");
    VpNodeList *tail = qePFgetTailVpNodeList();
    // Both names are copied before the failure is armed, so the first allocation counted is one
    // made inside qePFnewVpNodeList.
    char *def = qeStrdup("D");
    char *proto = qeStrdup("P");
    qeFailAllocationAfter(1);
    EXPECT_EQ(qePFnewVpNodeList(qeGEvrmlBox, qePEnodeDEF, &def, &proto, 2), -5);
    EXPECT_EQ(def, nullptr); // freed, not left to the caller
    EXPECT_EQ(proto, nullptr);
    EXPECT_EQ(qePFgetTailVpNodeList(), tail);
    qePFupVpNodeList(); // G is closed: a USE of it is no longer inside it
    qeFailAllocationAfter(2); // the name copy first, then the node
    EXPECT_EQ(use("G"), -5);
    EXPECT_EQ(qePFgetTailVpNodeList(), tail);
    EXPECT_EQ(fe.lastLog(), "qePFallocVpNodeList: Can not allocate memory for VpNodeList.\n"
                            "VrmlFile: ");
}

TEST_F(NodeList, CopyTakesFreshNames) {
    header(qePElexV20);
    add(0, "D", "P", qePEnodeDEF, 8);
    VpNodeList *src = qePFgetTailVpNodeList();
    VpNodeList copy{};
    ASSERT_EQ(qePFcpyVpNodeList(&copy, src), 0);
    EXPECT_STREQ(copy.defName, "D");
    EXPECT_NE(copy.defName, src->defName);
    EXPECT_STREQ(copy.protoName, "P");
    EXPECT_EQ(copy.line, 8u);
    EXPECT_EQ(copy.kind, qePEnodeDEF);
    EXPECT_EQ(copy.vpRecord, nullptr); // the class record is not shared
    // The copy is a local outside the list, so freeing the list does not reach its names.
    qeFree(copy.defName);
    qeFree(copy.protoName);
    VpNodeList marker{};
    EXPECT_EQ(qePFcpyVpNodeList(&marker, nullptr), 0);
    EXPECT_EQ(marker.depth, -1);
    VpNodeList failed{};
    // The DEF name is copied first and succeeds, and the second allocation fails. The null defName
    // checked below shows that the partial copy is undone, leaving the caller nothing to free.
    qeFailAllocationAfter(2); // the PROTO name
    EXPECT_EQ(qePFcpyVpNodeList(&failed, src), -5);
    EXPECT_EQ(failed.defName, nullptr); // the DEF copy went back
    EXPECT_EQ(fe.lastLog(),
              "qePFcpyVpNodeList: Can not allocate memory for PROTO name.\nVrmlFile: ");
}

} // namespace
