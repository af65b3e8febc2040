// Tests of the avatar table in a running frame: the lists read in parallel
// (blank lines skipped, lists of different lengths refused and the chooser
// greyed), the choice kept per world in the key store (a first visit stores
// the first avatar, a corrupted value falls back to it), the colour room and
// the colour strings, and the avatar's eye height.
#include "qewfavatar.h"

#include "framerun_fake.h"
#include "frontend.h"
#include "instance.h"
#include "npbrowser_fake.h"
#include "qeflags.h"
#include "qemainmenu.h"
#include "qemainpanel.h"
#include "qealloc.h"
#include "qeobj.h"
#include "qewfreg.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string box = "#VRML V2.0 utf8\nShape { geometry Box { size 1 2 1 } }\n";

struct Avatars : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    void SetUp() override {
        std::filesystem::create_directories(f.dir.file("avtimg"));
        std::filesystem::create_directories(f.dir.file("avtwrl"));
    }
    void TearDown() override { qeWFfreeAvatarTable(inst); }
    void lists(const std::string &images, const std::string &files) {
        f.write("avtimg/imglist.txt", images);
        f.write("avtwrl/wrllist.txt", files);
    }
    void load() {
        f.deliver(npp, f.write("w.wrl", box));
        ASSERT_TRUE(f.waitLoaded(inst));
        f.tick(inst, 2);
        qeSelectInstance(inst);
    }
    QeWTMenuNode *chooser() { return inst->mainPanel->menu->slots[QE_MENU_SELECT_AVATAR]; }
    std::string stored(const std::string &last) {
        char **list = nullptr;
        int count = 0;
        const std::string path = "AvatarData\\" + std::string(inst->currentWorld->url) + "\\" + last;
        if (qeWFregGetValues(path.c_str(), &list, &count) != 0 || count != 1) return "";
        std::string value = list[0];
        qeWFregFreeValues(list);
        return value;
    }
};

TEST_F(Avatars, ListsOfDifferentLengthsMakeNoTableAndGreyTheChooser) {
    lists("a.bmp\nb.bmp\nc.bmp\n", "a.wrl\nb.wrl\nc.wrl\nd.wrl\n");
    load();
    EXPECT_EQ(qeWFreadAvatarLists(inst), -1);
    EXPECT_EQ(qeSetCurrentAvatar(inst), -1) << "no table";
    EXPECT_EQ(qeGetCurrentAvatar(), nullptr);
    EXPECT_EQ(qeUFisMenuNodeEnabledWT(chooser()), 0);
}

TEST_F(Avatars, AFirstVisitTakesTheFirstAvatarAndStoresIt) {
    lists("\n\na.bmp\n\r\nb.bmp", "a.wrl\n\n\nb.wrl\n\n");
    load();
    ASSERT_EQ(qeWFreadAvatarLists(inst), 0);
    EXPECT_EQ(qeUFisMenuNodeEnabledWT(chooser()), 1);
    ASSERT_EQ(qeSetCurrentAvatar(inst), 0);
    EXPECT_STREQ(qeGetCurrentAvatar(), "avtwrl/a.wrl");
    EXPECT_EQ(stored("CurrentAvatar"), "avtwrl/a.wrl");
    // A choice stored before is taken.
    const std::string key = "AvatarData\\" + std::string(inst->currentWorld->url) + "\\CurrentAvatar";
    ASSERT_EQ(qeWFregSetString(key.c_str(), "avtwrl/b.wrl"), 0);
    ASSERT_EQ(qeSetCurrentAvatar(inst), 0);
    EXPECT_STREQ(qeGetCurrentAvatar(), "avtwrl/b.wrl");
    // A second reading with a table there is refused.
    EXPECT_EQ(qeWFreadAvatarLists(inst), -1);
}

TEST_F(Avatars, TwoStoredChoicesAreToldAndTheFirstAvatarServes) {
    lists("a.bmp\nb.bmp\n", "a.wrl\nb.wrl\n");
    load();
    ASSERT_EQ(qeWFreadAvatarLists(inst), 0);
    const std::string key = "AvatarData\\" + std::string(inst->currentWorld->url) + "\\CurrentAvatar";
    ASSERT_EQ(qeWFregSetString((key + "\\one").c_str(), "avtwrl/b.wrl"), 0);
    ASSERT_EQ(qeWFregSetString((key + "\\two").c_str(), "avtwrl/b.wrl"), 0);
    ASSERT_EQ(qeSetCurrentAvatar(inst), 0);
    EXPECT_STREQ(qeGetCurrentAvatar(), "avtwrl/a.wrl");
}

TEST_F(Avatars, TheColourRoomAndTheColourStrings) {
    lists("a.bmp\n", "a.wrl\n");
    load();
    EXPECT_EQ(qeWFopenColorRoom(inst), -1) << "no avatar chosen";
    ASSERT_EQ(qeWFreadAvatarLists(inst), 0);
    ASSERT_EQ(qeSetCurrentAvatar(inst), 0);
    EXPECT_EQ(qeWFGetAvtroomAvatarColorString(), nullptr) << "no colour room entered";
    ASSERT_EQ(qeWFopenColorRoom(inst), 0);
    f.tick(inst, 1); // the request goes to the browser
    const std::string url = inst->currentWorld->url;
    const std::vector<FakeGetUrl> asked = f.run->browser.getUrls();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().url, url.substr(0, url.rfind('/') + 1) + "avtroom.wrl");
    char **list = nullptr;
    int count = 0;
    ASSERT_EQ(qeWFregGetValues("ColorRoomArg\\World", &list, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::string(list[0]), url);
    qeWFregFreeValues(list);
    ASSERT_EQ(qeWFSetAvtroomAvatarColorString("1 0 0 0 0 1"), 0);
    char *colour = qeWFGetAvtroomAvatarColorString();
    ASSERT_NE(colour, nullptr);
    EXPECT_STREQ(colour, "1 0 0 0 0 1");
    qeFree(colour);
    colour = qeWFGetCurrentAvatarColorString();
    ASSERT_NE(colour, nullptr);
    EXPECT_STREQ(colour, "1 0 0 0 0 1");
    qeFree(colour);
    char *avatar = qeWFGetAvtroomAvatarURL();
    ASSERT_NE(avatar, nullptr);
    EXPECT_STREQ(avatar, "avtwrl/a.wrl");
    qeFree(avatar);
    // A world named without a '/' has no folder for the room.
    char *kept = inst->currentWorld->url;
    char plain[] = "plain.wrl";
    inst->currentWorld->url = plain;
    EXPECT_EQ(qeWFopenColorRoom(inst), -1);
    inst->currentWorld->url = kept;
}

TEST_F(Avatars, TheEyesAreAtSixteenSeventeenthsOfTheAvatarsHeight) {
    load();
    float height = 0;
    EXPECT_EQ(qeWFavatarEyeHeight(inst->currentWorld, &height), -1) << "no avatar";
    QeTopObjList *cursor = inst->currentWorld->topObjHead;
    while (QeObj *o = qeGetNextTopObject(&cursor))
        if (o->leaf) inst->currentWorld->avatarObj = o;
    ASSERT_EQ(qeWFavatarHeight(inst->currentWorld, &height), 0);
    EXPECT_FLOAT_EQ(height, 2.0f);
    ASSERT_EQ(qeWFavatarEyeHeight(inst->currentWorld, &height), 0);
    EXPECT_FLOAT_EQ(height, 2.0f * 0.9411765f);
    inst->currentWorld->avatarObj = nullptr;
}

} // namespace
