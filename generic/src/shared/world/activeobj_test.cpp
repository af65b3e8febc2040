// Tests of the active-object list: which objects qualify, membership through
// the world's id lookup, and that every holder is freed once; and the
// records of what the server's files built, found among a few.
#include "activeobj.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "qehash.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct ActiveList : ::testing::Test {
    FakeObjWorld w;
    QeObj *a = nullptr;
    QeObj *b = nullptr;
    void SetUp() override {
        w.seam.nextId = 1;
        a = w.add(qeGEvrmlTransform);
        b = w.add(qeGEvrmlTransform);
        ASSERT_TRUE(a && b);
    }
    void TearDown() override { EXPECT_EQ(qeClearActiveObjList(&w.world), 0); }
    int entries() const {
        int n = 0;
        for (slist *c = w.world.activeObjs; c; c = c->next)
            ++n;
        return n;
    }
};

TEST_F(ActiveList, ObjectsWithoutAUsableIdAreRefusedAndLeaveTheList) {
    ASSERT_EQ(qeAddActiveObj(a), 0);
    QeObj noWorld{};
    noWorld.id = 5;
    QeObj nullId = *b;
    nullId.id = qeGetNullQeId();
    QeObj negative = *b;
    negative.id = -3;
    for (QeObj *o : {static_cast<QeObj *>(nullptr), &noWorld, &nullId, &negative}) {
        EXPECT_EQ(qeAddActiveObj(o), -1);
        EXPECT_EQ(qeRemoveActiveObj(o), -1);
        EXPECT_EQ(qeIsActiveObj(o), -1);
    }
    EXPECT_EQ(entries(), 1);
}

TEST_F(ActiveList, MembershipFollowsAddAndRemove) {
    EXPECT_EQ(qeRemoveActiveObj(a), -1); // never added
    ASSERT_EQ(qeAddActiveObj(a), 0);
    ASSERT_EQ(qeAddActiveObj(b), 0);
    ASSERT_EQ(qeAddActiveObj(a), 0);
    EXPECT_EQ(entries(), 3);
    EXPECT_EQ(qeRemoveActiveObj(a), 0);
    EXPECT_EQ(qeIsActiveObj(a), 0); // the second entry stays
    EXPECT_EQ(qeRemoveActiveObj(a), 0);
    EXPECT_EQ(qeIsActiveObj(a), -1);
    EXPECT_EQ(qeIsActiveObj(b), 0);
    EXPECT_EQ(entries(), 1);
}

TEST_F(ActiveList, ADeletedObjectIsNoLongerAMember) {
    ASSERT_EQ(qeAddActiveObj(a), 0);
    QeObj ghost = *a; // what a caller still holds of the deleted object
    ASSERT_EQ(qeDeleteQeObj(a), 0);
    EXPECT_EQ(entries(), 1); // its id is still listed
    EXPECT_EQ(qeIsActiveObj(&ghost), -1);
    EXPECT_EQ(qeRemoveActiveObj(&ghost), -1);
}

TEST_F(ActiveList, ClearingAndAFailedAllocation) {
    EXPECT_EQ(qeClearActiveObjList(&w.world), 0); // empty
    EXPECT_EQ(qeClearActiveObjList(nullptr), -1);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeAddActiveObj(a), -1);
    qeFailAllocationAfter(0);
    EXPECT_EQ(entries(), 0);
    ASSERT_EQ(qeAddActiveObj(a), 0);
    ASSERT_EQ(qeAddActiveObj(b), 0);
    EXPECT_EQ(qeClearActiveObjList(&w.world), 0);
    EXPECT_EQ(w.world.activeObjs, nullptr);
    EXPECT_EQ(qeIsActiveObj(a), -1);
}

// However many shared ids there are, and however the server numbers them
// (one after another, or in runs of 100 or 1024 apart), the record of one is
// found among a few: the rays of every navigation step look one up for each
// object of the world.
TEST_F(ActiveList, TheRecordOfAnIdIsFoundAmongAFew) {
    for (int stride : {1, 100, 1024})
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(qeSetSharedObjFile(&w.world, 10000 + stride * i, "person.wrl"), 0);
    const QeHash *table = w.world.sharedObjs;
    ASSERT_NE(table, nullptr);
    uint32_t longest = 0;
    for (uint32_t b = 0; b < table->size; ++b) {
        uint32_t chain = 0;
        for (const QeHashEntry *e = table->buckets[b]; e; e = e->next)
            ++chain;
        longest = std::max(longest, chain);
    }
    EXPECT_LE(longest, 4u * QE_HASH_LOAD) << table->count << " records in " << table->size;
    EXPECT_STREQ(qeGetSharedObjFile(&w.world, 10000 + 100 * 19999), "person.wrl");
    EXPECT_EQ(qeGetSharedObjFile(&w.world, 9999), nullptr);
    qeClearSharedObjFiles(&w.world);
    EXPECT_EQ(w.world.sharedObjs, nullptr);
}

} // namespace
