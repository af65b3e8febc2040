// Tests of the DEF name tables: scopes, the first registration winning, exact
// names, and the messages of an empty stack.
#include "frontend_fake.h"
#include "instance.h"
#include "nodename.h"
#include "node.h"
#include "qealloc.h"
#include "qeflags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the DEF name tables on an instance of the test's own, which the fake front end serves as
// the current one, so every test starts with an empty stack. Nodes a and b share the name "Door"
// and c differs from it in case, which gives a collision and a near miss. TearDown pops the tables
// left over before it clears the nodes they name.
struct Names : ::testing::Test {
    FakeFrontEnd fe;
    QeInstance instance{};
    QeNode a{}, b{}, c{};
    void SetUp() override {
        qeResetFlags();
        fe.instance = &instance;
        a.comment[1] = qeStrdup("Door");
        b.comment[1] = qeStrdup("Door");
        c.comment[1] = qeStrdup("door");
    }
    void TearDown() override {
        while (instance.nameTables)
            qeGFpopNodeNameTable();
        for (QeNode *n : {&a, &b, &c})
            qeGFclearQeNode(n);
    }
};

TEST_F(Names, TheFirstNodeKeepsANameAndCaseCounts) {
    // Nothing was pushed: registering on an empty stack makes the table.
    EXPECT_EQ(qeGFregisterNodeName(&a), 0);
    EXPECT_EQ(qeGFregisterNodeName(&b), -1);
    EXPECT_EQ(qeGFregisterNodeName(&c), 0);
    EXPECT_EQ(qeGFlookupNodeName("Door"), &a);
    EXPECT_EQ(qeGFlookupNodeName("door"), &c);
    // One letter short and one too many: a name is matched over its whole length.
    EXPECT_EQ(qeGFlookupNodeName("Doo"), nullptr);
    EXPECT_EQ(qeGFlookupNodeName("Doors"), nullptr);
}

// A file may DEF any number of names, most alike: each is found, and each
// taken once.
TEST_F(Names, ManyAlikeNamesAreEachFoundAndTakenOnce) {
    // The vector gets its full size at once because the table stores node addresses. With the 499
    // buckets it starts with, 20000 names would average about 40 to a bucket.
    std::vector<QeNode> nodes(20000);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].comment[1] = qeStrdup(("I" + std::to_string(i)).c_str());
        ASSERT_EQ(qeGFregisterNodeName(&nodes[i]), 0);
    }
    for (size_t i = 0; i < nodes.size(); ++i)
        ASSERT_EQ(qeGFlookupNodeName(("I" + std::to_string(i)).c_str()), &nodes[i]);
    EXPECT_EQ(qeGFregisterNodeName(&nodes[7]), -1);
    EXPECT_EQ(qeGFlookupNodeName("I20000"), nullptr);
    for (QeNode &n : nodes)
        qeGFclearQeNode(&n);
}

TEST_F(Names, NodesWithoutANameAreNotEntered) {
    QeNode unnamed{}, empty{};
    empty.comment[1] = qeStrdup("");
    // The result is 0 although nothing is entered, but a table is pushed all the same, so the
    // lookup below searches a table that has no hash yet.
    EXPECT_EQ(qeGFregisterNodeName(&unnamed), 0);
    EXPECT_EQ(qeGFregisterNodeName(&empty), 0);
    EXPECT_EQ(qeGFlookupNodeName(""), nullptr);
    qeGFclearQeNode(&empty);
}

TEST_F(Names, EachPushedTableIsAScopeOfItsOwn) {
    ASSERT_EQ(qeGFpushNodeNameTable(), 0);
    ASSERT_EQ(qeGFregisterNodeName(&a), 0);
    ASSERT_EQ(qeGFpushNodeNameTable(), 0); // a PROTO instance body
    // The name is in the table below, which a lookup does not search.
    EXPECT_EQ(qeGFlookupNodeName("Door"), nullptr);
    EXPECT_EQ(qeGFregisterNodeName(&b), 0); // the same name, another scope
    EXPECT_EQ(qeGFlookupNodeName("Door"), &b);
    ASSERT_EQ(qeGFpopNodeNameTable(), 0);
    EXPECT_EQ(qeGFlookupNodeName("Door"), &a);
}

TEST_F(Names, AnEmptyStackIsReported) {
    EXPECT_EQ(qeGFlookupNodeName("Door"), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeGFlookupNodeName : there is no name table to use.");
    EXPECT_EQ(qeGFpopNodeNameTable(), -1);
    EXPECT_EQ(fe.lastLog(), "qeGFpopNodeNameTable: no local table");
    // Without a table the next lookup would log the empty-stack warning before looking at the
    // name.
    ASSERT_EQ(qeGFregisterNodeName(&a), 0); // makes the first table
    EXPECT_EQ(qeGFlookupNodeName(nullptr), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeGFlookupNodeName : null pointer given.");
}

} // namespace
