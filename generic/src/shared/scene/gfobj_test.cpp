// Tests of objects as node records: copies (ids, handlers, flags), deep copies
// of subtrees with leaves, and adding a subtree to a world with its DEF names.
#include "evhandler.h"
#include "gfobj.h"
#include "nodename.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// These tests copy small object trees in a fake world and check what a copy takes along, what it
// leaves behind and what a failure leaves. The fixture's seam hands out ids and can make the leaf
// copy fail, while its log holds the messages to compare. Single copies are checked through the id
// lookup, deep copies through the order of their children, and the last test walks a worldless
// tree into the world. The empty handler here only serves to give a source a handler list that is
// not null.
void noop(QeObj *, QeObjEvent *, const char *) {}

// Types in list order; the trees here use a different type for each sibling, so the types alone
// show the order.
std::vector<int> childTypes(const QeObj *parent) {
    std::vector<int> out;
    for (QeObjCell *c = parent->child.head; QeObj *o = qeNextQeObjInList(&c);)
        out.push_back(o->node.vrmlType);
    return out;
}

struct Copies : ::testing::Test {
    FakeObjWorld w;
};

TEST_F(Copies, ACopyCarriesTheIdButNotTheEntryNorTheHandlers) {
    // The next object added gets id 42, and one added after it gets 43.
    w.seam.nextId = 42;
    QeObj *src = w.add(qeGEvrmlTransform, nullptr, "SRC");
    ASSERT_EQ(qeAddEventHandler(src, nullptr, 1, QE_HANDLER_NATIVE,
                                reinterpret_cast<const void *>(noop), "u", nullptr),
              0);
    // Spells out the same bits as kNotCopiedFlags, which is local to gfobj.cpp; a change there has
    // to be repeated here.
    const uint32_t notCopied = QE_OBJ_LOCAL_BOX_VALID | QE_OBJ_WORLD_BOX_VALID | QE_OBJ_WRT_VALID |
                               QE_OBJ_RENDERED | QE_OBJ_HAS_SENSOR | QE_OBJ_SPRITE;
    // QE_OBJ_MOBILE is the control: the copy must lose the others and still keep this one.
    src->obj_flags |= notCopied | QE_OBJ_MOBILE;
    src->translation = {1, 2, 3};

    QeObj *copy = qeGFnewCopyQeObj(src);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(w.logged("qeGFcopyQeObj : qeEventHandlerList is NOT NULL?"));
    EXPECT_EQ(copy->id, 42);
    EXPECT_EQ(copy->qeEventHandlerList, nullptr);
    EXPECT_EQ(copy->node.world, nullptr);
    EXPECT_STREQ(copy->node.comment[1], "SRC");
    EXPECT_EQ(copy->translation.z, 3.0f);
    EXPECT_EQ(copy->obj_flags & notCopied, 0u);
    EXPECT_TRUE(copy->obj_flags & QE_OBJ_MOBILE);

    // The copy carries id 42 without an entry, so its deletion must not take the source's entry
    // along.
    ASSERT_EQ(qeGFdeleteQeObj(copy), 0);
    const QeId id = 42;
    EXPECT_EQ(qeLookupQeObjById(&w.world, &id), src);
}

TEST_F(Copies, DeletingACopyInTheSameWorldLeavesTheSourceFindable) {
    w.seam.nextId = 42;
    QeObj *src = w.add(qeGEvrmlTransform);
    QeObj *dst = w.add(qeGEvrmlTransform); // id 43, entered
    ASSERT_EQ(qeGFcopyQeObj(dst, src), 0);
    EXPECT_EQ(dst->id, 42);
    const QeId old = 43, id = 42;
    EXPECT_EQ(qeLookupQeObjById(&w.world, &old), nullptr); // dst's own entry went
    // Now dst has both the source's id and its world, the harder case: clearing it must not remove
    // the entry for 42, which belongs to src.
    ASSERT_EQ(qeDeleteQeObj(dst), 0);
    EXPECT_EQ(qeLookupQeObjById(&w.world, &id), src);
}

