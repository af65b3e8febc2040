// Tests of the Dazu_BindSharedNode node: what a shared object is given, when
// nothing is bound, and what happens when the fixed ids fail.
#include "frontend_fake.h"
#include "idcounter.h"
#include "instance.h"
#include "mwattr.h"
#include "node.h"
#include "nodename.h"
#include "objext.h"
#include "objseam.h"
#include "pdazubind.h"
#include "pfmessage_fake.h"
#include "pfnodelist.h"
#include "pfparse_fake.h"
#include "pftrav.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qeobj.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

const std::string kHeader20 = "#VRML V2.0 utf8\n";

std::deque<QeNode> *scriptHeads = nullptr; // the Script heads the test class made

// A Script stand-in: a registered node head, as the Script node model makes.
int trvScript(VpNodeList *node) {
    node->nextTraverse = node->next;
    // A deque keeps its elements in place as it grows, which matters because mwNode and the name
    // registration go on using this address.
    QeNode &head = scriptHeads->emplace_back();
    qeGFinitQeNode(&head, node->type, nullptr);
    head.world = qePFgetCurrentQeWorld();
    if (node->defName) head.comment[1] = qeStrdup(node->defName);
    node->mwNode = &head;
    // Only -5 is passed on as a failure; other answers of the registration count as success.
    return qeGFregisterNodeName(&head) == -5 ? -5 : 0;
}

// The action strings the front end was handed; each list made is their copy.
std::vector<std::vector<std::string>> *panels = nullptr;
// Copies the strings twice: into panels for the test to compare, and into a new vector that plays
// the list and is freed by deletePanel.
int recordPanel(void **list, const QeMFString *action, QeUrlHash *, uint32_t) {
    std::vector<std::string> texts;
    for (int i = 0; i < action->count; ++i)
        texts.emplace_back(action->values[i] ? action->values[i] : "");
    panels->push_back(texts);
    *list = new std::vector<std::string>(texts);
    return 0;
}
void deletePanel(void *list) {
    delete static_cast<std::vector<std::string> *>(list);
}

struct BindSharedNode : ::testing::Test {
    ParseWorld w;
    FakeMessages messages{w.fe};
    std::deque<QeNode> heads;
    std::vector<std::vector<std::string>> made;

    void SetUp() override {
        scriptHeads = &heads;
        panels = &made;
        VpNodeClass script{};
        script.newRecord = [] { return qeMalloc(1); };
        script.deleteRecord = qeFree;
        script.traverse = trvScript;
        qePFregisterNodeClass(qeGEvrmlScript, &script);
        // The seam starts out zeroed, so the two panel hooks are the only ones these tests
        // provide.
        QeObjSeam seam{};
        seam.createCustomActionPanelList = recordPanel;
        seam.deleteCustomActionPanelList = deletePanel;
        qeSetObjSeam(&seam);
    }
    void TearDown() override {
        // Deleting the head object is expected to bring up the next one, so the loop runs until
        // the list is empty. A failed deletion must break out, or the same head would be tried for
        // ever.
        for (QeTopObjList *c = w.world.topObjHead; c; c = w.world.topObjHead)
            if (qeDeleteQeObj(c->obj) != 0) break;
        // Cleared after the objects, since an object's sharedBinding may point at one of these
        // heads.
        for (QeNode &n : heads)
            qeGFclearQeNode(&n);
        // Reset last of the hooks' users: the objects deleted above may still need deletePanel for
        // their panels.
        qeSetObjSeam(nullptr);
        scriptHeads = nullptr;
        panels = nullptr;
    }
    int read(const std::string &body) {
        w.write("w.wrl", kHeader20 + body);
        // Drops messages from earlier reads, so numbers() speaks for this read alone.
        messages.clear();
        return qePFinWorldVRML(w.entry("w.wrl"), &w.world, 0);
    }
    // The named top object, null when none.
    QeObj *top(const char *defName) const {
        for (QeObj *o : w.tops())
            if (o->node.comment[1] && std::string(o->node.comment[1]) == defName) return o;
        return nullptr;
    }
    static const std::vector<std::string> *panelOf(const QeObj *obj) {
        return static_cast<const std::vector<std::string> *>(
            qeGetObjExtension(obj, QE_EXT_ACTION_PANEL));
    }
};

TEST_F(BindSharedNode, ATopLevelTransformGetsAFixedIdItsScriptAndTheGesturePanel) {
    const QeId start = 500, end = 600;
    ASSERT_EQ(qeSetupIdCounter(&start, &end, 0), 0);
    ASSERT_EQ(read("DEF T Transform {}\nDEF S Script {}\n"
                   "Dazu_BindSharedNode { transformNode USE T scriptNode USE S }\n"),
              0);
    QeObj *t = top("T");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(qeIsValidQeId(&t->id));
    EXPECT_EQ(qeLookupQeObjById(&w.world, &t->id), t);
    ASSERT_EQ(heads.size(), 1u);
    // The binding is the address of the Script's node head, the one trvScript registered under the
    // name S.
    EXPECT_EQ(t->sharedBinding, &heads[0]);
    const auto *panel = panelOf(t);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->size(), 1u);
    // The node names no action, so the single string of the default panel is what reached the
    // front end.
    EXPECT_EQ((*panel)[0], qePFdefaultActionPanel);
    for (const char *gesture : {"Hello,", "Smile,", "Wao!,", "Umm...,", "Wooo!!,", "Bye,"})
        EXPECT_NE((*panel)[0].find(gesture), std::string::npos) << gesture;
    EXPECT_EQ(messages.numbers(), std::vector<int>{});
}

