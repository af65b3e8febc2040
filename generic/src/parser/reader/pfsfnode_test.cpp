// Tests of SFNode values: reading them through a small reader loop, the parent
// and subtree links of the parse nodes read, and default nodes.
#include "pfclass.h"
#include "pfkeyword.h"
#include "pfread_fake.h"
#include "pfsfnode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int nodeFlag = 0;        // the node-position flag the loop keeps
int flagInsideLoop = -1; // the flag as the last loop found it

// The reader loop reduced to what node values need: a node (type name and
// body of field statements), USE, and the closing brace that ends the value.
int miniLoop(int mode) {
    // Kept for the tests to check that the value reader cleared the flag before entering the loop.
    flagInsideLoop = nodeFlag;
    // A value's loop ends when the closing brace brings the depth back to this level; braces of
    // nodes opened further in only go up one step.
    int entry = qePFgetDepth();
    for (;;) {
        VpToken t = qePFnextToken();
        if (t.code == qePElexCHR) {
            // Copied before the next token is fetched; the same buffer later serves as field.name
            // and must last until the field is read.
            std::string name = t.text;
            uint32_t line = t.line;
            // One token of lookahead tells a node from a field statement: a word followed by an
            // opening brace is a type name. Otherwise the token belongs to the field's value and
            // is given back.
            VpToken next = qePFnextToken();
            if (next.code == qePElexOB1) {
                int type = 0;
                qePFstr2NodeType(name.c_str(), &type);
                if (int status = qePFnewVpNodeList(type, 0, nullptr, nullptr, line)) return status;
                continue;
            }
            qePFpushBack(next);
            VpNodeList *current = qePFgetCurrentVpNodeList();
            VpFieldList field;
            qePFinitFieldList(&field);
            field.name = name.data();
            field.line = line;
            if (qePFsrhNode(current, &field) != 0) return -1;
            // For a node field this comes back into miniLoop through qePFreadSFNode, so each
            // nested value runs in a loop of its own with its own entry depth.
            if (int status = qePFreadField(current, &field)) return status;
        } else if (t.code == qePElexUSE) {
            VpToken name = qePFnextToken();
            int status = qePFuseVpNodeList(qeStrdup(name.text), name.line);
            // A USE has no braces to close, so in a value's loop (mode not 0) the statement is
            // complete here.
            if (status != 0 || mode != 0) return status;
        } else if (t.code == qePElexCB1) {
            if (qePFupVpNodeList() == entry) return 0;
        } else if (t.code == qePElexEOF) {
            return -1;
        }
    }
}

struct NodeValues : ::testing::Test, FieldReading {
    VpNodeList *owner = nullptr; // the node whose field is read

    NodeValues() {
        qePFresetVpNodeList();
        qePFsetVRMLVersionType(qePElexV20, "");
        VpReaderSeams seams{};
        seams.readLoop = miniLoop;
        seams.getNodeFlag = [] { return nodeFlag; };
        seams.setNodeFlag = [](int flag) { nodeFlag = flag; };
        qePFsetReaderSeams(&seams);
        // The Group is left open, so it is the current node when a test starts to read its field.
        qePFnewVpNodeList(qeGEvrmlGroup, 0, nullptr, nullptr, 1);
        owner = qePFgetTailVpNodeList();
    }
    ~NodeValues() override {
        // Everything is released before the count is checked: each class record made during a test
        // must be gone by then, also after reads that failed.
        qePFfreeVpNodeList(qePFgetTailVpNodeList());
        qePFresetVpNodeList();
        qePFsetReaderSeams(nullptr);
        EXPECT_EQ(classes.liveRecords, 0);
    }
    // Fills the field record by hand instead of looking the name up, so a test can give the same
    // geometry field any kind. Returns the reader's status; the value set is found in
    // classes.last().
    int readNode(const std::string &text, QePFfieldKind kind = qePEkindExposedField) {
        open(text);
        qePFsetVRMLVersionType(qePElexV20, ""); // opening a text forgets the header
        name = "geometry";
        qePFinitFieldList(&field);
        field.kind = kind;
        field.fieldId = qeGEfieldGeometry;
        field.type = qeGEsfNode;
        field.name = name.data();
        field.line = 1;
        return qePFreadField(owner, &field);
    }
};

