// Tests of the frame's menu and bars: the connect button's transitions and
// their menu changes, the updaters that follow the load state, history and
// navigation, the main menu opened by the right button, the URL bar, the tool
// bar's mode, two-part and connect buttons, and the
// guard that empties the temporary folder for the first frame only.
#include "bookmark.h"
#include "framerun_fake.h"
#include "history.h"
#include "instance.h"
#include "qemainev.h"
#include "qemainmenu.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "pref.h"
#include "qealloc.h"
#include "qewtbutton.h"
#include "qewtimgbtn.h"
#include "qewtedit.h"
#include "tempdir_fake.h"
#include "windriver.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> logged; // log lines while a test runs
int sharedWorld = 0;             // what the shared-world check answers
int moveStatus = 0;              // what the navigation's move status answers
int collisionSwitch = 0;         // the navigation's collision switch
int walkSwitch = 0;              // and its walk switch
std::vector<int> walkSet;        // what the frame set the walk switch to

struct Bars : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    QeMainPanel *panel = inst->mainPanel;
    QeWorld *world = nullptr;

    void SetUp() override {
        logged.clear();
        sharedWorld = moveStatus = 0;
        QeFrontEnd fe{};
        fe.logWinAppendText = [](const char *text) {
            logged.push_back(text);
            return 0;
        };
        qeSetFrontEnd(&fe);
        QeMainServices s{};
        s.isMultiUserWorld = [](QeWorld *) { return sharedWorld; };
        s.navGetMoveStatus = [] { return moveStatus; };
        s.navGetCollisionAndWalk = [](int *collision, int *walk) {
            *collision = collisionSwitch;
            *walk = walkSwitch;
        };
        s.navSetWalk = [](int walk) { walkSet.push_back(walk); };
        qeSetMainServices(&s);
        collisionSwitch = walkSwitch = 0;
        walkSet.clear();
        qeSelectInstance(inst);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->menu, nullptr);
        world = qeNewWorld("test.wrl");
    }
    void TearDown() override {
        inst->currentWorld = nullptr;
        inst->diriState = 0;
        inst->loadState = 1;
        qeDeleteWorld(world);
    }
    QeWTMenuNode *slot(int s) { return panel->menu->slots[s]; }
    bool listed(int s) {
        return qeUFfindListEntryByIdWT(slot(QE_MENU_MULTIUSER), slot(s)->id, nullptr) >= 0;
    }
    // The world and socket state that make the connect button aim at state.
    void aimAt(int state) {
        inst->currentWorld = state == 1 ? nullptr : world;
        inst->loadState = state == 1 ? 1 : 2;
        sharedWorld = state == 2 || state == 3;
        inst->diriState = state == 2 ? 2 : 0;
    }
    // The button shown in state, its menu entries as that state offers them.
    void startAt(int state) {
        panel->connectState = state;
        QeWTMenuNode *list = slot(QE_MENU_MULTIUSER);
        for (int s : {QE_MENU_CONNECT, QE_MENU_DISCONNECT}) {
            const bool want = (s == QE_MENU_CONNECT && state == 3) ||
                              (s == QE_MENU_DISCONNECT && state == 2);
            if (listed(s) && !want) qeUFdetachListEntryWT(list, slot(s));
            if (!listed(s) && want) qeUFaddListEntryWT(list, slot(s));
        }
    }
};

