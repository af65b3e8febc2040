// Tests of the browser frame: the start-up's order and its failure, the nick
// name, a world loaded, entered, drawn and run by the ticks, the loader's
// failures, the history, the navigation type and leaving a world.
#include "bookmark.h"
#include "camera.h"
#include "diriobj.h"
#include "evhandler.h"
#include "framerun_fake.h"
#include "history.h"
#include "instance.h"
#include "navctx.h"
#include "objtrans.h"
#include "qert.h"
#include "npentry.h"
#include "pref.h"
#include "qealloc.h"
#include "qemain.h"
#include "qemainev.h"
#include "qemainsvc.h"
#include "qemainpanel.h"
#include "qetask.h"
#include "qethread.h"
#include "qewtedit.h"
#include "registry.h"
#include "timeout.h"
#include "windriver.h"
#include "world.h"
#include "worldtab.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// The software GL driver keeps allocations for the life of the process; the
// suppressions name only its libraries.
extern "C" const char *__lsan_default_options() {
    return "suppressions=" QE_SOURCE_DIR "/platform/rw/lsan.supp:print_suppressions=0";
}

namespace {

const std::string v2 = "#VRML V2.0 utf8\n";

// A red box authored in the left half of the view.
const std::string boxOnTheLeft = v2 + "DEF T Transform {\n"
                                      "  translation -2.5 0 0\n"
                                      "  children Shape {\n"
                                      "    appearance Appearance { material Material {\n"
                                      "      diffuseColor 1 0 0 emissiveColor 1 0 0 } }\n"
                                      "    geometry Box { size 1.5 1.5 1.5 }\n"
                                      "  }\n"
                                      "}\n";

std::vector<std::string> steps; // the observed start-up and shutdown steps

void observe(const char *step) {
    steps.push_back(step);
}

const std::vector<std::string> startUp = {"qeClearFlagById",
                                          "qeInitNickName",
                                          "qeWFinitInput",
                                          "qeThreadGlobalInit",
                                          "qeCreateQueueLocks",
                                          "qeInit",
                                          "qeInitWorldTable",
                                          "qeInitHistory",
                                          "qeInitLogClasses",
                                          "qeWinSoundInit",
                                          "srand",
                                          "qeLoadWinsock",
                                          "qeUFinitWT"};

TEST(StartUp, RunsItsStepsInOrderAndUndoesThemAll) {
    steps.clear();
    qeMainSetStepObserver(observe);
    {
        FrameRun f;
        EXPECT_EQ(steps, startUp);
        steps.clear();
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"~qeCloseWinsock", "~qeWinSoundTerm",
                                               "~qeWFtermInput", "~qeExitWorldTable",
                                               "~qeClearHistory", "~qeTerm", "~qeRenderCloseViewer",
                                               "~qeTermLogClasses", "~qeThreadGlobalTerm",
                                               "~qeDeleteQueueLocks", "~qeUFtermWT"}));
}

// The Float, "&Wall" and "&Floor" items ask the navigation, not the
// do-nothing defaults, and the navigation tells the menus of its switches.
TEST(StartUp, TheFrameAsksTheNavigationWhetherItMovesOnItsOwn) {
    qeSetMainServices(nullptr);
    qeNavSetServices(nullptr);
    const auto fallback = qeMainSvc().navGetMoveStatus;
    const auto switchesFallback = qeMainSvc().navGetCollisionAndWalk;
    qeMainRegisterFrame();
    EXPECT_NE(qeMainSvc().navGetMoveStatus, fallback);
    EXPECT_EQ(qeMainSvc().navGetMoveStatus(), 0); // no world, nothing moves
    EXPECT_NE(qeMainSvc().navGetCollisionAndWalk, switchesFallback);
    EXPECT_NE(qeNavServices().updateNavSwitchMenu, nullptr);
    qeNavSetServices(nullptr);
    qeSetMainServices(nullptr);
    qeSetFrameServices(nullptr);
}

