// Tests of the NavigationInfo module: what the world's navigation record and
// walk flag hold after a file's NavigationInfo nodes, and the defaults.
#include "pnavinfo.h"
#include "pnode_fake.h"

#include "mwworldrec.h"
#include "nodename.h"
#include "pfparse.h"
#include "qealloc.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds VRML text to a ModuleWorld and compares the navigation record and walk flag left in its
// world with expected values. Reading does not apply the defaults, so a case that needs them calls
// qePFsetDefaultWorldNavi after the read, and the state between the two steps can be checked as
// well. The helpers turn the record's arrays into vectors and count log entries. The last case
// skips the text and stores fields straight into a node's parse record.
const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";

// A null entry comes out as "(null)", because building a std::string from a null pointer is
// undefined.
std::vector<std::string> types(const QeWorld &w) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < w.navigationInfo.type.count; ++i)
        out.push_back(w.navigationInfo.type.values[i] ? w.navigationInfo.type.values[i] : "(null)");
    return out;
}

std::vector<float> avatar(const QeWorld &w) {
    const QeMFFloat &a = w.navigationInfo.avatarSize;
    return std::vector<float>(a.values, a.values + a.count);
}

// Counts log entries that contain the text, not occurrences: an entry holding it twice still adds
// one.
int countLogged(const ModuleWorld &w, const std::string &text) {
    int n = 0;
    for (const std::string &l : w.fe.log)
        n += l.find(text) != std::string::npos;
    return n;
}

TEST(NavigationInfoModule, WorldWithoutOneGetsTheDefaultsOfItsDialect) {
    struct Case {
        std::string file;
        // The expected versionType: 1 goes with the VRML 2.0 file and 2 with the VRML 1.0 file.
        int dialect;
        int headlight;
        std::vector<std::string> types;
    } cases[] = {{k20 + "Group {}", 1, 1, {"WALK"}},
                 {k10 + "Separator {}", 2, 0, {"WALK", "EXAMINE", "FLY"}}};
    for (const Case &c : cases) {
        // A fresh world for each dialect, since defaults left by the first case would otherwise be
        // there for the second.
        ModuleWorld w;
        ASSERT_EQ(w.read(c.file), 0);
        ASSERT_EQ(qePFsetDefaultWorldNavi(&w.world), 0);
        const QeNavigationInfo &n = w.world.navigationInfo;
        EXPECT_EQ(n.node.versionType, c.dialect);
        EXPECT_EQ(n.node.vrmlType, qeGEvrmlNavigationInfo);
        EXPECT_EQ(n.node.world, &w.world);
        EXPECT_EQ(n.headlight, c.headlight);
        EXPECT_EQ(types(w.world), c.types);
        EXPECT_EQ(avatar(w.world), (std::vector<float>{0.25f, 1.6f, 0.75f}));
        EXPECT_FLOAT_EQ(n.speed, 1.0f);
        EXPECT_FLOAT_EQ(n.visibilityLimit, 0.0f);
        EXPECT_EQ(w.world.walkFlag, 1u);
        // Defaults are not counted as a NavigationInfo that was read.
        EXPECT_EQ(n.navCount, 0);
    }
}

