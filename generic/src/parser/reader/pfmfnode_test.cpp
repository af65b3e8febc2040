// Tests of MFNode values: the entries and tree links of the nodes read, the
// forms a value takes, ROUTEs between elements, and the entry-array helpers.
#include "pfloop_fake.h"
#include "pfmfnode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads small worlds through the reader loop and checks the MFNode values handed to the classes,
// the links between the nodes and the messages. WorldReading does the reading and keeps what came
// of it; values then picks out the entry lists by field name. Values arrive in the order they were
// finished, so an inner node's list comes before the one that encloses it. The last test does not
// parse at all: it builds entries by hand to check who owns the arrays and what a failed
// allocation leaves behind.
struct MFNodes : ::testing::Test, WorldReading {
    // The MFNode values handed to the classes under that field name.
    std::vector<std::vector<VpSFNode>> values(const std::string &name) const {
        // One list for each value handed over; an empty value still counts, as an empty list.
        std::vector<std::vector<VpSFNode>> out;
        for (const FakeSetField *s : classes.named(name))
            out.push_back(s->mfnode);
        return out;
    }
};

TEST_F(MFNodes, EntriesAndTreeLinks) {
    ASSERT_EQ(read(kHeader20 + "Group { children [ DEF S Shape { geometry Box {} }\n"
                               "  USE S Group { children Shape {} } ] }"),
              0);
    std::vector<VpNodeList *> n = nodes();
    // Each node is shown with its depth, "#S" marking the DEF and "=S" the USE.
    ASSERT_EQ(picture(), "Group@1 Shape#S@2 Box@3 Shape=S@2 Group@2 Shape@3");
    VpNodeList *outer = n[0], *shape = n[1], *box = n[2], *use = n[3], *inner = n[4], *last = n[5];
    std::vector<std::vector<VpSFNode>> children = values("children");
    ASSERT_EQ(children.size(), 2u); // the inner Group's, then the outer's
    const std::vector<VpSFNode> &entries = children[1];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].node, shape);
    // An entry counts all nodes its statement made: the Shape and the Box inside it. The USE below
    // made just one.
    EXPECT_EQ(entries[0].count, 2u);
    EXPECT_EQ(entries[1].node, use);
    EXPECT_EQ(entries[1].count, 1u);
    EXPECT_EQ(entries[2].node, inner);
    EXPECT_EQ(entries[2].count, 2u);
    for (const VpSFNode &e : entries)
        EXPECT_EQ(e.owned, 0u);
    EXPECT_EQ(shape->parent, outer);
    // The Box already has its parent when the outer Group's value enters the element, and
    // enterNodes fills in missing parents only.
    EXPECT_EQ(box->parent, shape);
    EXPECT_EQ(use->parent, outer);
    EXPECT_EQ(inner->parent, outer);
    EXPECT_EQ(last->parent, inner);
    // The innermost Shape is the last node of the whole list, so the subtrees of both Groups end
    // at it.
    EXPECT_EQ(outer->subtreeLast, last);
    EXPECT_EQ(inner->subtreeLast, last);
}

struct ValueCase {
    std::string body;          // a Group's body
    int status;                // of the read
    std::vector<int> messages; // numbered messages
    std::vector<size_t> sizes; // entries of each children value handed on
    bool sizeRead;             // whether bboxSize after the value was read
};

TEST_F(MFNodes, FormsOfAValue) {
    // The bboxSize after a value shows that reading stopped at the right token. Commas and NULLs
    // add no entry, so "[ , NULL , Shape {} , Cone {} ]" gives 2. In "[ [ Shape {} ] ]" the first
    // ']' ends the value, and the second is left to the caller, which takes it without a message.
    // A value that fails is freed and not handed on, hence the empty sizes.
    const ValueCase cases[] = {
        {"children Shape {} bboxSize 1 2 3", 0, {}, {1}, true},
        {"children NULL bboxSize 1 2 3", 0, {}, {0}, true},
        {"children [ NULL ] bboxSize 1 2 3", 0, {}, {0}, true},
        {"children [ , NULL , Shape {} , Cone {} ] bboxSize 1 2 3", 0, {}, {2}, true},
        {"children [ [ Shape {} ] ] bboxSize 1 2 3", 0, {}, {1}, true},
        {"children [ ] bboxSize 1 2 3", 0, {}, {0}, true},
        // A second value holds only its own nodes.
        {"children [ Shape {} Cone {} ] children Cone {}", 0, {}, {2, 1}, false},
        {"children [ Shape {} 1 ]", -1, {219, 114}, {}, false},
        // A name before '{' is a node, misplaced here.
        {"children { }", -1, {210}, {}, false},
    };
    // Whole lists are compared, so read has to start afresh for each case.
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(read(kHeader20 + "Group { " + c.body + " }"), c.status);
        EXPECT_EQ(messages.numbers(), c.messages);
        std::vector<size_t> sizes;
        for (const std::vector<VpSFNode> &v : values("children"))
            sizes.push_back(v.size());
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(classes.named("bboxSize").size(), c.sizeRead ? 1u : 0u);
    }
    read(kHeader20 + "Group { children [\n 1 ] }");
    EXPECT_EQ(messages.last(219), "219 line=3 node=Group field=children");
    EXPECT_EQ(read(kHeader20 + "Group { children [ Shape {}"), -1);
    EXPECT_EQ(messages.numbers(), (std::vector<int>{218, 114}));
}

