// Tests of the multi-user window in a running plug-in connected to our
// loopback test server: showing and docking, the people count, sleep and
// wake with the avatar's gesture buttons, the chat line going out and coming
// in (log, speech labels, limits), the chat log menu and file, and the
// people menu.
#include "qemuwin.h"

#include "activeobj.h"
#include "codec.h"
#include "camera.h"
#include "diriserver_fake.h"
#include "framerun_fake.h"
#include "frontend.h"
#include "funmf.h"
#include "qedict.h"
#include "qeproto.h"
#include "instance.h"
#include "message.h"
#include "msgtable.h"
#include "objfind.h"
#include "objtrans.h"
#include "vrml.h"
#include "qeactpanel.h"
#include "qealloc.h"
#include "qeclock.h"
#include "qecustbtn.h"
#include "qediri.h"
#include "qediri_fake.h"
#include "qedirichat.h"
#include "qedirisend.h"
#include "qediriupcall.h"
#include "qelabelwin.h"
#include "qemainchat.h"
#include "qemaincmd.h"
#include "qemainmenu.h"
#include "qert.h"
#include "qevec.h"
#include "qewtbutton.h"
#include "qewtedit.h"
#include "qewtframe.h"
#include "qewtimgbtn.h"
#include "qewtlabel.h"
#include "qewtlogwin.h"
#include "qewtmenu.h"
#include "windialog.h"
#include "windriver.h"
#include "tempdir_fake.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string box = "#VRML V2.0 utf8\n"
                        "Shape { geometry Box { size 1 1 1 } }\n"
                        // An avatar whose posture field its gestures set, and
                        // that shows its attribute.
                        "PROTO Avatar [ exposedField SFString posture \"standing\"\n"
                        "  exposedField SFString dazuAvatarAttribute \"\" ]\n"
                        "{ Transform { children [ Anchor { description IS posture }\n"
                        "  Anchor { description IS dazuAvatarAttribute } ] } }\n"
                        "Avatar { }\n";

// What the speech labels were asked, in order.
std::vector<std::string> spoken;
int labelMade = 0; // a label exists once made (one speaker in these tests)

