// Tests of the WorldInfo module: the split of info strings into key and
// value, the settings they make, the title first, the sky colour over the
// default sky, and the body file named while the file is read.
#include "pworldinfo.h"
#include "pnode_fake.h"

#include "pfkin.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";

TEST(WorldInfoModule, InfoStringsSplitIntoKeyAndValue) {
    const std::string longKey(256, 'k');
    const std::string longestKey(255, 'k');
    const struct {
        std::string text;  // the info string
        std::string key;   // its key
        std::string value; // its value
    } cases[] = {
        {"Title:Foo", "Title", "Foo"},
        {"Title  :  Foo", "Title", "Foo"},
        {"Title:\t\x93\x94 bar ", "Title", "\x93\x94 bar "}, // bytes of 128 or more are text
        {"Title: a:b", "Title", "a:b"},
        {"no colon here", "", "no colon here"},
        {longKey + ":v", "", "v"},
        {longestKey + ":v", longestKey, "v"},
        {" : v", "", "v"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        char key[qePFinfoKeySize];
        size_t at = 99;
        EXPECT_EQ(qePFsplitInfoString(c.text.c_str(), key, &at), 0);
        EXPECT_EQ(std::string(key), c.key);
        if (!c.key.empty()) {
            EXPECT_EQ(c.text.substr(at), c.value);
        }
    }
}

// The title goes first; then each info string; keys no keyword knows are
// passed over.
TEST(WorldInfoModule, TitleAndInfoStringsSetTheWorld) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "WorldInfo { title \"T\" info [ \"Title: X\", \"nothing\", "
                           "\"Unknown: 1\", \"TZDranel : host 9000\", \"Gravity:on\" ] }\n"
                           "WorldInfo { }\nTransform { }\n"),
              0);
    EXPECT_STREQ(w.world.title, "T");
    EXPECT_STREQ(w.world.dazuWorldInfo.tzDranel, "host 9000");
    EXPECT_EQ(w.world.walkFlag, 1u);
    EXPECT_EQ(w.tops().size(), 1u); // the Transform after them
}

// A value that cannot be used loses only its own setting.
TEST(WorldInfoModule, AStringThatCannotBeUsedLeavesTheOthers) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "WorldInfo { info [ \"ViewerSpeed: fast\", \"Title: after\" ] }\n"
                           "Transform { }\n"),
              0);
    EXPECT_TRUE(w.logged("Can not read a number from 'fast'."));
    EXPECT_STREQ(w.world.title, "after");
    EXPECT_EQ(w.tops().size(), 1u);
}

// A VRML 2.0 world starts with a default sky: the first BackgroundColor
// still sets it, a later one and a Background after it do not give way to
// each other in the wrong order.
TEST(WorldInfoModule, BackgroundColorSetsTheDefaultSkyUntilTheSkyIsGiven) {
    const auto sky = [](const ModuleWorld &w) {
        const QeMFColor &c = w.world.background.skyColor;
        return c.count == 1 ? QeSFColor(c.values[0]) : QeSFColor{-1, -1, -1};
    };
    {
        ModuleWorld w;
        ASSERT_EQ(w.read(k20 + "WorldInfo { info [ \"BackgroundColor: 0 0 1\", "
                               "\"BackgroundColor: 1 0 0\" ] }\n"),
                  0);
        EXPECT_FLOAT_EQ(sky(w).b, 1.0f);
        EXPECT_FLOAT_EQ(sky(w).r, 0.0f);
    }
    {
        ModuleWorld w; // the Background's sky stays
        ASSERT_EQ(w.read(k20 + "Background { skyColor 0 1 0 }\n"
                               "WorldInfo { info \"BackgroundColor: 0 0 1\" }\n"),
                  0);
        EXPECT_FLOAT_EQ(sky(w).g, 1.0f);
        EXPECT_FLOAT_EQ(sky(w).b, 0.0f);
    }
    {
        ModuleWorld w; // a Background after it is the world's background
        ASSERT_EQ(w.read(k20 + "WorldInfo { info \"BackgroundColor: 0 0 1\" }\n"
                               "Background { skyColor 0 1 0 }\n"),
                  0);
        EXPECT_FLOAT_EQ(sky(w).g, 1.0f);
    }
}

// The image type a file gives stays when a Background fills the record.
TEST(WorldInfoModule, TheImageTypeOutlastsALaterBackground) {
    ModuleWorld w;
    ASSERT_EQ(w.read(k20 + "WorldInfo { info \"BackgroundImageType: 2\" }\n"
                           "Background { skyColor 0 1 0 }\n"),
              0);
    EXPECT_EQ(w.world.background.bgWord[0], 2);
}

// "Zodevozuzu: file" ends the parse with -11 and keeps the file's name; once
// a body file is known, no later info list is scanned.
TEST(WorldInfoModule, ABodyFileEndsTheParse) {
    qePFresetKinFile();
    ModuleWorld w;
    const auto setInfo = [&](VpNodeList *node, std::initializer_list<const char *> texts) {
        QeMFString info{};
        for (const char *t : texts)
            qeGFaddMFString(&info, qeStrdup(t));
        VpFieldList field{};
        field.fieldId = qeGEfieldInfo;
        const int status = qePFsetFieldNode(node, &field, &info);
        EXPECT_EQ(info.count, 0); // taken over
        return status;
    };
    VpNodeList *first = w.node(qeGEvrmlWorldInfo, qePEversion20);
    EXPECT_EQ(setInfo(first, {"Title: x", "Zodevozuzu: b.bod"}), -11);
    EXPECT_EQ(qePFgetKinFlag(), 2);
    VpNodeList *second = w.node(qeGEvrmlWorldInfo, qePEversion20);
    EXPECT_EQ(setInfo(second, {"Zodevozuzu: c.bod"}), 0);
    char *body = qePFgetKinFile();
    EXPECT_STREQ(body, "b.bod");
    qeFree(body);
    qePFresetKinFile();
}

} // namespace
