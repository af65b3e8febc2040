// Tests of the heap and string wrappers.
#include "frontend_fake.h"
#include "qealloc.h"
#include "qeflags.h"

#include <gtest/gtest.h>

namespace {

// Runs the heap and string wrappers against a fake front end that records log lines and
// fatal-error boxes, so each test can tell a warning from a fatal error. Failures come from an
// impossible size or from the injected countdown.
struct Alloc : ::testing::Test {
    FakeFrontEnd fe;
    // One test switches the warning flag off; the reset keeps that from reaching the others.
    void SetUp() override { qeResetFlags(); }
};

TEST_F(Alloc, SizeZeroIsAWarningNotAFatal) {
    EXPECT_EQ(qeMalloc(0), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeMalloc: arguemnt size is 0 value.");
    qeClearFlagById(QE_FLAG_WARNING);
    EXPECT_EQ(qeMalloc(0), nullptr);
    // Still the one line from the first call: with the flag cleared, the second warning is not
    // logged.
    EXPECT_EQ(fe.log.size(), 1u);
    EXPECT_TRUE(fe.boxes.empty());
}

TEST_F(Alloc, ReallocOfNullIsZeroedAndSizeZeroKeepsTheBlock) {
    auto *p = static_cast<unsigned char *>(qeRealloc(nullptr, 12));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], 0);
    p[0] = 9;
    EXPECT_EQ(qeRealloc(p, 0), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeRealloc: argument size is 0 value.");
    EXPECT_EQ(p[0], 9); // untouched, still ours
    qeFree(p);
    qeFree(nullptr);
}

TEST_F(Alloc, OutOfMemoryIsFatal) {
    // Half the address range is more than the heap can grant, so the real allocation fails without
    // injection.
    EXPECT_EQ(qeMalloc(SIZE_MAX / 2), nullptr);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].text, "Can not allocate memory.");
}

TEST_F(Alloc, StringWrappers) {
    EXPECT_EQ(qeStreq("", ""), 1);
    EXPECT_EQ(qeStreq("a", "ab"), 0);
    EXPECT_EQ(qeStreq("ab", "ab"), 1);
    char *e = qeStrdup("");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e[0], '\0');
    qeFree(e);
    char buf[8] = "abc";
    // Takes only "de", so 3 + 2 characters and the terminator fill 6 of the 8 bytes.
    qeStrncat(buf, "defgh", 2);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(qeMemeq("abc", "abd", 2), 1);
    EXPECT_EQ(qeMemeq("abc", "abd", 3), 0);
}

TEST_F(Alloc, InjectedFailureHitsTheNthAllocationOnly) {
    qeFailAllocationAfter(2);
    void *first = qeMalloc(4);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(qeStrdup("x"), nullptr); // the second allocation fails
    char *third = qeStrdup("y");       // and only that one
    EXPECT_NE(third, nullptr);
    qeFailAllocationAfter(1);
    // The failed call leaves first valid, which is why it is still freed at the end.
    EXPECT_EQ(qeRealloc(first, 64), nullptr);
    ASSERT_EQ(fe.boxes.size(), 1u); // a failing qeRealloc is the fatal error it always is
    EXPECT_EQ(fe.boxes[0].text, "Can not allocate memory.");
    qeFailAllocationAfter(5);
    qeFailAllocationAfter(0); // switched off
    // Six allocations go one past the armed count of 5, so a countdown still running would be
    // noticed.
    for (int i = 0; i < 6; ++i) {
        void *p = qeMalloc(1);
        EXPECT_NE(p, nullptr);
        qeFree(p);
    }
    qeFree(first);
    qeFree(third);
}

} // namespace