// Navigation reads the keys the keyboard and the navigation bar set, and
// leaving a world ends its ProximitySensors: the production parts, not the
// do-nothing defaults.
TEST(StartUp, NavigationReadsTheKeysAndLeavingAWorldEndsItsProximitySensors) {
    qeSetMainServices(nullptr);
    qeNavSetServices(nullptr);
    const auto fallback = qeMainSvc().exitProximitySensors;
    qeMainRegisterFrame();
    EXPECT_NE(qeMainSvc().exitProximitySensors, fallback);
    EXPECT_EQ(qeNavServices().getKeyStateArray, qeGetKeyStateArray);
    qeSetMainServices(nullptr);
    qeSetFrameServices(nullptr);
    qeNavSetServices(nullptr);
}

TEST(StartUp, AFailedCoreStartEndsItThereIsReportedAndOnlyItsStepsAreUndone) {
    steps.clear();
    qeMainRegisterFrame();
    qeMainSetStepObserver(observe);
    QeMainServices failing{};
    failing.renderInitViewer = [] { return -1; };
    qeSetMainServices(&failing);
    FakeBrowser browser;
    NPPluginFuncs table{};
    table.size = sizeof table;
    ASSERT_EQ(NP_GetEntryPoints(&table), NPERR_NO_ERROR);
    EXPECT_EQ(NP_Initialize(&browser.funcs), NPERR_GENERIC_ERROR);
    EXPECT_EQ(steps, (std::vector<std::string>{"qeClearFlagById", "qeInitNickName", "qeWFinitInput",
                                               "qeThreadGlobalInit", "qeCreateQueueLocks", "qeInit",
                                               // the failed start-up is undone at once
                                               "~qeWFtermInput", "~qeTerm", "~qeThreadGlobalTerm",
                                               "~qeDeleteQueueLocks"}));
    steps.clear();
    EXPECT_EQ(NP_Shutdown(), NPERR_NO_ERROR); // nothing is left to release
    EXPECT_TRUE(steps.empty());
    qeMainSetStepObserver(nullptr);
    qeSetMainServices(nullptr);
    qeSetFrameServices(nullptr);
}

TEST(StartUp, ASocketLibraryThatCannotBeLoadedFailsTheStartAndIsUndone) {
    steps.clear();
    qeMainRegisterFrame();
    qeMainSetStepObserver(observe);
    QeMainServices failing{};
    failing.loadWinsock = [] { return -1; };
    qeSetMainServices(&failing);
    FakeBrowser browser;
    NPPluginFuncs table{};
    table.size = sizeof table;
    ASSERT_EQ(NP_GetEntryPoints(&table), NPERR_NO_ERROR);
    EXPECT_EQ(NP_Initialize(&browser.funcs), NPERR_GENERIC_ERROR);
    std::vector<std::string> started(startUp.begin(), startUp.end() - 1); // all but the widget kit
    ASSERT_LE(started.size(), steps.size());
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + started.size()), started);
    for (size_t i = started.size(); i < steps.size(); ++i)
        EXPECT_EQ(steps[i][0], '~') << steps[i] << ": only undoing after the failure";
    steps.clear();
    EXPECT_EQ(NP_Shutdown(), NPERR_NO_ERROR);
    EXPECT_TRUE(steps.empty());
    qeMainSetStepObserver(nullptr);
    qeSetMainServices(nullptr);
    qeSetFrameServices(nullptr);
}

TEST(StartUp, TheLoginNameBecomesTheNickNameWhileItHoldsItsDefault) {
    struct Case {
        const char *stored; // "NickName" before the start, null: never set
        std::string after;  // after it
    };
    EnvGuard user("USER", "walker");
    for (const Case &c : {Case{nullptr, "walker"}, Case{"(nik)", "walker"}, Case{"Taro", "Taro"}}) {
        TempDir store;
        qeRegSetStorePath(store.file("registry").c_str());
        qeResetPreferences();
        if (c.stored) qeSetPreference(QE_PREF_NICKNAME, c.stored);
        qeResetPreferences();
        qeMainRegisterFrame();
        {
            PluginRun run;
            char nick[64] = "";
            ASSERT_EQ(qeGetPreference(QE_PREF_NICKNAME, nick), 0);
            EXPECT_EQ(nick, c.after) << (c.stored ? c.stored : "(unset)");
        }
        qeSetFrameServices(nullptr);
        qeResetPreferences();
        qeRegSetStorePath(nullptr);
    }
}