TEST_F(MFNodes, RoutesBetweenAndAfterElements) {
    // Static, so that the lambda can reach it without a capture; cleared because it would keep its
    // lines if the test ran again in the same process.
    static std::vector<uint32_t> routeLines;
    routeLines.clear();
    qePFsetRouteReader([](uint32_t line) {
        routeLines.push_back(line);
        for (int i = 0; i < 3; ++i) // source, TO, destination
            qePFnextToken();
        return 0;
    });
    ASSERT_EQ(read(kHeader20 + "Group { children [ Shape {}\n ROUTE a.b TO c.d Cone {} ]\n"
                               " ROUTE e.f TO g.h bboxSize 1 1 1 }"),
              0);
    EXPECT_EQ(routeLines, (std::vector<uint32_t>{3, 4}));
    ASSERT_EQ(values("children").size(), 1u);
    // A ROUTE makes no node, so enterNodes adds nothing for it and only the Shape and the Cone
    // count.
    EXPECT_EQ(values("children")[0].size(), 2u);
    EXPECT_EQ(classes.named("bboxSize").size(), 1u);

    // Takes the test's reader out again; without one the ROUTE fails, and the value with it.
    qePFsetRouteReader(nullptr);
    EXPECT_EQ(read(kHeader20 + "Group { children [ ROUTE a.b TO c.d ] }"), -1);
    EXPECT_TRUE(classes.named("children").empty());
}

TEST_F(MFNodes, ExternProtoFieldsReadNoNodes) {
    // A field of an EXTERNPROTO has a type and a name but no value, so the reader must take no
    // token here; the ']' and the Group after it are still read as usual.
    ASSERT_EQ(read(kHeader20 + "EXTERNPROTO E [ field MFNode kids ] \"e.wrl\" Group {}"), 0);
    const VpMFField &fields = fakeRecord(nodes()[0])->iface.fields;
    ASSERT_EQ(fields.count, 1);
    const auto *kids = static_cast<const VpMFNode *>(fields.values[0].value);
    ASSERT_NE(kids, nullptr);
    EXPECT_EQ(kids->count, 0);
    EXPECT_EQ(picture(), "EXTERNPROTO:E@1 Group@1");
}

TEST(MFNodeEntries, CopiesForIsTakeTheNodes) {
    FakeFrontEnd fe;
    VpNodeList a{}, b{}, oldOwner{}, newOwner{};
    a.parent = b.parent = &oldOwner;
    VpSFNode srcEntries[] = {{1, &a, 0}, {1, &b, 0}};
    VpMFNode src{2, srcEntries};
    VpMFNode dst{};
    // Comes from qeNew because the copy releases it with qeFree; srcEntries is a local array and
    // is never freed.
    dst.values = qeNew<VpSFNode>(1); // an old array, freed by the copy
    dst.count = 1;
    VpNodeList *oldParent = nullptr;
    ASSERT_EQ(qePFcopyMFNodeForIS(&dst, &src, &newOwner, &oldParent), 0);
    EXPECT_EQ(oldParent, &oldOwner);
    ASSERT_EQ(dst.count, 2);
    EXPECT_NE(dst.values, srcEntries);
    EXPECT_EQ(dst.values[1].node, &b);
    EXPECT_EQ(a.parent, &newOwner);
    EXPECT_EQ(b.parent, &newOwner);

    // An empty source changes nothing.
    VpMFNode empty{};
    EXPECT_EQ(qePFcopyMFNodeForIS(&dst, &empty, &oldOwner, &oldParent), 0);
    // The old parent is cleared before the source is looked at, so the value from the first call
    // is gone.
    EXPECT_EQ(oldParent, nullptr);
    EXPECT_EQ(dst.count, 2);
    EXPECT_EQ(a.parent, &newOwner);
    EXPECT_EQ(qePFsetParentMFNode(&empty, &oldOwner), 0);

    // Out of memory: dst stays as it was.
    VpSFNode *kept = dst.values;
    // The entry array is the only allocation and comes before any change, so a failure leaves the
    // parents alone as well as dst.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qePFcopyMFNodeForIS(&dst, &src, &oldOwner, &oldParent), -5);
    qeFailAllocationAfter(0);
    EXPECT_EQ(dst.values, kept);
    EXPECT_EQ(a.parent, &newOwner);

    EXPECT_EQ(qePFsetParentMFNode(&dst, &oldOwner), 1);
    EXPECT_EQ(b.parent, &oldOwner);
    VpMFNode *copy = qePFcopyMFNode(&dst);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->values, dst.values); // the copy takes the array over
    // The copy and dst name the same array, so only one of them may be freed.
    qePFdeleteMFNode(copy);
}

} // namespace