TEST_F(Bars, EachConnectTransitionMakesItsMenuChange) {
    struct Case {
        int from, to;             // button states
        bool connect, disconnect; // the entries in "&MultiUser" after
    } cases[] = {
        {1, 0, false, false}, {0, 3, true, false},  {1, 3, true, false},  {3, 0, false, false},
        {3, 2, false, true},  {2, 3, true, false},  {2, 0, false, false}, {0, 2, false, true},
        {2, 1, false, false}, {0, 1, false, false}, {3, 1, false, false}, {1, 2, false, true},
    };
    auto *button = reinterpret_cast<QeWTImageButton *>(panel->toolButtons[QE_TOOL_CONNECT]);
    ASSERT_NE(button, nullptr);
    for (const Case &c : cases) {
        startAt(c.from);
        aimAt(c.to);
        qeUFupdateConnect(inst);
        EXPECT_EQ(panel->connectState, c.to) << c.from << " -> " << c.to;
        EXPECT_EQ(listed(QE_MENU_CONNECT), c.connect) << c.from << " -> " << c.to;
        EXPECT_EQ(listed(QE_MENU_DISCONNECT), c.disconnect) << c.from << " -> " << c.to;
        EXPECT_EQ(IsWindowEnabled(button->head.window), c.to == 2 || c.to == 3);
    }
    EXPECT_EQ(qeUFgetImageSetWT(button), 2) << "connected: the MULTI2 images";
    EXPECT_TRUE(logged.empty());

    startAt(7);
    aimAt(3);
    qeUFupdateConnect(inst);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "qeUFupdateConnect: Abnormal state transition 7 to 3.");
    EXPECT_EQ(panel->connectState, 3);

    aimAt(3);
    inst->diriState = 9;
    qeUFupdateConnect(inst);
    EXPECT_EQ(logged.back(), "qeUFupdateConnect : invalid DIRI sock state.");
    EXPECT_EQ(panel->connectState, 1);
}

TEST_F(Bars, ItemsAndButtonsFollowTheState) {
    QeWTButton *back = qeUFnewButtonWT(&panel->panel.head, 20, 20, inst);
    panel->toolButtons[QE_TOOL_BACK] = &back->head;
    QeHistory *older = qeAddHistory("a.wrl");
    qeSetCurrentHistory(older);
    QeHistory *newer = qeAddHistory("b.wrl");
    inst->currentWorld = world;
    world->boundingBox[3] = 1.0f;
    struct Case {
        const char *name;     // what differs
        int loadState;        // the instance's
        QeHistory *entry;     // its history entry
        int navType;          // the world's navigation type
        int move;             // the navigation's automatic move
        bool stop, backOn;    // "&Stop Loading", the back button
        bool floatOn, floatChecked; // "F&loat"
    } cases[] = {
        {"loaded at the newest", 2, newer, 0, 0, false, true, true, false},
        {"loading", 3, newer, 0, 0, true, true, false, false},
        {"at the oldest", 2, older, 0, 0, false, false, true, false},
        {"no world's state", 1, newer, 0, 0, false, false, true, false},
        {"examining", 2, newer, 1, 0, false, true, false, false},
        {"no navigation", 2, newer, 3, 0, false, true, false, false},
        {"floating", 2, newer, 2, 1, false, true, true, true},
    };
    for (const Case &c : cases) {
        inst->loadState = c.loadState;
        inst->historyEntry = c.entry;
        world->navigationType = c.navType;
        moveStatus = c.move;
        qeUFlayoutPanels(inst);
        EXPECT_EQ(qeUFisMenuNodeEnabledWT(slot(QE_MENU_STOP)), c.stop) << c.name;
        EXPECT_EQ(IsWindowEnabled(back->head.window), c.backOn) << c.name;
        EXPECT_EQ(qeUFisMenuNodeEnabledWT(slot(QE_MENU_FLOAT)), c.floatOn) << c.name;
        EXPECT_EQ(qeUFisMenuNodeCheckedWT(slot(QE_MENU_FLOAT)), c.floatChecked) << c.name;
    }
    inst->historyEntry = nullptr;
    qeClearHistory();
    panel->toolButtons[QE_TOOL_BACK] = nullptr;
    qeUFdeleteComponentWT(&back->head);

    // The tick's upkeep with nothing changed draws nothing again.
    inst->loadState = 2;
    qeUFlayoutPanels(inst);
    qeWinDriverPumpIdle(f.run->display, f.run->nowMs);
    qeUFrefreshPanelsNow(inst);
    EXPECT_EQ(qeWinPump(f.run->display, f.run->nowMs), 0) << "no window was invalidated";

    sharedWorld = 1;
    inst->loadState = 2;
    inst->diriState = 9;
    qeUFupdateRader(inst);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "qeUFupdateRader : invalid DIRI sock state.");
}

