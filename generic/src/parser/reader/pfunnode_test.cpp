// pfunnode_test.cpp: PROTO declarations, EXTERNPROTO loads and PROTO
// instances read from files: inner nodes per instance, values through IS,
// the body's representative, extension hooks and EXTERNPROTO loops.
#include "pfexprot.h"
#include "pfparse_fake.h"
#include "pfproto.h"
#include "pfunnode.h"

#include "cascade.h"
#include "event.h"
#include "mwmaterial.h"
#include "nodefield_fake.h"
#include "pfclass.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "qealloc.h"
#include "qedict.h"
#include "qeproto.h"
#include "route.h"
#include "vrml.h"
#include "worldnodes.h"

#include <gtest/gtest.h>

namespace {

const std::string kHeader = "#VRML V2.0 utf8\n";

// A light-like class whose IS statements go to its parse node's IS list and
// whose object registers them, as a node parser does.
struct LampRecord {
    VpMFIS isList; // IS statements of the node
};

void *newLamp() {
    auto *r = qeNew<LampRecord>();
    if (VpNodeList *n = qePFgetCurrentVpNodeList(); n && r) n->isList = &r->isList;
    return r;
}
void freeLamp(void *r) {
    qePFfreeMFIS(&static_cast<LampRecord *>(r)->isList);
    qeFree(r);
}
int setLamp(VpNodeList *node, VpFieldList *field) {
    if (field->fieldId == qeGEfieldIS)
        return qePFaddMFIS(&static_cast<LampRecord *>(node->vpRecord)->isList, field);
    return 0; // a plain SFFloat is kept by the reader's holder
}
const VpFieldTable kLamp[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfFloat, qeGEfieldIntensity, "intensity"),
    qePFfieldTableEnd,
};
int trvLamp(VpNodeList *node) {
    node->nextTraverse = node->subtreeLast ? node->subtreeLast->next : node->next;
    if (int s = qePFnewQeObj(node); s != 0) return s;
    return qePFtrvRestMW(node);
}

int worldInfoDecl = 0, worldInfoInst = 0, naviInst = 0; // hook calls

struct Protos : ::testing::Test {
    ParseWorld w;
    FakeFieldAccess access{qeGEvrmlPointLight, qeGEvrmlTransform, qeGEvrmlMaterial};
    std::vector<std::pair<const QeNode *, float>> values; // read when set: the holder goes

    void SetUp() override {
        const VpNodeClass lamp{newLamp, freeLamp, setLamp, qePFsearchTable<kLamp>, trvLamp,
                               nullptr, nullptr,  nullptr, qePFtableOf<kLamp>};
        qePFregisterNodeClass(qeGEvrmlPointLight, &lamp);
        access.onSet = [this](const FakeFieldSet &s) {
            values.emplace_back(s.node, *static_cast<const float *>(s.value));
            return 0;
        };
        worldInfoDecl = worldInfoInst = naviInst = 0;
        VpProtoSeams seams = qePFprotoSeams(); // the node modules' own operations stay
        seams.worldInfoForProto = [](VpNodeList *) { return ++worldInfoDecl, 0; };
        seams.worldInfoForInstance = [](VpNodeList *) { return ++worldInfoInst, 0; };
        seams.navigationInfoForInstance = [](VpNodeList *) { return ++naviInst, 0; };
        qePFsetProtoSeams(&seams);
    }
    void TearDown() override {
        qePFsetProtoSeams(nullptr);
        qeGFdeleteProtoWorlds(&w.world);
        qeEmptyWorldNodeLists(&w.world, QeNodeListPhase::Records);
        EXPECT_EQ(qePFgetCurrentProtoInstance(), nullptr);
        EXPECT_EQ(qePFisLoadingExternProto(), 0);
    }
    int read(const std::string &name, const std::string &body) {
        w.write(name, kHeader + body);
        return qePFinWorldVRML(w.entry(name), &w.world, 0);
    }
    // The intensities set on a node, in order.
    std::vector<float> setsOn(const QeNode *node) const {
        std::vector<float> out;
        for (const auto &[n, v] : values)
            if (n == node) out.push_back(v);
        return out;
    }
    int protoWorlds() const {
        int n = 0;
        for (slist *c = nullptr; (c = qeNextSlist(w.world.protoWorlds, c));)
            ++n;
        return n;
    }
};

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
    event.name = nullptr;
    event.fieldId = qeGEfieldIntensity;
    EXPECT_EQ(qeGFsendEvent(&tops[1]->node, &event), 0);
    qeGFclearQeMwEvent(&event);
    EXPECT_FLOAT_EQ(setsOn(&tops[0]->node).back(), 0.6f);
    EXPECT_EQ(setsOn(&tops[1]->node).size(), before);
    // The interface eventOut is held as an eventOut; the instance is named.
    QeWorld *pw = qeGFfindQeWorldAsProto(&w.world, "Lamp");
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(qeIsEmptySlist(pw->proto->eventOuts), 0);
    EXPECT_EQ(qeIsEmptySlist(pw->proto->eventIns), 1);
    EXPECT_EQ(protoWorlds(), 1);
}

