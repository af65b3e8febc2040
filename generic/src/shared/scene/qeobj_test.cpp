// Tests of scene objects: ids and the id hash, the child list order, deletion
// (and its refusals), top objects and the counted object arrays.
#include "evhandler.h"
#include "objworld_fake.h"
#include "qeflags.h"
#include "qehash.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Follows only the forward links, so a wrong tail pointer does not show here; tests that depend on
// the tail check it directly or append another child.
std::vector<QeObj *> children(const QeObj *parent) {
    std::vector<QeObj *> out;
    for (QeObjCell *c = parent->child.head; QeObj *o = qeNextQeObjInList(&c);)
        out.push_back(o);
    return out;
}

TEST(IdHash, BucketIsTheWrappedSquareModulo499) {
    struct Case {
        QeId id;
        uint32_t bucket;
    };
    // 50000 squared wraps to a negative product, whose remainder the table
    // takes as a large unsigned number.
    for (const Case c : {Case{3, 9}, Case{500, 1}, Case{50000, 20}, Case{-3, 9}})
        EXPECT_EQ(qeHashQeId(&c.id) % QE_ID_HASH_SIZE, c.bucket) << c.id;
}

// gtest builds a new fixture for each test, so ids, forced results and call counts set on the seam
// in one test do not reach the next.
struct Objects : ::testing::Test {
    FakeObjWorld w;
};

TEST_F(Objects, PointingSensorsGoFirstNewestFirstAndMarkTheParent) {
    QeObj *group = w.add(qeGEvrmlGroup);
    QeObj *t1 = w.add(qeGEvrmlTransform, group);
    QeObj *t2 = w.add(qeGEvrmlTransform, group);
    EXPECT_FALSE(group->obj_flags & QE_OBJ_HAS_SENSOR);
    QeObj *touch = w.add(qeGEvrmlTouchSensor, group);
    EXPECT_EQ(children(group), (std::vector<QeObj *>{touch, t1, t2}));
    EXPECT_TRUE(group->obj_flags & QE_OBJ_HAS_SENSOR);
    // A later sensor goes ahead of the earlier one, while plain children are appended at the tail,
    // so sensors come out newest first and the others oldest first.
    QeObj *plane = w.add(qeGEvrmlPlaneSensor, group);
    QeObj *t3 = w.add(qeGEvrmlTransform, group);
    EXPECT_EQ(children(group), (std::vector<QeObj *>{plane, touch, t1, t2, t3}));
    EXPECT_EQ(group->child.tail->obj, t3);
    EXPECT_EQ(touch->parent, group);
}

// Putting a cell in front of an empty list has to set the tail as well. Otherwise the append that
// follows would have no last cell to link to, and the transform would be missing from the walk.
TEST_F(Objects, SensorIntoAnEmptyListIsAlsoItsTail) {
    QeObj *group = w.add(qeGEvrmlGroup);
    QeObj *sphere = w.add(qeGEvrmlSphereSensor, group);
    QeObj *t = w.add(qeGEvrmlTransform, group);
    EXPECT_EQ(children(group), (std::vector<QeObj *>{sphere, t}));
}

TEST_F(Objects, NewObjectsTakeIdsFromTheCountersAndAreFoundByThem) {
    w.seam.nextId = 7;
    QeObj *a = w.add(qeGEvrmlGroup);
    QeObj *b = w.add(qeGEvrmlGroup);
    EXPECT_EQ(a->id, 7);
    EXPECT_EQ(b->id, 8);
    EXPECT_EQ(qeLookupQeObjById(&w.world, &a->id), a);
    EXPECT_EQ(qeLookupQeObjById(&w.world, &b->id), b);
    EXPECT_EQ(w.world.objCount, 2u);
    // The whole word is compared, not single bits, so a stray extra flag on a new object fails
    // too.
    EXPECT_EQ(a->obj_flags, uint32_t(QE_OBJ_INITIAL_FLAGS));
    EXPECT_EQ(a->carriedMinusOne, -1);
}

