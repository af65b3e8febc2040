// Tests of the node-class table: field tables and the field lookup rule, the
// IS-lookup table of Material, and each dispatcher with and without the
// operation behind it.
#include "pfclass.h"
#include "pfclass_fake.h"
#include "pfmessage_fake.h"
#include "pfnodelist.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Exercises the node-class table through its public functions, using the classes that FakeClasses
// registers and, where a case needs an operation those lack, classes built in the test from
// lambdas. The fixture starts each test with reset flags and a freshly filled table, and its
// members are built in order, since messages needs fe. Tests usually set up nodes on the stack,
// call a dispatcher, then check its status, the node's changed fields and the logged text. Class
// operations and seams are set as captureless lambdas, so what they report goes into static
// variables.
struct ClassTable : ::testing::Test {
    FakeFrontEnd fe;
    FakeMessages messages{fe};
    FakeClasses classes;
    ClassTable() { qeResetFlags(); }
    ~ClassTable() override {
        // The seams and the allocation countdown are global, so they are reset here, which also
        // runs when an ASSERT has left the test body early.
        qePFsetClassSeams(nullptr);
        qeFailAllocationAfter(0);
    }
    // Looks for a part of the logged text, so a check does not depend on what surrounds it. Call
    // it before a later call logs something else.
    bool logged(const std::string &text) const {
        return fe.lastLog().find(text) != std::string::npos;
    }
};

TEST_F(ClassTable, FieldTables) {
    const VpFieldTable *viewpoint = qePFgetFieldInfo(qeGEvrmlViewpoint);
    ASSERT_NE(viewpoint, nullptr);
    // No class is registered here for PerspectiveCamera, yet it must answer with the very same
    // table as Viewpoint.
    EXPECT_EQ(qePFgetFieldInfo(qeGEvrmlPerspectiveCamera), viewpoint);
    EXPECT_STREQ(viewpoint[0].name, "fieldOfView");

    // A table ends with {0, 0, 231, ""}.
    const VpFieldTable *end = viewpoint;
    // The walk relies on the end row being the first with type 0; the ASSERT above keeps it from
    // starting at null.
    while (end->type != 0)
        ++end;
    EXPECT_EQ(end->kind, qePEkindField10);
    EXPECT_EQ(end->fieldId, uint32_t(qeGEfieldEmpty));
    EXPECT_STREQ(end->name, "");

    // A type without a class gives null and a message, whereas 88 and -1 are no types of the table
    // at all: registration refuses them too.
    EXPECT_EQ(qePFgetFieldInfo(qeGEvrmlKinJoint), nullptr);
    EXPECT_TRUE(logged("'KinJoint' is unsupported yet."));
    EXPECT_EQ(qePFgetFieldInfo(88), nullptr);
    EXPECT_EQ(qePFgetFieldInfo(-1), nullptr);
}

// One lookup with the field record's state before and after it.
struct LookupCase {
    int type;             // the class
    const char *name;     // the name looked up
    QePFfieldKind kindIn; // the record's kind before the lookup
    int status;           // 0 found, -1 not
    QePFfieldKind kind;   // kind after
    int fieldId;          // field id after
    int dataType;         // type after
};