TEST_F(Bars, WallAndFloorShowTheNavigationSwitches) {
    inst->currentWorld = world;
    inst->loadState = 2;
    auto *drawn = reinterpret_cast<qeRenderingStruct *>(&world); // any non-null record
    struct Case {
        const char *name;            // what differs
        bool ready;                  // the world is ready to draw
        int navType;                 // its navigation type
        int collision, walk;         // the switches
        bool wallOn, wallChecked;    // "&Wall"
        bool floorOn, floorChecked;  // "&Floor"
    } cases[] = {
        {"walking into walls", true, 0, 1, 1, true, true, true, true},
        {"through walls, no floor", true, 0, 0, 0, true, false, true, false},
        {"flying: no floor item", true, 2, 1, 0, true, true, false, false},
        {"not ready to draw", false, 0, 1, 1, false, true, false, true},
    };
    for (const Case &c : cases) {
        world->renderingRecord = c.ready ? drawn : nullptr;
        world->navigationType = c.navType;
        collisionSwitch = c.collision;
        walkSwitch = c.walk;
        qeUFupdateNavSwitchMenu(inst);
        EXPECT_EQ(qeUFisMenuNodeEnabledWT(slot(QE_MENU_WALL)), c.wallOn) << c.name;
        EXPECT_EQ(qeUFisMenuNodeCheckedWT(slot(QE_MENU_WALL)), c.wallChecked) << c.name;
        EXPECT_EQ(qeUFisMenuNodeEnabledWT(slot(QE_MENU_FLOOR)), c.floorOn) << c.name;
        EXPECT_EQ(qeUFisMenuNodeCheckedWT(slot(QE_MENU_FLOOR)), c.floorChecked) << c.name;
    }
    world->renderingRecord = nullptr;
}

// A world that lists NONE among its navigation types walks as a WALK world
// and floats as a FLY world; other types leave the walk switch alone.
TEST_F(Bars, AWorldOfferingNoNavigationWalksOrFloatsByItsType) {
    char walkType[] = "WALK", noneType[] = "NONE";
    char *types[] = {walkType, noneType};
    world->navigationInfo.type.count = 2;
    world->navigationInfo.type.values = types;
    inst->currentWorld = world;
    inst->loadState = 2;
    struct Case {
        int navType;           // the world's type
        bool listsNone;        // NONE among its types
        std::vector<int> sets; // the walk switch settings made
    } cases[] = {{0, true, {1}}, {2, true, {0}}, {1, true, {}}, {0, false, {}}};
    for (const Case &c : cases) {
        world->navigationType = c.navType;
        world->navigationInfo.type.count = c.listsNone ? 2 : 1;
        walkSet.clear();
        qeUFlayoutPanels(inst);
        EXPECT_EQ(walkSet, c.sets) << "type " << c.navType << (c.listsNone ? " with NONE" : "");
        EXPECT_EQ(qeUFisMenuNodeEnabledWT(slot(QE_MENU_NONE)), c.listsNone);
    }
    world->navigationInfo.type = {};
}

TEST_F(Bars, TheRightButtonOpensTheMainMenu) {
    HWND view = panel->view->head.window;
    qeWinDriverMouse(view, WM_RBUTTONDOWN, 20, 20);
    qeWinDriverMouse(view, WM_RBUTTONUP, 20, 20);
    f.tick(inst, 1);
    HWND popup = qeWinMenuWindow(0);
    ASSERT_NE(popup, nullptr);
    RECT go{};
    ASSERT_TRUE(qeWinMenuItemRect(popup, 1, &go)); // "&Go"
    qeWinDriverClick(popup, go.left + 5, go.top + 5);
    f.tick(inst, 1);
    EXPECT_NE(qeWinMenuWindow(1), nullptr);
    EXPECT_EQ(qeUFisMenuNodeEnabledWT(slot(QE_MENU_STOP)), 0);
    qeWinDriverClick(view, 1, 1); // outside: it closes
    f.tick(inst, 1);
    EXPECT_EQ(qeWinMenuWindow(0), nullptr);
}