// The share of lit (red) pixels of the picture lying in its left half; -1
// when nothing red is drawn.
// Only the 3-D view's columns count (from x0, viewWidth wide): the bars lie beside it.
double redOnTheLeft(const std::vector<uint32_t> &pixels, int width, int height, int x0 = 0,
                    int viewWidth = 0) {
    if (viewWidth <= 0) viewWidth = width - x0;
    long left = 0, all = 0;
    for (int y = 0; y < height; ++y)
        for (int x = x0; x < x0 + viewWidth && x < width; ++x) {
            uint32_t p = pixels[size_t(y) * width + x];
            if ((p & 0xFF) > 0x80 && (p >> 8 & 0xFF) < 0x40) {
                ++all;
                left += x < x0 + viewWidth / 2;
            }
        }
    return all ? double(left) / double(all) : -1.0;
}

struct Loaded : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(160, 120);
    QeInstance *inst = FrameRun::record(npp);

    bool load(const std::string &name, const std::string &text) {
        f.deliver(npp, f.write(name, text));
        return f.waitLoaded(inst);
    }
    double redOnTheLeft(const std::vector<uint32_t> &pixels, int width, int height) {
        const QeWTComponent &view = inst->mainPanel->view->head;
        return ::redOnTheLeft(pixels, width, height, view.x, view.width);
    }
    int historyLength() {
        int n = 0;
        for (QeHistory *h = qeGetOldestHistory(); h; h = qeGetNextHistory(h))
            ++n;
        return n;
    }
};

int timerCalls = 0;

TEST_F(Loaded, AWorldIsLoadedEnteredDrawnAndItsTimersRunByTheTicks) {
    EXPECT_EQ(inst->loadState, 0);
    ASSERT_TRUE(load("box.wrl", boxOnTheLeft));
    ASSERT_EQ(inst->loadState, 2);
    ASSERT_NE(inst->currentWorld, nullptr);
    EXPECT_NE(inst->currentWorld->personRoot, nullptr);
    EXPECT_EQ(qeGetWorldFromTable(inst->worldUrl), inst->currentWorld);
    ASSERT_EQ(historyLength(), 1);
    EXPECT_EQ(qeGetCurrentHistory(), inst->historyEntry);
    EXPECT_EQ(qeGetHistoryValue(inst->historyEntry), 1);
    // The line's "Loading" is no log line: it would open the "Messages"
    // window over the world, saying "Loading" after the load.
    EXPECT_FALSE(fakeLogHas(f.run->browser, {"Loading"}));
    qeSelectInstance(inst);
    EXPECT_STREQ(qeUFget3DMessage(), "") << "the message line is cleared once loaded";
    EXPECT_EQ(qeGetCriticalSection(), 0);

    int w = 0, h = 0;
    std::vector<uint32_t> picture = f.picture(npp, &w, &h);
    ASSERT_EQ(w, 160);
    EXPECT_GT(redOnTheLeft(picture, w, h), 0.99);

    // A periodic timer of the world, run on the task thread by the wake-ups.
    timerCalls = 0;
    qeLockInstanceObjects(inst);
    QeObj *top = inst->currentWorld->topObjHead->obj;
    const QeTimeOutFn count = [](QeNode *, QeObjEvent *, const char *) {
        ++timerCalls;
        return 0;
    };
    ASSERT_NE(qeAddTimeOutHandler(&top->node, nullptr, 40, QE_TIMEOUT_NATIVE,
                                  reinterpret_cast<const void *>(count), nullptr,
                                  QE_TIMEOUT_PERIODIC),
              nullptr);
    qeUnlockInstanceObjects(inst);
    f.tick(inst, 25);
    EXPECT_GE(timerCalls, 10);
    EXPECT_LE(timerCalls, 13);
    EXPECT_EQ(inst->loadState, 2);
    picture = f.picture(npp, &w, &h);
    EXPECT_GT(redOnTheLeft(picture, w, h), 0.99);
}

struct HeardEvent {
    QeObj *obj;         // the object whose handler ran
    uint32_t kind;      // the event's kind
    uintptr_t firstArg; // its first argument word
};
std::vector<HeardEvent> heard; // the world events the handlers heard, in order

void hear(QeObj *obj, QeObjEvent *event, const char *) {
    heard.push_back({obj, event->kind, event->args[0]});
}