TEST_F(Copies, ADeepCopyRebuildsTheSensorOrderAndCopiesLeaves) {
    QeObj *group = w.add(qeGEvrmlGroup);
    // The transform goes in first, yet the sensor ends up ahead of it, which is the order the copy
    // has to show as well.
    w.add(qeGEvrmlTransform, group);
    w.add(qeGEvrmlTouchSensor, group);
    QeObj *shape = w.add(qeGEvrmlShape, group);
    FakeObjSeam::addLeaf(shape);
    ASSERT_EQ(childTypes(group),
              (std::vector<int>{qeGEvrmlTouchSensor, qeGEvrmlTransform, qeGEvrmlShape}));

    QeObj *copy = qeGFnewCopyQeObjWithChildrenAndLeaves(group);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(childTypes(copy),
              (std::vector<int>{qeGEvrmlTouchSensor, qeGEvrmlTransform, qeGEvrmlShape}));
    // The bit is stripped when the record is copied, so it can only come from qeAddChild linking
    // the sensor's copy.
    EXPECT_TRUE(copy->obj_flags & QE_OBJ_HAS_SENSOR);
    // The shape was added last and is no sensor, so it is the tail in the copy too.
    QeObj *shapeCopy = copy->child.tail->obj;
    EXPECT_EQ(shapeCopy->parent, copy);
    EXPECT_NE(shapeCopy->leaf, nullptr);
    EXPECT_NE(shapeCopy->leaf, shape->leaf);
    ASSERT_EQ(qeGFdeleteQeObjWithChildrenAndLeaves(copy), 0);
}

TEST_F(Copies, AFailedDeepCopyLeavesNothingBehind) {
    QeObj *group = w.add(qeGEvrmlGroup);
    w.add(qeGEvrmlTransform, group);
    QeObj *shape = w.add(qeGEvrmlShape, group);
    FakeObjSeam::addLeaf(shape);
    // The leaf step comes after an object's record and children are made, so there is already
    // something to undo when it fails.
    w.seam.copyLeavesResult = -1;
    EXPECT_EQ(qeGFnewCopyQeObjWithChildrenAndLeaves(group), nullptr);
    EXPECT_TRUE(w.logged("qeGFnewCopyQeObjWithChildrenAndLeaves : fail to copy a QeObj "
                         "recursively."));
    // The sanitizer's leak check sees anything the failed copy left.
}

TEST_F(Copies, OutOfMemoryInADeepCopyLeavesNothingBehind) {
    QeObj *group = w.add(qeGEvrmlGroup, nullptr, "G");
    w.add(qeGEvrmlTransform, group, "T");
    w.add(qeGEvrmlTouchSensor, group);
    // Each round lets the failure strike later, until a copy gets through; the bound only keeps
    // the loop finite should that never happen.
    for (int n = 1; n < 20; ++n) {
        qeFailAllocationAfter(n);
        QeObj *copy = qeGFnewCopyQeObjWithChildrenAndLeaves(group);
        // Switched off before anything else runs, so the checks and the deletion are not hit by
        // the planned failure.
        qeFailAllocationAfter(0);
        if (copy) {
            EXPECT_EQ(childTypes(copy), (std::vector<int>{qeGEvrmlTouchSensor, qeGEvrmlTransform}));
            qeGFdeleteQeObjWithChildrenAndLeaves(copy);
            return;
        }
    }
    FAIL() << "the copy never succeeded";
}

TEST_F(Copies, AddingASubtreeReportsEachDefClashAndAddsEveryObject) {
    QeObj *existing = w.add(qeGEvrmlGroup, nullptr, "A");
    ASSERT_EQ(qeGFregisterNodeName(&existing->node), 0);
    QeObj *other = w.add(qeGEvrmlGroup, nullptr, "B");
    ASSERT_EQ(qeGFregisterNodeName(&other->node), 0);

    // Made without a world, as a copy would be. The root gets no DEF name and must cause no
    // message.
    QeObj *root = qeGFnewQeObj(qeGEvrmlGroup, "Group");
    QeObj *a = qeGFnewQeObj(qeGEvrmlTransform, "Transform");
    QeObj *b = qeGFnewQeObj(qeGEvrmlTransform, "Transform");
    QeObj *c = qeGFnewQeObj(qeGEvrmlTransform, "Transform");
    a->node.comment[1] = qeStrdup("A");
    b->node.comment[1] = qeStrdup("B");
    c->node.comment[1] = qeStrdup("C");
    // The tree is root over a and c, with b under a. As a and b both clash, b's message shows that
    // the walk goes on below a clash, and c's entry that it goes on beside one.
    qeAddChild(root, a);
    qeAddChild(a, b);
    qeAddChild(root, c);

    ASSERT_EQ(qeGFaddQeObjToWorld(root, &w.world), 0);
    EXPECT_EQ(w.fe.log, (std::vector<std::string>{
                            "qeGFaddQeObjToWorld : the DEF name 'A' is already in use.",
                            "qeGFaddQeObjToWorld : the DEF name 'B' is already in use.",
                        }));
    for (QeObj *o : {root, a, b, c})
        EXPECT_EQ(o->node.world, &w.world);
    // The earlier owner keeps the name A; the clashing object joins the world without taking it
    // over.
    EXPECT_EQ(qeGFlookupNodeName("A"), &existing->node);
    EXPECT_EQ(qeGFlookupNodeName("C"), &c->node);

    ASSERT_EQ(qeAddTopObject(root, nullptr), 0);
}

} // namespace