TEST_F(Bars, EnterInTheUrlBarAsksTheFrameToLoad) {
    ASSERT_NE(panel->urlEdit, nullptr);
    HWND frame = inst->frame->window;
    qeWinDriverClick(panel->urlEdit->edit, 5, 5);
    f.tick(inst, 1);
    qeWinDriverType(f.run->display, "b.wrl\n");
    qeWinPump(f.run->display, f.run->nowMs); // the characters
    qeWinPump(f.run->display, f.run->nowMs); // the Enter the control handed on
    EXPECT_STREQ(qeUFgetEditTextWT(panel->urlEdit), "b.wrl");
    EXPECT_EQ(qeWinQueuedCount(f.run->display, frame, WM_USER + 3), 1);
}

// A world's Dazu_WorldInfo may forbid turning: the turn button and items go
// grey, the arrows and the two-part switch stay.
TEST_F(Bars, TurningAlsoNeedsTheWorldsLeave) {
    inst->currentWorld = world;
    inst->loadState = 2;
    ASSERT_NE(panel->toolButtons[QE_TOOL_TURN], nullptr);
    ASSERT_NE(panel->naviButtons[0][0], nullptr);
    for (int allowed : {0, 1}) {
        world->dazuWorldInfo.turnButtonAvailable = allowed;
        qeUFlayoutPanels(inst);
        for (int s : {QE_MENU_TURN_LEFT, QE_MENU_ROTATE, QE_MENU_TURN_RIGHT})
            EXPECT_EQ(qeUFisMenuNodeEnabledWT(slot(s)), allowed) << s;
        EXPECT_EQ(IsWindowEnabled(panel->toolButtons[QE_TOOL_TURN]->window), allowed);
        EXPECT_TRUE(IsWindowEnabled(panel->toolButtons[QE_TOOL_TWO_PART]->window));
        EXPECT_TRUE(IsWindowEnabled(panel->naviButtons[0][0]->window));
    }
}

// The tool bar's navigation-mode button opens "&Navigation Mode" at its
// right edge; the picked type then shows in the button's images.
TEST_F(Bars, TheModeButtonOpensTheNavigationMenuAndShowsThePickedType) {
    char walkType[] = "WALK", examineType[] = "EXAMINE", flyType[] = "FLY";
    char *types[] = {walkType, examineType, flyType};
    world->navigationInfo.type.count = 3;
    world->navigationInfo.type.values = types;
    world->navigationType = 0;
    inst->currentWorld = world;
    inst->loadState = 2;
    qeUFlayoutPanelsNow(inst);
    auto *mode = reinterpret_cast<QeWTImageButton *>(panel->toolButtons[QE_TOOL_NAV_MODE]);
    ASSERT_NE(mode, nullptr);
    ASSERT_TRUE(IsWindowEnabled(mode->head.window));
    EXPECT_EQ(qeUFgetImageSetWT(mode), 0) << "WALK";
    for (int pick : {1, 2, 0}) { // Examine, Fly, Walk
        qeWinDriverClick(mode->head.window, 5, 5);
        f.run->pump(0);
        HWND popup = qeWinMenuWindow(0);
        ASSERT_NE(popup, nullptr) << pick;
        RECT item{};
        ASSERT_TRUE(qeWinMenuItemRect(popup, pick, &item)) << pick;
        qeWinDriverClick(popup, item.left + 5, item.top + 5);
        f.run->pump(0); // the pick, posted to the button
        f.run->pump(0); // which hands the command on to the frame
        EXPECT_EQ(qeWinMenuWindow(0), nullptr) << pick;
        EXPECT_EQ(world->navigationType, pick);
        EXPECT_EQ(qeUFgetImageSetWT(mode), pick) << "WALK, EXAMINOR, FLY images";
        EXPECT_TRUE(qeUFisMenuNodeCheckedWT(slot(QE_MENU_WALK + pick))) << pick;
    }
    world->navigationInfo.type = {};
}