// An event posted for the world runs on the task thread and reaches, in the
// order they were kept, the objects with a handler of its kind; a kind the
// world keeps no objects for reaches none.
TEST_F(Loaded, AWorldEventReachesTheObjectsWithHandlersOfItsKind) {
    ASSERT_TRUE(load("box.wrl", boxOnTheLeft));
    qeSelectInstance(inst);
    qeLockInstanceObjects(inst);
    QeObj *top = inst->currentWorld->topObjHead->obj;
    ASSERT_NE(top->child.head, nullptr);
    QeObj *child = top->child.head->obj;
    const void *fn = reinterpret_cast<const void *>(hear);
    for (QeObj *obj : {top, child})
        ASSERT_EQ(qeAddEventHandler(obj, nullptr, 512 | 1, QE_HANDLER_NATIVE, fn, "world", nullptr),
                  0);
    qeUnlockInstanceObjects(inst);
    const auto post = [&](uint32_t kind) {
        intptr_t words[QE_OBJ_EVENT_WORDS] = {};
        words[0] = kind; // then target, seconds, milliseconds and the arguments
        words[4] = 77;
        heard.clear();
        EXPECT_EQ(qePostEventRequest(words), 0);
        EXPECT_TRUE(f.waitIdle(inst));
    };
    post(512);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].obj, top);
    EXPECT_EQ(heard[1].obj, child);
    EXPECT_EQ(heard[1].kind, 512u);
    EXPECT_EQ(heard[1].firstArg, 77u);
    post(1);
    EXPECT_TRUE(heard.empty());
}

// The animation of the world runtime end to end: a TimeSensor that loops
// routed through a PositionInterpolator whose path lies on the right.
TEST_F(Loaded, ATimeSensorMovesTheBoxToTheRightThroughTheTicks) {
    ASSERT_TRUE(load("moving.wrl", boxOnTheLeft +
                                       "DEF Clock TimeSensor {\n"
                                       "  cycleInterval 1 loop TRUE\n"
                                       "}\n"
                                       "DEF Path PositionInterpolator {\n"
                                       "  key [0 1] keyValue [2.5 0 0, 2.5 0.5 0]\n"
                                       "}\n"
                                       "ROUTE Clock.fraction_changed TO Path.set_fraction\n"
                                       "ROUTE Path.value_changed TO T.set_translation\n"));
    ASSERT_EQ(inst->loadState, 2);
    ASSERT_EQ(historyLength(), 1);
    EXPECT_EQ(qeGetHistoryValue(inst->historyEntry), 1);
    int w = 0, h = 0;
    f.waitIdle(inst);
    std::vector<uint32_t> picture = f.picture(npp, &w, &h);
    EXPECT_GT(redOnTheLeft(picture, w, h), 0.99) << "after 0 ticks";
    f.tick(inst, 25);
    picture = f.picture(npp, &w, &h);
    double left = redOnTheLeft(picture, w, h);
    EXPECT_GE(left, 0.0);
    EXPECT_LT(left, 0.01) << "after 25 ticks";
}

TEST_F(Loaded, ABrokenWorldIsToldWithItsUrlAndStillEntered) {
    ASSERT_TRUE(load("broken.wrl", boxOnTheLeft + "Transform { children [ Shape {"));
    EXPECT_EQ(inst->loadState, 2);
    bool told = false;
    for (const std::string &box : f.run->browser.boxes())
        told = told || box.find(std::string("'") + inst->worldUrl + "'") != std::string::npos;
    EXPECT_TRUE(told) << "numbered message 1 with " << inst->worldUrl;
    EXPECT_NE(inst->currentWorld, nullptr);
    EXPECT_EQ(qeGetHistoryValue(inst->historyEntry), 1);
}

TEST_F(Loaded, WithoutAPersonTheLoadBacksOutToNoWorld) {
    TempDir home; // an installation without "person.wrl"
    EnvGuard qeHome("QE_HOME", home.path.c_str());
    ASSERT_TRUE(load("box.wrl", boxOnTheLeft));
    EXPECT_TRUE(fakeLogHas(f.run->browser, {"qeAddPersonToWorld() failed."}));
    EXPECT_EQ(inst->loadState, 1);
    EXPECT_EQ(inst->currentWorld, nullptr);
    EXPECT_EQ(qeGetWorldFromTable(inst->worldUrl), nullptr);
    qeSelectInstance(inst);
    EXPECT_EQ(qeGetCriticalSection(), 0) << "the count raised by the load is lowered";
    ASSERT_EQ(historyLength(), 1);
    EXPECT_EQ(qeGetHistoryValue(inst->historyEntry), 0) << "the entry stays unloaded";
}

