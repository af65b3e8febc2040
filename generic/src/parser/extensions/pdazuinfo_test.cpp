// Tests of Dazu_WorldInfo and Dazu_NavigationInfo: the world's defaults, the
// declaration applied once, instances after it, the entries reported as not
// supported, values of a type a setting cannot take, and a world without
// navigation.
#include "pdazuinfo.h"
#include "pnode_fake.h"

#include "lhaseam_fake.h"
#include "pfunnode.h"
#include "vrml.h"
#include "world.h"
#include "worldsvc.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";

// A navigation that keeps one declared switch and records what it applied.
struct FakeNavigation {
    bool makes = true;                // navInit makes a context
    int declared = 0;                 // the declared switch
    std::vector<QeNavTuning> applied; // tunings applied, in order
    char context = 0;                 // what the world's context points at

    FakeNavigation();
    ~FakeNavigation();
};
FakeNavigation *navigation = nullptr;

FakeNavigation::FakeNavigation() {
    navigation = this;
    QeWorldServices s{};
    s.navInit = [](QeWorld *w) {
        if (navigation->makes && !w->naviContext)
            w->naviContext = reinterpret_cast<QeNaviContext *>(&navigation->context);
    };
    s.navTune = [](QeWorld *w, const QeNavTuning *t) {
        if (!w->naviContext) return -1;
        const int was = navigation->declared;
        if (was != (t->declaration ? 0 : 1)) return was;
        navigation->declared = 1;
        navigation->applied.push_back(*t);
        return was;
    };
    qeSetWorldServices(&s);
}

FakeNavigation::~FakeNavigation() {
    qeSetWorldServices(nullptr);
    navigation = nullptr;
}

// A world read by a test; the navigation's context never outlives it.
struct DazuWorld : ModuleWorld {
    ~DazuWorld() { world.naviContext = nullptr; }
    // An instance of the type that no declaration precedes, traversed.
    int undeclaredInstance(const char *type, bool withRecord) {
        VpUnNode un{};
        VpNodeList node{};
        node.dialect = qePEversion20;
        node.line = 7;
        node.protoName = const_cast<char *>(type);
        node.vpRecord = withRecord ? &un : nullptr;
        return qePFtrvUnNode(&node);
    }
};

TEST(DazuWorldInfo, TheWorldHasItsDefaultsBeforeTheFileIsTraversed) {
    DazuWorld w;
    w.world.dazuWorldInfo.soundDeviceRate = 5; // what an earlier file left
    ASSERT_EQ(w.parse(k20 + "Transform { }\n"), 0);
    const QeDazuWorldInfo &d = w.world.dazuWorldInfo;
    EXPECT_EQ(d.infoWord, 0);
    EXPECT_EQ(d.armLength, -1);
    EXPECT_EQ(d.avatarRoom, 0);
    EXPECT_EQ(d.tzDranel, nullptr);
    EXPECT_EQ(d.tzDranelWLS, nullptr);
    for (int32_t flag : {d.collisionSound, d.collisionDisplay, d.turnButtonAvailable,
                         d.floatButtonAvailable, d.homeButtonAvailable})
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(d.soundDeviceRate, 22050);
    EXPECT_EQ(d.soundDeviceBits, 8);
}

