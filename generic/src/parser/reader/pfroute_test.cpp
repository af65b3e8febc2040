// Tests of ROUTE statements: reading the operands, refusing what is malformed
// or overlong, installing routes while a file is traversed, and resolving
// events of built-in nodes, Scripts and PROTO instances.
#include "pfroute.h"

#include "mwscript.h"
#include "nodename.h"
#include "pfclass.h"
#include "pfloop_fake.h"
#include "pfmessage_fake.h"
#include "pfparse_fake.h"
#include "pftrav.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeproto.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

// ---- stripping ----

TEST(StripEventName, ByTheFirstUnderscore) {
    struct Case {
        std::string name;
        int status;
        std::string result;
    };
    // Only the first '_' is looked at. In "my_value_changed" it follows "my", so neither the
    // "set_" prefix nor the "_changed" suffix is recognised there and the name comes back whole.
    // The last two rows sit on the size limit: with a 100-byte buffer, 99 characters and the
    // terminator fit, while 100 characters give -1.
    const Case cases[] = {
        {"translation_changed", 0, "translation"},
        {"set_translation", 0, "translation"},
        {"my_value_changed", 0, "my_value_changed"},
        {"set_my_value", 0, "my_value"},
        {"fraction", 0, "fraction"},
        {std::string(99, 'a'), 0, std::string(99, 'a')},
        {std::string(100, 'a'), -1, ""},
    };
    for (const Case &c : cases) {
        char result[100] = "";
        EXPECT_EQ(qePFstripEventName(c.name.c_str(), result, sizeof result), c.status) << c.name;
        // The buffer is compared only on success, so its content after a refusal is left open.
        if (c.status == 0) {
            EXPECT_EQ(result, c.result) << c.name;
        }
    }
}

// ---- reading ----

struct RouteReading : WorldReading {
    RouteReading() { qePFregisterRoutes(); }
    // The statements read, in order, as "src.event>dst.event@line", and the
    // number of parse nodes that hold them.
    static std::vector<std::string> routes(int *records = nullptr) {
        // One parse node may hold many statements, so the nodes are counted separately from the
        // statements gathered in out.
        std::vector<std::string> out;
        int n = 0;
        for (VpNodeList *node : nodes()) {
            if (node->type != qeGEvrmlROUTE) continue;
            ++n;
            qePFforEachRoute(
                static_cast<const VpRoute *>(node->vpRecord),
                [](const VpRouteNames &r, void *to) {
                    // The visitor is a plain function pointer and its lambda can capture nothing,
                    // so the vector travels through the void pointer and is cast back here.
                    static_cast<std::vector<std::string> *>(to)->push_back(
                        std::string(r.srcNode) + "." + r.srcEvent + ">" + r.dstNode + "." +
                        r.dstEvent + "@" + std::to_string(r.line));
                },
                &out);
        }
        if (records) *records = n;
        return out;
    }
};

TEST(RouteRead, OperandsAndTheirForms) {
    RouteReading r;
    ASSERT_EQ(r.read(kHeader20 + "Group {}\nROUTE A.out TO B.set_in\n"
                                 "ROUTE \"My Node\".out, TO \"B\" .in Group {}"),
              0);
    EXPECT_EQ(RouteReading::routes(),
              (std::vector<std::string>{"A.out>B.set_in@3", "My Node.out>B.in@4"}));
}