TEST_F(Loaded, AKilledLoaderBacksOutInsteadOfLoadingForEver) {
    // The instance's threads are killed before its loader gets its turn.
    QeThread *blocker = qeCreateThread(
        [](QeInstance *) {
            qeThreadWaitExclusive(); // then holds exclusive use until killed
            qeThreadWait(qeThreadSelf(), QE_THREAD_IDLE, 0);
            qeThreadDoneExclusive(1);
            qeThreadExit();
        },
        inst, QE_THREAD_LOADER);
    ASSERT_NE(blocker, nullptr);
    for (int i = 0; i < 30000 && qeThreadStateOf(blocker) != QE_THREAD_IDLE; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f.deliver(npp, f.write("box.wrl", boxOnTheLeft));
    EXPECT_EQ(inst->loadState, 3);
    qeKillInstanceThreads(inst);
    ASSERT_TRUE(f.waitLoaded(inst));
    EXPECT_EQ(inst->loadState, 1);
    EXPECT_EQ(inst->currentWorld, nullptr);
    EXPECT_EQ(historyLength(), 0);
}

// Every allocation of the loader's thread failing in turn: each load ends
// loaded or backed out to no world, never left loading, nothing leaked.
TEST_F(Loaded, OutOfMemoryAnywhereInTheLoaderEndsInASteadyState) {
    static int failAt = 0;
    bool noWorld = false;
    for (failAt = 1; failAt <= 40; ++failAt) {
        NPP other = f.open(80, 60);
        QeInstance *i = FrameRun::record(other);
        std::string path = f.write("box" + std::to_string(failAt) + ".wrl", boxOnTheLeft);
        std::snprintf(i->worldUrl, sizeof i->worldUrl, "file://%s", path.c_str());
        std::snprintf(i->preparedFile, sizeof i->preparedFile, "%s", path.c_str());
        i->loadState = 3;
        ASSERT_NE(qeCreateThread(
                      [](QeInstance *in) {
                          qeFailAllocationAfter(failAt);
                          qeMainLoaderProc(in);
                      },
                      i, QE_THREAD_LOADER),
                  nullptr);
        ASSERT_TRUE(f.waitLoaded(i)) << failAt;
        EXPECT_TRUE(i->loadState == 1 || i->loadState == 2) << failAt;
        if (i->loadState == 1) {
            EXPECT_EQ(i->currentWorld, nullptr) << failAt;
        }
        noWorld = noWorld || (i->loadState == 1 && !i->historyEntry);
        f.run->destroy(other);
    }
    EXPECT_TRUE(noWorld) << "some failure came before the world was made";
}

// The URL bar shows the URL of the world on view: after each load and after
// a move through the history.
TEST_F(Loaded, TheUrlBarShowsTheWorldOnView) {
    auto shown = [&] {
        f.tick(inst, 1);
        const char *text = inst->mainPanel && inst->mainPanel->urlEdit
                               ? qeUFgetEditTextWT(inst->mainPanel->urlEdit)
                               : nullptr;
        return std::string(text ? text : "");
    };
    ASSERT_TRUE(load("a.wrl", boxOnTheLeft));
    const std::string a = inst->worldUrl;
    EXPECT_EQ(shown(), a);
    ASSERT_TRUE(load("b.wrl", boxOnTheLeft));
    EXPECT_EQ(shown(), inst->worldUrl);
    EXPECT_NE(shown(), a);
    qeSelectInstance(inst);
    qeMainMoveHistory(inst, -1);
    EXPECT_EQ(shown(), a);
}

// Once a URL was typed and sent, the bar follows the world on view again
// (back and forward); only a line being typed, not yet sent, is left alone.
TEST_F(Loaded, TheUrlBarFollowsTheWorldsAfterAUrlWasTyped) {
    auto shown = [&] {
        f.tick(inst, 1);
        const char *text = qeUFgetEditTextWT(inst->mainPanel->urlEdit);
        return std::string(text ? text : "");
    };
    ASSERT_TRUE(load("a.wrl", boxOnTheLeft));
    const std::string a = inst->worldUrl;
    ASSERT_TRUE(load("b.wrl", boxOnTheLeft));
    const std::string b = inst->worldUrl;
    EXPECT_EQ(shown(), b);
    HWND line = inst->mainPanel->urlEdit->edit;
    qeWinDriverClick(line, 5, 5);
    qeWinDriverType(f.run->display, "nowhere.wrl\n"); // asked, never delivered
    f.tick(inst, 2);
    ASSERT_EQ(GetFocus(), line);
    qeSelectInstance(inst);
    qeMainMoveHistory(inst, -1);
    EXPECT_EQ(shown(), a) << "back";
    qeWinDriverType(f.run->display, "x"); // typing again: the line is the user's
    f.tick(inst, 1);
    const std::string typing = shown();
    qeSelectInstance(inst);
    qeMainMoveHistory(inst, 1);
    EXPECT_EQ(shown(), typing) << "forward, while typing";
}

// A user who clicks the empty bar while the first world loads, and types once
// it is there, types a URL of their own: the world's URL, set meanwhile, is
// replaced by what is typed, not put ahead of it.
TEST_F(Loaded, TheUrlSetInTheBarWhileItHasTheFocusGivesWayToTyping) {
    f.tick(inst, 1);
    ASSERT_TRUE(inst->mainPanel && inst->mainPanel->urlEdit);
    HWND line = inst->mainPanel->urlEdit->edit;
    qeWinDriverClick(line, 5, 5);
    ASSERT_TRUE(load("a.wrl", boxOnTheLeft));
    f.tick(inst, 1);
    ASSERT_EQ(GetFocus(), line);
    ASSERT_STREQ(qeUFgetEditTextWT(inst->mainPanel->urlEdit), inst->worldUrl);
    qeWinDriverType(f.run->display, "b.wrl");
    f.tick(inst, 1);
    char typed[256] = "";
    GetWindowTextA(line, typed, sizeof typed);
    EXPECT_STREQ(typed, "b.wrl");
}

TEST_F(Loaded, BackAndForwardShowTheLoadedWorldsAgainWithoutLoading) {
    ASSERT_TRUE(load("a.wrl", boxOnTheLeft));
    QeWorld *a = inst->currentWorld;
    QeHistory *aEntry = inst->historyEntry;
    ASSERT_TRUE(load("b.wrl", boxOnTheLeft));
    QeWorld *b = inst->currentWorld;
    ASSERT_NE(a, b);
    ASSERT_EQ(historyLength(), 2);
    size_t requests = f.run->browser.getUrlCount();

    qeSelectInstance(inst);
    qeMainMoveHistory(inst, -1);
    EXPECT_EQ(inst->currentWorld, a) << "the same record, not a reload";
    EXPECT_EQ(inst->historyEntry, aEntry);
    EXPECT_EQ(inst->loadState, 2);
    EXPECT_EQ(inst->loaderThread, nullptr);
    qeMainMoveHistory(inst, -1); // already the oldest: nothing
    EXPECT_EQ(inst->currentWorld, a);
    qeMainMoveHistory(inst, 1);
    EXPECT_EQ(inst->currentWorld, b);

    // Ignored while the critical-section count is raised.
    qeSetCriticalSection(1);
    qeMainMoveHistory(inst, -1);
    EXPECT_EQ(inst->currentWorld, b);
    qeSetCriticalSection(0);
    f.tick(inst, 1);
    EXPECT_EQ(f.run->browser.getUrlCount(), requests) << "no URL was asked for";
}

std::vector<QeWorld *> worldsLeft; // the current world at each leave of a shared world

// A world that comes, however it was asked for (the URL bar, an anchor, the
// colour room: none of them leaves the world on view first), leaves the
// world on view before the load: its person updates end and its shared world
// is left, so that it says goodbye and is entered afresh when the history
// comes back to it. Back and forward leave each world once.
TEST_F(Loaded, AWorldThatComesLeavesTheWorldOnViewFirst) {
    ASSERT_TRUE(load("a.wrl", boxOnTheLeft));
    QeWorld *a = inst->currentWorld;
    const QeMainServices registered = qeMainSvc();
    QeMainServices s{};
    s.exitSharedWorld = [](QeInstance *i) { worldsLeft.push_back(i->currentWorld); };
    qeSetMainServices(&s);
    worldsLeft.clear();
    ASSERT_TRUE(load("b.wrl", boxOnTheLeft));
    QeWorld *b = inst->currentWorld;
    EXPECT_EQ(worldsLeft, std::vector<QeWorld *>{a});
    qeSelectInstance(inst);
    qeMainMoveHistory(inst, -1);
    qeMainMoveHistory(inst, 1);
    EXPECT_EQ(worldsLeft, (std::vector<QeWorld *>{a, b, a}));
    qeSetMainServices(nullptr);
    qeSetMainServices(&registered);
}

// Opening a URL again replaces the older copy of its world in the table,
// which nothing could show any more; many worlds keep only the newest ones,
// and going back to one dropped loads it again.
TEST_F(Loaded, TheWorldTableKeepsOneCopyOfAURLAndOnlyTheNewestWorlds) {
    ASSERT_TRUE(load("a.wrl", boxOnTheLeft));
    const std::string aUrl = inst->worldUrl;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(load("a.wrl", boxOnTheLeft)) << i;
        ASSERT_EQ(qeGetWorldTableCount(), 1) << i;
    }
    EXPECT_EQ(qeGetWorldFromTable(aUrl.c_str()), inst->currentWorld);

    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(load("w" + std::to_string(i) + ".wrl", boxOnTheLeft)) << i;
    EXPECT_EQ(qeGetWorldTableCount(), 16);
    EXPECT_EQ(qeGetWorldFromTable(aUrl.c_str()), nullptr) << "the oldest went";
    EXPECT_EQ(qeGetWorldFromTable(inst->worldUrl), inst->currentWorld);
}