// The two-part switch takes the half it is pressed in and shows it; the
// release keeps it.
TEST_F(Bars, TheTwoPartSwitchTakesThePressedHalf) {
    QeWTComponent *jump = panel->toolButtons[QE_TOOL_TWO_PART];
    ASSERT_NE(jump, nullptr);
    const int width = jump->width;
    ASSERT_GT(width, 4);
    struct Case {
        int x;     // where it is pressed
        int state; // the switch after, and the image set shown
    } cases[] = {{width - 2, 1}, {1, 0}, {width / 2, 1}, {width / 2 - 1, 0}};
    for (const Case &c : cases) {
        panel->twoPartState = 1 - c.state;
        const auto source = reinterpret_cast<intptr_t>(jump);
        QeWTEvent press{source, QE_WT_EV_PRESS, 0, 0, c.x, 5, 0};
        QeWTEvent release{source, QE_WT_EV_RELEASE, 0, 0, c.x, 5, 0};
        EXPECT_EQ(qeMainToolButton(jump, &press), 1);
        EXPECT_EQ(panel->twoPartState, c.state) << c.x;
        EXPECT_EQ(qeUFgetImageSetWT(reinterpret_cast<QeWTImageButton *>(jump)), c.state) << c.x;
        EXPECT_EQ(qeMainToolButton(jump, &release), 1);
        EXPECT_EQ(panel->twoPartState, c.state) << "the release keeps it";
    }
}

std::vector<std::string> clientCalls; // what the connect button asked the shared-world client

// Connect asks the client to connect in a shared world it is not connected
// to, and to stop the person's updates and leave once connected; the
// button's images follow.
TEST_F(Bars, TheConnectButtonConnectsAndDisconnects) {
    clientCalls.clear();
    QeMainServices s{};
    s.connect = [](QeInstance *i) {
        clientCalls.push_back("connect");
        i->diriState = 2;
    };
    s.stopPersonUpdate = [](QeInstance *) { clientCalls.push_back("stop updates"); };
    s.exitSharedWorld = [](QeInstance *i) {
        clientCalls.push_back("exit");
        i->diriState = 0;
    };
    qeSetMainServices(&s);
    auto *button = reinterpret_cast<QeWTImageButton *>(panel->toolButtons[QE_TOOL_CONNECT]);
    ASSERT_NE(button, nullptr);
    startAt(1);
    aimAt(3);
    qeUFupdateConnect(inst);
    EXPECT_EQ(qeUFgetImageSetWT(button), 1) << "shared, not connected: MULTI1";

    qeWinDriverClick(button->head.window, 5, 5);
    f.run->pump(0);
    EXPECT_EQ(clientCalls, (std::vector<std::string>{"connect"}));
    EXPECT_EQ(panel->connectState, 2);
    EXPECT_EQ(qeUFgetImageSetWT(button), 2) << "connected: MULTI2";
    EXPECT_TRUE(listed(QE_MENU_DISCONNECT));

    qeWinDriverClick(button->head.window, 5, 5);
    f.run->pump(0);
    EXPECT_EQ(clientCalls, (std::vector<std::string>{"connect", "stop updates", "exit"}));
    EXPECT_EQ(panel->connectState, 3);
    EXPECT_EQ(qeUFgetImageSetWT(button), 1);
    EXPECT_TRUE(listed(QE_MENU_CONNECT));

    // While the client is still connecting, connect (the button or the
    // menu's item) asks nothing more.
    inst->diriState = 1;
    EXPECT_EQ(qeUFtoolCommand(inst, QE_TOOL_CONNECT, QE_WT_EV_RELEASE), 1);
    EXPECT_EQ(clientCalls.size(), 3u);
}

