// pfunnode_test.cpp: PROTO declarations, EXTERNPROTO loads and PROTO
// instances read from files: inner nodes per instance, values through IS,
// the body's representative, extension hooks and EXTERNPROTO loops.
#include "pfexprot.h"
#include "pfparse_fake.h"
#include "pfproto.h"
#include "pfunnode.h"

#include "cascade.h"
#include "event.h"
#include "nodefield_fake.h"
#include "pfclass.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeproto.h"
#include "route.h"
#include "vrml.h"

#include <gtest/gtest.h>

namespace {

// Parses small world files and checks what PROTO declarations, EXTERNPROTO loads and instances
// leave behind: top-level objects, field values, proto worlds and logged errors. The fixture
// registers a minimal PointLight class that keeps its IS statements, and a field-access fake whose
// callback records the values set on nodes. A test writes and parses a file through read, then
// inspects the world or sets a value through an instance's interface. Teardown deletes the proto
// worlds and checks that no instance or extern load is still open.
const std::string kHeader = "#VRML V2.0 utf8\n";

// A light-like class whose IS statements go to its parse node's IS list and
// whose object registers them, as a node parser does.
struct LampRecord {
    VpMFIS isList; // IS statements of the node
};

void *newLamp() {
    auto *r = qeNew<LampRecord>();
    // The parse node points into the record, so its IS list is valid only while the record lives.
    if (VpNodeList *n = qePFgetCurrentVpNodeList(); n && r) n->isList = &r->isList;
    return r;
}
void freeLamp(void *r) {
    // The list is embedded in the record, so its entries must go before the record does.
    qePFfreeMFIS(&static_cast<LampRecord *>(r)->isList);
    qeFree(r);
}
int setLamp(VpNodeList *node, VpFieldList *field) {
    // An IS statement arrives under its own field id instead of that of intensity, so this test
    // has to look at the id and not at the type.
    if (field->fieldId == qeGEfieldIS)
        return qePFaddMFIS(&static_cast<LampRecord *>(node->vpRecord)->isList, field);
    return 0; // a plain SFFloat is kept by the reader's holder
}
const VpFieldTable kLamp[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfFloat, qeGEfieldIntensity, "intensity"),
    qePFfieldTableEnd,
};
int trvLamp(VpNodeList *node) {
    // Set before the object is made, so the traversal has its next node, past the whole subtree,
    // even when creation fails.
    node->nextTraverse = node->subtreeLast ? node->subtreeLast->next : node->next;
    if (int s = qePFnewQeObj(node); s != 0) return s;
    return qePFtrvRestMW(node);
}

int worldInfoDecl = 0, worldInfoInst = 0, naviInst = 0; // hook calls

struct Protos : ::testing::Test {
    ParseWorld w;
    FakeFieldAccess access{qeGEvrmlPointLight, qeGEvrmlTransform};
    std::vector<std::pair<const QeNode *, float>> values; // read when set: the holder goes

    void SetUp() override {
        const VpNodeClass lamp{newLamp, freeLamp, setLamp, qePFsearchTable<kLamp>, trvLamp,
                               nullptr, nullptr,  nullptr, qePFtableOf<kLamp>};
        qePFregisterNodeClass(qeGEvrmlPointLight, &lamp);
        // The value is copied out as a float during the call. The cast holds because the fields
        // that reach a node in these tests are SFFloat; a test that lets another type through must
        // check the type first.
        access.onSet = [this](const FakeFieldSet &s) {
            values.emplace_back(s.node, *static_cast<const float *>(s.value));
            return 0;
        };
        // The hooks capture nothing and count in file-wide variables, so the counts would carry
        // over from one test to the next without this reset.
        worldInfoDecl = worldInfoInst = naviInst = 0;
        VpProtoSeams seams{};
        // The comma expression counts the call and then returns 0, the success status.
        seams.worldInfoForProto = [](VpNodeList *) { return ++worldInfoDecl, 0; };
        seams.worldInfoForInstance = [](VpNodeList *) { return ++worldInfoInst, 0; };
        seams.navigationInfoForInstance = [](VpNodeList *) { return ++naviInst, 0; };
        qePFsetProtoSeams(&seams);
    }
    void TearDown() override {
        qePFsetProtoSeams(nullptr);
        // Done here while w still exists, since the proto worlds hang from its world.
        qeGFdeleteProtoWorlds(&w.world);
        EXPECT_EQ(qePFgetCurrentProtoInstance(), nullptr);
        EXPECT_EQ(qePFisLoadingExternProto(), 0);
    }
    int read(const std::string &name, const std::string &body) {
        w.write(name, kHeader + body);
        return qePFinWorldVRML(w.entry(name), &w.world, 0);
    }
    // The intensities set on a node, in order.
    std::vector<float> setsOn(const QeNode *node) const {
        // Nodes are matched by address and the order of the sets is kept, so back() is the value
        // now in force and size() tells whether another set took place.
        std::vector<float> out;
        for (const auto &[n, v] : values)
            if (n == node) out.push_back(v);
        return out;
    }
    int protoWorlds() const {
        int n = 0;
        // A null cell asks for the first entry and a null result ends the walk.
        for (slist *c = nullptr; (c = qeNextSlist(w.world.protoWorlds, c));)
            ++n;
        return n;
    }
};

