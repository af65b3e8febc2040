// Tests of the object id counters of the calling thread's instance.
#include "frontend_fake.h"
#include "idcounter.h"
#include "instance.h"

#include <gtest/gtest.h>

namespace {

struct IdCounters : ::testing::Test {
    FakeFrontEnd fe;
    QeInstance inst{};
    void SetUp() override {
        fe.instance = &inst;
        qeResetIdCounter();
    }
    QeIdCounterSlot &slot() { return inst.idCounters[inst.idCounterSlot]; }
};

TEST_F(IdCounters, FourSlotsPushAboveTheFirst) {
    const QeId s = 10, e = 20;
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(qePushIdCounter(&s, &e, 0), 0);
        EXPECT_EQ(inst.idCounterSlot, i);
    }
    EXPECT_EQ(qePushIdCounter(&s, &e, 0), -1);
    EXPECT_EQ(inst.idCounterSlot, 4);
    for (int i = 3; i >= 0; --i) {
        EXPECT_EQ(qePopIdCounter(), 0);
        EXPECT_EQ(inst.idCounterSlot, i);
    }
    EXPECT_EQ(qePopIdCounter(), -1);
    // A refused setup leaves the push undone.
    const QeId five = 5, three = 3;
    EXPECT_EQ(qePushIdCounter(&five, &three, 0), -1);
    EXPECT_EQ(inst.idCounterSlot, 0);
}

TEST_F(IdCounters, SetupRefusesAValidStartAboveTheEnd) {
    const QeId five = 5, three = 3, null = 0;
    EXPECT_EQ(qeSetupIdCounter(&five, &three, 0), -1);
    EXPECT_EQ(slot().start, 0);
    EXPECT_EQ(qeSetupIdCounter(&null, &three, 0), 0);
    EXPECT_EQ(qeSetupIdCounter(&three, &five, 7), 0);
    EXPECT_EQ(slot().mode, 7);
    EXPECT_EQ(slot().next, 3);
    EXPECT_EQ(slot().fixed, 1);
}

TEST_F(IdCounters, NewIdsByTheSlotsState) {
    QeId id = 99;
    EXPECT_EQ(qeNewQeId(&id, 0), 0); // after a reset: fixed, the null id
    EXPECT_EQ(id, qeGetNullQeId());
    struct Case {
        QeIdCounterSlot slot;
        int force;
        int status;
        QeId id;
    };
    const Case cases[] = {
        {{1, 1, 9, 4, 0}, 0, -1, 0}, // on request only
        {{1, 1, 9, 4, 0}, 1, 0, 4},  // forced
        {{0, 1, 9, 0, 0}, 0, -1, 0}, // nothing left
        {{0, 5, 9, 4, 0}, 0, -6, 0}, // below the range
        {{0, 1, 3, 4, 0}, 0, -6, 0}, // past the range
        {{0, 1, 9, 9, 0}, 0, 0, 9},
    };
    for (const Case &c : cases) {
        slot() = c.slot;
        id = 99;
        EXPECT_EQ(qeNewQeId(&id, c.force), c.status) << c.slot.next;
        EXPECT_EQ(id, c.id);
    }
    // The last id of the whole range does not overflow into a valid one.
    slot() = {0, INT32_MAX - 1, INT32_MAX, INT32_MAX, 0};
    EXPECT_EQ(qeNewQeId(&id, 0), 0);
    EXPECT_EQ(id, INT32_MAX);
    EXPECT_EQ(qeNewQeId(&id, 0), -6);
}

TEST_F(IdCounters, FixedIdsCountOnFromTheStart) {
    const QeId start = 100, end = 200;
    ASSERT_EQ(qeSetupIdCounter(&start, &end, 0), 0);
    for (QeId want : {100, 101, 102}) {
        QeId id = 0;
        EXPECT_EQ(qeGetNextFixedQeId(&id), 0);
        EXPECT_EQ(id, want);
    }
    slot().fixed = 0; // a slot not yet fixed starts over
    QeId id = 0;
    qeGetNextFixedQeId(&id);
    EXPECT_EQ(id, 100);
    const QeId a = 7, b = 7, c = 8;
    EXPECT_EQ(qeEqualQeId(&a, &b), 1);
    EXPECT_EQ(qeEqualQeId(&a, &c), 0);
}

TEST(IdCountersWithoutInstance, GiveTheNullIdAndRefuse) {
    FakeFrontEnd fe;
    QeId id = 5;
    EXPECT_EQ(qeNewQeId(&id, 1), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(qeGetNextFixedQeId(&id), -1);
    EXPECT_EQ(qePopIdCounter(), -1);
    const QeId s = 1;
    EXPECT_EQ(qeSetupIdCounter(&s, &s, 0), -1);
}

} // namespace