struct MultiUser : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(400, 300);
    QeInstance *inst = FrameRun::record(npp);
    DiriTestServer server{DiriRole::World};
    QeWorld *world = nullptr;
    QeObj *bob = nullptr;

    void SetUp() override {
        ASSERT_TRUE(f.openWorld(npp, "box.wrl", box));
        world = inst->currentWorld;
        QeDiriHost h = qeDIRIhost();
        h.userName = [](char *out, int size) { std::snprintf(out, size_t(size), "guest"); };
        qeDIRIsetHost(&h);
        spoken.clear();
        labelMade = 0;
        QeSpeechLabelHost labels{};
        labels.find = [](QeObj *, int) -> void * { return labelMade ? &labelMade : nullptr; };
        labels.retext = [](void *, const char *text, int ms) {
            spoken.push_back("retext " + std::string(text) + " " + std::to_string(ms));
        };
        labels.create = [](QeObj *, const char *text, int kind, int anchoring, int flag,
                           int ms) -> void * {
            spoken.push_back("create " + std::string(text) + " " + std::to_string(kind) +
                             std::to_string(anchoring) + std::to_string(flag) + " " +
                             std::to_string(ms));
            labelMade = 1;
            return &labelMade;
        };
        qeUFsetSpeechLabelHost(&labels);
        ASSERT_TRUE(qeDIRIconnectToTestServer(server, world));
        QeId me = 500;
        ASSERT_EQ(qeObjAssignId(world->personRoot, &me), 0);
        bob = qeDIRInewTestObject(world, 601);
        qeSetQeObjName(bob, "bob");
        qeAddActiveObj(bob);
        f.tick(inst, 2);
        qeSelectInstance(inst);
    }
    void TearDown() override {
        qeSelectInstance(inst);
        qeDIRIExit();
        qeUFsetSpeechLabelHost(nullptr);
    }
    QeMultiUser *mu() { return inst->multiUser; }
    RECT rectOf(QeWTComponent *c) {
        RECT r{};
        GetWindowRect(c->window, &r);
        return r;
    }
    std::string labelText(QeWTLabel *label) {
        char text[64] = "";
        GetWindowTextA(label->inner, text, sizeof text);
        return text;
    }
    std::vector<std::string> chatLines() {
        std::vector<std::string> out;
        for (QeTextPara *p = mu()->chatLog->block->first; p; p = p->next)
            out.push_back(p->text);
        return out;
    }
    // A click on a button through the display, as the mouse gives it.
    void click(QeWTComponent *c) {
        RECT r = rectOf(c);
        QeWinDisplay *d = qeWinDisplayOf(c->window);
        qeWinInputMouse(d, WM_LBUTTONDOWN, r.left + 2, r.top + 2);
        qeWinInputMouse(d, WM_LBUTTONUP, r.left + 2, r.top + 2);
        f.tick(inst, 1);
        qeSelectInstance(inst);
    }
    void click(QeWTImageButton *b) { click(&b->head); }
    void click(QeWTButton *b) { click(&b->head); }
    // The packets the server captured from this client, as strings.
    static std::vector<std::string> packetsOf(const std::vector<DiriCapture> &captures) {
        std::vector<std::string> out;
        for (const DiriCapture &c : captures)
            if (c.what == "packet") out.emplace_back(c.bytes.begin(), c.bytes.end());
        return out;
    }
    std::vector<std::string> packets() { return packetsOf(server.captures()); }
    // Waits until a packet holding part came.
    bool sent(const std::string &part) {
        return server.waitFor([&](const std::vector<DiriCapture> &c) {
            for (const std::string &p : packetsOf(c))
                if (p.find(part) != std::string::npos) return true;
            return false;
        });
    }
    bool neverSent(const std::string &part) {
        for (const std::string &p : packets())
            if (p.find(part) != std::string::npos) return false;
        return true;
    }
    // The avatar object (a new one when null) carrying the gesture buttons
    // of the definition.
    void giveAvatar(const char *definition, QeObj *avatar = nullptr) {
        if (!avatar) avatar = qeDIRInewTestObject(world, 0);
        QeMFString action{};
        qeGFaddMFString(&action, qeStrdup(definition));
        QeCustomActionPanelList *list = nullptr;
        ASSERT_EQ(qeGFcreateQeCustomActionPanelList(&list, &action, world->ownUrlHash, "test"), 0);
        qeGFclearMFString(&action);
        ASSERT_EQ(qeGFsetQeCustomActionPanelListInQeObjExtension(avatar, list), 0);
        world->avatarObj = avatar;
        f.tick(inst, 1);
        qeSelectInstance(inst);
    }
    std::vector<QeCustomActionButton *> customButtons() {
        std::vector<QeCustomActionButton *> out;
        for (slist *c = mu()->customButtons ? mu()->customButtons->buttons : nullptr; c; c = c->next)
            out.push_back(static_cast<QeCustomActionButton *>(c->data));
        return out;
    }
};

TEST_F(MultiUser, ConnectingShowsTheWindowDockedAtTheFrameWithThePeopleCount) {
    ASSERT_NE(mu()->frame, nullptr);
    QeWTComponent *w = &mu()->frame->head;
    EXPECT_TRUE(IsWindowVisible(w->window));
    char title[64] = "";
    GetWindowTextA(w->window, title, sizeof title);
    EXPECT_STREQ(title, "MultiUser Window");
    const RECT r = rectOf(w), frame = rectOf(inst->frame);
    EXPECT_EQ(r.right - r.left, 247);
    EXPECT_EQ(r.bottom - r.top, 235);
    EXPECT_EQ(r.left, frame.right) << "RightTopOutside of the plug-in's frame";
    EXPECT_EQ(r.top, frame.top);
    EXPECT_EQ(labelText(mu()->people), "--- people");
    world->peopleCount = 7;
    qeUFupdatePeopleCount();
    EXPECT_EQ(labelText(mu()->people), "  7 people");
    EXPECT_EQ(labelText(mu()->title), " box.wrl ");
    inst->currentWorld = nullptr;
    qeUFupdatePeopleCount();
    EXPECT_EQ(labelText(mu()->people), "--- people") << "no world";
    inst->currentWorld = world;
    qeDIRIExit();
    f.tick(inst, 1);
    EXPECT_FALSE(IsWindowVisible(w->window)) << "hidden when the connection ends";
}