// An exact row sets kind, id and type: diffuseColor enters as qePEkindField and leaves as
// qePEkindField10. A name matched through "set_" or "_changed" gets only the id and type of the
// base field, and the kind stays as passed in: set_height with an eventIn kind stays an eventIn,
// with height's id and SFFloat.
TEST_F(ClassTable, FieldLookupByName) {
    // Put into both id and type before each lookup, so a failed one that wrote to the record would
    // show.
    const uint32_t untouched = 99;
    constexpr QePFfieldKind k10 = qePEkindField10, kExp = qePEkindExposedField,
                            kFld = qePEkindField, kOut = qePEkindEventOut, kIn = qePEkindEventIn;
    const LookupCase cases[] = {
        {qeGEvrmlCone, "height", k10, 0, qePEkindField, qeGEfieldHeight, qeGEsfFloat},
        {qeGEvrmlCone, "set_height", k10, 0, k10, qeGEfieldHeight, qeGEsfFloat},
        {qeGEvrmlCone, "set_height", kIn, 0, kIn, qeGEfieldHeight, qeGEsfFloat},
        {qeGEvrmlCone, "height_changed", kOut, 0, kOut, qeGEfieldHeight, qeGEsfFloat},
        {qeGEvrmlCone, "bottomRadius_changed", k10, 0, k10, qeGEfieldBottomRadius, qeGEsfFloat},
        {qeGEvrmlCone, "heightchanged", k10, -1, k10, untouched, untouched},
        {qeGEvrmlCone, "set", k10, -1, k10, untouched, untouched},
        {qeGEvrmlCone, "set_", k10, -1, k10, untouched, untouched},
        {qeGEvrmlCone, "_changedX", k10, -1, k10, untouched, untouched},
        {qeGEvrmlCone, "Height", k10, -1, k10, untouched, untouched},
        {qeGEvrmlCone, "height_change", k10, -1, k10, untouched, untouched},
        // The end row's empty name is never found.
        {qeGEvrmlCone, "", k10, -1, k10, untouched, untouched},
        // An exact row wins over the "set_" rule.
        {qeGEvrmlViewpoint, "set_bind", k10, 0, qePEkindEventIn, qeGEfieldSet_bind, qeGEsfBool},
        {qeGEvrmlViewpoint, "isBound", k10, 0, qePEkindEventOut, qeGEfieldIsBound, qeGEsfBool},
        {qeGEvrmlGroup, "addChildren", k10, 0, qePEkindEventIn, qeGEfieldAddChildren, qeGEmfNode},
        {qeGEvrmlGroup, "set_children", kExp, 0, kExp, qeGEfieldChildren, qeGEmfNode},
        {qeGEvrmlGroup, "children_changed", k10, 0, k10, qeGEfieldChildren, qeGEmfNode},
        {qeGEvrmlMaterial, "diffuseColor", kFld, 0, qePEkindField10, qeGEfieldDiffuseColor,
         qeGEmfColor},
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.name);
        VpNodeList node{};
        node.type = c.type;
        // The field takes a non-const name pointer, so each case needs a writable copy of its
        // literal.
        std::string name = c.name;
        VpFieldList field{c.kindIn, untouched, untouched, name.data(), nullptr, 1, 0};
        EXPECT_EQ(qePFsrhNode(&node, &field), c.status);
        EXPECT_EQ(field.kind, c.kind);
        EXPECT_EQ(field.fieldId, uint32_t(c.fieldId));
        EXPECT_EQ(field.type, uint32_t(c.dataType));
    }
}

// The same field record is reused throughout, so each check sees what the latest lookup wrote over
// the earlier result.
TEST_F(ClassTable, MaterialAnswersFromItsVrml20TableDuringIS) {
    VpNodeList node{};
    node.type = qeGEvrmlMaterial;
    std::string name = "diffuseColor";
    VpFieldList field{qePEkindField10, 0, 0, name.data(), nullptr, 1, 0};
    qePFsetISFlag(1);
    EXPECT_EQ(qePFgetISFlag(), 1);
    ASSERT_EQ(qePFsrhNode(&node, &field), 0);
    EXPECT_EQ(field.type, uint32_t(qeGEsfColor));
    EXPECT_EQ(field.kind, qePEkindExposedField);
    name = "ambientIntensity";
    // Assigning a longer text may move the string's buffer, so the pointer has to be fetched
    // again.
    field.name = name.data();
    EXPECT_EQ(qePFsrhNode(&node, &field), 0);
    EXPECT_EQ(field.type, uint32_t(qeGEsfFloat));
    qePFsetISFlag(0);
    EXPECT_EQ(qePFsrhNode(&node, &field), -1); // VRML 1.0 has no ambientIntensity
    name = "transparency";
    field.name = name.data();
    // Both tables know transparency, so the type tells which one answered: MFFloat here, SFFloat
    // in the VRML 2.0 table.
    EXPECT_EQ(qePFsrhNode(&node, &field), 0);
    EXPECT_EQ(field.type, uint32_t(qeGEmfFloat));
}

TEST_F(ClassTable, Registration) {
    // The class is null here as well as in the successful call further down, so it is the type
    // that is refused.
    EXPECT_EQ(qePFregisterNodeClass(-1, nullptr), -1);
    EXPECT_EQ(qePFregisterNodeClass(88, nullptr), -1);
    EXPECT_EQ(qePFhasNewNode(qeGEvrmlCone), 1);
    EXPECT_EQ(qePFhasNewNode(qeGEvrmlKinJoint), 0);
    EXPECT_EQ(qePFhasNewNode(200), 0);
    // Registering null clears the row, after which the type counts as having no newNode.
    EXPECT_EQ(qePFregisterNodeClass(qeGEvrmlCone, nullptr), 0); // an empty row again
    EXPECT_EQ(qePFhasNewNode(qeGEvrmlCone), 0);
}