// A world loaded in the frame, for what needs its drawing and its camera.
struct LoadedBars : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(240, 200);
    QeInstance *inst = FrameRun::record(npp);
    QeMainPanel *panel = inst->mainPanel;
    void SetUp() override {
        // A red box with a green picture on it.
        const uint32_t green[4] = {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00};
        f.write("green.bmp", qeWinPictureBmp(green, 2, 2));
        f.deliver(npp, f.write("box.wrl", "#VRML V2.0 utf8\n"
                                          "Shape { appearance Appearance {\n"
                                          "  material Material { diffuseColor 1 0 0 }\n"
                                          "  texture ImageTexture { url \"green.bmp\" } }\n"
                                          "  geometry Box { size 1 1 1 } }\n"));
        ASSERT_TRUE(f.waitLoaded(inst));
        f.tick(inst, 2);
        qeSelectInstance(inst);
    }
    void TearDown() override {
        const int32_t solid = 0, textured = 1;
        qeSetPreference(QE_PREF_WIREFRAME, &solid);
        qeSetPreference(QE_PREF_TEXTURE, &textured);
    }
    QeWTMenuNode *slot(int s) { return panel->menu->slots[s]; }
    // The view's pixels in which green or red leads, and those lit at all
    // below the frame rate's line.
    struct Counts {
        int green, red, lit;
    };
    Counts greenAndRed() {
        f.tick(inst, 2);
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = f.picture(npp, &w, &h);
        if (const char *dir = std::getenv("QE_PICTURE_DIR")) { // to look at
            static int n = 0;
            std::ofstream(std::string(dir) + "/detail" + std::to_string(n++) + ".bmp")
                << qeWinPictureBmp(pixels.data(), w, h);
        }
        const QeWTComponent &v = panel->view->head;
        Counts c{};
        for (int y = v.y; y < v.y + v.height && y < h; ++y)
            for (int x = v.x; x < v.x + v.width && x < w; ++x) {
                const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
                const int r = p & 0xFF, g = p >> 8 & 0xFF;
                c.green += g > 2 * r + 40;
                c.red += r > 2 * g + 40;
                c.lit += y > v.y + 20 && (r > 16 || g > 16);
            }
        return c;
    }
};

TEST_F(LoadedBars, TheDetailLevelDrawsWireFrameOrNoTexturesAndSolidAgain) {
    const auto textured = greenAndRed();
    ASSERT_GT(textured.green, 400) << "the picture on the box";
    struct Case {
        const char *name; // the level chosen
        int wire, texture; // its preferences
    } cases[] = {{"Solid(no Texture)", 0, 0}, {"Wire Frame", 1, 1}, {"Solid", 0, 1}};
    std::vector<Counts> seen;
    for (const Case &c : cases) {
        qeSetPreference(QE_PREF_WIREFRAME, &c.wire);
        qeSetPreference(QE_PREF_TEXTURE, &c.texture);
        qeUFlayoutPanels(inst);
        EXPECT_EQ(qeUFisMenuNodeCheckedWT(slot(QE_MENU_WIRE_FRAME)), c.wire) << c.name;
        seen.push_back(greenAndRed());
    }
    EXPECT_LT(seen[0].green, 20) << "no texture: no green";
    EXPECT_GT(seen[0].red, 400) << "no texture: the red box";
    EXPECT_LT(seen[1].lit, textured.lit / 3) << "wire frame: lines only";
    EXPECT_GT(seen[1].lit, 40) << "wire frame: the lines";
    EXPECT_NEAR(seen[2].green, textured.green, textured.green / 20) << "solid and textured again";
}

