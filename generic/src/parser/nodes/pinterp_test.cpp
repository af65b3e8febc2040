// Tests of the six interpolator modules on whole files: the world's records
// with their keys and values, how keys and values that do not pair up are
// cut, USE, running out of memory, and animations on the stepped clock: a
// TimeSensor driving interpolators that move and turn Transforms, and a
// Script that switches a Switch's choice.
#include "pnode_fake.h"
#include "pinterp.h"

#include "frametime.h"
#include "mwintp.h"
#include "jfseam_fake.h"
#include "mwscript.h"
#include "nodefield.h"
#include "objext.h"
#include "objfield.h"
#include "objtrans.h"
#include "pfclass.h"
#include "qealloc.h"
#include "qeobj.h"
#include "route.h"
#include "runworld_fake.h"
#include "timeout.h"
#include "vrml.h"
#include "world.h"
#include "worldload.h"
#include "worldseam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";

std::vector<QeMwInterpolator *> interpolators(const QeWorld &w) {
    std::vector<QeMwInterpolator *> out;
    for (slist *c = w.interpolatorNodes; c; c = c->next)
        out.push_back(static_cast<QeMwInterpolator *>(c->data));
    return out;
}

// The keys of a record, and the number of its key values.
std::vector<float> keysOf(const QeMwInterpolator *r) {
    return std::vector<float>(r->key.values, r->key.values + r->key.count);
}
int valueCount(const QeMwInterpolator *r) {
    // Every MF value begins with its count.
    return r->keyValue ? static_cast<const QeMFFloat *>(r->keyValue)->count : -1;
}

// The row of a class's table named name.
const VpFieldTable *row(const VpNodeClass &c, const char *name) {
    for (const VpFieldTable *t = c.getFieldTable(); t->type != 0; ++t)
        if (std::string(t->name) == name) return t;
    return nullptr;
}

struct Member {
    const char *node;       // node name in the file
    const VpNodeClass *ops; // its class
    int type;               // node type id
    int valuesType;         // keyValue type code
    const char *values;     // two key values as written
    const char *trvName;    // name of its traverse's messages
};
const Member kMembers[] = {
    {"ScalarInterpolator", &qePFnodeClassScalarInterpolator, qeGEvrmlScalarInterpolator, 6, "1 2",
     "qePFtrvScalarInterpolator"},
    {"PositionInterpolator", &qePFnodeClassPositionInterpolator, qeGEvrmlPositionInterpolator, 20,
     "0 0 0, 1 2 3", "qePFtrvPositionInterpolator"},
    {"OrientationInterpolator", &qePFnodeClassOrientationInterpolator,
     qeGEvrmlOrientationInterpolator, 12, "0 0 1 0, 0 1 0 1.5", "qePFtrvOrientationInterpolator"},
    {"NormalInterpolator", &qePFnodeClassNormalInterpolator, qeGEvrmlNormalInterpolator, 20,
     "0 0 1, 0 1 0", "qePFtrvNormalnterpolator"},
    {"CoordinateInterpolator", &qePFnodeClassCoordinate3Interpolator,
     qeGEvrmlCoordinateInterpolator, 20, "0 0 0, 1 1 1", "qePFtrvCoordinate3Interpolator"},
    {"ColorInterpolator", &qePFnodeClassColorInterpolator, qeGEvrmlColorInterpolator, 4,
     "1 0 0, 0 0 1", "qePFtrvColorInterpolator"},
};