TEST(NavigationInfoModule, FirstOneFillsTheWorldRecordAndTakesItsArraysOver) {
    ModuleWorld w;
    // The values given here differ from the record's defaults (speed 1, headlight on, "WALK"
    // alone), so a field that was not carried over would show.
    ASSERT_EQ(w.read(k20 + "DEF NAV NavigationInfo { speed 2.5 headlight FALSE "
                           "avatarSize [0.5 2 1] visibilityLimit 80 type [\"FLY\" \"WALK\"] }"),
              0);
    const QeNavigationInfo &n = w.world.navigationInfo;
    EXPECT_FLOAT_EQ(n.speed, 2.5f);
    EXPECT_EQ(n.headlight, 0);
    EXPECT_FLOAT_EQ(n.visibilityLimit, 80.0f);
    EXPECT_EQ(avatar(w.world), (std::vector<float>{0.5f, 2.0f, 1.0f}));
    EXPECT_EQ(types(w.world), (std::vector<std::string>{"FLY", "WALK"}));
    EXPECT_EQ(n.navCount, 1);
    EXPECT_EQ(n.node.versionType, 1);
    EXPECT_EQ(w.world.walkFlag, 0u); // FLY came first
    ASSERT_NE(w.head, nullptr);
    // The arrays now belong to the world's record. The parse record must hold neither of them, or
    // deleting both records would free the same memory twice.
    auto *r = static_cast<VpNavigationInfo *>(w.head->vpRecord);
    EXPECT_EQ(r->avatarSize.count, 0);
    EXPECT_EQ(r->avatarSize.values, nullptr);
    EXPECT_EQ(r->type.count, 0);
    // The node's scene record is the one embedded in the world, and the DEF name leads to that
    // same record.
    EXPECT_EQ(w.head->mwNode, &w.world.navigationInfo);
    EXPECT_EQ(qeGFlookupNodeName("NAV"), &w.world.navigationInfo.node);
    EXPECT_TRUE(w.tops().empty()); // no object
    // The types stay as given after the defaults step.
    ASSERT_EQ(qePFsetDefaultWorldNavi(&w.world), 0);
    EXPECT_EQ(types(w.world), (std::vector<std::string>{"FLY", "WALK"}));
    // The defaults step sets the flag when it adds "WALK" itself. Here a usable type is already
    // listed, so FLY's 0 stays.
    EXPECT_EQ(w.world.walkFlag, 0u);
}

TEST(NavigationInfoModule, TypeNoneStopsWalkingUntilTheDefaultsAddWalk) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "NavigationInfo { type \"NONE\" }"), 0);
    EXPECT_EQ(w.world.walkFlag, 0u);
    ASSERT_EQ(qePFsetDefaultWorldNavi(&w.world), 0);
    // "NONE" is a known type but gives no way to move, so "WALK" is appended behind it rather than
    // replacing it.
    EXPECT_EQ(types(w.world), (std::vector<std::string>{"NONE", "WALK"}));
    EXPECT_EQ(w.world.walkFlag, 1u);
}

TEST(NavigationInfoModule, UnknownTypeIsReportedOnceAndKept) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "NavigationInfo { type [\"FOO\", \"EXAMINE\", \"BAR\"] }"), 0);
    EXPECT_EQ(countLogged(w, "line 2: Invalid 'FOO' type field in NavigationInfo node."), 1);
    EXPECT_EQ(countLogged(w, "Invalid 'BAR'"), 0); // the scan ended at EXAMINE
    EXPECT_EQ(countLogged(w, "Invalid 'EXAMINE'"), 0);
    // The unknown FOO does not decide the flag; EXAMINE, the first known type, clears it.
    EXPECT_EQ(w.world.walkFlag, 0u);
    EXPECT_EQ(types(w.world), (std::vector<std::string>{"FOO", "EXAMINE", "BAR"}));
    ASSERT_EQ(qePFsetDefaultWorldNavi(&w.world), 0); // EXAMINE moves: nothing added
    EXPECT_EQ(types(w.world).size(), 3u);
}

TEST(NavigationInfoModule, LaterOneAddsItsTypesAndTheTraversalGoesOn) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "NavigationInfo { type \"WALK\" speed -3 }\n"
                           "NavigationInfo { type [\"BAD\" \"FLY\"] speed 9 }\n"
                           "Transform { children NavigationInfo { type \"WALK\" } }\n"
                           "Transform {}"),
              0);
    // Types are appended in reading order without dropping duplicates, so WALK appears twice, and
    // the unknown BAD is kept too.
    EXPECT_EQ(types(w.world), (std::vector<std::string>{"WALK", "BAD", "FLY", "WALK"}));
    // The node nested in the Transform counts like the two at top level.
    EXPECT_EQ(w.world.navigationInfo.navCount, 3);
    EXPECT_FLOAT_EQ(w.world.navigationInfo.speed, -3.0f); // only the first sets values
    EXPECT_FLOAT_EQ(w.world.navigationSpeed, 3.0f);       // and the user moves at its size
    EXPECT_EQ(countLogged(w, "Invalid 'BAD'"), 1);
    // The flag goes to 1 with the first node, to 0 with FLY in the second (BAD is passed over) and
    // back to 1 with the third.
    EXPECT_EQ(w.world.walkFlag, 1u); // the last node's WALK
    EXPECT_EQ(w.tops().size(), 2u);  // both Transforms built
}