// The first declaration applies its defaults and reports every entry it
// cannot take (a name in the other list counts as unknown); a second is
// reported and ignored, and the file goes on.
TEST(DazuWorldInfo, OneDeclarationAppliesAndReportsWhatItCannotTake) {
    DazuWorld w;
    ASSERT_EQ(w.read(k20 + "PROTO Dazu_WorldInfo [\n"
                           "  field SFString tzDranel \"host 9000\"\n"
                           "  field SFString tzDranelWLS \"\"\n"
                           "  field SFInt32 armLength 3\n"
                           "  exposedField SFBool homeButtonAvailable FALSE\n"
                           "  field SFInt32 soundDeviceRate 44100\n"
                           "  field SFBool collisionSound FALSE\n"
                           "  field SFInt32 unknownThing 1\n"
                           "  exposedField SFInt32 avatarRoom 1\n"
                           "  eventIn SFBool ping\n"
                           "  eventOut SFTime pong\n"
                           "] { }\n"
                           "PROTO Dazu_WorldInfo [ field SFString tzDranel \"other\" ] { }\n"
                           "Transform { }\n"),
              0);
    const QeDazuWorldInfo &d = w.world.dazuWorldInfo;
    EXPECT_EQ(d.infoWord, 1);
    EXPECT_STREQ(d.tzDranel, "host 9000");
    EXPECT_EQ(d.tzDranelWLS, nullptr); // an empty server is none
    EXPECT_EQ(d.armLength, 9);
    EXPECT_EQ(d.homeButtonAvailable, 0);
    EXPECT_EQ(d.turnButtonAvailable, 1);
    EXPECT_EQ(d.soundDeviceRate, 44100);
    EXPECT_EQ(d.collisionSound, 0);
    EXPECT_EQ(d.avatarRoom, 0);
    for (const char *entry :
         {"field 'unknownThing'", "exposedField 'avatarRoom'", "eventIn 'ping'", "eventOut 'pong'"})
        EXPECT_TRUE(w.logged(std::string("Dazu_WorldInfo: ") + entry + " is not supported."))
            << entry;
    EXPECT_FALSE(w.logged("'armLength' is not supported"));
    EXPECT_TRUE(w.logged("Line 14: PROTO Dazu_WorldInfo is already exist, so it ignored."));
    EXPECT_EQ(w.tops().size(), 1u);
}

// Instances apply their own values after the declaration: a negative arm
// length keeps the one before, a square past int32 is its largest value, the
// first server stays and the first DEF name is the record's.
TEST(DazuWorldInfo, InstancesApplyTheirValuesAfterTheDeclaration) {
    DazuWorld w;
    ASSERT_EQ(w.read(k20 + "PROTO Dazu_WorldInfo [ field SFInt32 armLength 3\n"
                           "  field SFString tzDranel \"\" ] { }\n"
                           "DEF W Dazu_WorldInfo { armLength -2 }\n"),
              0);
    EXPECT_EQ(w.world.dazuWorldInfo.armLength, 9);
    EXPECT_EQ(w.world.dazuWorldInfo.infoWord, 2);
    ASSERT_EQ(w.read(k20 + "PROTO Dazu_WorldInfo [ field SFInt32 armLength 3\n"
                           "  field SFString tzDranel \"\" ] { }\n"
                           "DEF W Dazu_WorldInfo { armLength 4 tzDranel \"a 1\" }\n"
                           "DEF X Dazu_WorldInfo { tzDranel \"b 2\" }\n"
                           "Dazu_WorldInfo { armLength 50000 }\n"),
              0);
    const QeDazuWorldInfo &d = w.world.dazuWorldInfo;
    EXPECT_EQ(d.armLength, INT32_MAX);
    EXPECT_STREQ(d.tzDranel, "a 1");
    EXPECT_STREQ(d.base.node.comment[1], "W");
}

TEST(DazuWorldInfo, AnInstanceBeforeAnyDeclarationAppliesNothing) {
    DazuWorld w;
    ASSERT_EQ(w.parse(k20 + "Transform { }\n"), 0);
    EXPECT_EQ(w.undeclaredInstance("Dazu_WorldInfo", true), 0);
    EXPECT_TRUE(w.logged("Line 7: unknown node type 'Dazu_WorldInfo'."));
    EXPECT_EQ(w.world.dazuWorldInfo.infoWord, 0);
    EXPECT_EQ(w.undeclaredInstance("Dazu_WorldInfo", false), 0);
    EXPECT_TRUE(w.logged("Line 7: Dazu_WorldInfo has no data, so it ignored!"));
}

// A value of a type the setting cannot read is reported and passed over;
// the entry is taken all the same (it is no unsupported entry).
TEST(DazuWorldInfo, AValueOfAnotherTypeIsPassedOver) {
    DazuWorld w;
    ASSERT_EQ(w.read(k20 + "PROTO Dazu_WorldInfo [ field SFFloat armLength 3\n"
                           "  field SFInt32 tzDranel 5 field SFString archive \"a.lzh\" ] { }\n"
                           "Transform { }\n"),
              0);
    const QeDazuWorldInfo &d = w.world.dazuWorldInfo;
    EXPECT_EQ(d.armLength, -1);
    EXPECT_EQ(d.tzDranel, nullptr);
    EXPECT_EQ(d.archive.count, 0);
    for (const char *name : {"armLength", "tzDranel", "archive"}) {
        EXPECT_TRUE(w.logged(std::string("Dazu_WorldInfo '") + name +
                             "' has a type it cannot take, so it ignored."))
            << name;
        EXPECT_FALSE(w.logged(std::string("'") + name + "' is not supported.")) << name;
    }
    EXPECT_EQ(w.tops().size(), 1u);
}