TEST_F(ClassTable, RecordsAndFieldsThroughTheClass) {
    VpNodeList node{};
    node.type = qeGEvrmlCone;
    ASSERT_EQ(qePFnewNode(&node), 0);
    EXPECT_NE(node.vpRecord, nullptr);
    EXPECT_EQ(classes.liveRecords, 1);
    qePFdeleteNode(&node);
    EXPECT_EQ(node.vpRecord, nullptr);
    EXPECT_EQ(classes.liveRecords, 0);

    // Makes the next allocation fail, so newRecord returns null and qePFnewNode answers -5. The
    // failure happens once; later records are made normally.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qePFnewNode(&node), -5);
    node.type = qeGEvrmlKinJoint;
    EXPECT_EQ(qePFnewNode(&node), -1);
    EXPECT_TRUE(logged("qePFnewNode"));
    EXPECT_TRUE(logged("'KinJoint' is unsupported yet."));

    // A PROTO declaration whose record has passed on keeps it.
    VpNodeList proto{};
    proto.type = qeGEvrmlPROTO;
    proto.kind = qePEnodePROTO;
    ASSERT_EQ(qePFnewNode(&proto), 0);
    // qePFdeleteNode clears vpRecord even when it leaves the record alone, so the pointer is saved
    // to free it later.
    void *record = proto.vpRecord;
    proto.depth = -2;
    proto.recordPassedOn = true;
    qePFdeleteNode(&proto);
    EXPECT_EQ(proto.vpRecord, nullptr);
    EXPECT_EQ(classes.liveRecords, 1);
    // The test now stands in for the new owner. The record's lists are still empty, so freeing the
    // block is enough, but this bypasses deleteRecord and the count must be set back by hand.
    qeFree(record);
    classes.liveRecords = 0;
    // One whose depth alone says -2 (a damaged file's moves) still owns it.
    proto.recordPassedOn = false;
    // depth is still -2 from above; only recordPassedOn has changed, so that flag alone decides
    // who owns the record.
    ASSERT_EQ(qePFnewNode(&proto), 0);
    qePFdeleteNode(&proto);
    EXPECT_EQ(classes.liveRecords, 0);

    // ROUTE: records and traversal, no field operations.
    static int routesTraversed = 0;
    VpNodeClass route{};
    route.newRecord = [] { return qeMalloc(4); };
    route.deleteRecord = qeFree;
    // The comma expression counts the call and then answers 0 for success.
    route.traverse = [](VpNodeList *) { return ++routesTraversed, 0; };
    qePFregisterNodeClass(qeGEvrmlROUTE, &route);
    VpNodeList r{};
    r.type = qeGEvrmlROUTE;
    ASSERT_EQ(qePFnewNode(&r), 0);
    VpFieldList field{};
    int value = 1;
    // Without a setField operation the value is still attached to the field record and the call
    // succeeds.
    EXPECT_EQ(qePFsetFieldNode(&r, &field, &value), 0);
    EXPECT_EQ(field.value, &value);
    // A missing search operation, by contrast, is an error with a message.
    EXPECT_EQ(qePFsrhNode(&r, &field), -1);
    EXPECT_TRUE(logged("qePFsrhNode"));
    EXPECT_EQ(qePFtraverseNode(&r), 0);
    EXPECT_EQ(routesTraversed, 1);
    qePFdeleteNode(&r);
}