// A file read into a world that already holds the defaults of an earlier
// read: the first NavigationInfo replaces them, frees them and is scanned
// from its own first type.
TEST(NavigationInfoModule, FirstOneReplacesDefaultsOfAnEarlierFile) {
    ModuleWorld w;
    // The VRML 1.0 file is read first because its dialect leaves three default types, more than
    // the two that replace them below.
    ASSERT_EQ(w.read(k10 + "Separator {}"), 0);
    ASSERT_EQ(qePFsetDefaultWorldNavi(&w.world), 0);
    ASSERT_EQ(types(w.world).size(), 3u);
    ASSERT_EQ(w.read(k20 + "NavigationInfo { type [\"FOO\" \"FLY\"] avatarSize [1 2 3] }"), 0);
    EXPECT_EQ(types(w.world), (std::vector<std::string>{"FOO", "FLY"}));
    EXPECT_EQ(avatar(w.world), (std::vector<float>{1, 2, 3}));
    // A scan starting behind the three old defaults would be past the end of the new two-entry
    // list and would never report FOO.
    EXPECT_EQ(countLogged(w, "Invalid 'FOO'"), 1);
    EXPECT_EQ(w.world.walkFlag, 0u);
    // The dialect word changes as well: the earlier VRML 1.0 defaults had left 2 here.
    EXPECT_EQ(w.world.navigationInfo.node.versionType, 1);
}

TEST(NavigationInfoModule, RecordDefaultsAndFieldStores) {
    ModuleWorld w;
    // The node is made without any text, so its record shows what the module's own initialisation
    // sets.
    VpNodeList *node = w.node(qeGEvrmlNavigationInfo, qePEversion20);
    auto *r = static_cast<VpNavigationInfo *>(node->vpRecord);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->headlight, 1u);
    EXPECT_FLOAT_EQ(r->speed, 1.0f);
    ASSERT_EQ(r->type.count, 1);
    EXPECT_STREQ(r->type.values[0], "WALK");
    ASSERT_EQ(r->avatarSize.count, 3);
    // A new type list replaces the old one (freed: the sanitizer would tell).
    auto *list = static_cast<QeMFString *>(qeMalloc(sizeof(QeMFString)));
    ASSERT_EQ(qeGFinitMFString(list, 1), 0);
    list->values[0] = qeStrdup("FLY");
    VpFieldList field{};
    field.fieldId = qeGEfieldType;
    EXPECT_EQ(qePFsetFieldNode(node, &field, list), 0);
    // Frees the holder struct alone. The array and its strings went to the node's record, which is
    // why "FLY" can still be read below.
    qeFree(list);
    ASSERT_EQ(r->type.count, 1);
    EXPECT_STREQ(r->type.values[0], "FLY");
    // This value lives on the stack, so the store has to copy it instead of taking it over as it
    // does the string list.
    float speed = 4;
    field.fieldId = qeGEfieldSpeed;
    EXPECT_EQ(qePFsetFieldNode(node, &field, &speed), 0);
    EXPECT_FLOAT_EQ(r->speed, 4.0f);
    // A field id that NavigationInfo does not have is refused with -1.
    field.fieldId = qeGEfieldFieldOfView;
    EXPECT_EQ(qePFsetFieldNode(node, &field, &speed), -1);
}

} // namespace