TEST_F(Objects, NullIdIsNotEnteredAndAnExhaustedRangeMakesNothing) {
    // The seam's id counter is left alone here, unlike in the tests that set nextId, and the
    // object comes out with the null id.
    QeObj *noId = w.add(qeGEvrmlGroup);
    EXPECT_EQ(noId->id, qeGetNullQeId());
    const QeId null = qeGetNullQeId();
    EXPECT_EQ(qeLookupQeObjById(&w.world, &null), nullptr);

    w.seam.idStatus = -6;
    // Starts as a non-null dummy that is not dereferenced, so the null check below proves that the
    // failing call itself writes the out parameter.
    QeObj *none = reinterpret_cast<QeObj *>(1);
    EXPECT_EQ(qeNewQeObj(&w.world, &none, 1), -6);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(w.world.objCount, 1u);
}

TEST_F(Objects, AssigningAHeldIdTakesItFromTheOtherObject) {
    w.seam.nextId = 10;
    QeObj *a = w.add(qeGEvrmlGroup); // id 10
    QeObj *b = w.add(qeGEvrmlGroup); // id 11
    const QeId ten = 10, eleven = 11;
    // Two entries have to go: the one under 10 that names a, and b's own under 11. Without the
    // second, a lookup of 11 would still find b.
    ASSERT_EQ(qeObjAssignId(b, &ten), 0);
    EXPECT_EQ(b->id, 10);
    EXPECT_EQ(a->id, qeGetNullQeId());
    EXPECT_EQ(qeLookupQeObjById(&w.world, &ten), b);
    EXPECT_EQ(qeLookupQeObjById(&w.world, &eleven), nullptr); // b's old id is gone
}

TEST_F(Objects, AssigningAnIdWithoutWorldIsFatal) {
    // Zero-initialised, so its world pointer is null and there is no id hash to enter the id in.
    QeObj lone{};
    const QeId id = 5;
    EXPECT_EQ(qeObjAssignId(&lone, &id), -1);
    // An ASSERT, since the next line indexes the first box and must not run on an empty list.
    ASSERT_EQ(w.fe.boxes.size(), 1u);
    EXPECT_EQ(w.fe.boxes[0].text, "qeObjAssignId: world or object structure is wrong.");
}

TEST_F(Objects, DeletingASubtreeFreesItAndItsIdsAndLeavesTheRest) {
    w.seam.nextId = 1;
    QeObj *root = w.add(qeGEvrmlGroup);
    QeObj *kept = w.add(qeGEvrmlTransform, root);
    QeObj *gone = w.add(qeGEvrmlTransform, root);
    QeObj *grandchild = w.add(qeGEvrmlShape, gone);
    // The ids are copied out first because the deletion frees both records; reading them through
    // the pointers afterwards would touch freed memory.
    const QeId goneId = gone->id, grandchildId = grandchild->id;
    ASSERT_EQ(w.world.objCount, 4u);

    ASSERT_EQ(qeDeleteQeObj(gone), 0);
    EXPECT_EQ(children(root), (std::vector<QeObj *>{kept}));
    // The removed child was the last cell, so the tail has to step back to the one before it.
    EXPECT_EQ(root->child.tail->obj, kept);
    EXPECT_EQ(qeLookupQeObjById(&w.world, &goneId), nullptr);
    EXPECT_EQ(qeLookupQeObjById(&w.world, &grandchildId), nullptr);
    EXPECT_EQ(w.world.objCount, 2u);
    EXPECT_EQ(w.seam.count("removeObjFromViewer"), 1); // the subtree's root only

    ASSERT_EQ(qeDeleteQeObj(root), 0);
    EXPECT_EQ(w.world.topObjHead, nullptr);
    EXPECT_EQ(w.world.topObjTail, nullptr);
    EXPECT_EQ(w.world.objCount, 0u);
}

std::vector<QeObj *> tops(QeWorld *world) {
    std::vector<QeObj *> out;
    EXPECT_TRUE(fakeTopObjects(world, &out));
    return out;
}

