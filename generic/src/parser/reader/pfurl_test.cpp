// Tests of the url-hash stack.
#include "frontend_fake.h"
#include "pfurl.h"
#include "qealloc.h"
#include "qeflags.h"
#include "tempdir_fake.h"
#include "urlhash.h"
#include "urlworld_fake.h"

#include <gtest/gtest.h>

namespace {

// The stack under test is one static object shared by the tests, so each test has to leave it
// unlocked and empty for the next.
struct UrlHashStack : ::testing::Test {
    FakeFrontEnd fe;
    // Stand-ins for cache entries: the stack only keeps their addresses.
    QeUrlHash *world = reinterpret_cast<QeUrlHash *>(0x1000);
    QeUrlHash *inlined = reinterpret_cast<QeUrlHash *>(0x2000);
    QeUrlHash *base = reinterpret_cast<QeUrlHash *>(0x3000);
    void TearDown() override {
        // Unlocks first, because freeing the stack does not clear the lock and a locked stack
        // would ignore the next test's pushes.
        qePFlockQeUrlHash(nullptr);
        qePFfreeQeUrlHashStack();
        qeFailAllocationAfter(0);
    }
};

TEST_F(UrlHashStack, NestedParsesPushAndPop) {
    EXPECT_EQ(qePFgetQeUrlHash(), nullptr);
    // A null entry is refused and takes no slot: the two pops below are enough to empty the stack.
    EXPECT_EQ(qePFaddQeUrlHash(nullptr), -1);
    EXPECT_EQ(qePFaddQeUrlHash(world), 0);
    EXPECT_EQ(qePFaddQeUrlHash(inlined), 0);
    EXPECT_EQ(qePFgetQeUrlHash(), inlined);
    EXPECT_EQ(qePFpopQeUrlHash(), 0);
    EXPECT_EQ(qePFgetQeUrlHash(), world);
    EXPECT_EQ(qePFpopQeUrlHash(), 0);
    // One pop more than there were pushes: an empty stack still answers 0.
    EXPECT_EQ(qePFpopQeUrlHash(), 0);
    EXPECT_EQ(qePFgetQeUrlHash(), nullptr);
}

TEST_F(UrlHashStack, LockedBaseStaysOnTop) {
    qePFaddQeUrlHash(world);
    // The stack is now world, base, with base on top.
    EXPECT_EQ(qePFlockQeUrlHash(base), 0);
    // The parse made under the lock pushes and pops its own entry: ignored.
    EXPECT_EQ(qePFaddQeUrlHash(inlined), 0);
    EXPECT_EQ(qePFgetQeUrlHash(), base);
    EXPECT_EQ(qePFpopQeUrlHash(), 0);
    // Had these two pops counted, both world and base would be gone.
    EXPECT_EQ(qePFpopQeUrlHash(), 0);
    EXPECT_EQ(qePFgetQeUrlHash(), base);
    EXPECT_EQ(qePFlockQeUrlHash(nullptr), 0); // unlock, then pop the base
    EXPECT_EQ(qePFgetQeUrlHash(), world);
}

TEST_F(UrlHashStack, GrowthOutOfMemoryKeepsTheStack) {
    qePFaddQeUrlHash(world);
    // With world these make four entries, which fill the first array, so the next push has to grow
    // it.
    for (int i = 0; i < 3; ++i)
        qePFaddQeUrlHash(inlined);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qePFaddQeUrlHash(base), -5);
    EXPECT_EQ(fe.lastLog(),
              "qePFaddQeUrlHash: cannot allocate memory for QeUrlHash list.\nVrmlFile: ");
    // The failed push changed nothing: the fourth entry is still the top.
    EXPECT_EQ(qePFgetQeUrlHash(), inlined);
    EXPECT_EQ(qePFlockQeUrlHash(base), 0); // a later push works
    EXPECT_EQ(qePFgetQeUrlHash(), base);
}

// A world whose own file is file:///w/world.wrl, being parsed.
struct NamedUrls : ::testing::Test {
    // Members are built in this order: dir must exist before qeHome takes its path, and fe before
    // fw uses it.
    TempDir dir;
    EnvGuard qeHome{"QE_HOME", dir.path.c_str()};
    FakeFrontEnd fe;
    FakeWorld fw{fe, "file:///w/world.wrl"};
    void SetUp() override { qeResetFlags(); }
    void TearDown() override { qePFfreeQeUrlHashStack(); }
};

TEST_F(NamedUrls, ResolvedAgainstTheFileBeingParsed) {
    QeUrlHash *inlined = qePFwwwLoadFile("parts/inline.wrl");
    ASSERT_NE(inlined, nullptr);
    EXPECT_STREQ(inlined->absUrl, "file:///w/parts/inline.wrl");
    qePFaddQeUrlHash(inlined); // its own parse begins
    QeUrlHash *texture = qePFwwwLoadFile("tex.jpg");
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->absUrl, "file:///w/parts/tex.jpg");
    // The entry on top of the stack at the time of the call becomes the parent.
    EXPECT_EQ(texture->parent, inlined);
    EXPECT_EQ(texture->localFilename, nullptr); // fetched only when first asked for
    qePFpopQeUrlHash();
    // With the inline popped, the same name resolves beside the world file again, no longer in
    // parts/.
    EXPECT_STREQ(qePFwwwLoadFile("tex.jpg")->absUrl, "file:///w/tex.jpg");
    EXPECT_NE(qePFwwwLoadFile(nullptr), nullptr);
}

TEST_F(NamedUrls, WithoutAWorldThereIsNoEntry) {
    // Without an instance there is no current world, so no cache to make the entry in.
    fe.instance = nullptr;
    EXPECT_EQ(qePFwwwLoadFile("tex.jpg"), nullptr);
    EXPECT_EQ(fe.lastLog(), "qePFwwwLoadFile: qeWwwLoadFile( ) failed.\nVrmlFile: ");
}

TEST_F(NamedUrls, LocalPathsAsFileUrls) {
    const char *url = nullptr;
    EXPECT_EQ(qePFabs2UrlFileName(&url, "/home/u/body.wrl"), 0);
    EXPECT_STREQ(url, "file:///home/u/body.wrl");
    // url still holds the text of the call before, so the null below shows that a failure
    // overwrites it.
    EXPECT_EQ(qePFabs2UrlFileName(&url, "relative.wrl"), -1);
    EXPECT_EQ(url, nullptr);
}

} // namespace