TEST_F(BindSharedNode, AnActionFieldReplacesTheDefaultPanel) {
    ASSERT_EQ(read("DEF T Transform {}\n"
                   "Dazu_BindSharedNode { transformNode USE T\n"
                   " action [ \"DazuActionPanel: Wave,a:b,,,;\" \"second\" ] }\n"),
              0);
    QeObj *t = top("T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->sharedBinding, nullptr); // no Script named
    ASSERT_EQ(made.size(), 1u);
    // Both written strings arrive and the default is gone: the field replaces the list rather than
    // adding to it.
    EXPECT_EQ(made[0], (std::vector<std::string>{"DazuActionPanel: Wave,a:b,,,;", "second"}));
    EXPECT_NE(panelOf(t), nullptr);
}

TEST_F(BindSharedNode, OnlyAUseOfATopLevelNodeIsBound) {
    struct Case {
        const char *body;
        std::vector<int> quiet;   // numbered messages with "Verbose" off
        std::vector<int> verbose; // and on
    };
    const Case cases[] = {
        // A nested target.
        {"Group { children [ DEF T Transform {} ] }\n"
         "Dazu_BindSharedNode { transformNode USE T }\n",
         {240},
         {240, 225}},
        // A target given in place.
        {"Dazu_BindSharedNode { transformNode Transform {} }\n", {}, {225}},
        // No target at all.
        {"Dazu_BindSharedNode {}\n", {}, {225}},
    };
    // Message 240 for the nested target appears in both passes, while 225 joins it only when
    // verbose is on. The other two bodies therefore stay silent in the first pass.
    for (bool verbose : {false, true}) {
        messages.setVerbose(verbose);
        for (const Case &c : cases) {
            read(c.body);
            EXPECT_EQ(messages.numbers(), verbose ? c.verbose : c.quiet) << c.body << verbose;
            EXPECT_TRUE(made.empty()) << c.body;
            for (QeObj *o : w.tops())
                EXPECT_EQ(panelOf(o), nullptr) << c.body;
            // All rows share one world, so its objects are removed before the next body is read;
            // otherwise a T from an earlier row would still be among the tops. The assertion also
            // ends the loop if a deletion fails.
            for (QeTopObjList *l = w.world.topObjHead; l; l = w.world.topObjHead)
                ASSERT_EQ(qeDeleteQeObj(l->obj), 0);
        }
    }
    messages.setVerbose(false);
}

TEST_F(BindSharedNode, RunningOutOfFixedIdsIsFatalWithoutAborting) {
    ASSERT_EQ(read("DEF T Transform {}\n"), 0);
    QeObj *t = top("T");
    ASSERT_NE(t, nullptr);
    // The node as the reader leaves it: a USE of the top-level T.
    VpNodeList def{}, use{}, bind{};
    def.kind = qePEnodeDEF;
    // 1 is the greatest depth findTarget accepts, so the target passes and the run gets as far as
    // the id step.
    def.depth = 1;
    def.qeObj = t;
    use.kind = qePEnodeUSE;
    use.defNode = &def;
    // The scriptNode stays empty, so findScript returns at once and no Script is needed.
    VpDazu_BindSharedNode record{};
    record.transformNode = {1, &use, 0};
    bind.type = qeGEvrmlDazu_BindSharedNode;
    bind.vpRecord = &record;
    // Without an instance the fixed-id counter has no id to give.
    w.fe.instance = nullptr;
    qeSetFlagById(QE_FLAG_ERROR);
    EXPECT_EQ(qePFtrvDazu_BindSharedNode(&bind), -1);
    // Put back before the checks, so that the rest of the test and TearDown work with the instance
    // again.
    w.fe.instance = &w.instance;
    ASSERT_EQ(w.fe.boxes.size(), 1u);
    EXPECT_NE(w.fe.boxes[0].text.find("qePFtrvDazu_BindSharedNode: qeNewSBSNId failed."),
              std::string::npos);
    EXPECT_EQ(w.fe.closes, 1); // the instance's window is asked to close
    // The id step comes before the panel step, so its failure means the panel hook was never
    // called and the object carries no extension.
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(panelOf(t), nullptr);
}

TEST(BindSharedNodeFields, ActionIsKnownToTheNodeAlone) {
    VpFieldList field{};
    field.name = const_cast<char *>("action");
    ASSERT_EQ(qePFsrhDazu_BindSharedNode(&field), 0);
    EXPECT_EQ(field.fieldId, 247u);
    EXPECT_EQ(field.type, static_cast<uint32_t>(qeGEmfString));
    // The two lookups answer an unknown id differently: this one with null, the next with an empty
    // string.
    EXPECT_EQ(qeGFgetFieldName(247), nullptr);
    EXPECT_STREQ(qeGFattrFieldName(247), "");
}

} // namespace
