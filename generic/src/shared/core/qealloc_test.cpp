// Tests of the heap and string wrappers.
#include "frontend_fake.h"
#include "qealloc.h"
#include "qeflags.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Exercises the allocation wrappers on their ordinary, zero-size, large-block and out-of-memory
// paths, and a few of the string wrappers. The fake front end collects log lines and fatal-error
// boxes, so a test can tell a warning from a fatal error, and a fatal error returns here instead
// of ending the process. Flags are reset before each test because one test switches warnings off.
struct Alloc : ::testing::Test {
    FakeFrontEnd fe;
    void SetUp() override { qeResetFlags(); }
};

TEST_F(Alloc, SizeZeroIsAWarningNotAFatal) {
    EXPECT_EQ(qeMalloc(0), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeMalloc: arguemnt size is 0 value.");
    qeClearFlagById(QE_FLAG_WARNING);
    EXPECT_EQ(qeMalloc(0), nullptr);
    // Still one line: the second call returned null as before, but its warning was suppressed.
    EXPECT_EQ(fe.log.size(), 1u);
    EXPECT_TRUE(fe.boxes.empty());
}

TEST_F(Alloc, ReallocOfNullIsZeroedAndSizeZeroKeepsTheBlock) {
    auto *p = static_cast<unsigned char *>(qeRealloc(nullptr, 12));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], 0);
    p[0] = 9;
    // Null here does not mean that the block is gone, so the result must not overwrite p, which
    // would lose the block.
    EXPECT_EQ(qeRealloc(p, 0), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeRealloc: argument size is 0 value.");
    EXPECT_EQ(p[0], 9); // untouched, still ours
    qeFree(p);
    qeFree(nullptr);
}

// A block growing and shrinking across the sizes that move it into large
// pages keeps what it holds, byte for byte, and its new room is usable.
TEST_F(Alloc, ABlockKeepsItsBytesAcrossTheLargeSizes) {
    // 1 << 20 reaches the growth limit and moves to a 2 MiB block; 1500000 fits in that, and
    // 5000000 moves again, rounded up to 6 MiB.
    const size_t sizes[] = {16, 600000, 1 << 20, 1500000, 5000000, 3000000, 12000000, 100, 40};
    size_t held = 0;
    auto *p = static_cast<unsigned char *>(qeMalloc(sizes[0]));
    for (size_t size : sizes) {
        p = static_cast<unsigned char *>(qeRealloc(p, size));
        ASSERT_NE(p, nullptr) << size;
        const size_t kept = std::min(held, size);
        // The i / 251 term stops the pattern from repeating every 256 bytes, so data shifted by a
        // whole page would be noticed.
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7 + i / 251)) << size << " at " << i;
        for (size_t i = kept; i < size; ++i)
            p[i] = static_cast<unsigned char>(i * 7 + i / 251);
        held = size;
    }
    qeFree(p);
    auto *fresh = static_cast<unsigned char *>(qeMalloc(6000000));
    EXPECT_EQ(std::count(fresh, fresh + 6000000, 0), 6000000) << "a large new block is zeroed";
    qeFree(fresh);
    EXPECT_TRUE(fe.log.empty());
}

TEST_F(Alloc, OutOfMemoryIsFatal) {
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
    // The 2 limits the characters appended, not the buffer's size.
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
    EXPECT_EQ(qeRealloc(first, 64), nullptr);
    ASSERT_EQ(fe.boxes.size(), 1u); // a failing qeRealloc is the fatal error it always is
    EXPECT_EQ(fe.boxes[0].text, "Can not allocate memory.");
    qeFailAllocationAfter(5);
    qeFailAllocationAfter(0); // switched off
    for (int i = 0; i < 6; ++i) {
        void *p = qeMalloc(1);
        EXPECT_NE(p, nullptr);
        qeFree(p);
    }
    // The failed qeRealloc did not free its block, so first is still owned here.
    qeFree(first);
    qeFree(third);
}

} // namespace