// Top objects leave from the middle, the end and the front, a cut one and
// one never listed leave the rest alone, and a later one goes to the end.
TEST_F(Objects, TopObjectsLeaveInAnyOrderAndTheRestKeepTheirOrder) {
    std::vector<QeObj *> all;
    for (int i = 0; i < 6; ++i)
        all.push_back(w.add(qeGEvrmlGroup));
    ASSERT_EQ(tops(&w.world), all);
    QeObj *child = w.add(qeGEvrmlShape, all[0]);
    // Out of its parent but not in the top list either, so neither list holds it and the test has
    // to free the subtree itself.
    ASSERT_EQ(qeRemoveQeObj(child), 0); // now parentless, and never a top object
    EXPECT_EQ(qeFreeQeObjTree(child), 0);
    EXPECT_EQ(qeDeleteQeObj(all[2]), 0);
    EXPECT_EQ(qeDeleteQeObj(all[5]), 0);
    // Cutting the head keeps the record but clears its cell pointer; the later deletion must then
    // succeed without looking for a cell in the top list.
    EXPECT_EQ(qeCutQeObj(all[0]), 0);
    EXPECT_EQ(all[0]->topCell, nullptr);
    EXPECT_EQ(qeDeleteQeObj(all[0]), 0) << "a cut object is no top object any more";
    EXPECT_EQ(tops(&w.world), (std::vector<QeObj *>{all[1], all[3], all[4]}));
    QeObj *late = w.add(qeGEvrmlGroup);
    // The list is now 1, 3, 4, late, so this takes a cell from the middle again, just in front of
    // a newly appended one.
    EXPECT_EQ(qeDeleteQeObj(all[4]), 0);
    EXPECT_EQ(tops(&w.world), (std::vector<QeObj *>{all[1], all[3], late}));
    for (QeObj *o : {late, all[1], all[3]})
        EXPECT_EQ(qeDeleteQeObj(o), 0);
    EXPECT_EQ(w.world.topObjHead, nullptr);
    EXPECT_EQ(w.world.topObjTail, nullptr);
}

TEST_F(Objects, DeletingAnObjectItsParentDoesNotListIsRefused) {
    QeObj *parent = w.add(qeGEvrmlGroup);
    QeObj *stray = w.add(qeGEvrmlTransform, parent);
    QeObj *other = w.add(qeGEvrmlGroup);
    stray->parent = other; // the hierarchy is broken: other does not list it
    EXPECT_EQ(qeDeleteQeObj(stray), -1);
    ASSERT_EQ(w.fe.boxes.size(), 1u);
    EXPECT_EQ(w.fe.boxes[0].text, "qeDeleteQeObj: inconsistent object hierarchy.\n");
    // The parent's list is checked before the viewer is asked, so a refused deletion has changed
    // nothing: the viewer was not called and the count is still 3.
    EXPECT_EQ(w.seam.count("removeObjFromViewer"), 0);
    EXPECT_EQ(w.world.objCount, 3u);
    EXPECT_EQ(children(parent), (std::vector<QeObj *>{stray}));
    stray->parent = parent; // mend it so that the world can go
}

TEST_F(Objects, AnObjectTheViewerKeepsIsNotDeletedOrCut) {
    QeObj *parent = w.add(qeGEvrmlGroup);
    QeObj *child = w.add(qeGEvrmlTransform, parent);
    // Makes the viewer refuse removal. Deletion and cutting both have to stop there, before the
    // child is unlinked from its parent.
    w.seam.viewerResult = -1;
    EXPECT_EQ(qeDeleteQeObj(child), -1);
    EXPECT_TRUE(w.logged("qeDeleteQeObj: fail to delete RW structure."));
    EXPECT_EQ(qeCutQeObj(child), -1);
    EXPECT_TRUE(w.logged("qeCutQeObj: fail to delete RW structure."));
    EXPECT_EQ(children(parent), (std::vector<QeObj *>{child}));
    w.seam.viewerResult = 0;
}