TEST(InterpolatorModules, EachMemberBuildsItsRecordWithItsTypes) {
    for (const Member &m : kMembers) {
        SCOPED_TRACE(m.node);
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + "DEF I " + m.node + " { key [0 1] keyValue [" + m.values + "] }"),
                  0);
        auto list = interpolators(w.world);
        ASSERT_EQ(list.size(), 1u);
        const QeMwInterpolator *r = list[0];
        EXPECT_EQ(r->node.vrmlType, m.type);
        EXPECT_STREQ(r->node.comment[1], "I");
        EXPECT_EQ(keysOf(r), (std::vector<float>{0, 1}));
        EXPECT_EQ(valueCount(r), 2);
        EXPECT_TRUE(w.tops().empty());
        EXPECT_EQ(w.head->mwNode, r);
        // The table agrees with the runtime on both value types.
        EXPECT_EQ(row(*m.ops, "keyValue")->type, static_cast<uint32_t>(m.valuesType));
        EXPECT_EQ(getValuesType(m.type), m.valuesType);
        EXPECT_EQ(row(*m.ops, "value_changed")->type,
                  static_cast<uint32_t>(getOutValueType(m.type)));
        // Event names resolve to the fields they change.
        for (auto [name, id] :
             {std::pair{"set_key", qeGEfieldKey}, std::pair{"keyValue_changed", qeGEfieldKeyValue},
              std::pair{"set_fraction", qeGEfieldSet_fraction},
              std::pair{"value_changed", qeGEfieldValue_changed}}) {
            std::string text = name;
            VpFieldList f{};
            f.name = text.data();
            EXPECT_EQ(m.ops->srhField(&f), 0) << name;
            EXPECT_EQ(f.fieldId, static_cast<uint32_t>(id)) << name;
        }
        std::string other = "set_value";
        VpFieldList f{};
        f.name = other.data();
        EXPECT_EQ(m.ops->srhField(&f), -1);
    }
}

TEST(InterpolatorModules, ValuesArriveAsWritten) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "OrientationInterpolator { key [0 1] keyValue [0 0 1 0, 0 1 0 1.5] }\n"
                           "ScalarInterpolator { key [0 1] keyValue [1 2] keyValue [3 4] }\n"),
              0);
    auto list = interpolators(w.world);
    ASSERT_EQ(list.size(), 2u);
    const auto *rot = static_cast<const QeMFRotation *>(list[0]->keyValue);
    EXPECT_FLOAT_EQ(rot->values[1].y, 1.0f);
    EXPECT_FLOAT_EQ(rot->values[1].angle, 1.5f);
    // A second keyValue replaces the first.
    const auto *scalar = static_cast<const QeMFFloat *>(list[1]->keyValue);
    EXPECT_EQ(std::vector<float>(scalar->values, scalar->values + scalar->count),
              (std::vector<float>{3, 4}));
}

TEST(InterpolatorModules, KeysAndValuesThatDoNotPairUpAreCut) {
    struct Case {
        std::string body;
        int keys, values;    // what the record gets
        const char *message; // the cut's message, or null for none
    };
    const Case cases[] = {
        {"ScalarInterpolator { key [0 .5 1] keyValue [1 2] }", 2, 2,
         "qePFtrvScalarInterpolator: key has 3 entries and keyValue 2: 2 keys and 2 values used."},
        {"PositionInterpolator { key [0 1] keyValue [0 0 0, 1 1 1, 2 2 2] }", 2, 2,
         "qePFtrvPositionInterpolator: key has 2 entries and keyValue 3: 2 keys and 2 values "
         "used."},
        {"ColorInterpolator { key [0 1] keyValue [1 0 0, 0 1 0] }", 2, 2, nullptr},
        // Point and vector lists: a run of n values per key.
        {"CoordinateInterpolator { key [0 1] keyValue [0 0 0, 1 1 1, 2 2 2, 3 3 3] }", 2, 4,
         nullptr},
        {"CoordinateInterpolator { key [0 1] keyValue [0 0 0, 1 1 1, 2 2 2, 3 3 3, 4 4 4] }", 2, 4,
         "qePFtrvCoordinate3Interpolator: key has 2 entries and keyValue 5: 2 keys and 4 values "
         "used."},
        {"NormalInterpolator { key [0 .5 1] keyValue [0 0 1, 0 1 0] }", 2, 2,
         "qePFtrvNormalnterpolator: key has 3 entries and keyValue 2: 2 keys and 2 values used."},
        {"ScalarInterpolator { key [0 1] }", 0, 0,
         "qePFtrvScalarInterpolator: key has 2 entries and keyValue 0: 0 keys and 0 values used."},
        // Nothing at all is no mismatch, and the interpolator is still added.
        {"ScalarInterpolator { }", 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + c.body), 0) << c.body;
        auto list = interpolators(w.world);
        ASSERT_EQ(list.size(), 1u) << c.body;
        EXPECT_EQ(list[0]->key.count, c.keys) << c.body;
        EXPECT_EQ(valueCount(list[0]), c.values) << c.body;
        if (c.message) {
            EXPECT_TRUE(w.logged(c.message)) << c.body << "\n" << w.fe.lastLog();
        } else {
            EXPECT_FALSE(w.logged("entries and keyValue")) << c.body;
        }
    }
}

