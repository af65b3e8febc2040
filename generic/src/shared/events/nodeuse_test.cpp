// Tests of the rings of uses: lone heads join, a cleared head leaves with the
// others still linked, and heads that only look linked (a bit-for-bit copy,
// a head that kept the word of a place it left) stand alone.
#include "frontend_fake.h"
#include "node.h"
#include "nodeuse.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The members of a head's ring, from the head on.
std::vector<QeNode *> ringOf(QeNode *node) {
    std::vector<QeNode *> out{node};
    for (QeNode *n = qeGFnextUse(node); n && n != node && out.size() < 10; n = qeGFnextUse(n))
        out.push_back(n);
    return out;
}

struct NodeUses : ::testing::Test {
    FakeFrontEnd fe;
    QeNode a{}, b{}, c{}, d{};
    void SetUp() override {
        for (QeNode *n : {&a, &b, &c, &d})
            qeGFinitQeNode(n, qeGEvrmlMaterial, nullptr);
    }
    void TearDown() override {
        for (QeNode *n : {&a, &b, &c, &d})
            qeGFclearQeNode(n);
    }
};

// Each lone head joins in one step, whichever side it is given on; two heads
// in rings are not joined. Clearing takes a head out and leaves the others
// linked; the last one left stands alone again.
TEST_F(NodeUses, LoneHeadsJoinARingAndAClearedHeadLeavesIt) {
    EXPECT_EQ(qeGFnextUse(&a), nullptr);
    EXPECT_EQ(qeGFlinkUse(&a, &a), -1);
    EXPECT_EQ(qeGFlinkUse(&a, &b), 0);
    EXPECT_EQ(ringOf(&a), (std::vector<QeNode *>{&a, &b}));
    EXPECT_EQ(qeGFlinkUse(&c, &b), 0) << "a lone head joins the ring of the other";
    EXPECT_EQ(ringOf(&b), (std::vector<QeNode *>{&b, &c, &a}));
    EXPECT_EQ(qeGFlinkUse(&d, &b), 0);
    EXPECT_EQ(qeGFlinkUse(&a, &d), -1) << "both in rings: nothing changes";
    EXPECT_EQ(ringOf(&a).size(), 4u);

    qeGFclearQeNode(&c);
    EXPECT_EQ(qeGFnextUse(&c), nullptr);
    EXPECT_EQ(ringOf(&b), (std::vector<QeNode *>{&b, &d, &a}));
    qeGFclearQeNode(&d);
    EXPECT_EQ(ringOf(&a), (std::vector<QeNode *>{&a, &b}));
    qeGFunlinkUse(&a);
    EXPECT_EQ(qeGFnextUse(&a), nullptr);
    EXPECT_EQ(qeGFnextUse(&b), nullptr);
    EXPECT_EQ(qeGFlinkUse(&c, &d), 0) << "the places given back serve again";
    EXPECT_EQ(ringOf(&d), (std::vector<QeNode *>{&d, &c}));
}

// A head copied bit for bit names a place that is not its own: it stands
// alone, and clearing it leaves the ring as it was. A deep or shallow copy
// of a linked head joins no ring either, and takes nobody out of one.
TEST_F(NodeUses, CopiesOfALinkedHeadStandAlone) {
    ASSERT_EQ(qeGFlinkUse(&a, &b), 0);
    QeNode bits;
    std::memcpy(&bits, &a, sizeof bits);
    EXPECT_EQ(qeGFnextUse(&bits), nullptr);
    qeGFunlinkUse(&bits);
    EXPECT_EQ(ringOf(&a), (std::vector<QeNode *>{&a, &b}));
    ASSERT_EQ(qeGFcopyQeNode(&c, &a), 0);
    EXPECT_EQ(qeGFnextUse(&c), nullptr);
    ASSERT_EQ(qeGFlinkUse(&c, &d), 0);
    ASSERT_EQ(qeGFshallowCopyQeNode(&c, &b), 0);
    EXPECT_EQ(qeGFnextUse(&c), nullptr);
    EXPECT_EQ(qeGFnextUse(&d), nullptr);
    ASSERT_EQ(qeGFshallowCopyQeNode(&d, &a), 0);
    EXPECT_EQ(ringOf(&a), (std::vector<QeNode *>{&a, &b}));
    qeGFclearQeNode(&d);
    qeGFclearQeNode(&c);
    EXPECT_EQ(ringOf(&b), (std::vector<QeNode *>{&b, &a}));
}

} // namespace
