// Tests of the TimeSensor module: the world's sensor made from a file, its
// field names, USE, PROTO bodies and running out of memory.
#include "pnode_fake.h"
#include "ptimesensor.h"

#include "nodefield.h"
#include "pfclass.h"
#include "qealloc.h"
#include "qeproto.h"
#include "timesensor.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the TimeSensor node class from two sides. Some tests read a whole VRML 2.0 text into a
// ModuleWorld and look at the sensors that ended up in the world's timeSensorNodes list; others
// make one parse node and call the class's functions on it directly. The memory tests arm
// qeFailAllocationAfter(n), which makes the n-th allocation from that point fail, so the place
// where it is armed decides which step breaks.
const std::string k20 = "#VRML V2.0 utf8\n";

// Gathers the sensors in list order. The vector only borrows the pointers, so it must not be used
// after the world is gone.
std::vector<QeTimeSensor *> sensors(const QeWorld &w) {
    std::vector<QeTimeSensor *> out;
    for (slist *c = w.timeSensorNodes; c; c = c->next)
        out.push_back(static_cast<QeTimeSensor *>(c->data));
    return out;
}

TEST(TimeSensorModule, FieldsReachTheWorldSensor) {
    struct Case {
        std::string body;
        double interval, start, stop;
        int enabled, loop;
        const char *def;
    };
    // The empty body reads back the defaults. The second row gives each field a value other than
    // its default, so a value that was dropped or stored in the wrong place shows up.
    const Case cases[] = {
        {"TimeSensor {}", 1.0, 0, 0, 1, 0, ""},
        {"DEF Clock TimeSensor { cycleInterval 2.5 enabled FALSE loop TRUE startTime 10 "
         "stopTime 20.25 }",
         2.5, 10, 20.25, 0, 1, "Clock"},
    };
    for (const Case &c : cases) {
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + c.body), 0) << c.body;
        auto list = sensors(w.world);
        ASSERT_EQ(list.size(), 1u) << c.body;
        const QeTimeSensor *s = list[0];
        EXPECT_EQ(s->node.vrmlType, qeGEvrmlTimeSensor);
        EXPECT_EQ(s->node.world, &w.world);
        EXPECT_DOUBLE_EQ(s->cycleInterval, c.interval) << c.body;
        EXPECT_DOUBLE_EQ(s->startTime, c.start) << c.body;
        EXPECT_DOUBLE_EQ(s->stopTime, c.stop) << c.body;
        EXPECT_EQ(s->enabled, c.enabled) << c.body;
        EXPECT_EQ(s->loop, c.loop) << c.body;
        // A node without DEF is expected to carry an empty string here, not null.
        ASSERT_NE(s->node.comment[1], nullptr);
        EXPECT_STREQ(s->node.comment[1], c.def);
        EXPECT_TRUE(w.tops().empty()) << "a sensor makes no object";
        // The parse node points at the same sensor that the world lists, not at a copy.
        EXPECT_EQ(w.head->mwNode, s);
    }
}

TEST(TimeSensorModule, EventNamesResolveToTheirFields) {
    struct Case {
        const char *name;
        int status;
        uint32_t id, type;
    };
    // An exposed field answers to its plain name and to either the set_ or the _changed form, but
    // not to both at once. The eventOut fraction_changed has no shorter name, so "fraction" is
    // refused.
    const Case cases[] = {
        {"startTime", 0, qeGEfieldStartTime, qeGEsfTime},
        {"set_startTime", 0, qeGEfieldStartTime, qeGEsfTime},
        {"startTime_changed", 0, qeGEfieldStartTime, qeGEsfTime},
        {"enabled", 0, qeGEfieldEnabled, qeGEsfBool},
        {"fraction_changed", 0, qeGEfieldFraction_changed, qeGEsfFloat},
        {"isActive", 0, qeGEfieldIsActive, qeGEsfBool},
        {"cycleTime", 0, qeGEfieldCycleTime, qeGEsfTime},
        {"set_startTime_changed", -1, 0, 0},
        {"fraction", -1, 0, 0},
    };
    for (const Case &c : cases) {
        VpFieldList f{};
        // The name field takes a non-const pointer, so the literal is copied first; the copy has
        // to live until srhField returns.
        std::string name = c.name;
        f.name = name.data();
        EXPECT_EQ(qePFnodeClassTimeSensor.srhField(&f), c.status) << c.name;
        // After a refused name the id and type mean nothing, so they are not compared.
        if (c.status != 0) continue;
        EXPECT_EQ(f.fieldId, c.id) << c.name;
        EXPECT_EQ(f.type, c.type) << c.name;
    }
}