TEST_F(Loaded, AnUnloadedWorldIsAskedForAgainAndLoadsIntoItsEntry) {
    ASSERT_TRUE(load("a.wrl", boxOnTheLeft));
    QeHistory *entry = inst->historyEntry;
    std::string url = inst->worldUrl;
    qeSelectInstance(inst);
    ASSERT_EQ(qeMainUnloadWorld(inst), 0);
    EXPECT_EQ(inst->loadState, 1);
    EXPECT_EQ(inst->historyMove, 1);
    EXPECT_EQ(inst->currentWorld, nullptr);
    EXPECT_EQ(qeGetWorldFromTable(url.c_str()), nullptr);
    EXPECT_EQ(qeMainUnloadWorld(inst), -1) << "no world left to unload";

    // The frame's request reaches the browser as an open of the same URL.
    f.tick(inst, 2);
    std::vector<FakeGetUrl> asked = f.run->browser.getUrls();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().url, url);

    f.deliver(npp, f.dir.file("a.wrl"));
    ASSERT_TRUE(f.waitLoaded(inst));
    EXPECT_EQ(inst->loadState, 2);
    EXPECT_EQ(inst->historyEntry, entry) << "the same history entry";
    EXPECT_EQ(historyLength(), 1);
    EXPECT_EQ(qeGetHistoryValue(entry), 1);
    EXPECT_EQ(inst->historyMove, 0);
}