// Statements that follow each other at the top level share one parse node
// (a file of millions of routes keeps little more than their text); elsewhere
// each has its own, in its place among the nodes.
TEST(RouteRead, RunsAtTheTopLevelShareOneRecord) {
    struct Case {
        std::string text;
        std::string picture; // ROUTE nodes have no type name
        int records;         // ROUTE parse nodes
    };
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "ROUTE N" + std::to_string(i) + ".out TO B.in\n";
    // In a picture, a ROUTE node shows as a bare "@depth". The first case has two statements but
    // one "@1", because they share a record. In the second a Group parts them, and in the third
    // they sit in a children list, so they stay two nodes.
    const Case cases[] = {
        {"Group {}\nROUTE A.out TO B.set_in\nROUTE \"My Node\".out, TO \"B\" .in Group {}",
         "Group@1 @1 Group@1", 1},
        {"ROUTE A.o TO B.i Group {} ROUTE C.o TO D.i", "@1 Group@1 @1", 2},
        {"Group { children [ ROUTE A.o TO B.i ROUTE C.o TO D.i ] }", "Group@1 @2 @2", 2},
        // A PROTO body's statements stay apart from the file's.
        {"PROTO P [] { Group {} ROUTE A.o TO B.i ROUTE C.o TO D.i } ROUTE E.o TO F.i", "", 3},
        {many + "Group {}", "@1 Group@1", 1},
    };
    for (const Case &c : cases) {
        RouteReading r;
        ASSERT_EQ(r.read(kHeader20 + c.text), 0) << c.text;
        int records = 0;
        RouteReading::routes(&records);
        EXPECT_EQ(records, c.records) << c.text;
        // The PROTO case gives no picture; only its record count is checked: two for the
        // statements of the body and one for the statement after it.
        if (!c.picture.empty()) {
            EXPECT_EQ(r.picture(), c.picture) << c.text;
        }
    }
    RouteReading r;
    ASSERT_EQ(r.read(kHeader20 + many), 0);
    const auto statements = RouteReading::routes();
    ASSERT_EQ(statements.size(), 5000u);
    EXPECT_EQ(statements.front(), "N0.out>B.in@2");
    EXPECT_EQ(statements.back(), "N4999.out>B.in@5001");
}

// Two outcomes must stay apart: an overlong name costs one statement and the read returns 0,
// whereas a wrong token or the end of input makes the read return -1. Neither may leave a
// statement behind.
TEST(RouteRead, MalformedStatements) {
    struct Case {
        std::string text;
        int status;
        std::vector<int> messages;
        std::string last; // the text of the last message, when it matters
    };
    // 300 characters is above the limit of qePFmaxRouteName, 255.
    const std::string longName(300, 'n');
    const Case cases[] = {
        // Overlong names: the statement is dropped and the read goes on.
        {"ROUTE " + longName + ".out TO B.in Group {}", 0, {220}, "line=2"},
        {"ROUTE A.out TO B." + longName + " Group {}", 0, {220}, ""},
        {"ROUTE \"" + longName + "\".out TO B.in Group {}", 0, {220}, ""},
        // Out of place and cut short: the read ends.
        {"ROUTE A.out FROM B.in", -1, {220}, "text=FROM"},
        {"ROUTE A.out TO { }", -1, {220}, "text={"},
        {"ROUTE A.out", -1, {218}, ""},
        {"ROUTE A.out TO", -1, {218}, ""},
    };
    for (const Case &c : cases) {
        RouteReading r;
        EXPECT_EQ(r.read(kHeader20 + c.text), c.status) << c.text;
        EXPECT_EQ(r.messages.numbers(), c.messages) << c.text;
        EXPECT_TRUE(RouteReading::routes().empty()) << c.text;
        if (!c.last.empty()) {
            EXPECT_NE(r.messages.last(c.messages.back()).find(c.last), std::string::npos)
                << r.messages.last(c.messages.back());
        }
        // A dropped statement must leave no empty parse node either, so the picture shows the
        // Group alone.
        if (c.status == 0) {
            EXPECT_EQ(r.picture(), "Group@1") << c.text;
        }
    }
}

// ---- resolving ----

// Test classes whose nodes are records with a node head, registered under
// their DEF names when traversed, as the sensors and interpolators are.
const VpFieldTable kTimeSensor[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfTime, qeGEfieldCycleInterval, "cycleInterval"),
    qePFfieldRow(qePEkindEventOut, qeGEsfFloat, qeGEfieldFraction_changed, "fraction_changed"),
    qePFfieldTableEnd,
};
// "set_fraction" is a row of its own and is found as written. "set_key" has no row and is found
// only by the second try, as "key". A route to "set_cycleInterval" fails both ways.
const VpFieldTable kInterpolator[] = {
    qePFfieldRow(qePEkindEventIn, qeGEsfFloat, qeGEfieldSet_fraction, "set_fraction"),
    qePFfieldRow(qePEkindExposedField, qeGEmfFloat, qeGEfieldKey, "key"),
    qePFfieldRow(qePEkindEventOut, qeGEsfFloat, qeGEfieldValue_changed, "value_changed"),
    qePFfieldTableEnd,
};

// Traverse callbacks are plain functions without a context argument, so they reach the running
// test's deque through this pointer; SetUp sets it and TearDown resets it. A deque is needed
// because routes keep pointers to the heads, and appending to a deque does not move the elements
// already there.
std::deque<QeNode> *recordNodes = nullptr; // the heads the test classes made