// Every form of IS carries routed events, into and out of an instance and
// through an instance nested in another: an eventIn of the inner node written
// set_x or x, an exposedField routed as set_x or x_changed, an eventOut
// written x_changed. An event sent from one lamp reaches the other's
// intensity. Mapped by its written name, set_intensity or intensity_changed
// had no field id, and the route was refused.
TEST_F(Protos, RoutedEventsPassEveryFormOfIs) {
    struct Case {
        const char *what;
        std::string protos; // the declarations: the instance I is a P
        const char *route;  // between the file's lamp S and I
        bool into;          // the event goes from S into I, else out of I to S
    };
    const std::string level = "PROTO L [ exposedField SFFloat level 1 ] {\n"
                              "  PointLight { intensity IS level } }\n";
    const Case cases[] = {
        {"set_x IS eventIn",
         "PROTO P [ eventIn SFFloat dim ] { PointLight { set_intensity IS dim } }\n",
         "ROUTE S.intensity_changed TO I.dim", true},
        {"x IS eventIn", "PROTO P [ eventIn SFFloat dim ] { PointLight { intensity IS dim } }\n",
         "ROUTE S.intensity_changed TO I.dim", true},
        {"x IS exposedField, to set_x",
         "PROTO P [ exposedField SFFloat level 1 ] { PointLight { intensity IS level } }\n",
         "ROUTE S.intensity_changed TO I.set_level", true},
        {"x IS exposedField, from x_changed",
         "PROTO P [ exposedField SFFloat level 1 ] { PointLight { intensity IS level } }\n",
         "ROUTE I.level_changed TO S.set_intensity", false},
        {"x_changed IS eventOut",
         "PROTO P [ eventOut SFFloat glow ] { PointLight { intensity_changed IS glow } }\n",
         "ROUTE I.glow TO S.set_intensity", false},
        {"into a nested set_x",
         "PROTO L [ eventIn SFFloat d ] { PointLight { set_intensity IS d } }\n"
         "PROTO P [ eventIn SFFloat dim ] { L { d IS dim } }\n",
         "ROUTE S.intensity_changed TO I.dim", true},
        {"into a nested exposedField as set_x",
         level + "PROTO P [ eventIn SFFloat dim ] { L { set_level IS dim } }\n",
         "ROUTE S.intensity_changed TO I.dim", true},
        {"out of a nested x_changed",
         "PROTO L [ eventOut SFFloat o ] { PointLight { intensity_changed IS o } }\n"
         "PROTO P [ eventOut SFFloat glow ] { L { o IS glow } }\n",
         "ROUTE I.glow TO S.set_intensity", false},
        {"out of a nested exposedField as x_changed",
         level + "PROTO P [ eventOut SFFloat glow ] { L { level_changed IS glow } }\n",
         "ROUTE I.glow TO S.set_intensity", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.fe.log.clear();
        ASSERT_EQ(read("w.wrl", c.protos + "DEF S PointLight { }\nDEF I P { }\n" + c.route + "\n"),
                  0);
        const auto tops = w.tops();
        ASSERT_GE(tops.size(), 2u);
        QeNode *file = &tops[tops.size() - 2]->node;
        QeNode *inner = &tops.back()->node;
        QeNode *from = c.into ? file : inner;
        QeNode *to = c.into ? inner : file;
        EXPECT_FALSE(w.logged("in ROUTE")) << w.fe.lastLog();
        ASSERT_EQ(from->routes.count, 1);
        const size_t before = setsOn(to).size();
        QeMwEvent event{};
        qeGFinitQeMwEvent(&event);
        const float sent = 0.6f;
        qeGFsetEventValue(&event, qeGEsfFloat, &sent);
        event.fieldId = qeGEfieldIntensity;
        EXPECT_EQ(qeGFsendEvent(from, &event), 0);
        qeGFclearQeMwEvent(&event);
        ASSERT_EQ(setsOn(to).size(), before + 1);
        EXPECT_FLOAT_EQ(setsOn(to).back(), 0.6f);
    }
}

// A nested instance's exposedField named by both its events in one body:
// set_level carries the event in, level_changed carries it out. Each kind is
// seen by the route that needs it: one taken for the other leaves that route
// without its mapping.
TEST_F(Protos, AnExposedFieldsTwoEventsCarryTheirOwnWays) {
    ASSERT_EQ(read("w.wrl", "PROTO L [ exposedField SFFloat level 1 ] {\n"
                            "  PointLight { intensity IS level } }\n"
                            "PROTO P [ eventIn SFFloat dim eventOut SFFloat glow ] {\n"
                            "  L { set_level IS dim level_changed IS glow } }\n"
                            "DEF S PointLight { }\nDEF I P { }\nDEF T PointLight { }\n"
                            "ROUTE S.intensity_changed TO I.dim\n"
                            "ROUTE I.glow TO T.set_intensity\n"),
              0);
    EXPECT_FALSE(w.logged("in ROUTE")) << w.fe.lastLog();
    const auto tops = w.tops();
    ASSERT_EQ(tops.size(), 3u);
    const struct {
        const char *way; // in through set_level, out through level_changed
        QeNode *from;    // where the event is sent
        QeNode *to;      // where it arrives
        float value;     // what it carries
    } ways[] = {
        {"in", &tops[0]->node, &tops[1]->node, 0.6f},
        {"out", &tops[1]->node, &tops[2]->node, 0.3f},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        ASSERT_EQ(way.from->routes.count, 1);
        const size_t before = setsOn(way.to).size();
        QeMwEvent event{};
        qeGFinitQeMwEvent(&event);
        qeGFsetEventValue(&event, qeGEsfFloat, &way.value);
        event.fieldId = qeGEfieldIntensity;
        EXPECT_EQ(qeGFsendEvent(way.from, &event), 0);
        qeGFclearQeMwEvent(&event);
        ASSERT_EQ(setsOn(way.to).size(), before + 1);
        EXPECT_FLOAT_EQ(setsOn(way.to).back(), way.value);
    }
}

// An interface that declares a name twice keeps the first declaration
// everywhere, the later one told and dropped: the IS in the body binds it,
// an instance that gives no value gets its default (not the second's), and a
// value the instance gives reaches the inner field.
TEST_F(Protos, ANameDeclaredTwiceKeepsItsFirstDeclaration) {
    const struct {
        const char *declarations; // the interface
        const char *given;        // the instance's body
        float value;              // what reaches the inner node
    } cases[] = {
        {"field SFFloat level 0.5 field SFFloat level 0.9", "", 0.5f},
        {"exposedField SFFloat level 0.5 field SFFloat level 0.9", "", 0.5f},
        {"field SFFloat level 0.5 exposedField SFFloat level 0.9 eventIn SFFloat level",
         "level 0.25", 0.25f},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.declarations);
        const std::string type = "Lamp" + std::to_string(n++);
        values.clear();
        w.fe.log.clear();
        ASSERT_EQ(read(type + ".wrl", "PROTO " + type + " [ " + c.declarations + " ]\n" +
                                          "{ PointLight { intensity IS level } }\n" + type + " { " +
                                          c.given + " }\n"),
                  0);
        ASSERT_EQ(w.tops().size(), size_t(n));
        const std::vector<float> sets = setsOn(&w.tops().back()->node);
        ASSERT_FALSE(sets.empty());
        EXPECT_FLOAT_EQ(sets.back(), c.value);
        EXPECT_TRUE(w.logged("Line 2: 'level' is declared twice; the first declaration is kept."));
    }
}