TEST_F(MultiUser, SleepGreysTheGestureButtonsAndTellsTheServerWakeUndoesIt) {
    const int chatBefore = mu()->chatLog->head.height;
    giveAvatar("DazuActionPanel: Wave,zezezaroruv:Hello,,Wave,; Nod,,nodding,yes,Local;");
    auto buttons = customButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(mu()->actionPanel->head.height, 32 + 45) << "the row of gesture buttons";
    EXPECT_EQ(mu()->chatLog->head.height, chatBefore - 45);
    click(mu()->sleep);
    EXPECT_EQ(qeUFisSleepOn(), 1);
    for (QeCustomActionButton *b : buttons)
        EXPECT_EQ(b->button->enabled, 0) << b->name;
    EXPECT_EQ(mu()->wake->enabled, 1);
    EXPECT_EQ(mu()->sleep->enabled, 0);
    ASSERT_TRUE(sent("sleep:1 "));
    click(mu()->wake);
    EXPECT_EQ(qeUFisSleepOn(), 0);
    EXPECT_EQ(buttons[0]->button->enabled, 1);
    ASSERT_TRUE(sent("sleep:0 "));
    // In order: code 5, "sleep:1 ", code 4, "sleep:0 ".
    std::vector<std::string> order;
    for (const std::string &p : packets()) {
        if (p.size() == 18 && p[12] == 7) order.push_back("code " + std::to_string(int(p.back())));
        if (p.find("sleep:1 ") != std::string::npos) order.push_back("sleep:1");
        if (p.find("sleep:0 ") != std::string::npos) order.push_back("sleep:0");
    }
    const std::vector<std::string> wanted = {"code 5", "sleep:1", "code 4", "sleep:0"};
    ASSERT_GE(order.size(), wanted.size());
    EXPECT_EQ(std::vector<std::string>(order.end() - 4, order.end()), wanted);
    // Another avatar: the row goes and the chat gets its height back.
    world->avatarObj = nullptr;
    f.tick(inst, 1);
    EXPECT_EQ(mu()->customRow, nullptr);
    EXPECT_EQ(mu()->chatLog->head.height, chatBefore);
}

TEST_F(MultiUser, ARemoteGestureIsSentAndALocalOneIsNot) {
    giveAvatar("DazuActionPanel: Wave,zezezaroruv:Hello,,Waving,; Nod,,nodding,yes,Local;");
    auto buttons = customButtons();
    ASSERT_EQ(buttons.size(), 2u);
    click(buttons[1]->button);
    const size_t afterLocal = packets().size();
    click(buttons[0]->button);
    ASSERT_TRUE(sent("Waving"));
    EXPECT_TRUE(sent("dazuAvatarPosture"));
    EXPECT_TRUE(neverSent("nodding")) << "a Local gesture stays here";
    EXPECT_EQ(packets().size(), afterLocal + 1);
}

// The string field of that name of a PROTO instance's object; "?" when it has none.
std::string protoField(QeObj *o, const char *name) {
    int type = 0;
    void *value = nullptr;
    if (!o || !o->node.protoInstance ||
        qeGFmapGettingNodeFieldInProtoInstance(o->node.protoInstance, qeRegisterWord(name), &type,
                                               &value) != 0 ||
        type != qeGEsfString || !value)
        return "?";
    return static_cast<const char *>(value);
}

// The world's PROTO avatar, whose posture is "standing" until a gesture.
QeObj *protoAvatarOf(QeWorld *world) {
    QeObj *avatar = nullptr;
    QeTopObjList *cursor = world->topObjHead;
    while (QeObj *o = qeGetNextTopObject(&cursor))
        if (protoField(o, "posture") == "standing") avatar = o;
    return avatar;
}

// A gesture sets the avatar's own field of its event name; a Remote one is
// sent as well, a Local one is not.
TEST_F(MultiUser, AGestureSetsTheAvatarsFieldARemoteOneIsSentToo) {
    auto posture = [](QeObj *o) { return protoField(o, "posture"); };
    QeObj *avatar = protoAvatarOf(world);
    ASSERT_NE(avatar, nullptr);
    giveAvatar("DazuActionPanel: Sit,,posture,sitting,Local; Wave,,posture,waving,;", avatar);
    auto buttons = customButtons();
    ASSERT_EQ(buttons.size(), 2u);
    click(buttons[0]->button);
    EXPECT_EQ(posture(avatar), "sitting");
    click(buttons[1]->button);
    EXPECT_EQ(posture(avatar), "waving");
    ASSERT_TRUE(sent("waving"));
    EXPECT_TRUE(neverSent("sitting")) << "a Local gesture stays here";
}