TEST_F(Loaded, TheNavigationTypeIsTheFirstKnownTypeOfTheNavigationInfo) {
    ASSERT_TRUE(load("a.wrl", boxOnTheLeft));
    QeWorld *world = inst->currentWorld;
    struct Case {
        std::vector<const char *> types;
        int type;
    };
    const Case cases[] = {{{"FOO", "EXAMINE"}, 1}, {{"FOO"}, 0}, {{"FLY"}, 2},
                          {{"NONE"}, 3},           {{}, 0},      {{"WALK", "FLY"}, 0}};
    qeSelectInstance(inst);
    qeLockInstanceObjects(inst);
    for (const Case &c : cases) {
        QeMFString &t = world->navigationInfo.type;
        for (int32_t i = 0; i < t.count; ++i)
            qeFree(t.values[i]);
        qeFree(t.values);
        t.count = static_cast<int32_t>(c.types.size());
        t.values = t.count ? qeNew<QeSFString>(c.types.size()) : nullptr;
        for (size_t i = 0; i < c.types.size(); ++i)
            t.values[i] = qeStrdup(c.types[i]);
        world->navigationType = -1;
        qeMainEnterWorld(inst);
        EXPECT_EQ(world->navigationType, c.type) << (c.types.empty() ? "(none)" : c.types[0]);
    }
    qeUnlockInstanceObjects(inst);
}

