// Tests of the avatar table in a running frame: the lists read in parallel
// (blank lines skipped, lists of different lengths refused and the chooser
// greyed), the choice kept per world in the key store (a first visit stores
// the first avatar, a corrupted value falls back to it), the colour room and
// the colour strings as Java reaches them, and the avatar's eye height. The
// chooser answered as a person would: the pictures 60 wide, the current row
// selected, the list white on black in a dialog of the dialogs' colour at
// the frame's bottom; a new choice loaded in
// every instance of the world and told to our loopback test server; a broken
// avatar file leaving the id counters as they were.
#include "qewfavatar.h"

#include "diriserver_fake.h"
#include "framerun_fake.h"
#include "frontend.h"
#include "instance.h"
#include "npbrowser_fake.h"
#include "idcounter.h"
#include "jfdiri.h"
#include "pref.h"
#include "qediri.h"
#include "qediri_fake.h"
#include "qeflags.h"
#include "qetask.h"
#include "qemainmenu.h"
#include "qemainpanel.h"
#include "qealloc.h"
#include "qeobj.h"
#include "qewfreg.h"
#include "windialog.h"
#include "windriver.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string box = "#VRML V2.0 utf8\nShape { geometry Box { size 1 2 1 } }\n";

struct Avatars : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(640, 480);
    QeInstance *inst = FrameRun::record(npp);
    std::function<void(HWND)> act; // what the person does in the chooser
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
    // Three avatars: pictures of three sizes and colours, boxes of three heights.
    void threeAvatars() {
        lists("a.bmp\nb.bmp\nc.bmp\n", "a.wrl\nb.wrl\nc.wrl\n");
        const struct {
            const char *name;
            int w, h;
            uint32_t colour;
        } pictures[] = {{"a", 40, 20, 0x0000FF}, {"b", 20, 20, 0x00FF00}, {"c", 30, 20, 0xFF0000}};
        for (const auto &p : pictures) {
            const std::vector<uint32_t> pixels(size_t(p.w * p.h), p.colour);
            f.write(std::string("avtimg/") + p.name + ".bmp", qeWinPictureBmp(pixels.data(), p.w, p.h));
            f.write(std::string("avtwrl/") + p.name + ".wrl",
                    "#VRML V2.0 utf8\nShape { geometry Box { size 1 " +
                        std::to_string(p.w / 10) + " 1 } }\n");
        }
    }
    void choose(QeInstance *who) {
        qeWinSetModalHook(f.run->display, answer, this);
        qeWFviewAvatar(who);
        qeWinSetModalHook(f.run->display, nullptr, nullptr);
    }
    static int answer(QeWinDisplay *d, HWND dlg, void *data) {
        qeWinDriverPumpIdle(d, 0);
        static_cast<Avatars *>(data)->act(dlg);
        qeWinDriverPumpIdle(d, 0);
        return 0;
    }
    static void click(HWND dlg, int id) {
        qeWinDriverClick(GetDlgItem(dlg, id), 3, 3);
        qeWinDriverPumpIdle(qeWinDisplayOf(dlg), 0);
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
    EXPECT_EQ(qeWFopenColorRoom(inst), -1) << "the world's info offers no colour room";
    inst->currentWorld->dazuWorldInfo.avatarRoom = 1;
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
    // Java's colour room reaches these same values through the functions the
    // frame registered at the plug-in's start.
    const QeJFAvatarRoomServices &java = qeJFavatarRoomServices();
    EXPECT_EQ(java.getURL, &qeWFGetAvtroomAvatarURL);
    ASSERT_EQ(java.setColor("0 1 0 0 0 1"), 0);
    colour = java.getColor();
    ASSERT_NE(colour, nullptr);
    EXPECT_STREQ(colour, "0 1 0 0 0 1");
    qeFree(colour);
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

TEST_F(Avatars, TheChooserShowsThePicturesSixtyWideAndTheCurrentRowInItsWhiteOnBlackList) {
    threeAvatars();
    load();
    choose(inst); // no avatar chosen yet: no chooser
    ASSERT_EQ(qeWFreadAvatarLists(inst), 0);
    const std::string key = "AvatarData\\" + std::string(inst->currentWorld->url) + "\\CurrentAvatar";
    ASSERT_EQ(qeWFregSetString(key.c_str(), "avtwrl/b.wrl"), 0);
    ASSERT_EQ(qeSetCurrentAvatar(inst), 0);
    int opened = 0, selected = -2;
    std::vector<int> heights;
    std::vector<uint32_t> row0, row1, ground;
    RECT box{}, frame{};
    act = [&](HWND dlg) {
        ++opened;
        EXPECT_STREQ(qeWinDialogName(dlg), "ViewAvatar");
        HWND list = GetDlgItem(dlg, 2001);
        selected = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
        for (int r = 0; r < 3; ++r)
            heights.push_back(int(SendMessageA(list, LB_GETITEMHEIGHT, WPARAM(r), 0)));
        // Row 0: its red picture (30 high) in the row's middle, the black
        // ground above it and beside it; row 1 (selected): green, then the
        // highlight.
        row0 = {qeWinDriverPixel(list, 30, 30), qeWinDriverPixel(list, 30, 5),
                qeWinDriverPixel(list, 62, 2)};
        row1 = {qeWinDriverPixel(list, 30, 90), qeWinDriverPixel(list, 62, 62)};
        RECT client{};
        GetClientRect(dlg, &client);
        ground = {qeWinDriverPixel(dlg, client.right - 3, client.bottom - 3)};
        GetWindowRect(dlg, &box);
        GetWindowRect(inst->frame->window, &frame);
        if (const char *dir = std::getenv("QE_PICTURE_DIR")) { // to look at
            int w = 0, h = 0;
            const uint32_t *p = qeWinPixels(dlg, &w, &h);
            std::ofstream(std::string(dir) + "/chooser.bmp", std::ios::binary)
                << qeWinPictureBmp(p, w, h);
        }
        click(dlg, IDCANCEL);
    };
    choose(inst);
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(heights, (std::vector<int>{60, 60, 60})) << "the rows as high as the highest picture";
    EXPECT_EQ(row0, (std::vector<uint32_t>{0x0000FF, 0x000000, 0x000000}));
    EXPECT_EQ(row1, (std::vector<uint32_t>{0x00FF00, GetSysColor(COLOR_HIGHLIGHT)}));
    EXPECT_EQ(ground, (std::vector<uint32_t>{GetSysColor(COLOR_BTNFACE)}))
        << "around the list, the dialogs' colour";
    ASSERT_GT(frame.bottom - (box.bottom - box.top), 0) << "room above the frame's bottom";
    EXPECT_EQ(box.bottom, frame.bottom);
    // Cancel keeps the choice and loads nothing.
    ASSERT_TRUE(f.waitIdle(inst));
    EXPECT_STREQ(qeGetCurrentAvatar(), "avtwrl/b.wrl");
    EXPECT_EQ(inst->currentWorld->avatarObj, nullptr);
}

// The chooser shows its rows whole: three rows of tall pictures are all seen
// whole (the dialog grows for them), and of as many as the screen cannot
// hold, as many whole rows as it can, the dialog within the screen.
TEST_F(Avatars, TheChooserShowsItsRowsWhole) {
    const struct {
        int avatars; // of pictures 40 wide and 60 high: rows of 90
        bool all;    // all of them fit the screen
    } cases[] = {{3, true}, {12, false}};
    for (const auto &c : cases) {
        std::string images, files;
        for (int i = 0; i < c.avatars; ++i) {
            const std::string name = "t" + std::to_string(i);
            images += name + ".bmp\n";
            files += name + ".wrl\n";
            const std::vector<uint32_t> pixels(40 * 60, 0x00FFFF);
            f.write("avtimg/" + name + ".bmp", qeWinPictureBmp(pixels.data(), 40, 60));
            f.write("avtwrl/" + name + ".wrl", box);
        }
        lists(images, files);
        load();
        ASSERT_EQ(qeWFreadAvatarLists(inst), 0);
        ASSERT_EQ(qeSetCurrentAvatar(inst), 0);
        int inner = 0, rowHeight = 0;
        RECT dialog{};
        act = [&](HWND dlg) {
            HWND list = GetDlgItem(dlg, 2001);
            RECT r{};
            GetWindowRect(list, &r);
            inner = r.bottom - r.top - 2; // inside its frame
            rowHeight = int(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
            GetWindowRect(dlg, &dialog);
            click(dlg, IDCANCEL);
        };
        choose(inst);
        ASSERT_EQ(rowHeight, 90);
        if (c.all) EXPECT_GE(inner, c.avatars * rowHeight) << c.avatars << ": all rows whole";
        EXPECT_EQ(std::min(inner, c.avatars * rowHeight) % rowHeight, 0)
            << c.avatars << ": no row cut at the bottom";
        EXPECT_GE(dialog.top, 0);
        EXPECT_LE(dialog.bottom, 768) << c.avatars << ": within the screen";
        qeWFfreeAvatarTable(inst);
    }
}

// The chooser's bottom meets the frame's, but the screen (768 high) holds it
// whole wherever the browser's window stands.
TEST_F(Avatars, TheChooserSitsOnTheFramesBottomWithinTheScreen) {
    threeAvatars();
    load();
    ASSERT_EQ(qeWFreadAvatarLists(inst), 0);
    ASSERT_EQ(qeSetCurrentAvatar(inst), 0);
    HWND top = inst->frame->window;
    while (GetParent(top))
        top = GetParent(top);
    const struct {
        int windowY;    // the browser window's top on the screen
        const char *at; // where the chooser goes
    } cases[] = {{0, "frame"}, {500, "screen bottom"}, {-300, "screen top"}};
    for (const auto &c : cases) {
        SetWindowPos(top, nullptr, 0, c.windowY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT box{}, frame{};
        act = [&](HWND dlg) {
            GetWindowRect(dlg, &box);
            GetWindowRect(inst->frame->window, &frame);
            click(dlg, IDCANCEL);
        };
        choose(inst);
        const std::string at = c.at;
        if (at == "frame") EXPECT_EQ(box.bottom, frame.bottom);
        if (at == "screen bottom") EXPECT_EQ(box.bottom, 768);
        if (at == "screen top") EXPECT_EQ(box.top, 0);
        EXPECT_GT(box.bottom - box.top, 200) << at;
    }
    SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

TEST_F(Avatars, AnotherAvatarChosenIsLoadedInEveryInstanceOfTheWorldAndTold) {
    threeAvatars();
    load();
    NPP second = f.open(320, 240);
    QeInstance *other = FrameRun::record(second);
    f.deliver(second, f.dir.file("w.wrl"));
    ASSERT_TRUE(f.waitLoaded(other));
    f.tick(other, 2);
    for (QeInstance *i : {other, inst}) {
        qeSelectInstance(i);
        ASSERT_EQ(qeWFreadAvatarLists(i), 0);
        ASSERT_EQ(qeSetCurrentAvatar(i), 0);
        ASSERT_NE(i->currentWorld->personRoot, nullptr);
    }
    // This instance shares the world with our test server.
    qeSetPreference(QE_PREF_SOCKS_HOST, "");
    DiriTestServer server(DiriRole::World);
    QeWorld *world = inst->currentWorld;
    ASSERT_TRUE(qeDIRIconnectToTestServer(server, world));
    QeId me = 500;
    ASSERT_EQ(qeObjAssignId(world->personRoot, &me), 0);
    size_t mark = diriCapturedPackets(server).size();
    act = [&](HWND dlg) {
        HWND list = GetDlgItem(dlg, 2001);
        qeWinDriverClick(list, 100, 60 + 60 + 20); // the third row
        qeWinDriverPumpIdle(qeWinDisplayOf(dlg), 0);
        click(dlg, IDOK);
    };
    choose(inst);
    ASSERT_TRUE(f.waitIdle(inst));
    ASSERT_TRUE(f.waitIdle(other));
    for (QeInstance *i : {inst, other}) {
        qeSelectInstance(i);
        EXPECT_STREQ(qeGetCurrentAvatar(), "avtwrl/c.wrl");
        QeObj *avatar = i->currentWorld->avatarObj;
        ASSERT_NE(avatar, nullptr);
        EXPECT_EQ(avatar->obj_flags & QE_OBJ_COLLISION, 0u);
        EXPECT_EQ(avatar->obj_flags & QE_OBJ_VISIBLE, 0u) << "not seen from one's own eyes";
        float height = 0;
        ASSERT_EQ(qeWFavatarHeight(i->currentWorld, &height), 0);
        EXPECT_FLOAT_EQ(height, 3.0f) << "c.wrl's box";
    }
    qeSelectInstance(inst);
    EXPECT_EQ(stored("CurrentAvatar"), "avtwrl/c.wrl");
    // The server hears the new avatar's address, then its attributes.
    std::vector<uint32_t> subtypes; // of the change URL (14) and attributes (12)
    for (int round = 0; round < 10 && subtypes.size() < 2; ++round)
        for (const DiriSeen &p : diriPacketsAfter(server, &mark, 1, 1000)) {
            if (p.type != 6 || (p.subtype != 14 && p.subtype != 12)) continue;
            subtypes.push_back(p.subtype);
            if (p.subtype == 14)
                EXPECT_EQ(std::string(p.body.begin(), p.body.end()).find("avtwrl/c.wrl"), 0u);
        }
    EXPECT_EQ(subtypes, (std::vector<uint32_t>{14, 12}));
    qeDIRIExit();
    qeWFfreeAvatarTable(other);
}

TEST_F(Avatars, ABrokenAvatarFileLoadsNothingAndLeavesTheIdCountersAsTheyWere) {
    threeAvatars();
    f.write("avtwrl/broken.wrl", "this is no world\n");
    load();
    QeWorld *world = inst->currentWorld;
    const QeId low = 100, high = 199;
    ASSERT_EQ(qePushIdCounter(&low, &high, 0), 0); // a range the caller is in
    const int slot = inst->idCounterSlot;
    const QeIdCounterSlot before = inst->idCounters[slot];
    for (const char *path : {"avtwrl/broken.wrl", "avtwrl/missing.wrl"}) {
        EXPECT_EQ(qeWFavatarView(inst, path), -1) << path;
        EXPECT_EQ(inst->idCounterSlot, slot) << path;
        EXPECT_EQ(std::memcmp(&inst->idCounters[slot], &before, sizeof before), 0) << path;
        EXPECT_EQ(world->avatarObj, nullptr) << path;
    }
    // A good file is loaded in a range of its own, left afterwards.
    qeWFavatarView(inst, "avtwrl/a.wrl"); // not connected: the attributes are not sent
    EXPECT_NE(world->avatarObj, nullptr);
    EXPECT_EQ(inst->idCounterSlot, slot);
    EXPECT_EQ(std::memcmp(&inst->idCounters[slot], &before, sizeof before), 0);
    qePopIdCounter();
}

} // namespace
