// Tests of the url-hash stack.
#include "frontend_fake.h"
#include "pfurl.h"
#include "qealloc.h"

#include <gtest/gtest.h>

namespace {

struct UrlHashStack : ::testing::Test {
    FakeFrontEnd fe;
    // Stand-ins for cache entries: the stack only keeps their addresses.
    QeUrlHash *world = reinterpret_cast<QeUrlHash *>(0x1000);
    QeUrlHash *inlined = reinterpret_cast<QeUrlHash *>(0x2000);
    QeUrlHash *base = reinterpret_cast<QeUrlHash *>(0x3000);
    void TearDown() override {
        qePFlockQeUrlHash(nullptr);
        qePFfreeQeUrlHashStack();
        qeFailAllocationAfter(0);
    }
};

TEST_F(UrlHashStack, NestedParsesPushAndPop) {
    EXPECT_EQ(qePFgetQeUrlHash(), nullptr);
    EXPECT_EQ(qePFaddQeUrlHash(nullptr), -1);
    EXPECT_EQ(qePFaddQeUrlHash(world), 0);
    EXPECT_EQ(qePFaddQeUrlHash(inlined), 0);
    EXPECT_EQ(qePFgetQeUrlHash(), inlined);
    EXPECT_EQ(qePFpopQeUrlHash(), 0);
    EXPECT_EQ(qePFgetQeUrlHash(), world);
    EXPECT_EQ(qePFpopQeUrlHash(), 0);
    EXPECT_EQ(qePFpopQeUrlHash(), 0);
    EXPECT_EQ(qePFgetQeUrlHash(), nullptr);
}

TEST_F(UrlHashStack, LockedBaseStaysOnTop) {
    qePFaddQeUrlHash(world);
    EXPECT_EQ(qePFlockQeUrlHash(base), 0);
    // The parse made under the lock pushes and pops its own entry: ignored.
    EXPECT_EQ(qePFaddQeUrlHash(inlined), 0);
    EXPECT_EQ(qePFgetQeUrlHash(), base);
    EXPECT_EQ(qePFpopQeUrlHash(), 0);
    EXPECT_EQ(qePFpopQeUrlHash(), 0);
    EXPECT_EQ(qePFgetQeUrlHash(), base);
    EXPECT_EQ(qePFlockQeUrlHash(nullptr), 0); // unlock, then pop the base
    EXPECT_EQ(qePFgetQeUrlHash(), world);
}

TEST_F(UrlHashStack, GrowthOutOfMemoryKeepsTheStack) {
    qePFaddQeUrlHash(world);
    for (int i = 0; i < 3; ++i)
        qePFaddQeUrlHash(inlined);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qePFaddQeUrlHash(base), -5);
    EXPECT_EQ(fe.lastLog(),
              "qePFaddQeUrlHash: cannot allocate memory for QeUrlHash list.\nVrmlFile: ");
    EXPECT_EQ(qePFgetQeUrlHash(), inlined);
    EXPECT_EQ(qePFlockQeUrlHash(base), 0); // a later push works
    EXPECT_EQ(qePFgetQeUrlHash(), base);
}

} // namespace