// An avatar that is a PROTO instance (its object typed as its body's first
// node) takes the attribute into its own field: the user's own as they sleep
// and wake, another's as the server tells it.
TEST_F(MultiUser, APrototypeAvatarShowsItsSleepAndWakeAttribute) {
    QeObj *avatar = protoAvatarOf(world);
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(avatar->node.vrmlType, qeGEvrmlPROTO);
    giveAvatar("DazuActionPanel: Wave,,posture,waving,;", avatar);
    click(mu()->sleep);
    EXPECT_EQ(protoField(avatar, "dazuAvatarAttribute"), "sleep:1 ");
    click(mu()->wake);
    EXPECT_EQ(protoField(avatar, "dazuAvatarAttribute"), "sleep:0 ");

    world->avatarObj = nullptr;
    QeId id = 602;
    ASSERT_EQ(qeObjAssignId(avatar, &id), 0);
    qeAddActiveObj(avatar);
    for (const char *told : {"sleep:1 color:0 0 1", "sleep:0 color:0 0 1"}) {
        uint8_t buf[DIRI_MAX_PACKET] = {};
        diriPackHeader(buf, sizeof buf, 0, 1, 77);
        diriPackApplHeader(buf, sizeof buf, 602);
        const int n = diriPackAvatarAttribute(buf, sizeof buf, told);
        ASSERT_GT(n, 0);
        EXPECT_EQ(diriUpcallAvatarAttribute(buf, n), 0) << told;
        EXPECT_EQ(protoField(avatar, "dazuAvatarAttribute"), told);
    }
}

TEST_F(MultiUser, TypedChatIsLoggedAndSentAndOthersSpeakOverTheirAvatars) {
    EXPECT_EQ(qeUFgetEditLimitWT(mu()->input), diriGetMaxTextLength() - 5 - 3);
    qeUFsetEditTextWT(mu()->input, "hi");
    qeUFpostEventWT(&mu()->input->head, 0, QE_WT_EV_ENTER, 13);
    EXPECT_EQ(chatLines(), (std::vector<std::string>{"guest: hi"}));
    ASSERT_TRUE(sent("guest: hi"));
    qeUFchatAddText(world->personRoot, "guest: mine");
    qeUFchatAddText(bob, "bob: hello");
    qeUFchatAddText(bob, "bob: again");
    EXPECT_TRUE(spoken.empty()) << "shown at the tick";
    f.tick(inst, 1);
    EXPECT_EQ(chatLines().back(), "bob: again");
    EXPECT_EQ(spoken, (std::vector<std::string>{"create bob: hello 211 5000",
                                                "retext bob: again 5000"}));
}

// The object labels of the frame itself: another's line stands over its
// avatar for five seconds, the next one takes that label over, the user's
// own line gets none.
TEST_F(MultiUser, AnothersLineStandsOverItsAvatarAndItsNextLineRetextsIt) {
    qeLabelWinRegisterSpeech();
    QeSFVec3f ahead{0, 0, 0};
    setQeObjTranslation(bob, &ahead);
    auto text = [](const QeLabel *l) { return std::string(l->block->first->text); };
    auto labelsOf = [&](QeObj *o) {
        int n = 0;
        for (QeLabel *l = inst->labels; l; l = l->next)
            n += l->object == o;
        return n;
    };
    qeUFchatAddText(world->personRoot, "guest: mine");
    qeUFchatAddText(bob, "bob: hello");
    f.tick(inst, 1);
    qeSelectInstance(inst);
    EXPECT_EQ(labelsOf(world->personRoot), 0) << "the user's own line";
    QeLabel *label = qeLabelWinFind(bob, QE_MU_SPEECH_KIND);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(text(label), "bob: hello");
    EXPECT_EQ(label->anchoring, QE_ANCHOR_TOP);
    EXPECT_EQ(label->flags, QE_LABEL_FOLLOW | QE_LABEL_TIMED);
    EXPECT_EQ(label->expiresMs, qeClockMs() + 5000);
    EXPECT_GT(label->width, 0);
    FrameRun::nowMs += 4000;
    qeUFchatAddText(bob, "bob: and a longer line again");
    f.tick(inst, 1);
    qeSelectInstance(inst);
    EXPECT_EQ(labelsOf(bob), 1);
    EXPECT_EQ(qeLabelWinFind(bob, QE_MU_SPEECH_KIND), label);
    EXPECT_EQ(text(label), "bob: and a longer line again");
    EXPECT_EQ(label->expiresMs, qeClockMs() + 5000) << "five seconds from the new line";
    FrameRun::nowMs += 5001;
    qeLabelWinUpdateAll();
    EXPECT_EQ(labelsOf(bob), 0) << "its time is over";
}