TEST_F(Objects, CutKeepsTheSubtreeForAnotherPlace) {
    QeObj *a = w.add(qeGEvrmlGroup);
    QeObj *b = w.add(qeGEvrmlGroup);
    QeObj *moved = w.add(qeGEvrmlTransform, a);
    w.add(qeGEvrmlShape, moved);
    ASSERT_EQ(qeCutQeObj(moved), 0);
    EXPECT_EQ(moved->parent, nullptr);
    EXPECT_TRUE(children(a).empty());
    // With its only cell gone the list must lose its tail too, or the next append would link to a
    // freed cell.
    EXPECT_EQ(a->child.tail, nullptr);
    ASSERT_EQ(qeAddChild(b, moved), 0);
    EXPECT_EQ(children(b), (std::vector<QeObj *>{moved}));
    // The two groups, the moved transform and its shape: cutting and adding again neither frees
    // nor creates objects.
    EXPECT_EQ(w.world.objCount, 4u);
}

TEST_F(Objects, DeletionDropsTheObjectFromTheWorldsLists) {
    QeObj *lod = w.add(qeGEvrmlLOD);
    // The array does not own its objects, so deletion has to take the pointer out or the world
    // would keep one to freed memory.
    ASSERT_EQ(qeAddQeObjToQeMFObj(&w.world.lodObjs, lod), 0);
    ASSERT_EQ(qeDeleteQeObj(lod), 0);
    EXPECT_EQ(w.world.lodObjs.count, 0);
    EXPECT_EQ(w.world.lodObjs.objs, nullptr);
    // Every camera type leaves the camera table.
    for (int type : {qeGEvrmlViewpoint, qeGEvrmlPerspectiveCamera, qeGEvrmlOrthographicCamera})
        ASSERT_EQ(qeDeleteQeObj(w.add(type)), 0);
    EXPECT_EQ(w.seam.count("unregisterFromCameraTable"), 3);
}

TEST_F(Objects, ClearingDetachesTheAttributeNodesAndKeepsTheRecord) {
    QeObj *shape = w.add(qeGEvrmlShape, nullptr, "S");
    // These can live on the stack because the object only uses attribute nodes and does not own
    // them; clearing must detach them, not free them.
    QeNode material{}, appearance{};
    shape->attrNodes[QE_SLOT_MATERIAL] = &material;
    shape->attrNodes[QE_SLOT_APPEARANCE] = &appearance;
    ASSERT_EQ(qeClearQeObjContents(shape), 0);
    // Two of the twelve slots are filled, and only those are detached.
    EXPECT_EQ(w.seam.count("detachAttrNode", shape), 2);
    EXPECT_EQ(shape->attrNodes[QE_SLOT_MATERIAL], nullptr);
    EXPECT_EQ(shape->node.comment[1], nullptr);
    EXPECT_EQ(w.world.topObjHead->obj, shape); // still in place
}

TEST(ObjArray, RemovalDropsEveryOccurrenceAndFreesAnEmptyArray) {
    QeObj a{}, b{}, c{};
    QeMFObj mf{};
    for (QeObj *o : {&a, &b, &a, &c})
        ASSERT_EQ(qeAddQeObjToQeMFObj(&mf, o), 0);
    EXPECT_EQ(qeRemoveQeObjFromQeMFObj(&mf, &b), 0);
    EXPECT_EQ(qeRemoveQeObjFromQeMFObj(&mf, nullptr), 0); // absent: unchanged
    // The array was a, b, a, c. Removing b leaves a, a, c, and the absent null changes nothing;
    // removing a then drops both copies and leaves c alone.
    ASSERT_EQ(mf.count, 3);
    EXPECT_EQ(qeRemoveQeObjFromQeMFObj(&mf, &a), 0);
    ASSERT_EQ(mf.count, 1);
    EXPECT_EQ(mf.objs[0], &c);
    EXPECT_EQ(qeRemoveQeObjFromQeMFObj(&mf, &c), 0);
    EXPECT_EQ(mf.count, 0);
    // Removing the last object also releases the storage, so the test needs no separate clearing
    // call.
    EXPECT_EQ(mf.objs, nullptr);
}

} // namespace