TEST(TimeSensorModule, SetFieldStoresValuesAndRefusesOthers) {
    ModuleWorld w;
    // The node is made without reading a file, so its record holds just what the class's
    // constructor put there.
    VpNodeList *n = w.node(qeGEvrmlTimeSensor, qePEversion20);
    auto *r = static_cast<VpTimeSensor *>(n->vpRecord);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->fraction_changed.name, "fraction_changed");
    EXPECT_EQ(r->fraction_changed.type, static_cast<uint32_t>(qeGEsfFloat));
    double interval = 7.5;
    float fraction = 0.5f;
    VpFieldList f{};
    f.fieldId = qeGEfieldCycleInterval;
    EXPECT_EQ(qePFsetFieldNode(n, &f, &interval), 0);
    EXPECT_DOUBLE_EQ(r->cycleInterval, 7.5);
    // An eventOut keeps the word it is given and nothing else changes.
    f.fieldId = qeGEfieldFraction_changed;
    EXPECT_EQ(qePFsetFieldNode(n, &f, &fraction), 0);
    // Index 1 is fraction_changed, the second of the four eventOuts. The word holds the float's
    // bits, not a converted number: 0.5f is 0x3f000000.
    EXPECT_EQ(r->eventValues[1], 0x3f000000u);
    EXPECT_DOUBLE_EQ(r->cycleInterval, 7.5);
    // The key field belongs to other nodes, so the TimeSensor must answer -1 and not store the
    // value.
    f.fieldId = qeGEfieldKey;
    EXPECT_EQ(qePFsetFieldNode(n, &f, &interval), -1);
}

TEST(TimeSensorModule, UseMakesNoSecondSensor) {
    ModuleWorld w;
    // One DEF and two USEs, once inside brackets and once as a bare single child, must still give
    // one sensor.
    ASSERT_EQ(w.read(k20 + "DEF T TimeSensor { loop TRUE }\n"
                           "Group { children [ USE T ] }\n"
                           "Transform { children USE T }\n"),
              0);
    auto list = sensors(w.world);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->node.useMark, 1); // a DEF that a USE names
    EXPECT_EQ(w.head->mwNode, list[0]);
}

TEST(TimeSensorModule, InsideAProtoTheInstanceValueReachesTheSensor) {
    ModuleWorld w;
    // The field access has to be registered before the file is read, since the IS value is applied
    // to the sensor during the read.
    ASSERT_EQ(qeGFregisterTimeSensorFieldAccess(), 0);
    ASSERT_EQ(w.read(k20 + "PROTO Clock [ exposedField SFTime interval 2 ] {\n"
                           "  TimeSensor { cycleInterval IS interval }\n"
                           "}\n"
                           "Clock { interval 3 }\n"),
              0);
    // The registration is not tied to this test's world, so it is taken back by hand with two null
    // functions.
    qeGFregisterNodeFieldAccess(qeGEvrmlTimeSensor, nullptr, nullptr);
    EXPECT_FALSE(w.logged("failed")) << w.fe.lastLog();
    auto list = sensors(w.world);
    ASSERT_EQ(list.size(), 1u);
    // The three possible sources differ: 1 is the node's default, 2 the PROTO's default and 3 the
    // instance's value. Only 3 shows that the instance's value got through.
    EXPECT_DOUBLE_EQ(list[0]->cycleInterval, 3.0);
    qeGFdeleteProtoWorlds(&w.world);
}

TEST(TimeSensorModule, OutOfMemory) {
    {
        ModuleWorld w;
        // Armed after the world is built, so that the first allocation to fail is the record
        // itself.
        qeFailAllocationAfter(1);
        EXPECT_EQ(w.node(qeGEvrmlTimeSensor, qePEversion20)->vpRecord, nullptr);
        EXPECT_TRUE(w.logged("qePFnewTimeSensor: cannot allocate memory for VpTimeSensor."));
    }
    // Each allocation of the record and of the four events in turn: null, nothing left.
    for (int n = 2; n <= 5; ++n) {
        ModuleWorld w;
        qeFailAllocationAfter(n);
        EXPECT_EQ(w.node(qeGEvrmlTimeSensor, qePEversion20)->vpRecord, nullptr) << n;
        qeFailAllocationAfter(0);
    }
    // The sensor, its DEF name, then its place in the world's list, in the
    // traverse; a sensor the world did not take is freed (the leak check).
    struct Case {
        int fail;
        int status;
        const char *message;
    };
    // Running out of memory for the sensor or its name gives -5, while a sensor the world could
    // not list gives -1.
    for (const Case c : {Case{1, -5, "qeGFnewQeTimeSensor: can not allocate memory."},
                         Case{2, -5, "qePFtrvTimeSensor: cannot allocate memory for DEF name."},
                         Case{3, -1, "qeGFaddTimeSensor : fail to add a TimeSensor."}}) {
        ModuleWorld w;
        VpNodeList *n = w.node(qeGEvrmlTimeSensor, qePEversion20, nullptr, "T");
        n->parent = nullptr;
        // The node and its record already exist here, so the count covers only what the traverse
        // allocates.
        qeFailAllocationAfter(c.fail);
        EXPECT_EQ(qePFtraverseNode(n), c.status) << c.fail;
        qeFailAllocationAfter(0);
        EXPECT_TRUE(w.logged(c.message)) << w.fe.lastLog();
        EXPECT_TRUE(sensors(w.world).empty());
        // A failed traverse must leave no pointer to the sensor that was freed.
        EXPECT_EQ(n->mwNode, nullptr);
    }
}

} // namespace
