// Tests of the table of loaded worlds and of the URL history.
#include "frontend_fake.h"
#include "history.h"
#include "instance.h"
#include "worldtab.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives each test a fresh table and a fake front end whose instance is inst, so that setting
// inst.currentWorld decides what qeGetCurrentWorld returns. The table owns the worlds that add
// makes, and TearDown deletes those still in it.
struct WorldTable : ::testing::Test {
    FakeFrontEnd fe;
    QeInstance inst{};
    void SetUp() override {
        fe.instance = &inst;
        ASSERT_EQ(qeInitWorldTable(), 0);
    }
    void TearDown() override { EXPECT_EQ(qeExitWorldTable(), 0); }
    QeWorld *add(const char *url) {
        QeWorld *w = qeNewWorld(url);
        EXPECT_EQ(qeAddWorldToTable(w), 0);
        return w;
    }
};

TEST_F(WorldTable, LookupIgnoresCaseAndFindsTheNewerOfOneUrl) {
    QeWorld *older = add("http://a/World.wrl");
    add("http://b/x.wrl");
    QeWorld *newer = add("HTTP://A/world.WRL");
    add(nullptr); // a world without URL matches nothing
    // The first and third URLs differ only in case, so both match; the third was added last and is
    // met first from the head.
    EXPECT_EQ(qeGetWorldFromTable("http://a/world.wrl"), newer);
    EXPECT_EQ(qeGetWorldFromTable("http://c/"), nullptr);
    // Deleting by the URL takes the newer entry; the older is found then.
    EXPECT_EQ(qeDeleteWorldFromTable(older), 0);
    // The older world was passed to the deletion, yet it is the one that survives, because only
    // its URL was used.
    EXPECT_EQ(qeGetWorldFromTable("http://a/world.wrl"), older);
}

TEST_F(WorldTable, TheOldestGoesUnlessItIsShown) {
    QeWorld *first = add("first.wrl");
    add("second.wrl");
    inst.currentWorld = first;
    EXPECT_EQ(qeDropOldestWorld(), -1);
    EXPECT_EQ(qeGetWorldFromTable("first.wrl"), first);
    // Nor while another instance shows it.
    QeInstance other{};
    // With first owned by another instance and inst showing nothing, only the check of the owner's
    // current world can refuse the drop.
    first->instance = &other;
    other.currentWorld = first;
    inst.currentWorld = nullptr;
    EXPECT_EQ(qeDropOldestWorld(), -1);
    other.currentWorld = nullptr;
    // Both refused drops left the two entries in place.
    EXPECT_EQ(qeGetWorldTableCount(), 2);
    EXPECT_EQ(qeDropOldestWorld(), 0);
    EXPECT_EQ(qeGetWorldFromTable("first.wrl"), nullptr);
    // With first gone, second has become the oldest; after it the table is empty and the next drop
    // gives -1.
    EXPECT_EQ(qeDropOldestWorld(), 0);
    EXPECT_EQ(qeDropOldestWorld(), -1);
    EXPECT_EQ(qeGetWorldTableCount(), 0);
}

// The URLs from the oldest entry on.
std::vector<std::string> history() {
    std::vector<std::string> out;
    for (QeHistory *h = qeGetOldestHistory(); h; h = qeGetNextHistory(h))
        out.push_back(h->url);
    return out;
}

TEST(History, AddingAfterAMiddleEntryDropsTheNewerOnes) {
    qeInitHistory();
    // Each new entry is made current at once, so the next one is added behind it and nothing is
    // dropped yet.
    for (const char *url : {"a", "b", "c", "d"})
        qeSetCurrentHistory(qeAddHistory(url));
    EXPECT_EQ(history(), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The current entry is d, and two steps back from it lead over c to b.
    QeHistory *b = qeGetPrevHistory(qeGetPrevHistory(qeGetCurrentHistory()));
    ASSERT_STREQ(b->url, "b");
    qeSetCurrentHistory(b);
    QeHistory *e = qeAddHistory("e");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(history(), (std::vector<std::string>{"a", "b", "e"}));
    EXPECT_EQ(qeGetPrevHistory(e), b);
    EXPECT_EQ(qeGetNewestHistory(), e);
    EXPECT_EQ(qeGetCurrentHistory(), b); // the caller makes it current
    EXPECT_EQ(qeGetHistoryValue(e), 0);
    EXPECT_EQ(qeSetHistoryValue(e, 1), 0);
    EXPECT_EQ(qeGetHistoryValue(e), 1);
    EXPECT_EQ(qeSetHistoryValue(nullptr, 1), -1);
    EXPECT_EQ(qeGetHistoryValue(nullptr), 0);
    // The history outlives a single test, so it is emptied here.
    qeClearHistory();
    EXPECT_EQ(qeGetCurrentHistory(), nullptr);
    EXPECT_TRUE(history().empty());
}

} // namespace