TEST_F(ClassTable, TraversalSwapsAUseForItsDefNode) {
    static std::vector<VpNodeList *> traversed;
    // The vector is static and would keep its entries if the test ran again in the same process.
    traversed.clear();
    VpNodeClass transform{};
    // The answer 5 is arbitrary and not zero, to show that the operation's status comes back
    // unchanged.
    transform.traverse = [](VpNodeList *n) { return traversed.push_back(n), 5; };
    qePFregisterNodeClass(qeGEvrmlTransform, &transform);
    qePFregisterNodeClass(qeGEvrmlMaterial, &transform);
    VpClassSeams seams{};
    // Saves the USE node before replacing it by its DEF, so restoreUse can put it back after the
    // traversal.
    seams.swapUse = [](VpNodeList **save, VpNodeList **node) {
        *save = *node;
        *node = (*node)->defNode;
    };
    seams.restoreUse = [](VpNodeList **node, VpNodeList **save) { *node = *save; };
    qePFsetClassSeams(&seams);

    VpNodeList def{}, use{};
    def.type = use.type = qeGEvrmlTransform;
    def.kind = qePEnodeDEF;
    use.kind = qePEnodeUSE;
    use.defNode = &def;
    def.dialect = use.dialect = qePEversion20;
    // The traversal must be handed the DEF node, which is why &def comes first in the list checked
    // below.
    EXPECT_EQ(qePFtraverseNode(&use), 5);
    // A USE of a Material shares the DEF's record: traversed as itself.
    def.type = use.type = qeGEvrmlMaterial;
    EXPECT_EQ(qePFtraverseNode(&use), 5);
    EXPECT_EQ(traversed, (std::vector<VpNodeList *>{&def, &use}));

    // Without a traverse operation the next node follows.
    VpNodeList cone{}, after{};
    cone.type = qeGEvrmlCone;
    cone.next = &after;
    // Success even without the operation; nextTraverse is set to the next sibling so that the walk
    // can go on.
    EXPECT_EQ(qePFtraverseNode(&cone), 0);
    EXPECT_EQ(cone.nextTraverse, &after);
}

// Two face leaves chained, the first with the renderer's flag 0x20 set.
struct FaceChain {
    // The leaves have no owner in this struct, which has no destructor: each test frees the chain
    // itself.
    QeLeaf *first = qeNewShape(QE_LEAF_FACE);
    QeLeaf *second = qeNewShape(QE_LEAF_FACE);
    FaceChain() {
        first->next = second;
        // 0x21 is 0x20 plus 0x01. The low bit is there to show that changing 0x20 leaves other
        // bits as they were.
        flags(first) = 0x21;
        flags(second) = 0x1;
    }
    // The cast holds because both leaves come from qeNewShape.
    static uint32_t &flags(QeLeaf *l) { return static_cast<QeShapeLeaf *>(l)->flags; }
};

// Solid 0 sets 0x20 on the whole chain (0x01 becomes 0x21) and solid 1 clears it (0x21 becomes
// 0x01). The value 7 sets it just as 0 does.
TEST_F(ClassTable, SolidReachesTheLeavesOfFaceSets) {
    FaceChain c;
    qePFsetQeLeafSolid(qeGEvrmlIndexedFaceSet, c.first, 0);
    EXPECT_EQ(c.flags(c.first), 0x21u);
    EXPECT_EQ(c.flags(c.second), 0x21u);
    qePFsetQeLeafSolid(qeGEvrmlIndexedFaceSet, c.first, 1);
    EXPECT_EQ(c.flags(c.first), 0x1u);
    EXPECT_EQ(c.flags(c.second), 0x1u);
    qePFsetQeLeafSolid(qeGEvrmlExtrusion, c.first, 7);
    EXPECT_EQ(c.flags(c.first), 0x21u);
    // Solid 1 would clear the bit on a face set; a Cone is none, so 0x21 stays.
    qePFsetQeLeafSolid(qeGEvrmlCone, c.first, 1);
    EXPECT_EQ(c.flags(c.first), 0x21u);
    qeDeleteAllLeaf(c.first);
}

TEST_F(ClassTable, LeavesGoToTheObject) {
    QeObj obj{};
    FaceChain c;
    VpNodeList node{};
    node.type = qeGEvrmlIndexedFaceSet;
    node.leafChain = c.first;
    // Without an object the call fails and the chain stays with the node, so the leaves are not
    // lost.
    EXPECT_EQ(qePFaddQeLeaf(&node), -1);
    EXPECT_TRUE(logged("QeObj or QeLeaf pointer is NULL."));
    EXPECT_EQ(node.leafChain, c.first);
    node.qeObj = &obj;
    // On success the chain passes to the object, with first and last leaf and the owner set, and
    // the node's pointer is cleared so that it has one holder.
    EXPECT_EQ(qePFaddQeLeaf(&node), 0);
    EXPECT_EQ(obj.leaf, c.first);
    EXPECT_EQ(obj.lastLeaf, c.second);
    EXPECT_EQ(c.second->owner, &obj);
    EXPECT_EQ(node.leafChain, nullptr);

    // A class without newLeaf leaves no chain.
    node.type = qeGEvrmlCone;
    // The object holds these leaves by now; the pointer is put back only as a stale value for
    // qePFnewLeaf to clear. The leaves themselves must survive that, as they are deleted through
    // obj at the end.
    node.leafChain = c.first;
    EXPECT_EQ(qePFnewLeaf(&node), 0);
    EXPECT_EQ(node.leafChain, nullptr);
    EXPECT_TRUE(logged("'Cone' is unsupported yet."));

    // A builder whose container runs out of memory leaves the node without
    // leaves and answers out of memory; the process goes on.
    VpNodeClass greedy{};
    // The return type is written out because a body that only throws would be deduced as void and
    // not fit the operation's int.
    greedy.newLeaf = [](VpNodeList *n) -> int {
        // Not a real leaf: the dispatcher has to drop this pointer without following it.
        n->leafChain = reinterpret_cast<QeLeaf *>(n); // half made when the throw comes
        throw std::bad_alloc();
    };
    qePFregisterNodeClass(qeGEvrmlCone, &greedy);
    node.line = 12;
    EXPECT_EQ(qePFnewLeaf(&node), -5);
    EXPECT_EQ(node.leafChain, nullptr);
    EXPECT_TRUE(logged("Line 12: out of memory; the node is left out."));
    qePFregisterNodeClass(qeGEvrmlCone, nullptr);
    // Deletes both leaves of the chain; the object itself lives on the stack.
    qeDeleteAllLeaf(obj.leaf);
}