TEST_F(Protos, OnlyTheFirstTopLevelBodyNodeJoinsTheScene) {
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
    // The later light is not in the scene but runs with the instance: the
    // mapping still leads to it.
    ASSERT_NE(tops[1]->node.protoInstance->laterObjs, nullptr);
    float v = 0.7f;
    const size_t sets = access.sets.size();
    EXPECT_EQ(qeGFsetProtoInstanceFieldOrEventInOut(tops[1]->node.protoInstance,
                                                    qeRegisterWord("level"), qeGEsfFloat, &v),
              0);
    EXPECT_EQ(access.sets.size(), sets + 1);
    // The body's DEF L did not take the file's name: the outer L keeps it.
    ASSERT_NE(tops[0]->node.comment[1], nullptr);
    EXPECT_STREQ(tops[0]->node.comment[1], "L");
}

// The body starts at the first node after the interface's default nodes;
// the declaration builds none of it and the file goes on after it.
TEST_F(Protos, TheBodyStartsAfterTheInterfaceDefaults) {
    const struct {
        const char *what;  // the case
        const char *iface; // the interface
    } cases[] = {
        {"no interface", ""},
        {"an SFNode default", "field SFNode n Box { }"},
        {"an MFNode default", "field MFNode n [ Box { } Box { } ]"},
    };
    size_t tops = 0;
    for (const auto &c : cases) {
        ASSERT_EQ(read("w.wrl",
                       std::string("PROTO P [ ") + c.iface + " ] { Transform { } }\nGroup { }\n"),
                  0)
            << c.what;
        QeWorld *pw = qeGFfindQeWorldAsProto(&w.world, "P");
        ASSERT_NE(pw, nullptr) << c.what;
        ASSERT_NE(pw->proto->body, nullptr) << c.what;
        ASSERT_NE(pw->proto->body->subtreeLast, nullptr) << c.what;
        EXPECT_EQ(pw->proto->body->subtreeLast->type, qeGEvrmlTransform) << c.what;
        ASSERT_EQ(w.tops().size(), ++tops) << c.what;
        EXPECT_EQ(w.tops().back()->node.vrmlType, qeGEvrmlGroup) << c.what;
    }
}