TEST(InterpolatorModules, CutValuesNeverReachPastTheRecord) {
    // A fraction past the last key of a cut list uses the last pair kept.
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "ScalarInterpolator { key [0 .5 1] keyValue [10 20] }"), 0);
    QeMwInterpolator *r = interpolators(w.world).at(0);
    EXPECT_EQ(sendOutValueEvent(r, 0.75f), 0);
    EXPECT_FLOAT_EQ(*static_cast<const float *>(r->pLastValue), 20.0f);
}

TEST(InterpolatorModules, UseMakesNoSecondInterpolator) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "DEF P PositionInterpolator { key [0 1] keyValue [0 0 0, 1 1 1] }\n"
                           "Group { children [ USE P USE P ] }\n"),
              0);
    EXPECT_EQ(interpolators(w.world).size(), 1u);
}

TEST(InterpolatorModules, OutOfMemory) {
    struct Case {
        int fail;            // the allocation of the traverse that fails
        const char *message; // what is said
    };
    // The record, its last value, the copies of keys and values, its DEF
    // name, then its place in the world's list; a record the world did not take is freed.
    const Case cases[] = {
        {1, "qeGFnewQeMwInterpolator : can not allocate memory."},
        {3, "qePFtrvScalarInterpolator: cannot set Interpolator key."},
        {4, "qePFtrvScalarInterpolator: cannot set Interpolator keyValue."},
        {6, "qePFtrvScalarInterpolator: cannot allocate memory for DEF name."},
        {7, "qePFtrvScalarInterpolator: cannot add Interpolator."},
    };
    for (const Case &c : cases) {
        ModuleWorld w;
        VpNodeList *n = w.node(qeGEvrmlScalarInterpolator, qePEversion20, nullptr, "S");
        auto *r = static_cast<VpScalarInterpolator *>(n->vpRecord);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(qeGFinitMFFloat(&r->key, 2), 0);
        ASSERT_EQ(qeGFinitMFFloat(&r->keyValue, 2), 0);
        qeFailAllocationAfter(c.fail);
        EXPECT_NE(qePFtraverseNode(n), 0) << c.fail;
        qeFailAllocationAfter(0);
        EXPECT_TRUE(w.logged(c.message)) << c.fail << ": " << w.fe.lastLog();
        EXPECT_TRUE(interpolators(w.world).empty()) << c.fail;
        EXPECT_EQ(n->mwNode, nullptr);
    }
    ModuleWorld w;
    qeFailAllocationAfter(1);
    EXPECT_EQ(w.node(qeGEvrmlColorInterpolator, qePEversion20)->vpRecord, nullptr);
    qeFailAllocationAfter(0);
    EXPECT_TRUE(
        w.logged("qePFnewColorInterpolator: cannot allocate memory for VpColorInterpolator."));
}

// ---- a running animation ----

// The interpolators' setters and those of the object nodes, as long as the
// test runs.
struct Animation : ::testing::Test {
    FakeClock clock{1000000000}; // 1,000,000 s
    ModuleWorld w;
    QeObj *box = nullptr;

    void SetUp() override {
        qeSetTimerValues(0, 0, 0);
        ASSERT_EQ(qeGFregisterInterpolatorFieldAccess(), 0);
        ASSERT_EQ(qeGFregisterObjectFieldAccess(), 0);
    }
    void TearDown() override {
        for (const Member &m : kMembers)
            qeGFregisterNodeFieldAccess(m.type, nullptr, nullptr);
        for (int t : {qeGEvrmlTransform, qeGEvrmlSwitch, qeGEvrmlGroup})
            qeGFregisterNodeFieldAccess(t, nullptr, nullptr);
    }
    float x() const {
        QeSFVec3f t{};
        getQeObjTranslation(&t, box);
        return t.x;
    }
    void wakeAfter(uint64_t ms) {
        clock.advance(ms);
        ASSERT_EQ(qeWakeUpTask(&w.world), 0);
    }
};