int trvRecordNode(VpNodeList *node) {
    // Traversal goes on with the sibling; these nodes have no children to descend into.
    node->nextTraverse = node->next;
    QeNode &head = recordNodes->emplace_back();
    qeGFinitQeNode(&head, node->type, nullptr);
    head.versionType = node->dialect;
    head.world = qePFgetCurrentQeWorld();
    // The name has to be in the head before the registration below, which receives nothing but the
    // head.
    if (node->defName) head.comment[1] = qeStrdup(node->defName);
    node->mwNode = &head;
    // Only -5 is passed on as a failure. Any other result counts as success, so a node without a
    // DEF name does not stop the traversal.
    return qeGFregisterNodeName(&head) == -5 ? -5 : 0;
}

struct Routes : ::testing::Test {
    ParseWorld w;
    // Built from w.fe, so it must stay declared after w.
    FakeMessages messages{w.fe};
    std::deque<QeNode> heads;

    void SetUp() override {
        recordNodes = &heads;
        qePFregisterRoutes();
        registerClass(qeGEvrmlTimeSensor, qePFsearchTable<kTimeSensor>,
                      qePFtableOf<kTimeSensor>);
        registerClass(qeGEvrmlScalarInterpolator, qePFsearchTable<kInterpolator>,
                      qePFtableOf<kInterpolator>);
    }
    void TearDown() override {
        // The heads are cleared while the deque still holds them; destroying the deque alone would
        // not call qeGFclearQeNode.
        for (QeNode &n : heads)
            qeGFclearQeNode(&n);
        recordNodes = nullptr;
    }
    static void registerClass(int type, int (*srh)(VpFieldList *), const VpFieldTable *(*table)()) {
        VpNodeClass ops{};
        // The record carries no field values: one byte from qeMalloc gives the class something to
        // own, and qeFree is its counterpart. Callbacks not set here stay null through the braces.
        ops.newRecord = [] { return qeMalloc(1); };
        ops.deleteRecord = qeFree;
        ops.srhField = srh;
        ops.traverse = trvRecordNode;
        ops.getFieldTable = table;
        qePFregisterNodeClass(type, &ops);
    }
    int read(const std::string &body) {
        w.write("w.wrl", kHeader20 + body);
        messages.clear();
        return qePFinWorldVRML(w.entry("w.wrl"), &w.world, 0);
    }
    // Heads are numbered in traversal order, so head(0) is the first sensor or interpolator of the
    // file. at() throws when the node was not made.
    QeNode *head(int i) { return &heads.at(static_cast<size_t>(i)); }
    static const QeDictionaryEntry *word(const char *name) { return qeRegisterWord(name); }
};

// Three routes, three outcomes. The first matches by name and type and is installed. The second
// finds cycleInterval on the sensor but nothing like it on the interpolator, giving the single
// 221. The third resolves at both ends but the types differ.
TEST_F(Routes, ATimeSensorDrivesAnInterpolator) {
    ASSERT_EQ(read("DEF T TimeSensor {}\nDEF I ScalarInterpolator {}\n"
                   "ROUTE T.fraction_changed TO I.set_fraction\n"
                   "ROUTE T.cycleInterval_changed TO I.set_cycleInterval\n"
                   "ROUTE I.value_changed TO I.set_key\n"),
              0);
    EXPECT_TRUE(messages.numbers() == std::vector<int>{221}) << ::testing::PrintToString(
        messages.numbers());
    ASSERT_EQ(head(0)->routes.count, 1);
    const QeRoute &r = head(0)->routes.routes[0];
    EXPECT_EQ(r.srcFieldId, qeGEfieldFraction_changed);
    // Built-in fields are identified by id alone; the name word is null for them.
    EXPECT_EQ(r.srcName, nullptr);
    EXPECT_EQ(r.pRefDstObj, head(1));
    EXPECT_EQ(r.dstFieldId, qeGEfieldSet_fraction);
    EXPECT_EQ(r.dataType, qeGEsfFloat);
    // value_changed is SFFloat, key MFFloat: no route and no message.
    EXPECT_EQ(head(1)->routes.count, 0);
}