// A body of records only: the first record stands for the instance and takes
// its IS-mapped values. The others stay in the world's lists with the routes
// between them: every node of a body runs, only the first stands for it.
TEST_F(Protos, ARecordStandsForTheInstanceAndTheOthersRunWithIt) {
    ASSERT_EQ(read("w.wrl", "PROTO M [ exposedField SFFloat shine 0.5 ] {\n"
                            "  DEF A Material { shininess IS shine }\n"
                            "  DEF B Material { }\n"
                            "  ROUTE A.diffuseColor_changed TO B.set_diffuseColor\n"
                            "}\nM { shine 0.25 } M { }\n"),
              0);
    EXPECT_TRUE(w.tops().empty());
    std::vector<QeMwMaterial *> kept;
    for (slist *c = w.world.materialNodes; c; c = c->next)
        kept.push_back(static_cast<QeMwMaterial *>(c->data));
    ASSERT_EQ(kept.size(), 4u); // A and B of each instance, in file order
    for (QeMwMaterial *m : {kept[0], kept[2]}) {
        EXPECT_NE(m->base.node.protoInstance, nullptr);
        EXPECT_EQ(m->base.node.useMark, 3);
        EXPECT_EQ(m->base.node.routes.count, 1);
    }
    EXPECT_EQ(kept[1]->base.node.protoInstance, nullptr);
    ASSERT_FALSE(setsOn(&kept[0]->base.node).empty());
    EXPECT_FLOAT_EQ(setsOn(&kept[0]->base.node).back(), 0.25f);
    ASSERT_FALSE(setsOn(&kept[2]->base.node).empty());
    EXPECT_FLOAT_EQ(setsOn(&kept[2]->base.node).back(), 0.5f);
    const size_t sets = access.sets.size();
    QeMwEvent event{};
    qeGFinitQeMwEvent(&event);
    const QeSFColor red{1, 0, 0};
    qeGFsetEventValue(&event, qeGEsfColor, &red);
    event.fieldId = qeGEfieldDiffuseColor;
    EXPECT_EQ(qeGFsendEvent(&kept[0]->base.node, &event), 0);
    qeGFclearQeMwEvent(&event);
    EXPECT_EQ(access.sets.size(), sets + 1) << "the route reaches the instance's B";
}