// Each non-empty archive is listed and unpacked; one that does not unpack is
// reported and the rest of the file is read. The image type stays when a
// Background follows.
TEST(DazuWorldInfo, ArchivesAndTheImageType) {
    FakeLha lha;
    lha.answer = -1;
    DazuWorld w;
    ASSERT_EQ(w.read(k20 + "PROTO Dazu_WorldInfo [ field MFString archive [ \"a.lzh\" \"\" "
                           "\"b.lzh\" ] field SFInt32 backgroundImageType 2 ] { }\n"
                           "Background { skyColor 0 1 0 }\nTransform { }\n"),
              0);
    const QeMFString &archive = w.world.dazuWorldInfo.archive;
    ASSERT_EQ(archive.count, 2);
    EXPECT_STREQ(archive.values[1], "b.lzh");
    ASSERT_EQ(lha.calls.size(), 2u);
    EXPECT_EQ(lha.calls[0].first, "a.lzh");
    EXPECT_EQ(lha.calls[1].first, "b.lzh");
    EXPECT_TRUE(w.logged("Dazu_WorldInfo 'archive' could not be set, so it ignored."));
    EXPECT_EQ(w.world.background.bgWord[0], 2);
    EXPECT_EQ(w.tops().size(), 1u);
}

// ---- Dazu_NavigationInfo ----

// A threshold of 0 or less is none (2 to the 31st); the declaration makes
// the context, applies once, and instances follow it.
TEST(DazuNavigationInfo, TheDeclarationTunesOnceAndInstancesAfterIt) {
    FakeNavigation nav;
    DazuWorld w;
    ASSERT_EQ(w.read(k20 +
                     "PROTO Dazu_NavigationInfo [ field SFInt32 accelarationThreshold 0\n"
                     "  field SFInt32 accelarationThresholdTime 500 eventIn SFBool go ] { }\n"
                     "PROTO Dazu_NavigationInfo [ field SFInt32 accelarationThreshold 7 ] { }\n"
                     "Dazu_NavigationInfo { accelarationThreshold 40 }\n"
                     "Transform { }\n"),
              0);
    EXPECT_NE(w.world.naviContext, nullptr);
    ASSERT_EQ(nav.applied.size(), 2u);
    const QeNavTuning &d = nav.applied[0];
    EXPECT_EQ(d.declaration, 1);
    EXPECT_EQ(d.hasThreshold, 1);
    EXPECT_FLOAT_EQ(d.threshold, 2147483648.0f);
    EXPECT_EQ(d.hasThresholdTime, 1);
    EXPECT_FLOAT_EQ(d.thresholdTime, 500.0f);
    const QeNavTuning &i = nav.applied[1];
    EXPECT_EQ(i.declaration, 0);
    EXPECT_FLOAT_EQ(i.threshold, 40.0f);
    EXPECT_EQ(i.hasThresholdTime, 0);
    EXPECT_TRUE(w.logged("Dazu_NavigationInfo: eventIn 'go' is not supported."));
    EXPECT_TRUE(w.logged("PROTO Dazu_NavigationInfo is already exist, so it ignored."));
    EXPECT_EQ(w.tops().size(), 1u);
}

// Without a context the declaration is only reported and an instance
// changes nothing: the file goes on.
TEST(DazuNavigationInfo, AWorldWithoutNavigationIsOnlyTold) {
    FakeNavigation nav;
    nav.makes = false;
    DazuWorld w;
    ASSERT_EQ(w.read(k20 +
                     "PROTO Dazu_NavigationInfo [ field SFInt32 accelarationThreshold 9 ] { }\n"
                     "Transform { }\n"),
              0);
    EXPECT_TRUE(w.logged("qeNaviInit(): Can not create QeNaviContext."));
    EXPECT_EQ(w.tops().size(), 1u);
    EXPECT_EQ(w.undeclaredInstance("Dazu_NavigationInfo", true), 0);
    EXPECT_TRUE(w.logged("Line 7: unknown node type 'Dazu_NavigationInfo'."));
    EXPECT_TRUE(nav.applied.empty());
}

} // namespace