// The private chat's buttons: Request asks the partner again and waits (the
// second wait too for a partner who had refused), End stops waiting with its
// line in the chat window and tells the partner, once: the window's close
// after it says nothing more. Without a partner Request does nothing.
TEST_F(MultiUser, ThePrivateChatButtonsAskThePartnerAgainAndStopWaiting) {
    QePrivateChat *chat = inst->privateChat;
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(mu()->chatRequest, nullptr);
    ASSERT_NE(mu()->chatEnd, nullptr);
    auto requestsIn = [](const std::vector<std::string> &packets) {
        size_t n = 0;
        for (const std::string &p : packets)
            n += p.find("%%REQ") != std::string::npos;
        return n;
    };
    auto requests = [&] { return requestsIn(packets()); };
    click(mu()->chatRequest);
    EXPECT_EQ(chat->state, 1) << "nobody to ask";
    EXPECT_EQ(requests(), 0u);
    qeUFopenPrivateChat(bob); // asks once itself
    ASSERT_TRUE(sent("%%REQ"));
    const struct {
        int refused;        // the partner had ended or refused
        int state, state2;  // the waits after Request
    } cases[] = {{0, 2, 1}, {1, 2, 2}};
    size_t asked = requests();
    for (const auto &c : cases) {
        qeUFsetPrivateChatState(1);
        qeUFsetPrivateChatState2(1);
        inst->chatPartner->flag = c.refused;
        click(mu()->chatRequest);
        ++asked;
        EXPECT_TRUE(server.waitFor([&](const std::vector<DiriCapture> &captured) {
            return requestsIn(packetsOf(captured)) >= asked;
        })) << c.refused;
        EXPECT_EQ(chat->state, c.state) << c.refused;
        EXPECT_EQ(chat->state2, c.state2) << c.refused;
        EXPECT_EQ(inst->chatPartner->flag, 0) << "asked again";
    }
    click(mu()->chatEnd);
    EXPECT_EQ(chat->state, 1);
    EXPECT_EQ(chat->state2, 1);
    char ended[256] = "";
    ASSERT_EQ(qeGFgetMessage(306, ended, sizeof ended), 0);
    f.tick(inst, 1);
    ASSERT_NE(chat->text->block->last, nullptr);
    EXPECT_STREQ(chat->text->block->last->text, ended);
    EXPECT_EQ(requests(), asked) << "End asks nothing";
    auto endsIn = [](const std::vector<std::string> &packets) {
        size_t n = 0;
        for (const std::string &p : packets)
            n += p.find("%%END") != std::string::npos;
        return n;
    };
    EXPECT_TRUE(server.waitFor([&](const std::vector<DiriCapture> &captured) {
        return endsIn(packetsOf(captured)) >= 1;
    })) << "the partner is told";
    qeUFclosePrivateChat(chat->frame);
    server.waitFor([](const std::vector<DiriCapture> &) { return false; }, 300);
    EXPECT_EQ(endsIn(packets()), 1u) << "told once";
}

// With "Verbose" on, the people count and each chat line are logged in the
// user's words (a line as the chat log shows it, its speaker named once), as
// notes: kept in the Messages window without raising it over the world. A
// count shown again unchanged is not told again.
std::vector<std::pair<std::string, int>> logLines; // each line, and 1 for a note