TEST_F(Animation, ATimeSensorThroughAPositionInterpolatorMovesATransform) {
    ASSERT_EQ(w.read(k20 + "DEF Box Transform { children Shape { geometry Box {} } }\n"
                           "DEF Clock TimeSensor { cycleInterval 4 loop TRUE startTime 1000000 }\n"
                           "DEF Path PositionInterpolator { key [0 1] keyValue [0 0 0, 8 0 0] }\n"
                           "ROUTE Clock.fraction_changed TO Path.set_fraction\n"
                           "ROUTE Path.value_changed TO Box.set_translation\n"),
              0);
    ASSERT_EQ(w.tops().size(), 1u);
    box = w.tops()[0];
    wakeAfter(0); // the first invocation: fraction 0
    EXPECT_FLOAT_EQ(x(), 0.0f);
    wakeAfter(1000);
    EXPECT_FLOAT_EQ(x(), 2.0f);
    wakeAfter(2000);
    EXPECT_FLOAT_EQ(x(), 6.0f);
}

// The clock's first routes go to interpolators that once refused its first
// fraction, 0: one of a single key (its one value at every fraction now) and
// one without values (refusing each fraction still, logged and skipped). The
// box behind them moves as it does alone; the first refusal once stopped the
// clock for good.
TEST_F(Animation, AReceiverThatRefusesTheClockStopsNoOtherRoute) {
    ASSERT_EQ(w.read(k20 + "DEF Box Transform { children Shape { geometry Box {} } }\n"
                           "DEF Clock TimeSensor { cycleInterval 4 loop TRUE startTime 1000000 }\n"
                           "DEF One ScalarInterpolator { key [0] keyValue [0] }\n"
                           "DEF Empty ScalarInterpolator { key [0 1] }\n"
                           "DEF Path PositionInterpolator { key [0 1] keyValue [0 0 0, 8 0 0] }\n"
                           "ROUTE Clock.fraction_changed TO One.set_fraction\n"
                           "ROUTE Clock.fraction_changed TO Empty.set_fraction\n"
                           "ROUTE Clock.fraction_changed TO Path.set_fraction\n"
                           "ROUTE Path.value_changed TO Box.set_translation\n"),
              0);
    box = w.tops().at(0);
    wakeAfter(0);
    EXPECT_FLOAT_EQ(x(), 0.0f);
    wakeAfter(1000);
    EXPECT_FLOAT_EQ(x(), 2.0f);
    wakeAfter(3000); // past the cycle's end, into the next
    EXPECT_FLOAT_EQ(x(), 0.0f);
    wakeAfter(2000);
    EXPECT_FLOAT_EQ(x(), 4.0f);
    EXPECT_TRUE(w.logged("sendOutValueEvent : invalid fraction given."));
}

// What the renderer would show: each object's shown flag, switched through
// the world seam while it lives.
struct ShownFlags {
    QeWorldSeam before = qeWorldSeam();
    ShownFlags() {
        QeWorldSeam seam = before;
        seam.setObjState = [](QeObj *obj, int on) {
            obj->obj_flags =
                on ? obj->obj_flags | QE_OBJ_VISIBLE : obj->obj_flags & ~QE_OBJ_VISIBLE;
        };
        qeSetWorldSeam(&seam);
    }
    ~ShownFlags() { qeSetWorldSeam(&before); }
};

