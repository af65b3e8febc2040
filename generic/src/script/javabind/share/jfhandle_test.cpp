// Tests of the handle table: what Java hands back is checked, never trusted.
#include "jfhandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Handles, NameTheirObjectUntilDropped) {
    int a = 1, b = 2;
    int32_t ha = qeJFnewHandle(&a, QE_JF_HANDLE_THREAD);
    int32_t hb = qeJFnewHandle(&b, QE_JF_HANDLE_ARGUMENT);
    ASSERT_GT(ha, 0);
    ASSERT_GT(hb, 0);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(qeJFhandleObject(ha, QE_JF_HANDLE_THREAD), &a);
    EXPECT_EQ(qeJFhandleObject(hb, QE_JF_HANDLE_ARGUMENT), &b);
    EXPECT_EQ(qeJFdropHandle(ha), 0);
    // The first drop moved the slot's generation on, so the same number no longer matches and a
    // second drop reports -1 instead of freeing the slot twice.
    EXPECT_EQ(qeJFdropHandle(ha), -1);
    // Taking returns the object and drops the handle in one step, so the lookup after it finds
    // nothing.
    EXPECT_EQ(qeJFtakeHandle(hb, QE_JF_HANDLE_ARGUMENT), &b);
    EXPECT_EQ(qeJFhandleObject(hb, QE_JF_HANDLE_ARGUMENT), nullptr);
    EXPECT_EQ(qeJFnewHandle(nullptr, QE_JF_HANDLE_THREAD), 0);
}

TEST(Handles, AnythingButALiveHandleOfTheKindAskedForIsRefused) {
    int object = 7;
    int32_t live = qeJFnewHandle(&object, QE_JF_HANDLE_THREAD);
    int32_t stale = qeJFnewHandle(&object, QE_JF_HANDLE_THREAD);
    qeJFdropHandle(stale);
    // The slot of the stale handle is used again: its old number must not
    // name the new object.
    int other = 8;
    // The free list hands back the slot freed last, so this handle has the slot index of stale
    // with the next generation in its upper bits.
    int32_t reused = qeJFnewHandle(&other, QE_JF_HANDLE_THREAD);
    EXPECT_NE(reused, stale);
    struct Case {
        int32_t handle; // what Java hands back
        int kind;       // what the caller expects
    } refused[] = {
        {0, QE_JF_HANDLE_THREAD},
        {-1, QE_JF_HANDLE_THREAD},
        {stale, QE_JF_HANDLE_THREAD},
        {live, QE_JF_HANDLE_ARGUMENT},
        {live + 1000, QE_JF_HANDLE_THREAD},
        {0x7FFFFFFF, QE_JF_HANDLE_THREAD},
        {live & 0xFFFFF, QE_JF_HANDLE_THREAD}, // the right slot, generation 0
    };
    // live + 1000 refers to a slot 1000 places further on, and 0x7FFFFFFF splits into slot index
    // 1048574 and generation 2047, far beyond a table this small.
    for (const Case &c : refused) {
        EXPECT_EQ(qeJFhandleObject(c.handle, c.kind), nullptr) << c.handle;
        EXPECT_EQ(qeJFtakeHandle(c.handle, c.kind), nullptr) << c.handle;
    }
    EXPECT_EQ(qeJFhandleObject(live, QE_JF_HANDLE_THREAD), &object);
    EXPECT_EQ(qeJFhandleObject(reused, QE_JF_HANDLE_THREAD), &other);
    qeJFdropHandle(live);
    qeJFdropHandle(reused);
}

TEST(Handles, OfTwoThreadsTakingOneHandleExactlyOneGetsTheObject) {
    int object = 0;
    for (int round = 0; round < 200; ++round) {
        int32_t h = qeJFnewHandle(&object, QE_JF_HANDLE_THREAD);
        std::atomic<int> winners{0};
        // Finding and releasing happen under one hold of the table's lock, so the slower thread
        // meets a slot already moved on and gets null.
        auto take = [&] { winners += qeJFtakeHandle(h, QE_JF_HANDLE_THREAD) != nullptr; };
        std::thread a(take), b(take);
        a.join();
        b.join();
        ASSERT_EQ(winners.load(), 1) << round;
    }
}

TEST(Handles, ASlotComesBackWithANewGenerationEachTime) {
    int object = 0;
    int before = qeJFhandleCount();
    std::vector<int32_t> seen;
    for (int i = 0; i < 3000; ++i) { // past the 2047 generations of a slot
        int32_t h = qeJFnewHandle(&object, QE_JF_HANDLE_ARGUMENT);
        ASSERT_GT(h, 0);
        // With one slot reused throughout, the number given at i = 0 comes back at i = 2047, when
        // the generation has wrapped to where it began, so uniqueness is checked only before that.
        if (i < 2047) {
            for (int32_t s : seen)
                ASSERT_NE(s, h) << i;
        }
        if (seen.size() < 50) seen.push_back(h);
        qeJFdropHandle(h);
        EXPECT_EQ(qeJFhandleObject(h, QE_JF_HANDLE_ARGUMENT), nullptr);
    }
    EXPECT_EQ(qeJFhandleCount(), before);
}

} // namespace
