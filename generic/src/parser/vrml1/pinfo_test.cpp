// Tests of the Info module and the world keywords: each keyword's setting,
// the ones that keep their first value, the values that cannot be used (the
// setting is passed over and the rest of the world is still built), and the
// body-file Info that ends the parse.
#include "pinfo.h"
#include "pnode_fake.h"

#include "lhaseam_fake.h"
#include "pfkin.h"
#include "urlhash.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace {

const std::string k10 = "#VRML V1.0 ascii\n";
const std::string k20 = "#VRML V2.0 utf8\n";
// A URL above the file system's root, which no fetch gives.
const std::string kNowhere = "../../../../../../../../../../../../nothere.jpg";

bool hasType(const QeObj *obj, int type) {
    if (obj->node.vrmlType == type) return true;
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj && hasType(c->obj, type)) return true;
    return false;
}

bool built(const ModuleWorld &w, int type) {
    for (QeObj *top : w.tops())
        if (hasType(top, type)) return true;
    return false;
}

std::string info(const std::string &def, const std::string &text) {
    return "DEF " + def + " Info { string \"" + text + "\" }\n";
}

struct KeywordCase {
    const char *name;                            // what is tried
    std::string infos;                           // the Info nodes before the Cube
    std::function<void(QeWorld &)> before;       // the world before the read; null: as made
    std::function<void(const QeWorld &)> expect; // the world after it
    const char *logged;                          // a log text that must be there; null: none
};

// Every case is read as a VRML 1.0 file whose Info nodes stand before a Cube:
// whatever the Info does, the Cube is built.
TEST(InfoKeywords, EachSettingAndTheCubeAfterIt) {
    const auto color = [](const QeWorld &w, float r, float g, float b) {
        ASSERT_EQ(w.background.skyColor.count, 1);
        const QeSFColor &c = w.background.skyColor.values[0];
        EXPECT_FLOAT_EQ(c.r, r);
        EXPECT_FLOAT_EQ(c.g, g);
        EXPECT_FLOAT_EQ(c.b, b);
    };
    const KeywordCase cases[] = {
        {"title", info("Title", "Foo"), nullptr,
         [](const QeWorld &w) { EXPECT_STREQ(w.title, "Foo"); }, nullptr},
        {"a title is the string's value", info("Title", "Say \\\"hi\\\" \\\\o/"), nullptr,
         [](const QeWorld &w) { EXPECT_STREQ(w.title, "Say \"hi\" \\o/"); }, nullptr},
        {"a second title is ignored", info("Title", "Foo") + info("Title", "Bar"), nullptr,
         [](const QeWorld &w) { EXPECT_STREQ(w.title, "Foo"); }, nullptr},
        {"keywords are case-sensitive", info("title", "Foo"), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.title, nullptr); }, nullptr},
        {"an empty string sets nothing", info("Title", ""), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.title, nullptr); }, nullptr},
        {"gravity ON is not on", info("Gravity", "ON"), [](QeWorld &w) { w.walkFlag = 1; },
         [](const QeWorld &w) { EXPECT_EQ(w.walkFlag, 0u); }, nullptr},
        {"gravity on", info("Gravity", "on"), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.walkFlag, 1u); }, nullptr},
        {"arm length squared, truncated", info("ArmLength", "2.5"), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.dazuWorldInfo.armLength, 6); }, nullptr},
        {"a negative arm length sets nothing", info("ArmLength", "-1"), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.dazuWorldInfo.armLength, -1); }, nullptr},
        {"an arm length whose square passes int32", info("ArmLength", "50000"), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.dazuWorldInfo.armLength, INT32_MAX); }, nullptr},
        {"the first arm length stays", info("ArmLength", "3") + info("ArmLength", "4"), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.dazuWorldInfo.armLength, 9); }, nullptr},
        {"a NaN arm length is refused", info("ArmLength", "0x7fc00000"), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.dazuWorldInfo.armLength, -1); },
         "Can not read a number from '0x7fc00000'."},
        {"sky colour", info("BackgroundColor", "0 0 1"), nullptr,
         [&](const QeWorld &w) { color(w, 0, 0, 1); }, nullptr},
        {"a short sky colour keeps what it read", info("BackgroundColor", "0.2 0.4"), nullptr,
         [&](const QeWorld &w) { color(w, 0.2f, 0.4f, 0); }, "Can not read a number from ''."},
        {"the first sky colour stays",
         info("BackgroundColor", "1 0 0") + info("BackgroundColor", "0 1 0"), nullptr,
         [&](const QeWorld &w) { color(w, 1, 0, 0); }, nullptr},
        {"viewer speed", info("ViewerSpeed", "2.5"), nullptr,
         [](const QeWorld &w) { EXPECT_FLOAT_EQ(w.navigationSpeed, 2.5f); }, nullptr},
        {"a negative viewer speed is refused", info("ViewerSpeed", "-2"),
         [](QeWorld &w) { w.navigationSpeed = 1.0f; },
         [](const QeWorld &w) { EXPECT_FLOAT_EQ(w.navigationSpeed, 1.0f); },
         "Can not read a number from '-2'."},
        {"an infinite viewer speed is refused", info("ViewerSpeed", "0x7f800000"),
         [](QeWorld &w) { w.navigationSpeed = 1.0f; },
         [](const QeWorld &w) { EXPECT_FLOAT_EQ(w.navigationSpeed, 1.0f); },
         "'ViewerSpeed' could not be set, so it ignored."},
        {"image type", info("BackgroundImageType", "2"), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.background.bgWord[0], 2); }, nullptr},
        {"texture type, the first stays",
         info("BackgroundTextureType", "1") + info("BackgroundImageType", "2"), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.background.bgWord[0], 1); }, nullptr},
        {"an image type that is no number", info("BackgroundImageType", "x"), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.background.bgWord[0], 0); },
         "Can not read a number from 'x'."},
        {"a background image that cannot be had", info("BackgroundImage", kNowhere), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.background.frontUrl.count, 0); },
         "'BackgroundImage' could not be set, so it ignored."},
        {"servers: the first of each stays",
         info("TZDranel", "host 9000") + info("QeServer", "other 1") +
             info("WorldLocationServer", "wls 80") + info("TZDranelWLS", "wls2 81"),
         nullptr,
         [](const QeWorld &w) {
             EXPECT_STREQ(w.dazuWorldInfo.tzDranel, "host 9000");
             EXPECT_STREQ(w.dazuWorldInfo.tzDranelWLS, "wls 80");
         },
         nullptr},
        {"avatar room, the last counts",
         info("DazuAvatarRoom", "FALSE") + info("DazuAvatarRoom", "TRUE"), nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.dazuWorldInfo.avatarRoom, 1); }, nullptr},
        {"an Info without keyword", info("Nothing", "1") + "Info { string \"x\" }\n", nullptr,
         [](const QeWorld &w) { EXPECT_EQ(w.title, nullptr); }, nullptr},
    };
    for (const KeywordCase &c : cases) {
        SCOPED_TRACE(c.name);
        ModuleWorld w;
        ASSERT_EQ(w.parse(k10 + "Separator {\n" + c.infos + "Cube { }\n}\n"), 0);
        if (c.before) c.before(w.world);
        EXPECT_EQ(trvWorldVRML(w.head, "r.wrl"), 0);
        EXPECT_TRUE(built(w, qeGEvrmlCube));
        c.expect(w.world);
        if (c.logged) {
            EXPECT_TRUE(w.logged(c.logged));
        }
    }
}