TEST_F(Loaded, AnObjectMovedFromAnotherThreadWaitsForTheWorldsObjects) {
    ASSERT_TRUE(load("a.wrl", boxOnTheLeft));
    QeObj *box = inst->currentWorld->topObjHead ? inst->currentWorld->topObjHead->obj : nullptr;
    ASSERT_NE(box, nullptr);
    const QeSFVec3f by = {1, 0, 0};
    // The holder of the objects moves it at once: the lock is not taken twice.
    qeLockInstanceObjects(inst);
    EXPECT_EQ(diriSetObjTranslationAndSend(box, &by, QE_COORD_WORLD, 1), 0);
    QeRotateTrans rt;
    const float held = getQeObjWRT(&rt, box)->t.x;
    // Another thread's move waits until the objects are given back.
    std::atomic<bool> moved{false};
    std::thread mover([&] {
        diriSetObjTranslationAndSend(box, &by, QE_COORD_WORLD, 1);
        moved = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(moved) << "moved while the objects were held";
    EXPECT_EQ(getQeObjWRT(&rt, box)->t.x, held);
    qeUnlockInstanceObjects(inst);
    mover.join();
    EXPECT_TRUE(moved);
    EXPECT_NEAR(getQeObjWRT(&rt, box)->t.x, held + 1, 1e-5);
}

TEST_F(Loaded, AFailedClearOfTheSharedObjectsIsLoggedAndStopsTheExit) {
    ASSERT_TRUE(load("a.wrl", boxOnTheLeft));
    const QeMainServices registered = qeMainSvc(); // the frame's parts stay registered
    QeMainServices s{};
    s.clearActiveObjList = [](QeWorld *) { return -1; };
    qeSetMainServices(&s);
    qeSelectInstance(inst);
    EXPECT_EQ(qeMainExitWorld(inst), -1);
    EXPECT_TRUE(
        fakeLogHas(f.run->browser, {"qeMainExitWorld : fail to clear the active object table."}));
    qeSetMainServices(nullptr);
    qeSetMainServices(&registered);
    EXPECT_EQ(qeMainExitWorld(inst), 0);
}

} // namespace

// A bookmark of another world: this one is left, the other loaded, and its eye
// starts at the bookmark's view, even though the bookmark went meanwhile.
TEST_F(Loaded, ABookmarkOfAnotherWorldLoadsItAtTheBookmarksView) {
    ASSERT_TRUE(load("a.wrl", boxOnTheLeft));
    const std::string other = f.write("b.wrl", boxOnTheLeft);
    qeSelectInstance(inst);
    qeLockInstanceObjects(inst);
    const char *title = qeAddBookmark(inst->currentWorld);
    qeUnlockInstanceObjects(inst);
    ASSERT_NE(title, nullptr);
    const int index = qeGetBookmarkNum() - 1;
    QeBookmark *b = qeGetBookmarkEntry(index, nullptr);
    qeFree(b->url);
    b->url = qeStrdup(("file://" + other).c_str());
    QeRotateTrans view;
    const QeSFRotation turn = {0, 1, 0, 0.5f};
    qeGFconvQeSFRotationToQeRotateTrans(&turn, &view);
    view.t = {1, 0.5f, 6};
    b->view = view;
    ASSERT_EQ(qeGoToBookmark(index), 0);
    ASSERT_EQ(qeRemoveBookmark(index), 0);
    f.tick(inst, 2);
    std::vector<FakeGetUrl> asked = f.run->browser.getUrls();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().url, "file://" + other);
    f.deliver(npp, other);
    ASSERT_TRUE(f.waitLoaded(inst));
    qeSelectInstance(inst);
    QeRotateTrans eye;
    getQeObjWRT(&eye, qeGetActiveCamera(inst->currentWorld));
    EXPECT_NEAR(eye.t.x, 1, 1e-4);
    EXPECT_NEAR(eye.t.y, 0.5, 1e-4);
    EXPECT_NEAR(eye.t.z, 6, 1e-4);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(eye.r.m[k], view.r.m[k], 1e-4) << k;
}