TEST_F(MultiUser, VerboseLinesAreInTheUsersWordsAndRaiseNoWindow) {
    const QeFrontEnd saved = qeFrontEndInForce();
    QeFrontEnd fe = saved;
    fe.logWinAppendText = [](const char *text) {
        logLines.push_back({text, qeLogAppendingNote()});
        return 0;
    };
    const QeVerboseSource verbose = qeVerboseSourceInForce();
    logLines.clear();
    qeSetFrontEnd(&fe);
    qeSetVerboseSource([] { return 1; });
    world->peopleCount = 2;
    qeUFupdatePeopleCount();
    qeUFupdatePeopleCount(); // shown again, as an entry shows it with the window and the status list
    qeUFchatAddText(bob, "bob: hello");
    qeSetVerboseSource(verbose);
    qeSetFrontEnd(&saved);
    EXPECT_EQ(logLines, (std::vector<std::pair<std::string, int>>{
                            {"People in the shared world: 2", 1}, {"bob: hello", 1}}));
}

TEST_F(MultiUser, TheChatLogKeepsItsLastParagraphsAndCutsALongText) {
    for (int i = 0; i < 10000; ++i)
        qeUFchatAddText(bob, ("line " + std::to_string(i)).c_str());
    qeUFchatAddText(bob, std::string(40000, 'x').c_str());
    qeSelectInstance(inst);
    qeUFshowWaitingChat(inst);
    const auto lines = chatLines();
    EXPECT_EQ(lines.size(), 300u);
    EXPECT_EQ(lines[lines.size() - 2], "line 9999");
    EXPECT_EQ(lines.back().size(), 30000u);
}

TEST_F(MultiUser, PasteNeedsASelectingLogAndTextOnTheClipboard) {
    QeWTMenuNode *paste = mu()->chatItems[QE_MU_PASTE];
    const struct {
        int selectMode;
        const char *clipboard;
        bool enabled;
    } cases[] = {{1, "text", true}, {2, "text", false}, {1, "", false}, {0, "text", false}};
    for (const auto &c : cases) {
        mu()->chatLog->selectMode = c.selectMode;
        qeWinSetClipboardText(c.clipboard);
        qeUFupdateChatMenu(inst);
        EXPECT_EQ(qeUFisMenuNodeEnabledWT(paste), c.enabled) << c.selectMode << c.clipboard;
    }
}

// The save dialog as a test answers it: the path proposed, and the path
// typed with OK, or Cancel when none is given.
struct FileAnswer {
    std::string proposed;
    std::string path;
} fileAnswer;

int fileHook(QeWinDisplay *d, HWND dialog, void *) {
    char text[512] = "";
    GetDlgItemTextA(dialog, 1152, text, sizeof text);
    fileAnswer.proposed = text;
    if (!fileAnswer.path.empty()) SetDlgItemTextA(dialog, 1152, fileAnswer.path.c_str());
    PostMessageA(dialog, WM_COMMAND, fileAnswer.path.empty() ? IDCANCEL : IDOK, 0);
    qeWinDriverPumpIdle(d, qeWinNow(d));
    return 0;
}

// Start Log asks where the log goes: a cancel starts nothing; the chosen file
// begins with the header and is proposed again next time.
TEST_F(MultiUser, TheChatLogFileBeginsWithItsHeaderOfAFullYear) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 9;
    when.tm_min = 7;
    when.tm_sec = 2;
    EXPECT_EQ(qeUFchatLogHeader(&when), "*** Vereze Rerudez Chat Log 2024/ 3/ 5  9: 7: 2 ***");
    when.tm_year = 1998 - 1900;
    EXPECT_EQ(qeUFchatLogHeader(&when), "*** Vereze Rerudez Chat Log 1998/ 3/ 5  9: 7: 2 ***");
    const std::string path = (f.dir.path / "chat.log").string();
    qeWinSetModalHook(f.run->display, fileHook, nullptr);
    fileAnswer = {};
    EXPECT_EQ(qeUFstartChatLog(inst, &when), -1) << "cancelled";
    EXPECT_EQ(fileAnswer.proposed, "*.log") << "in the snapshot folder";
    EXPECT_EQ(mu()->chatLog->logging, 0);
    fileAnswer.path = path;
    ASSERT_EQ(qeUFstartChatLog(inst, &when), 0);
    qeUFupdateChatMenu(inst);
    EXPECT_FALSE(qeUFisMenuNodeEnabledWT(mu()->chatItems[QE_MU_START_LOG]));
    EXPECT_TRUE(qeUFisMenuNodeEnabledWT(mu()->chatItems[QE_MU_END_LOG]));
    qeUFchatAddText(bob, "bob: logged");
    qeUFshowWaitingChat(inst);
    qeUFendChatLog(inst);
    qeUFchatAddText(bob, "bob: not logged");
    qeUFshowWaitingChat(inst);
    std::ifstream in(path);
    std::string first, second, third;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "*** Vereze Rerudez Chat Log 1998/ 3/ 5  9: 7: 2 ***");
    EXPECT_EQ(second, "bob: logged");
    EXPECT_FALSE(std::getline(in, third));
    fileAnswer.path.clear();
    EXPECT_EQ(qeUFstartChatLog(inst, &when), -1);
    EXPECT_EQ(fileAnswer.proposed, "chat.log") << "the file chosen last";
    qeWinSetModalHook(f.run->display, nullptr, nullptr);
}