// The archive is listed and unpacked relative to the file being read; one
// that does not unpack is reported and the world goes on.
TEST(InfoKeywords, ArchivesAreListedAndUnpackedFromTheFilesPlace) {
    for (int answer : {0, -1}) {
        SCOPED_TRACE(answer);
        FakeLha lha;
        lha.answer = answer;
        ModuleWorld w;
        ASSERT_EQ(w.read(k10 + "Separator {\n" + info("Archive", "a.lzh") +
                         info("Archive", "b.lzh") + "Cube { }\n}\n"),
                  0);
        EXPECT_TRUE(built(w, qeGEvrmlCube));
        const QeMFString &archive = w.world.dazuWorldInfo.archive;
        ASSERT_EQ(archive.count, 2);
        EXPECT_STREQ(archive.values[0], "a.lzh");
        EXPECT_STREQ(archive.values[1], "b.lzh");
        ASSERT_EQ(lha.calls.size(), 2u);
        EXPECT_EQ(lha.calls[0].first, "a.lzh");
        ASSERT_NE(lha.calls[0].second, nullptr);
        const std::string base = lha.calls[0].second->absUrl;
        EXPECT_EQ(base.substr(base.size() - 6), "/r.wrl");
        EXPECT_EQ(w.logged("'Archive' could not be set"), answer != 0);
    }
}

// A file without NavigationInfo leaves the walk flag to its Gravity keyword.
TEST(InfoKeywords, GravityOutlastsTheDefaultNavigation) {
    for (const char *gravity : {"off", "on"}) {
        SCOPED_TRACE(gravity);
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + "WorldInfo { info \"Gravity: " + gravity + "\" }\n"), 0);
        ASSERT_EQ(qePFsetDefaultWorldNavi(&w.world), 0);
        EXPECT_EQ(w.world.walkFlag, std::string(gravity) == "on" ? 1u : 0u);
    }
    ModuleWorld w; // without the keyword the default walks
    ASSERT_EQ(w.read(k20 + "Transform { }\n"), 0);
    ASSERT_EQ(qePFsetDefaultWorldNavi(&w.world), 0);
    EXPECT_EQ(w.world.walkFlag, 1u);
}

// An Info DEF'd Zodevozuzu names a body file: its string is kept and the
// parse ends with -11; a name that cannot be kept leaves the mark at 0.
TEST(InfoKeywords, ABodyFilesInfoEndsTheParse) {
    qePFresetKinFile();
    {
        ModuleWorld w;
        VpNodeList *node = w.node(qeGEvrmlInfo, qePEversion10, nullptr, "Zodevozuzu");
        EXPECT_EQ(qePFgetKinFlag(), 1);
        VpFieldList field{};
        field.fieldId = qeGEfieldString;
        EXPECT_EQ(qePFsetFieldNode(node, &field, qeStrdup("b.bod")), -11);
        EXPECT_EQ(qePFgetKinFlag(), 2);
        char *body = qePFgetKinFile();
        EXPECT_STREQ(body, "b.bod");
        qeFree(body);
    }
    qePFresetKinFile();
    {
        ModuleWorld w;
        VpNodeList *node = w.node(qeGEvrmlInfo, qePEversion10, nullptr, "Zodevozuzu");
        char *text = qeStrdup("b.bod");
        VpFieldList field{};
        field.fieldId = qeGEfieldString;
        qeFailAllocationAfter(1);
        EXPECT_EQ(qePFsetFieldNode(node, &field, text), -5);
        qeFailAllocationAfter(0);
        EXPECT_EQ(qePFgetKinFlag(), 0);
        EXPECT_TRUE(w.logged("cannot allocate memory for kinemation filename."));
        qeFree(text); // a failing setField leaves the value to the reader
    }
    qePFresetKinFile();
}

} // namespace