// Names DEF'd in a body live in the instance's own scope: a ROUTE there does
// not see the file's names, the body's names do not take the file's, and the
// file's names are found again after the instance.
TEST_F(Protos, TheBodyHasItsOwnNamesAndTheFilesComeBack) {
    ASSERT_EQ(read("w.wrl", "DEF K Transform { }\n"
                            "PROTO P [ ] { DEF L Transform { }\n"
                            "  ROUTE K.translation_changed TO L.set_translation }\n"
                            "P { }\n"
                            "DEF L Transform { }\n"
                            "ROUTE K.translation_changed TO L.set_translation\n"),
              0);
    const auto tops = w.tops();
    ASSERT_EQ(tops.size(), 3u);
    ASSERT_NE(tops[1]->node.protoInstance, nullptr);
    ASSERT_EQ(tops[0]->node.routes.count, 1);
    EXPECT_EQ(tops[0]->node.routes.routes[0].pRefDstObj, &tops[2]->node);
    EXPECT_EQ(tops[1]->node.routes.count, 0);
}

TEST_F(Protos, ATransformRepresentativeTakesNoPushedValues) {
    ASSERT_EQ(read("w.wrl", "PROTO T [ exposedField SFVec3f where 1 2 3 ] {\n"
                            "  Transform { translation IS where }\n"
                            "}\nT { where 4 5 6 }\n"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    EXPECT_TRUE(access.sets.empty());
}

// A node that cannot change a field at run time (no setter, or one that
// refuses) was built with the value given through IS: the refused push after
// the build loses nothing and the instance stands. A value given to an event
// of the instance is refused as it is read (an event takes none in a node
// statement), so there is no event value to push.
TEST_F(Protos, ARefusedPushOrAnEventValueLeavesTheInstanceBuilt) {
    access.onSet = [](const FakeFieldSet &) { return -1; };
    ASSERT_EQ(read("w.wrl", std::string(kLampProto) + "Lamp { level 0.9 on TRUE }\n"), 0);
    ASSERT_EQ(w.tops().size(), 1u);
    EXPECT_NE(w.tops()[0]->node.protoInstance, nullptr);
    EXPECT_EQ(access.sets.size(), 2u) << "at the mapping and after the build";
    EXPECT_TRUE(w.logged("Line 4: Lamp.on is an eventOut and takes no value.")) << w.fe.lastLog();
    EXPECT_FALSE(w.logged("Can not set 'level' of the PROTO instance."));
}

TEST_F(Protos, ExtensionNamesGoToTheirHooks) {
    ASSERT_EQ(read("w.wrl", "PROTO Dazu_WorldInfo [ field SFString archive \"\" ] { }\n"
                            "PROTO Dazu_Viewpoint [ ] { Transform { } }\n"
                            "Dazu_WorldInfo { }\nTransform { }\n"),
              0);
    EXPECT_EQ(worldInfoDecl, 1);
    EXPECT_EQ(worldInfoInst, 1);
    EXPECT_EQ(protoWorlds(), 0);
    EXPECT_EQ(w.tops().size(), 1u); // the skipped body built nothing
}

TEST_F(Protos, AnUndeclaredInstanceHookWorksWithoutADeclaration) {
    for (const char *name : {"Dazu_NavigationInfo", "Dazu_WorldInfo"}) {
        VpNodeList node{};
        node.dialect = qePEversion20;
        node.protoName = const_cast<char *>(name);
        EXPECT_EQ(qePFtrvUnNode(&node), 0) << name;
    }
    EXPECT_EQ(naviInst, 1);
    EXPECT_EQ(worldInfoInst, 1);
    EXPECT_EQ(worldInfoDecl, 0);
}

TEST_F(Protos, ExternProtoPicksTheNamedOrTheLastProto) {
    w.write("lib.wrl", kHeader +
                           "PROTO Button [ exposedField SFFloat level 0.1 ]\n"
                           "{ PointLight { intensity IS level } }\n"
                           "PROTO Other [ exposedField SFFloat level 0.2 ] { Transform { } }\n");
    ASSERT_EQ(read("w.wrl", "EXTERNPROTO B [ exposedField SFFloat level ] \"lib.wrl#Button\"\n"
                            "EXTERNPROTO O [ exposedField SFFloat level ] \"lib.wrl\"\n"
                            "EXTERNPROTO X [ exposedField SFInt32 level ] \"lib.wrl#Button\"\n"
                            "B { level 0.8 } O { }\n"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_EQ(tops[0]->node.vrmlType, qeGEvrmlPointLight);
    EXPECT_FLOAT_EQ(setsOn(&tops[0]->node).back(), 0.8f);
    EXPECT_EQ(tops[1]->node.vrmlType, qeGEvrmlTransform);
    EXPECT_TRUE(w.logged("Unmatuch is field type, so it ignored."));
    // X took nothing from its declaration: only Button's own entry is there.
    QeWorld *x = qeGFfindQeWorldAsExternProto(&w.world, "X");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(qeIsEmptySlist(x->proto->fields), 0);
    for (slist *c = x->proto->fields; c; c = c->next)
        EXPECT_EQ(static_cast<QeProtoField *>(c->data)->flag, 0);
}

// An EXTERNPROTO that gives a field another type than its PROTO, an MF type
// in the PROTO: the instance's value of that field is read nowhere as one of
// the PROTO's type (neither in the instance's copy of the interface nor in
// the declaration's slots), and the fields that match still arrive.
TEST_F(Protos, AnExternProtoFieldOfAnotherTypeIsSkippedEverywhere) {
    w.write("lib.wrl",
            kHeader +
                "PROTO P [ field MFFloat key [ 1 2 3 ] exposedField MFVec3f points [ 0 0 0 ]\n"
                "          exposedField SFFloat level 0.1 ]\n"
                "{ PointLight { intensity IS level } }\n");
    ASSERT_EQ(read("w.wrl", "EXTERNPROTO X [ field SFFloat key exposedField SFVec3f points\n"
                            "                exposedField SFFloat level ] \"lib.wrl#P\"\n"
                            "X { key 0.5 points 1 2 3 level 0.7 }\n"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0]->node.vrmlType, qeGEvrmlPointLight);
    ASSERT_FALSE(setsOn(&tops[0]->node).empty());
    EXPECT_FLOAT_EQ(setsOn(&tops[0]->node).back(), 0.7f);
    EXPECT_TRUE(w.logged("Unmatuch is field type, so it ignored."));
}

TEST_F(Protos, EveryUrlOfAnExternProtoIsLoaded) {
    w.write("a.wrl", kHeader + "PROTO A [ ] { Transform { } }\n");
    w.write("b.wrl", kHeader + "PROTO B [ ] { PointLight { } }\n");
    ASSERT_EQ(read("w.wrl", "EXTERNPROTO E [ ] [ \"a.wrl\" \"b.wrl\" ]\nE { }\n"), 0);
    EXPECT_EQ(protoWorlds(), 2);
    ASSERT_EQ(w.tops().size(), 1u);
    EXPECT_EQ(w.tops()[0]->node.vrmlType, qeGEvrmlPointLight); // the newer file's PROTO
}

TEST_F(Protos, AnInstanceWithoutItsWorldBuildsNothingAndTheFileGoesOn) {
    struct Case {
        const char *what;    // the case
        const char *text;    // the file
        const char *message; // what is logged
    };
    const Case cases[] = {
        {"declared only in a body never built",
         "PROTO Outer [ ] { PROTO Inner [ ] { Transform { } } Transform { } }\nInner { }\n",
         "cannot found 'Inner' Proto world."},
        {"an EXTERNPROTO whose file is missing", "EXTERNPROTO E [ ] \"nothere.wrl\"\nE { }\n",
         "cannot found 'E' ExternProto world."},
    };
    for (const Case &c : cases) {
        w.fe.log.clear();
        const size_t before = w.tops().size();
        read("w.wrl", std::string(c.text) + "Group { }\n");
        EXPECT_TRUE(w.logged(c.message)) << c.what;
        const auto tops = w.tops();
        ASSERT_EQ(tops.size(), before + 1) << c.what;
        EXPECT_EQ(tops.back()->node.vrmlType, qeGEvrmlGroup) << c.what;
    }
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
        // The file reader's own nesting bound stops the chain first.
        {"a chain deeper than the bound", "\"d0.wrl\"", "is nested deeper than 16 files"},
    };
    w.write("a.wrl", kHeader + "EXTERNPROTO E [ ] \"b.wrl\"\n");
    w.write("b.wrl", kHeader + "EXTERNPROTO E [ ] \"a.wrl\"\n");
    // d0 declares from d1, d1 from d2, ... each file a new one.
    for (int i = 0; i <= qePFmaxExternProtoDepth + 2; ++i)
        w.write("d" + std::to_string(i) + ".wrl",
                kHeader + "EXTERNPROTO E [ ] \"d" + std::to_string(i + 1) + ".wrl\"\n");
    for (const Case &c : cases) {
        w.fe.log.clear();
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
    VpNodeList *inner = out->proto->body->subtreeLast;
    auto *un = static_cast<VpUnNode *>(inner->vpRecord);
    ASSERT_NE(un, nullptr);
    EXPECT_EQ(un->isEventIns.count, 1);
    EXPECT_EQ(un->isEventOuts.count, 0);
}

TEST_F(Protos, NestedIsReachesTheInnerNode) {
    ASSERT_EQ(read("w.wrl", std::string(kLampProto) +
                                "PROTO Outer [ exposedField SFFloat bright 0.6 ] {\n"
                                "  Lamp { level IS bright }\n"
                                "}\nOuter { bright 0.4 }\n"),
              0);
    auto tops = w.tops();
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_FLOAT_EQ(setsOn(&tops[0]->node).back(), 0.4f);
    float v = 0.1f;
    QeProtoInstance *outer = tops[0]->node.protoInstance;
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(
        qeGFsetProtoInstanceFieldOrEventInOut(outer, qeRegisterWord("bright"), qeGEsfFloat, &v), 0);
    EXPECT_FLOAT_EQ(setsOn(&tops[0]->node).back(), 0.1f);
}

} // namespace