TEST_F(LoadedBars, TheBookmarkMenuListsTheBookmarksByTitleInOrder) {
    TempDir home;
    EnvGuard qeHome{"QE_HOME", home.path.c_str()};
    qeReadBookmark();
    qeUFlayoutPanels(inst);
    EXPECT_EQ(qeUFisMenuNodeEnabledWT(slot(QE_MENU_EDIT_BOOKMARKS)), 0) << "none to edit";
    for (const char *title : {"Hall", "Lamp & Desk", "Roof"}) {
        ASSERT_NE(qeAddBookmark(inst->currentWorld), nullptr);
        QeBookmark *b = qeGetBookmarkEntry(qeGetBookmarkNum() - 1, nullptr);
        qeFree(b->title);
        b->title = qeStrdup(title);
    }
    auto entries = [&] {
        std::vector<std::string> out;
        for (QeWTMenuNode *e = nullptr; (e = qeUFnextListEntryWT(slot(QE_MENU_BOOKMARK), e));)
            out.push_back(qeUFgetMenuNodeTextWT(e));
        return out;
    };
    qeUFlayoutPanels(inst);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Hall", "Lamp & Desk", "Roof"}));
    EXPECT_EQ(qeUFisMenuNodeEnabledWT(slot(QE_MENU_EDIT_BOOKMARKS)), 1);
    EXPECT_EQ(GetMenuItemCount(slot(QE_MENU_BOOKMARK)->menu), 5) << "the two items, then three";
    ASSERT_EQ(qeRemoveBookmark(0), 0);
    qeUFlayoutPanels(inst);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Lamp & Desk", "Roof"}));
    qeDeleteAllBookmarks();
    qeUFlayoutPanels(inst);
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(qeUFisMenuNodeEnabledWT(slot(QE_MENU_EDIT_BOOKMARKS)), 0);
}

// The held lock of a process that ends without letting go goes with it; a
// second process's frame never empties the folder of a live one, and the
// first frame spares the folders of files that running processes without a
// frame (the checking tools) made.
TEST(TempFolder, OnlyTheFirstFrameEmptiesItAndOnlyBelowAnAbsoluteFolder) {
    TempDir dir;
    const std::string tmp = dir.file("tmp") + "/", lock = dir.file("TZ_ATOM.lock");
    mkdir(tmp.c_str(), 0755);
    // A running process's own folder, its lock held.
    const std::string running = writeFile(tmp + "4242/0pic.bmp", "x");
    const int runningLock = open((tmp + "4242.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(runningLock, LOCK_EX), 0);
    auto plant = [&] { std::ofstream(tmp + "left.bmp") << "x"; };
    auto there = [&] { return std::ifstream(tmp + "left.bmp").good(); };
    // Runs fn in a child process that ends without releasing anything; its exit code.
    auto inChild = [](auto fn) {
        const pid_t pid = fork();
        if (pid == 0) _exit(fn());
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    plant();
    EXPECT_EQ(inChild([&] { return qeUFholdTempFolder(lock.c_str(), tmp.c_str()) >= 0 && !there() ? 0 : 1; }), 0)
        << "the first frame empties it (and its process dies holding it)";
    EXPECT_EQ(readFile(running), "x") << "a running process's files stay";
    plant();
    const int first = qeUFholdTempFolder(lock.c_str(), tmp.c_str());
    ASSERT_GE(first, 0);
    EXPECT_FALSE(there()) << "a dead process's hold went with it";
    plant();
    EXPECT_EQ(inChild([&] { return qeUFholdTempFolder(lock.c_str(), tmp.c_str()) >= 0 && there() ? 0 : 1; }), 0)
        << "a second process's frame does not empty it";
    const int second = qeUFholdTempFolder(lock.c_str(), tmp.c_str());
    EXPECT_TRUE(there()) << "nor does a second frame of this process";
    qeUFreleaseTempFolder(second);
    qeUFreleaseTempFolder(first);
    for (const char *folder : {static_cast<const char *>(nullptr), "tmp/"}) {
        const int alone = qeUFholdTempFolder(lock.c_str(), folder);
        EXPECT_TRUE(there()) << "no installation folder known: nothing deleted";
        qeUFreleaseTempFolder(alone);
    }
    close(runningLock);
}

} // namespace