TEST_F(NodeValues, NullGivesAnEmptyValue) {
    // The leading comma is skipped and NULL is consumed, but nothing after it.
    EXPECT_EQ(readNode(", NULL next"), 0);
    ASSERT_EQ(classes.sets.size(), 1u);
    EXPECT_EQ(classes.last().sfnode.count, 0u);
    EXPECT_EQ(classes.last().sfnode.node, nullptr);
    EXPECT_EQ(qePFgetTailVpNodeList(), owner);
    EXPECT_EQ(rest(), "next");
}

TEST_F(NodeValues, ANodeWithTwoChildrenCountsThree) {
    // Set to 1 so that both the clearing inside the loop and the restoring afterwards can be seen.
    nodeFlag = 1;
    EXPECT_EQ(readNode("Shape { appearance Appearance { } geometry Cone { } } next"), 0);
    const VpSFNode &value = classes.last().sfnode;
    EXPECT_EQ(classes.last().node, owner);
    // The Shape itself, the Appearance and the Cone. The inner values counted one node each, and
    // the outer one counts all that was added after the owner.
    ASSERT_EQ(value.count, 3u);
    EXPECT_EQ(value.owned, 0u);
    VpNodeList *shape = value.node;
    ASSERT_EQ(shape, owner->next);
    VpNodeList *appearance = shape->next;
    VpNodeList *cone = appearance->next;
    EXPECT_EQ(shape->type, qeGEvrmlShape);
    EXPECT_EQ(cone->type, qeGEvrmlCone);
    // The children keep the parent their own values gave them.
    EXPECT_EQ(shape->parent, owner);
    EXPECT_EQ(appearance->parent, shape);
    EXPECT_EQ(cone->parent, shape);
    // Each field read moves the end of its node's subtree to the list's tail, so after the
    // geometry field both the Shape and the owner end at the Cone.
    EXPECT_EQ(shape->subtreeLast, cone);
    EXPECT_EQ(owner->subtreeLast, cone);
    // The owner is the current node again, and the flag is as it was.
    EXPECT_EQ(qePFgetCurrentVpNodeList(), owner);
    EXPECT_EQ(flagInsideLoop, 0);
    EXPECT_EQ(nodeFlag, 1);
    EXPECT_EQ(rest(), "next");

    // A second value counts only the nodes it read.
    EXPECT_EQ(readNode("Cone { }"), 0);
    EXPECT_EQ(classes.last().sfnode.count, 1u);
    // The tail before this read was the first Cone, so the value starts at the node after it.
    EXPECT_EQ(classes.last().sfnode.node, cone->next);
    EXPECT_EQ(cone->next->parent, owner);
}

TEST_F(NodeValues, UseGivesTheUseNode) {
    // The DEF'd node, made as the reader makes one: its name is looked up.
    char *def = qeStrdup("C");
    ASSERT_EQ(qePFnewVpNodeList(qeGEvrmlCone, qePEnodeDEF, &def, nullptr, 1), 0);
    VpNodeList *cone = qePFgetTailVpNodeList();
    // Closes the Cone again, so that the value is not read inside it.
    qePFupVpNodeList();
    EXPECT_EQ(readNode("USE C"), 0);
    const VpSFNode &value = classes.last().sfnode;
    // USE adds a parse node of its own, which counts as one and points to the DEF'd node through
    // defNode.
    ASSERT_EQ(value.count, 1u);
    EXPECT_EQ(value.node->kind, qePEnodeUSE);
    EXPECT_EQ(value.node->defNode, cone);
}

TEST_F(NodeValues, WrongValues) {
    EXPECT_EQ(readNode("Shape { }", qePEkindEventIn), -1);
    EXPECT_EQ(messages.last(228), "228 line=1 node=Group field=geometry kind=eventIn");
    // The refused token was given back and is the next one read.
    EXPECT_EQ(rest(), "Shape");
    EXPECT_EQ(readNode("1", qePEkindEventOut), -1);
    EXPECT_EQ(messages.last(228), "228 line=1 node=Group field=geometry kind=eventOut");
    // A brace that closes the surrounding node cannot begin a value and gives the syntax error
    // 219; the empty text below gives 218 instead.
    EXPECT_EQ(readNode("}"), -1);
    EXPECT_EQ(messages.numbers(), std::vector<int>{219});
    EXPECT_EQ(readNode(""), -1);
    EXPECT_EQ(messages.numbers(), std::vector<int>{218});
    // The inner reader refuses the 5, and its status passes through both loops, so neither the
    // Shape's field nor the owner's is set.
    EXPECT_EQ(readNode("Shape { geometry 5 }"), -1); // the nested value's failure
    EXPECT_TRUE(classes.sets.empty());

    // Without a reader loop a node value cannot be read at all, while NULL would still pass.
    qePFsetReaderSeams(nullptr);
    EXPECT_EQ(readNode("Cone { }"), -1);
    EXPECT_NE(fe.lastLog().find("'SFNode' is unsupported yet."), std::string::npos);
}