TEST_F(ClassTable, RestOfTraversal) {
    // The status variables are read at call time, so a test step can change an answer without
    // setting the seams again.
    static int handlerStatus = 0, mappingStatus = 0, restCalls = 0, mappings = 0;
    VpNodeClass group{};
    group.trvRest = [](VpNodeList *) { return ++restCalls, 0; };
    qePFregisterNodeClass(qeGEvrmlGroup, &group);
    VpNodeList node{};
    node.type = qeGEvrmlGroup;
    node.dialect = qePEversion20;

    // Absent neighbours change nothing.
    EXPECT_EQ(qePFtrvRest10(&node, 1), 0);
    EXPECT_EQ(restCalls, 1);

    VpClassSeams seams{};
    seams.callEventHandler = [](VpNodeList *) { return handlerStatus; };
    seams.addMappingForProto = [](QeObj *, VpNodeList *) { return ++mappings, mappingStatus; };
    qePFsetClassSeams(&seams);
    // A non-zero handler status ends the call before the class's trvRest, so restCalls stays at 1.
    handlerStatus = 3;
    EXPECT_EQ(qePFtrvRest10(&node, 1), 3);
    EXPECT_EQ(restCalls, 1);
    // The handler would still answer 3; with 0 as second argument it is not asked, and trvRest
    // runs.
    EXPECT_EQ(qePFtrvRest10(&node, 0), 0);
    EXPECT_EQ(restCalls, 2);

    EXPECT_EQ(qePFtrvRestMW(&node), 0); // no object: no mapping
    EXPECT_EQ(mappings, 0);
    QeObj obj{};
    node.qeObj = &obj;
    // A failing mapping is logged and its status returned as it is.
    mappingStatus = -5;
    EXPECT_EQ(qePFtrvRestMW(&node), -5);
    EXPECT_EQ(mappings, 1);
    EXPECT_TRUE(logged("qePFaddMappingForProto( ) failed."));
    // The object is still set and the mapping would still fail, so the answer 0 and the unchanged
    // count show that a VRML 1.0 node gets no mapping.
    node.dialect = qePEversion10;
    EXPECT_EQ(qePFtrvRestMW(&node), 0);
    EXPECT_EQ(mappings, 1);
}

// Without a class operation the local placement becomes the world placement, here the x
// translation 2, and the object's world matrix is marked valid.
TEST_F(ClassTable, ObjectMatrixWithoutAClassOperation) {
    QeObj obj{};
    obj.localRT.t.x = 2.0f; // a translation
    VpNodeList node{};
    node.type = qeGEvrmlCone;
    node.qeObj = &obj;
    qePFsetQeObjMatrix(&node);
    EXPECT_NE(obj.obj_flags & QE_OBJ_WRT_VALID, 0u);
    EXPECT_EQ(obj.worldRT.t.x, 2.0f);

    static VpNodeList *placed = nullptr;
    VpNodeClass viewpoint{};
    // A class with its own operation is handed the node itself, which placed records.
    viewpoint.setObjectMatrix = [](VpNodeList *n) { placed = n; };
    qePFregisterNodeClass(qeGEvrmlViewpoint, &viewpoint);
    node.type = qeGEvrmlViewpoint;
    qePFsetQeObjMatrix(&node);
    EXPECT_EQ(placed, &node);
}

} // namespace