TEST_F(MultiUser, AWindowMovedNearTheFrameSnapsToIt) {
    QeWTComponent *w = &mu()->frame->head;
    const RECT frame = rectOf(inst->frame);
    const struct {
        int dx, dy;      // where the user left it, from the frame's right top corner
        int left, top;   // where it ends, from the same corner
    } cases[] = {{10, 12, 0, 0}, {-8, 100, 0, 100}, {50, 5, 50, 5}};
    for (const auto &c : cases) {
        SetWindowPos(w->window, nullptr, frame.right + c.dx, frame.top + c.dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        qeUFpostEventWT(w, 0, QE_WT_EV_SIZE_END, 0);
        const RECT r = rectOf(w);
        EXPECT_EQ(r.left - frame.right, c.left) << c.dx << "," << c.dy;
        EXPECT_EQ(r.top - frame.top, c.top) << c.dx << "," << c.dy;
    }
}

// Closed and opened again from the menu, the window docks at once beside
// the frame where the frame now stands, whether it stood docked or the user
// had put it elsewhere.
TEST_F(MultiUser, OpenedAgainFromTheMenuItDocksAtOnce) {
    QeWTComponent *w = &mu()->frame->head;
    for (const bool undocked : {false, true}) {
        if (undocked) {
            SetWindowPos(w->window, nullptr, 700, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            qeUFpostEventWT(w, 0, QE_WT_EV_SIZE_END, 0);
        }
        qeUFpostEventWT(w, 0, QE_WT_EV_CLOSE, 0);
        ASSERT_FALSE(IsWindowVisible(w->window));
        SetWindowPos(inst->frame->window, nullptr, undocked ? 30 : 60, 40, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        qeMainRunCommand(inst, QE_MENU_MULTIUSER_WINDOW);
        EXPECT_TRUE(IsWindowVisible(w->window));
        const RECT r = rectOf(w), frame = rectOf(inst->frame);
        EXPECT_EQ(r.left, frame.right) << (undocked ? "undocked" : "docked");
        EXPECT_EQ(r.top, frame.top) << (undocked ? "undocked" : "docked");
    }
}

// Closed and opened again from the menu, the window shows the public chat
// as it was: the lines said before it closed and those said while it was
// away. Closed on the screen (a window manager's close) or by its item in
// the menu, it is hidden; the close took the window with its log away.
TEST_F(MultiUser, OpenedAgainItShowsThePublicChatSoFar) {
    qeUFchatAddText(bob, "bob: before");
    f.tick(inst, 1);
    const struct {
        const char *how;
        bool onTheScreen; // else by the menu's item, checked while it shows
    } closings[] = {{"closed on the screen", true}, {"from the menu", false}};
    std::vector<std::string> said{"bob: before"};
    for (const auto &c : closings) {
        SCOPED_TRACE(c.how);
        if (c.onTheScreen)
            SendMessageA(mu()->frame->head.window, WM_CLOSE, 0, 0);
        else
            qeMainRunCommand(inst, QE_MENU_MULTIUSER_WINDOW);
        f.tick(inst, 1);
        ASSERT_NE(mu()->frame, nullptr) << "the window went, and its log with it";
        ASSERT_FALSE(IsWindowVisible(mu()->frame->head.window));
        said.push_back(std::string("bob: away ") + c.how);
        qeUFchatAddText(bob, said.back().c_str());
        f.tick(inst, 1);
        EXPECT_FALSE(IsWindowVisible(mu()->frame->head.window)) << "a line brings it back";
        qeMainRunCommand(inst, QE_MENU_MULTIUSER_WINDOW);
        f.tick(inst, 1);
        EXPECT_TRUE(IsWindowVisible(mu()->frame->head.window));
        EXPECT_EQ(chatLines(), said);
    }
}

// The public chat's input line stands out of the black panel: a white frame
// around it, before anything is typed.
TEST_F(MultiUser, TheInputLineIsFramedBeforeAnythingIsTyped) {
    f.tick(inst, 1);
    QeWTComponent *line = &mu()->input->head;
    QeDC *dc = GetDC(line->window);
    EXPECT_EQ(GetPixel(dc, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, line->width - 1, line->height / 2), 0xFFFFFFu);
    ReleaseDC(line->window, dc);
}

// The view itself goes: the eye, below the person, is found two metres
// before bob (half a metre to a side) at bob's own height, where his eye is.
TEST_F(MultiUser, ThePeopleMenuTakesTheViewNextToAnAvatarStillThere) {
    QeObj *eye = qeGetActiveCamera(world);
    ASSERT_NE(eye, nullptr);
    QeRotateTrans at{}, before{};
    getQeObjWRT(&before, eye);
    qeUFgoToPerson(inst, 2); // the menu listed two; one is left
    QeRotateTrans still{};
    getQeObjWRT(&still, eye);
    EXPECT_EQ(std::memcmp(&before, &still, sizeof before), 0) << "an entry past the table";
    QeSFVec3f far{10, 1.5f, -20};
    setQeObjTranslation(bob, &far);
    qeUFgoToPerson(inst, 1);
    getQeObjWRT(&at, eye);
    const float dx = at.t.x - 10, dz = at.t.z - (-20 + 2.0f);
    EXPECT_LE(std::sqrt(dx * dx + dz * dz), 0.5f + 1e-4f) << "half a metre from 2 m before bob";
    EXPECT_NEAR(at.t.y, 1.5f, 1e-4f) << "at bob's eye height, not an eye height over it";
}

// An avatar stands turned every way its user's view was (tilted up, rolled,
// turned): the view taken next to it stands level, neither tilted nor
// rolled, and looks straight at it, two metres before where it heads.
TEST_F(MultiUser, ThePeopleMenuTakesTheViewLevelFacingTheAvatar) {
    QeObj *eye = qeGetActiveCamera(world);
    ASSERT_NE(eye, nullptr);
    const struct {
        double x, y, z; // bob's turns about the axes, radians
    } turns[] = {{0, 0, 0}, {-0.7, 0, 0}, {0.4, 2.0, 0.3}, {1.2, -0.8, -0.5}, {-1.5, 3.0, 0}};
    for (const auto &t : turns) {
        QeRotateTrans bobAt{};
        qeRTidentity(&bobAt);
        qeMat3fromEuler(t.x, t.y, t.z, &bobAt.r);
        bobAt.t = {10, 1.5f, -20};
        qeObjectRotateTrans(bob, &bobAt, QE_COORD_WORLD, 0);
        qeUFgoToPerson(inst, 1);
        QeRotateTrans at{};
        getQeObjWRT(&at, eye);
        const float *r = at.r.m;
        const QeSFVec3f up{r[3], r[4], r[5]}, look{-r[6], -r[7], -r[8]};
        EXPECT_NEAR(up.y, 1.0f, 1e-4f) << t.x << " " << t.y << " " << t.z << ": upright";
        EXPECT_NEAR(look.y, 0.0f, 1e-4f) << t.x << " " << t.y << " " << t.z << ": level";
        QeSFVec3f toBob{10 - at.t.x, 0, -20 - at.t.z};
        const float away = std::sqrt(toBob.x * toBob.x + toBob.z * toBob.z);
        EXPECT_NEAR(away, 2.0f, 0.5f + 1e-3f) << t.x << " " << t.y << " " << t.z;
        qeVec3normalize(&toBob);
        EXPECT_NEAR(qeVec3dot(&toBob, &look), 1.0, 1e-4)
            << t.x << " " << t.y << " " << t.z << ": toward bob";
        EXPECT_NEAR(at.t.y, 1.5f, 1e-4f) << t.x << " " << t.y << " " << t.z;
    }
}

} // namespace