TEST_F(NodeValues, ExternProtoDeclarationsReadNoNode) {
    owner->kind = qePEnodeEXTERNPROTO;
    EXPECT_EQ(readNode("field SFNode n"), 0);
    EXPECT_EQ(classes.last().sfnode.count, 0u);
    // The word would begin a node in an ordinary field; here it must stay unread.
    EXPECT_EQ(rest(), "field");
}

TEST_F(NodeValues, DefaultNodesBelongToTheirValue) {
    const int records = classes.liveRecords; // the owner's
    VpSFNode value;
    qePFinitSFNode(&value);
    ASSERT_EQ(qePFsetDefaultSFNode(&value, qeGEvrmlCone, qePEversion20), 0);
    EXPECT_EQ(value.count, 1u);
    EXPECT_EQ(value.owned, 1u);
    EXPECT_EQ(value.node->parent, qePFuncheckedParent());
    EXPECT_EQ(value.node->type, qeGEvrmlCone);
    EXPECT_EQ(value.node->dialect, qePEversion20);
    // The default node has a class record of its own beside the owner's.
    EXPECT_EQ(classes.liveRecords, records + 1);
    VpNodeList *made = value.node;
    // A value that already has a node reports success and keeps it, whatever type is asked for.
    EXPECT_EQ(qePFsetDefaultSFNode(&value, qeGEvrmlShape, qePEversion20), 0);
    EXPECT_EQ(value.node, made);
    qePFfreeSFNode(&value);
    EXPECT_EQ(classes.liveRecords, records);
    EXPECT_EQ(value.count, 0u);
    EXPECT_EQ(value.node, nullptr);

    // A value read from the file keeps its nodes.
    ASSERT_EQ(readNode("Cone { }"), 0);
    VpSFNode read = classes.last().sfnode;
    EXPECT_EQ(qePFsetDefaultSFNode(&read, qeGEvrmlShape, qePEversion20), 0);
    qePFfreeSFNode(&read);
    EXPECT_EQ(read.count, 1u);
    EXPECT_EQ(read.node, owner->next);
    // The extra record is that of the Cone just read: with owned 0 the free above does nothing.
    EXPECT_EQ(classes.liveRecords, records + 1);

    // Whichever step fails, the value must come out empty, since it is filled only after the node
    // and its record both exist.
    EXPECT_EQ(qePFsetDefaultSFNode(&value, qeGEvrmlKinJoint, qePEversion20), -1);
    EXPECT_EQ(value.node, nullptr);
    // The two settings make different allocations of the same call fail; both must give -5.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qePFsetDefaultSFNode(&value, qeGEvrmlCone, qePEversion20), -5);
    qeFailAllocationAfter(2);
    EXPECT_EQ(qePFsetDefaultSFNode(&value, qeGEvrmlCone, qePEversion20), -5);
    EXPECT_EQ(value.node, nullptr);
}

TEST_F(NodeValues, CopiesShareTheNode) {
    VpSFNode value{3, owner, 0};
    VpSFNode *copy = qePFcopySFNode(&value);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 3u);
    EXPECT_EQ(copy->node, owner);
    // Only the copied value is freed, since the node still belongs to the list.
    qeFree(copy);
}

TEST(FieldList, FreshRecords) {
    // Every member that can be starts out different from its fresh state; value points at the
    // record itself merely to be non-null.
    VpFieldList field{qePEkindEventIn, 5, 6, nullptr, &field, 7, 0};
    qePFinitFieldList(&field);
    EXPECT_EQ(field.kind, qePEkindField10);
    EXPECT_EQ(field.fieldId, uint32_t(qeGEfieldEmpty));
    EXPECT_EQ(field.type, 0u);
    EXPECT_EQ(field.value, nullptr);
    char buffer[8] = "old";
    qePFinitFieldListName(&field, buffer);
    EXPECT_EQ(field.name, buffer);
    EXPECT_STREQ(buffer, "");
}

} // namespace