TEST_F(Animation, RoutedEventsTurnATransformAndSwitchAChoice) {
    // The Script's code: the first half of each cycle shows choice 0, the
    // second half choice 1, sent the way its Java object would send it.
    FakeJava java;
    java.onInvoke = [](const FakeJavaEvent &e) {
        auto *fraction =
            static_cast<const float *>(static_cast<QeMwScriptField *>(e.eventIn)->value);
        const int32_t choice = *fraction < 0.5f ? 0 : 1;
        return qeGFsendScriptEventOut(
            e.script, qeGFlookupScriptEventOut(e.script, "choice_changed"), &choice);
    };
    ShownFlags flags;
    ASSERT_EQ(w.read(k20 + "DEF Spin Transform { children Shape { geometry Box {} } }\n"
                           "DEF Pick Switch { whichChoice 0 choice [\n"
                           "  Transform { children Shape { geometry Box {} } }\n"
                           "  Transform { children Shape { geometry Sphere {} } }\n"
                           "] }\n"
                           "DEF Clock TimeSensor { cycleInterval 4 loop TRUE startTime 1000000 }\n"
                           "DEF Turn OrientationInterpolator { key [0 1]\n"
                           "  keyValue [0 1 0 0, 0 1 0 2] }\n"
                           "ROUTE Clock.fraction_changed TO Turn.set_fraction\n"
                           "ROUTE Turn.value_changed TO Spin.set_rotation\n"),
              0);
    ASSERT_EQ(w.tops().size(), 2u);
    QeObj *spin = w.tops()[0];
    QeObj *pick = w.tops()[1];
    ASSERT_EQ(pick->node.vrmlType, qeGEvrmlSwitch);
    QeObj *first = qeGetSwitchObjByNo(pick, 0);
    QeObj *second = qeGetSwitchObjByNo(pick, 1);
    ASSERT_TRUE(first && second);
    // The reader builds no Script records yet: the Script of
    //   DEF Chooser Script { eventIn SFFloat set_fraction eventOut SFInt32 choice_changed }
    //   ROUTE Clock.fraction_changed TO Chooser.set_fraction
    //   ROUTE Chooser.choice_changed TO Pick.set_whichChoice
    // is made as its module would make it, started as the end of loading starts it.
    QeMwScript *script = qeGFnewQeMwScript("chooser.class", 2, 0, 0);
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(qeGFaddScriptEventIn(script, "set_fraction", qeGEsfFloat), 0);
    ASSERT_EQ(qeGFaddScriptEventOut(script, "choice_changed", qeGEsfInt32), 0);
    ASSERT_EQ(qeGFaddScript(&w.world, script), 0);
    script->scriptObject = &java;
    auto *clockNode = static_cast<QeNode *>(w.world.timeSensorNodes->data);
    ASSERT_EQ(qeGFaddRoute(clockNode, "fraction_changed", &script->node, "set_fraction"), 0);
    ASSERT_EQ(qeGFaddRoute(&script->node, "choice_changed", &pick->node, "set_whichChoice"), 0);
    auto angle = [&] {
        QeSFRotation r{};
        getQeObjRotation(&r, spin);
        return r.angle;
    };
    auto shown = [](QeObj *o) { return (o->obj_flags & QE_OBJ_VISIBLE) != 0; };

    wakeAfter(0); // the first invocation: fraction 0
    EXPECT_NEAR(angle(), 0.0f, 1e-4);
    wakeAfter(1000); // a quarter of the way
    EXPECT_NEAR(angle(), 0.5f, 1e-4);
    QeRotateTrans rt;
    getQeObjRT(&rt, spin); // the object itself is turned about y
    QeSFVec3f x{1, 0, 0};
    qeVec3mulMat3Self(&rt.r, &x);
    EXPECT_NEAR(x.x, std::cos(0.5), 1e-4);
    EXPECT_NEAR(x.z, -std::sin(0.5), 1e-4);
    EXPECT_EQ(qeGetSwitchObjNo(pick), 0);

    wakeAfter(2000); // three quarters of the cycle: the second choice
    EXPECT_NEAR(angle(), 1.5f, 1e-4);
    EXPECT_EQ(qeGetSwitchObjNo(pick), 1);
    EXPECT_FALSE(shown(first));
    EXPECT_TRUE(shown(second));

    wakeAfter(2000); // the next cycle's first quarter: back to the first
    EXPECT_EQ(qeGetSwitchObjNo(pick), 0);
    EXPECT_TRUE(shown(first));
    EXPECT_FALSE(shown(second));
    script->scriptObject = nullptr;
}

} // namespace