TEST_F(Routes, UnknownNodesAndEvents) {
    struct Case {
        std::string body;
        std::vector<int> messages;
        std::string text; // the message, without its file
        int routes;       // routes of the TimeSensor
    };
    const std::string defs = "DEF T TimeSensor {} DEF I ScalarInterpolator {}\n";
    const Case cases[] = {
        {"ROUTE T.fraction_changed TO I.set_fraction\n" + defs, {121}, "121 line=2 name=T", 0},
        {defs + "ROUTE T.fraction_changed TO J.set_fraction\n", {121}, "121 line=3 name=J", 0},
        {defs + "ROUTE T TO I.set_fraction\n", {221}, "221 line=3 event=", 0},
        {defs + "ROUTE T.fraction_changed TO I.set_nothing\n", {221},
         "221 line=3 event=set_nothing", 0},
        {defs + "ROUTE T.fraction_changed TO I.set_fraction\n", {}, "", 1},
    };
    for (const Case &c : cases) {
        // Removes the heads of the previous case, so that head(0) is this case's TimeSensor.
        heads.clear();
        ASSERT_EQ(read(c.body), 0) << c.body;
        EXPECT_EQ(messages.numbers(), c.messages) << c.body;
        if (!c.messages.empty()) {
            EXPECT_EQ(messages.last(c.messages[0]), c.text);
        }
        EXPECT_EQ(head(0)->routes.count, c.routes) << c.body;
        for (QeNode &n : heads)
            qeGFclearQeNode(&n);
        // Names from this case must not stay in force. Otherwise the first kind of row, a ROUTE
        // ahead of its DEF, could find a node of an earlier read.
        while (w.instance.nameTables)
            qeGFpopNodeNameTable();
    }
}

TEST_F(Routes, ARouteBetweenChildrenIsInstalledAndTheRestBuilt) {
    ASSERT_EQ(read("Transform { children [ DEF T TimeSensor {} DEF I ScalarInterpolator {}\n"
                   "ROUTE T.fraction_changed TO I.set_fraction Transform {} ] }\n"
                   "ROUTE " + std::string(300, 'x') + ".a TO I.set_fraction\n"
                   "Transform {}\n"),
              0);
    // The overlong statement yields the only message, and the Transform after it is still built as
    // the second top node.
    EXPECT_EQ(messages.numbers(), std::vector<int>{220});
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(head(0)->routes.count, 1);
    ASSERT_EQ(w.tops().size(), 2u);
    ASSERT_NE(w.tops()[0]->child.head, nullptr);
    // Of the four entries in children, only the inner Transform becomes a child object; the
    // sensor, the interpolator and the ROUTE add nothing to the list.
    EXPECT_EQ(w.tops()[0]->child.head->next, nullptr);
}

TEST_F(Routes, ScriptEventsResolveByTheirDeclarations) {
    QeMwScript *script = qeGFnewQeMwScript(nullptr, 2, 0, 0);
    ASSERT_NE(script, nullptr);
    const float f = 0;
    ASSERT_EQ(qeGFaddScriptField(script, "speed", qeGEsfFloat, &f), 0);
    ASSERT_EQ(qeGFaddScriptEventIn(script, "set_on", qeGEsfBool), 0);
    ASSERT_EQ(qeGFaddScriptEventOut(script, "out_changed", qeGEsfTime), 0);
    struct Case {
        const char *event;
        int status;
        const char *word; // the user-defined name resolved to
        int type;
    };
    // A declared event must be named exactly: "on" does not find "set_on", nor "out" find
    // "out_changed". The field "speed" answers to both decorated forms, since stripping either
    // leaves "speed".
    const Case cases[] = {
        {"set_on", 0, "set_on", qeGEsfBool},
        {"out_changed", 0, "out_changed", qeGEsfTime},
        {"speed_changed", 0, "speed", qeGEsfFloat}, // stripped: fields only
        {"set_speed", 0, "speed", qeGEsfFloat},
        {"on", -1, nullptr, 0},
        {"out", -1, nullptr, 0},
    };
    for (const Case &c : cases) {
        QeNode *owner = nullptr;
        // Started at -1 so that the zeros expected after a failure are seen to be written by the
        // call.
        int fieldId = -1, type = -1;
        const QeDictionaryEntry *name = nullptr;
        EXPECT_EQ(qePFsrhEventForRoute(&script->node, c.event, &owner, &fieldId, &name, &type),
                  c.status)
            << c.event;
        // Holds for failures too: an unresolved event of a node that is no PROTO instance reports
        // the node itself.
        EXPECT_EQ(owner, &script->node) << c.event;
        EXPECT_EQ(fieldId, c.status == 0 ? qeGEfieldUserDefined : 0) << c.event;
        // Words are compared by pointer, which relies on qeRegisterWord giving the same entry for
        // the same spelling.
        EXPECT_EQ(name, c.word ? word(c.word) : nullptr) << c.event;
        EXPECT_EQ(type, c.type) << c.event;
    }
    qeGFdeleteQeMwScript(script);
}