// The default 0.5 differs from the values the tests give, so a result shows where it came from.
// Nothing in the body is tied to the eventOut "on"; it is there for the check of the interface
// lists.
const char *kLampProto = "PROTO Lamp [ exposedField SFFloat level 0.5 eventOut SFBool on ]\n"
                         "{ PointLight { intensity IS level } }\n";

TEST_F(Protos, EachInstanceHasItsOwnInnerNodeAndValues) {
    ASSERT_EQ(read("w.wrl", std::string(kLampProto) + "DEF A Lamp { level 0.9 }\nLamp { }\n"), 0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    ASSERT_NE(tops[0], tops[1]);
    for (QeObj *t : tops) {
        EXPECT_EQ(t->node.vrmlType, qeGEvrmlPointLight);
        EXPECT_EQ(t->node.useMark, 3);
        ASSERT_NE(t->node.protoInstance, nullptr);
    }
    // The given value reaches the inner field; the other keeps the default.
    ASSERT_FALSE(setsOn(&tops[0]->node).empty());
    // The last set counts, as the default may have been applied before the given value. The
    // assertion above keeps back() off an empty vector.
    EXPECT_FLOAT_EQ(setsOn(&tops[0]->node).back(), 0.9f);
    ASSERT_FALSE(setsOn(&tops[1]->node).empty());
    EXPECT_FLOAT_EQ(setsOn(&tops[1]->node).back(), 0.5f);
    // Setting one instance reaches only its own inner node.
    const size_t before = setsOn(&tops[1]->node).size();
    float v = 0.25f;
    EXPECT_EQ(qeGFsetProtoInstanceFieldOrEventInOut(tops[0]->node.protoInstance,
                                                    qeRegisterWord("level"), qeGEsfFloat, &v),
              0);
    EXPECT_FLOAT_EQ(setsOn(&tops[0]->node).back(), 0.25f);
    EXPECT_EQ(setsOn(&tops[1]->node).size(), before);
    // A route into one instance's interface changes its inner node alone.
    ASSERT_EQ(qeGFaddRoute(&tops[1]->node, "intensity_changed", &tops[0]->node.protoInstance->node,
                           "set_level"),
              0)
        << qeGFgetRouteError();
    QeMwEvent event{};
    qeGFinitQeMwEvent(&event);
    const float routed = 0.6f;
    qeGFsetEventValue(&event, qeGEsfFloat, &routed);
    // With no name given, the event is identified by its field id alone.
    event.name = nullptr;
    event.fieldId = qeGEfieldIntensity;
    EXPECT_EQ(qeGFsendEvent(&tops[1]->node, &event), 0);
    qeGFclearQeMwEvent(&event);
    EXPECT_FLOAT_EQ(setsOn(&tops[0]->node).back(), 0.6f);
    EXPECT_EQ(setsOn(&tops[1]->node).size(), before);
    // The interface eventOut is held as an eventOut; the instance is named.
    QeWorld *pw = qeGFfindQeWorldAsProto(&w.world, "Lamp");
    ASSERT_NE(pw, nullptr);
    // qeIsEmptySlist gives 0 for a list with entries: "on" is in eventOuts, while the exposedField
    // level adds nothing to eventIns.
    EXPECT_EQ(qeIsEmptySlist(pw->proto->eventOuts), 0);
    EXPECT_EQ(qeIsEmptySlist(pw->proto->eventIns), 1);
    // Two instances share the one declaration, so there is still a single proto world.
    EXPECT_EQ(protoWorlds(), 1);
}

TEST_F(Protos, OnlyTheFirstTopLevelBodyNodeJoinsTheScene) {
    // The light is deliberately second in the body, and its DEF name L repeats a name of the outer
    // file, so one parse tries both the dropping of later body nodes and the separation of names.
    ASSERT_EQ(read("w.wrl", "PROTO Two [ exposedField SFFloat level 1 ] {\n"
                            "  Transform { }\n"
                            "  DEF L PointLight { intensity IS level }\n"
                            "}\n"
                            "DEF L Transform { } Two { level 0.3 }\n"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_EQ(tops[1]->node.vrmlType, qeGEvrmlTransform);
    EXPECT_NE(tops[1]->node.protoInstance, nullptr);
    // The dropped light is gone and no mapping leads to it any more.
    float v = 0.7f;
    // Counted over all nodes, not just one, because the light that might wrongly receive the value
    // has no object left to ask about.
    const size_t sets = access.sets.size();
    // Setting the field still reports success although no inner node is left to take it.
    EXPECT_EQ(qeGFsetProtoInstanceFieldOrEventInOut(tops[1]->node.protoInstance,
                                                    qeRegisterWord("level"), qeGEsfFloat, &v),
              0);
    EXPECT_EQ(access.sets.size(), sets);
    // The body's DEF L did not take the file's name: the outer L keeps it.
    ASSERT_NE(tops[0]->node.comment[1], nullptr);
    EXPECT_STREQ(tops[0]->node.comment[1], "L");
}

TEST_F(Protos, ATransformRepresentativeTakesNoPushedValues) {
    ASSERT_EQ(read("w.wrl", "PROTO T [ exposedField SFVec3f where 1 2 3 ] {\n"
                            "  Transform { translation IS where }\n"
                            "}\nT { where 4 5 6 }\n"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    // Neither the default 1 2 3 nor the given 4 5 6 may come through the field access.
    EXPECT_TRUE(access.sets.empty());
}

TEST_F(Protos, ExtensionNamesGoToTheirHooks) {
    ASSERT_EQ(read("w.wrl", "PROTO Dazu_WorldInfo [ field SFString archive \"\" ] { }\n"
                            "PROTO Dazu_Viewpoint [ ] { Transform { } }\n"
                            "Dazu_WorldInfo { }\nTransform { }\n"),
              0);
    // The declaration and the instance each call their own hook once. Neither Dazu_ declaration is
    // filed as a proto world, and the one top-level object is the plain Transform.
    EXPECT_EQ(worldInfoDecl, 1);
    EXPECT_EQ(worldInfoInst, 1);
    EXPECT_EQ(protoWorlds(), 0);
    EXPECT_EQ(w.tops().size(), 1u); // the skipped body built nothing
}

TEST_F(Protos, AnUndeclaredInstanceHookWorksWithoutADeclaration) {
    // The node stands outside any parse with just its dialect and protoName filled in, so the hook
    // must be found by the name alone.
    VpNodeList node{};
    node.dialect = qePEversion20;
    node.protoName = const_cast<char *>("Dazu_NavigationInfo");
    EXPECT_EQ(qePFtrvUnNode(&node), 0);
    EXPECT_EQ(naviInst, 1);
}

TEST_F(Protos, ExternProtoPicksTheNamedOrTheLastProto) {
    w.write("lib.wrl", kHeader +
                           "PROTO Button [ exposedField SFFloat level 0.1 ]\n"
                           "{ PointLight { intensity IS level } }\n"
                           "PROTO Other [ exposedField SFFloat level 0.2 ] { Transform { } }\n");
    // B picks Button by the name after the "#"; O gives no name and gets Other, the last PROTO in
    // the file. X declares level as SFInt32 where Button has SFFloat, which must be logged without
    // failing the read.
    ASSERT_EQ(read("w.wrl", "EXTERNPROTO B [ exposedField SFFloat level ] \"lib.wrl#Button\"\n"
                            "EXTERNPROTO O [ exposedField SFFloat level ] \"lib.wrl\"\n"
                            "EXTERNPROTO X [ exposedField SFInt32 level ] \"lib.wrl#Button\"\n"
                            "B { level 0.8 } O { }\n"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_EQ(tops[0]->node.vrmlType, qeGEvrmlPointLight);
    // The instance's 0.8 wins over the library's default of 0.1.
    EXPECT_FLOAT_EQ(setsOn(&tops[0]->node).back(), 0.8f);
    EXPECT_EQ(tops[1]->node.vrmlType, qeGEvrmlTransform);
    EXPECT_TRUE(w.logged("Unmatuch is field type, so it ignored."));
}

TEST_F(Protos, BadExternProtoUrlsEndWithAnError) {
    struct Case {
        const char *what;    // the case
        const char *url;     // the url list
        const char *message; // what is logged
    };
    const Case cases[] = {
        {"empty", "[ ]", "'URL' is empty."},
        {"missing", "\"nothere.wrl\"", "nothere.wrl: Fail to qePFwwwLoadFile( )."},
        {"itself", "\"w.wrl\"", "is being read already"},
        {"a cycle", "\"a.wrl\"", "is being read already"},
    };
    // With w.wrl loading a.wrl, the chain runs w, a, b and back to a, which is still open at that
    // point. The "itself" case closes the loop one step earlier, on w.wrl.
    w.write("a.wrl", kHeader + "EXTERNPROTO E [ ] \"b.wrl\"\n");
    w.write("b.wrl", kHeader + "EXTERNPROTO E [ ] \"a.wrl\"\n");
    for (const Case &c : cases) {
        // Two cases expect the same message, so a log left from the case before could make the
        // next one pass.
        w.fe.log.clear();
        // The status is ignored: what counts is the logged message and that the load flag and the
        // stacks are unwound after the failure.
        read("w.wrl", std::string("EXTERNPROTO E [ ] ") + c.url + "\n");
        EXPECT_TRUE(w.logged(c.message)) << c.what;
        EXPECT_EQ(qePFisLoadingExternProto(), 0) << c.what;
        EXPECT_TRUE(w.stacksEmpty()) << c.what;
    }
}

TEST_F(Protos, IsStatementsOfAnInstanceAreFiledByMeaning) {
    ASSERT_EQ(read("w.wrl", "PROTO In [ eventIn SFFloat set_level ] { PointLight { } }\n"
                            "PROTO Out [ eventIn SFFloat go exposedField SFFloat l 1 ] {\n"
                            "  DEF I In { set_level IS go }\n"
                            "}\nOut { }\n"),
              0);
    QeWorld *out = qeGFfindQeWorldAsProto(&w.world, "Out");
    ASSERT_NE(out, nullptr);
    // The body holds a single node, so the last node of its subtree is the In instance. Being a
    // PROTO instance, it has a VpUnNode as its record.
    VpNodeList *inner = out->proto->body->subtreeLast;
    auto *un = static_cast<VpUnNode *>(inner->vpRecord);
    ASSERT_NE(un, nullptr);
    // The statement is filed by the kind set_level has in In's interface, an eventIn, so the other
    // list stays empty.
    EXPECT_EQ(un->isEventIns.count, 1);
    EXPECT_EQ(un->isEventOuts.count, 0);
}

TEST_F(Protos, NestedIsReachesTheInnerNode) {
    // The value crosses two mappings, bright to level and level to intensity. The defaults 0.6 and
    // 0.5 both differ from the given 0.4, so a break in either mapping would show.
    ASSERT_EQ(read("w.wrl", std::string(kLampProto) +
                                "PROTO Outer [ exposedField SFFloat bright 0.6 ] {\n"
                                "  Lamp { level IS bright }\n"
                                "}\nOuter { bright 0.4 }\n"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_FLOAT_EQ(setsOn(&tops[0]->node).back(), 0.4f);
    float v = 0.1f;
    // The shared inner light names the outer instance, not the Lamp between them; that is why
    // "bright" can be set through it.
    QeProtoInstance *outer = tops[0]->node.protoInstance;
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(
        qeGFsetProtoInstanceFieldOrEventInOut(outer, qeRegisterWord("bright"), qeGEsfFloat, &v), 0);
    EXPECT_FLOAT_EQ(setsOn(&tops[0]->node).back(), 0.1f);
}

} // namespace