TEST_F(Routes, RoutesThroughAProtoInstanceReachItsInnerNode) {
    // A Transform object of the stand-in classes as the inner node.
    ASSERT_EQ(read("DEF X Transform {} DEF T TimeSensor {}"), 0);
    ASSERT_EQ(w.tops().size(), 1u);
    QeNode *inner = &w.tops()[0]->node;
    QeProtoInstance *instance = qeGFnewQeProtoInstance("P");
    qeAppendSlist(&instance->fields, qeGFnewQeProtoField("x", qeGEsfVec3f, nullptr));
    qeAppendSlist(&instance->eventIns, qeGFnewQeProtoField("grow", qeGEsfFloat, nullptr));
    qeGFaddMappingForProtoField(instance, "x", inner, nullptr, qeGEfieldTranslation);
    // The interface declares "grow" as SFFloat but the mapped field is SFTime. The mismatch is
    // deliberate: the lookup further down must report the type of the inner field, not the
    // declared one.
    qeGFaddMappingForProtoEventIn(instance, "grow", head(0), nullptr, qeGEfieldCycleInterval);

    QeNode *owner = nullptr;
    int fieldId = 0, type = 0;
    const QeDictionaryEntry *name = nullptr;
    // "set_x" is no interface entry, so it is retried as "x" and followed through the mapping to
    // the Transform's translation. That field is built in, hence the null name.
    EXPECT_EQ(qePFsrhEventForRoute(&instance->node, "set_x", &owner, &fieldId, &name, &type), 0);
    EXPECT_EQ(owner, inner);
    EXPECT_EQ(fieldId, qeGEfieldTranslation);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(type, qeGEsfVec3f);
    // Unknown even without its prefix; an inner field of another type.
    EXPECT_EQ(qePFsrhEventForRoute(&instance->node, "set_y", &owner, &fieldId, &name, &type), -1);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(fieldId, 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(qePFsrhEventForRoute(&instance->node, "grow", &owner, &fieldId, &name, &type), 0);
    EXPECT_EQ(type, qeGEsfTime);

    // A route to the instance is kept by the source and reaches the inner node.
    ASSERT_EQ(qeGFaddRoute(inner, "translation_changed", &instance->node, "set_x"), 0);
    // The destination is resolved when the route is added, so the stored pointer is the inner node
    // and not the instance. Source and destination are the same Transform here.
    ASSERT_EQ(inner->routes.count, 1);
    EXPECT_EQ(inner->routes.routes[0].pRefDstObj, inner);

    // Two instances mapped into each other: unresolved, not a stack overflow.
    QeProtoInstance *other = qeGFnewQeProtoInstance("Q");
    qeAppendSlist(&other->fields, qeGFnewQeProtoField("y", qeGEsfVec3f, nullptr));
    qeGFaddMappingForProtoField(other, "y", &instance->node, "x", qeGEfieldUserDefined);
    // "x" was mapped to translation before; with this mapping the lookup runs from P.x to Q.y and
    // back to P.x, until the nesting limit ends it with -1 and a null owner.
    qeGFaddMappingForProtoField(instance, "x", &other->node, "y", qeGEfieldUserDefined);
    EXPECT_EQ(qePFsrhEventForRoute(&instance->node, "x", &owner, &fieldId, &name, &type), -1);
    EXPECT_EQ(owner, nullptr);
    qeGFdeleteQeProtoInstance(other);
    qeGFdeleteQeProtoInstance(instance);
}

TEST_F(Routes, NullArgumentsLeaveTheOutputs) {
    // The outputs start at values a failed lookup would not write, since that gives null or 0;
    // finding them unchanged proves that nothing was stored. The pointer made from 8 is only
    // compared, never followed.
    QeNode *owner = reinterpret_cast<QeNode *>(8);
    int fieldId = 5, type = 6;
    const QeDictionaryEntry *name = nullptr;
    EXPECT_EQ(qePFsrhEventForRoute(nullptr, "x", &owner, &fieldId, &name, &type), -1);
    EXPECT_EQ(owner, reinterpret_cast<QeNode *>(8));
    EXPECT_EQ(fieldId, 5);
    EXPECT_EQ(type, 6);
}

} // namespace
