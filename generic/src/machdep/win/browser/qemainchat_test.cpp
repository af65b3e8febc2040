// Tests of the private chat frame in a running plug-in: its title and place
// beside the 3-D view, the typed text going to the partner through our
// loopback test server, the closing with "%%END", numbered messages, the
// request states' time-outs, and a request put to the user.
#include "qemainchat.h"

#include "activeobj.h"
#include "codec.h"
#include "diriserver_fake.h"
#include "framerun_fake.h"
#include "frontend.h"
#include "frontend_fake.h"
#include "instance.h"
#include "msgtable.h"
#include "objfind.h"
#include "qealloc.h"
#include "qedirichat.h"
#include "qediri.h"
#include "qediri_fake.h"
#include "qediriupcall.h"
#include "qemainpanel.h"
#include "qemuwin.h"
#include "qewtedit.h"
#include "qewtframe.h"
#include "qewtlogwin.h"
#include "runworld_fake.h"
#include "windialog.h"
#include "windriver.h"
#include "winmenu.h"
#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string box = "#VRML V2.0 utf8\n"
                        "Shape { geometry Box { size 1 1 1 } }\n";

// The private messages among what the server heard, as "target:text".
std::vector<std::string> privateTexts(const std::vector<DiriCapture> &heard) {
    std::vector<std::string> texts;
    for (const DiriCapture &c : heard) {
        const char *text = nullptr;
        uint32_t target = 0;
        if (c.what == "packet" &&
            diriUnpackPrivateChat(c.bytes.data(), int(c.bytes.size()), &target, nullptr, &text,
                                  nullptr) == 0 &&
            c.bytes[24] == 15)
            texts.push_back(std::to_string(target) + ":" + text);
    }
    return texts;
}

struct ChatFrame : ::testing::Test {
    FrameRun f;
    NPP npp = f.open(400, 300);
    QeInstance *inst = FrameRun::record(npp);
    QeObj *bob = nullptr;

    void SetUp() override {
        ASSERT_TRUE(f.openWorld(npp, "box.wrl", box));
        bob = avatar(601, "bob");
    }
    QeObj *avatar(QeId id, const char *name) {
        QeObj *obj = nullptr;
        EXPECT_EQ(qeNewQeObj(inst->currentWorld, &obj, 1), 0);
        qeAddTopObject(obj, nullptr);
        EXPECT_EQ(qeObjAssignId(obj, &id), 0);
        if (name) qeSetQeObjName(obj, name);
        return obj;
    }
    // Connected to the test server, our person numbered 500.
    void connect(DiriTestServer &server) {
        QeWorld *world = inst->currentWorld;
        ASSERT_TRUE(qeDIRIconnectToTestServer(server, world));
        QeId me = 500;
        ASSERT_EQ(qeObjAssignId(world->personRoot, &me), 0);
    }
    QePrivateChat *chat() { return inst->privateChat; }
    std::string title() {
        char text[128] = "";
        GetWindowTextA(chat()->frame->head.window, text, sizeof text);
        return text;
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (QeTextPara *p = chat()->text->block->first; p; p = p->next)
            out.push_back(p->text);
        return out;
    }
    RECT rectOf(QeWTComponent *c) {
        RECT r{};
        GetWindowRect(c->window, &r);
        return r;
    }
};

TEST_F(ChatFrame, OpensBesideTheWorldsWindowTitledWithThePartner) {
    ASSERT_NE(chat(), nullptr) << "made with the instance";
    qeUFopenPrivateChat(bob);
    ASSERT_NE(chat()->frame, nullptr);
    EXPECT_EQ(qeUFisPrivateChatActive(), 1);
    EXPECT_EQ(title(), "chat with bob");
    EXPECT_TRUE(IsWindowVisible(chat()->frame->head.window));
    const RECT view = rectOf(&inst->mainPanel->view->head);
    const RECT frame = rectOf(&chat()->frame->head);
    // 40 % of a view this small would leave a window manager's title bar no
    // room for the title: the frame keeps its own width.
    ASSERT_LT((view.right - view.left) * 40 / 100, QE_CHAT_WIDTH);
    EXPECT_EQ(frame.right - frame.left, QE_CHAT_WIDTH);
    EXPECT_EQ(frame.bottom - frame.top, (view.bottom - view.top) * 80 / 100);
    // Beside the world's window, where it hides none of the view's menus and
    // radar: below it (the multi-user window is not shown).
    const RECT world = rectOf(inst->frame);
    EXPECT_EQ(frame.left, world.left);
    EXPECT_EQ(frame.top, world.bottom);
    EXPECT_EQ(inst->chatPartner->id, 601);
    // A nameless partner is "someone". A frame the user moved away stays
    // where they put it; one moved over the world's window opens beside it
    // again.
    const struct {
        POINT movedTo;
        POINT opensAt;
    } moves[] = {{{700, 500}, {700, 500}}, {{50, 60}, {frame.left, frame.top}}};
    for (const auto &m : moves) {
        SCOPED_TRACE(m.movedTo.x);
        SetWindowPos(chat()->frame->head.window, nullptr, m.movedTo.x, m.movedTo.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        qeUFopenPrivateChat(avatar(602, nullptr));
        EXPECT_EQ(title(), "chat with someone");
        EXPECT_EQ(rectOf(&chat()->frame->head).left, m.opensAt.x);
        EXPECT_EQ(rectOf(&chat()->frame->head).top, m.opensAt.y);
        EXPECT_EQ(inst->chatPartner->id, 602);
        qeUFopenPrivateChat(bob);
    }
}

// Wherever the world's window stands on whatever screen, the chat window
// opens beside it and never over it: under the multi-user window where that
// has room, else below the world's window, at its right, at its left or
// above it, past the multi-user window where that stands in the way.
TEST_F(ChatFrame, OpensBesideTheWorldsWindowWhereTheScreenHasRoom) {
    HWND browser = static_cast<HWND>(inst->window->window);
    QeWinDisplay *display = qeWinDisplayOf(browser);
    RECT size{};
    GetWindowRect(browser, &size);
    const int w = size.right - size.left, h = size.bottom - size.top;
    ASSERT_EQ(w, 400);
    enum Where { UNDER_MU, BELOW, RIGHT, LEFT, ABOVE };
    const struct {
        int screenWidth, screenHeight;
        POINT world; // where the world's window stands
        bool mu;     // the multi-user window shown
        Where where;
    } cases[] = {
        {1920, 1080, {0, 770}, true, RIGHT}, // low on the screen: right, past the multi-user window
        {1920, 1080, {0, 770}, false, RIGHT},
        {1024, 768, {0, 0}, true, UNDER_MU},
        {1024, 768, {0, 0}, false, BELOW},
        {1024, 768, {1024 - 400, 768 - h}, true, LEFT}, // the multi-user window docked at the left
        {1024, 768, {1024 - 400, 768 - h}, false, LEFT},
        {900, 768, {250, 768 - h}, true, ABOVE}, // no room at either side
        {900, 768, {250, 768 - h}, false, ABOVE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight) +
                     " at " + std::to_string(c.world.x) + "," + std::to_string(c.world.y) +
                     (c.mu ? " with" : " without") + " the multi-user window");
        qeWinDriverSetScreenSize(display, c.screenWidth, c.screenHeight);
        MoveWindow(browser, c.world.x, c.world.y, w, h, 1);
        qeUFhideMultiUserWindow(inst);
        if (c.mu) qeUFshowMultiUserWindow(inst);
        qeUFdeletePrivateChatFrame(inst); // a new one, never placed
        qeUFopenPrivateChat(bob);
        const RECT world = rectOf(inst->frame), chatAt = rectOf(&chat()->frame->head);
        const RECT mu = c.mu ? rectOf(&inst->multiUser->frame->head) : RECT{};
        auto meet = [](const RECT &a, const RECT &b) {
            return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        };
        EXPECT_FALSE(meet(chatAt, world)) << "over the world's window";
        EXPECT_FALSE(c.mu && meet(chatAt, mu)) << "over the multi-user window";
        EXPECT_TRUE(chatAt.left >= 0 && chatAt.top >= 0 && chatAt.right <= c.screenWidth &&
                    chatAt.bottom <= c.screenHeight)
            << "off the screen";
        switch (c.where) {
        case UNDER_MU: EXPECT_EQ(chatAt.top, mu.bottom); break;
        case BELOW: EXPECT_EQ(chatAt.top, world.bottom); break;
        case RIGHT: EXPECT_GE(chatAt.left, world.right); break;
        case LEFT: EXPECT_LE(chatAt.right, world.left); break;
        case ABOVE: EXPECT_LE(chatAt.bottom, world.top); break;
        }
    }
    qeWinDriverSetScreenSize(display, 1024, 768);
}

// The world's menus stand over the browser's other windows: with the chat
// window moved over the view, the right button's menu and its submenu show
// whole, and what lies under an item is the item.
TEST_F(ChatFrame, TheWorldsMenusStandOverAChatWindowMovedOverTheView) {
    qeUFopenPrivateChat(bob);
    HWND view = inst->mainPanel->view->head.window;
    RECT over{};
    GetWindowRect(view, &over);
    SetWindowPos(chat()->frame->head.window, nullptr, over.left + 40, over.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    qeWinDriverMouse(view, WM_RBUTTONDOWN, 20, 20); // left of the chat window
    qeWinDriverMouse(view, WM_RBUTTONUP, 20, 20);
    f.tick(inst, 1);
    // Whether the window under the middle of each item of the popup is the popup.
    auto whole = [](HWND popup) {
        for (int i = 0; i < 6; ++i) {
            RECT item{};
            if (!qeWinMenuItemRect(popup, i, &item)) break;
            POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
            ClientToScreen(popup, &p);
            if (WindowFromPoint(p) != popup) return false;
        }
        return true;
    };
    HWND popup = qeWinMenuWindow(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(whole(popup)) << "the main menu";
    RECT item{};
    ASSERT_TRUE(qeWinMenuItemRect(popup, 1, &item)); // "&Go" ("&MultiUser" wants a shared world)
    qeWinDriverClick(popup, item.left + 5, item.top + 5);
    f.tick(inst, 1);
    HWND submenu = qeWinMenuWindow(1);
    ASSERT_NE(submenu, nullptr);
    EXPECT_TRUE(whole(submenu)) << "its submenu";
    qeWinDriverClick(view, 1, 1); // outside: it closes
    f.tick(inst, 1);
}

// The box as the user answers it: the text asked and the answer given.
std::string askedText;
int answerGiven = 0;

int answerBox(QeHwnd, const char *text, const char *, unsigned) {
    askedText = text ? text : "";
    return answerGiven;
}

// Choosing another user's avatar asks first: "no" opens nothing and leaves
// a chat with someone else open; "yes" closes that chat and opens this one.
TEST_F(ChatFrame, ChoosingAnAvatarAsksBeforeTheChatOpens) {
    qeUFopenPrivateChat(avatar(602, "carol"));
    const struct {
        int press;
        int partner; // the open chat's partner after the answer
    } cases[] = {{QE_IDNO, 602}, {QE_IDYES, 601}};
    const QeFrontEnd was = qeFrontEndInForce();
    QeFrontEnd fe = was;
    fe.messageBox = answerBox;
    qeSetFrontEnd(&fe);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.press);
        askedText.clear();
        answerGiven = c.press;
        qeUFstartPrivateChat(bob);
        EXPECT_EQ(askedText, "Ask bob for a private chat?");
        EXPECT_EQ(qeUFisPrivateChatActive(), 1);
        EXPECT_EQ(inst->chatPartner->id, c.partner);
    }
    qeSetFrontEnd(&was);
    EXPECT_EQ(title(), "chat with bob");
}

// A typed line goes to the partner while the chat is on; End tells the
// partner the end and says so, and the window's close after it says nothing
// more. Once the partner has ended, a line goes nowhere: it stays in the
// input line, the window says the chat has ended, and neither End nor the
// close says anything more.
TEST_F(ChatFrame, TypedTextGoesToThePartnerOnlyWhileTheChatIsOn) {
    DiriTestServer server(DiriRole::World);
    ASSERT_NO_FATAL_FAILURE(connect(server));
    qeAddActiveObj(bob);
    auto fromBob = [&](const char *text) {
        uint8_t b[DIRI_MAX_PACKET];
        diriPackHeader(b, sizeof b, 0, 9, 77);
        diriPackApplHeader(b, sizeof b, 500);
        EXPECT_EQ(diriUpcallPrivateChat(b, diriPackPrivateChat(b, sizeof b, 601, text)), 0);
        f.tick(inst, 1); // the lines it asked for are shown
    };
    auto type = [&](const char *text) {
        qeUFsetEditTextWT(chat()->input, text);
        qeUFpostEventWT(&chat()->input->head, 0, QE_WT_EV_ENTER, 13);
    };
    qeUFopenPrivateChat(bob);
    fromBob("%%ACCEPT");
    type("hello bob");
    EXPECT_EQ(qeUFgetEditTextWT(chat()->input), nullptr) << "the input is cleared";
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_NE(lines()[1].find(": hello bob"), std::string::npos);
    qeUFprivateChatEnd(inst);
    f.tick(inst, 1);
    EXPECT_EQ(lines().back(), "You ended the private chat.");
    qeUFpostEventWT(&chat()->frame->head, 0, QE_WT_EV_CLOSE, 0);
    EXPECT_EQ(qeUFisPrivateChatActive(), 0);
    EXPECT_FALSE(IsWindowVisible(chat()->frame->head.window));
    EXPECT_TRUE(lines().empty());
    qeUFopenPrivateChat(bob);
    fromBob("%%ACCEPT");
    fromBob("%%END");
    type("still there?");
    const char *kept = qeUFgetEditTextWT(chat()->input);
    EXPECT_STREQ(kept ? kept : "", "still there?") << "kept in the input";
    qeUFprivateChatEnd(inst); // ended by bob already
    f.tick(inst, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"The private chat has started.",
                                                 "The private chat has ended.",
                                                 "The private chat has ended."}));
    qeUFpostEventWT(&chat()->frame->head, 0, QE_WT_EV_CLOSE, 0);
    // connect, hello, login, then the texts, and a while for any more
    server.waitFor([](auto &c) { return c.size() >= 7; });
    server.waitFor([](auto &) { return false; }, 300);
    const std::vector<std::string> texts = privateTexts(server.captures());
    EXPECT_EQ(texts,
              (std::vector<std::string>{"601:%%REQ", "601:hello bob", "601:%%END", "601:%%REQ"}));
    qeDIRIExit();
}

// What the request's box meets while it is up: its asker takes the request
// back, or the user's own request to the asker crosses it; then the user
// answers at once, or waits for the next ticks.
enum { CLOSE = -1, ESCAPE = -2 }; // answers that are no button: the box's close, Escape
struct Withdrawal {
    const char *how;  // "%%END", "left" (the server removes the asker), "crossed" (the user
                      // presses Request to the asker, who accepts), or null: nothing
    int press;        // IDYES, IDNO, CLOSE or ESCAPE at once after it; 0: the user waits
    const char *told; // what the view's message line then says
};
Withdrawal playing;         // the case the box's hook plays
FrameRun *playingRun = nullptr;
QeInstance *playingInst = nullptr;
int rounds = 0;             // rounds of the box's loop so far
bool wentByItself = false;  // the box went while the user waited

// The asker's private message to our person (500), as the task thread hands it on.
void fromAsker(QeObj *asker, const char *text) {
    uint8_t b[DIRI_MAX_PACKET];
    diriPackHeader(b, sizeof b, 0, 9, 77);
    diriPackApplHeader(b, sizeof b, 500);
    EXPECT_EQ(diriUpcallPrivateChat(b, diriPackPrivateChat(b, sizeof b, uint32_t(asker->id), text)),
              0);
}

// The box as the plug-in shows it: a dialog of the window layer.
int layerBox(QeHwnd owner, const char *text, const char *caption, unsigned style) {
    return MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}

void pressInBox(QeWinDisplay *d, HWND dlg, int press) {
    if (press == CLOSE)
        PostMessageA(dlg, WM_CLOSE, 0, 0);
    else if (press == ESCAPE)
        qeWinDriverType(d, "\x1b");
    else
        qeWinDriverClick(GetDlgItem(dlg, press), 3, 3);
    qeWinDriverPumpIdle(d, playingRun->run->nowMs);
}

int withdrawingBox(QeWinDisplay *d, HWND dlg, void *data) {
    auto *asker = static_cast<QeObj *>(data);
    if (rounds++ == 0) {
        const std::string how = playing.how ? playing.how : "";
        if (how == "left") {
            uint8_t b[DIRI_MAX_PACKET];
            diriPackHeader(b, sizeof b, 0, 1, 77);
            const int n = diriPackRemoveObject(b, sizeof b, uint32_t(asker->id));
            EXPECT_EQ(diriUpcallRemoveObject(b, n), 0);
        } else if (how == "crossed") {
            qeUFprivateChatRequest(playingInst); // Request in the multi-user window
            fromAsker(asker, "%%ACCEPT");        // the asker, asking us, accepts at once
        } else if (playing.how) {
            fromAsker(asker, playing.how);
        }
    }
    if (playing.press || rounds > 20) { // answered at once, or after waiting in vain
        pressInBox(d, dlg, playing.press ? playing.press : IDYES);
        return 0;
    }
    FrameRun::nowMs += 20; // the world runs on: a tick inside the box
    playingRun->run->pump(20);
    wentByItself = !IsWindowVisible(dlg);
    return wentByItself ? 0 : 1;
}

// A request that is over while its box is up closes the box at the next
// tick, and an answer given before that goes nowhere: its asker took it back
// (ended it, or left the world), or the user asked the asker too, late, and
// the two requests crossed. Nobody is accepted or refused a second time, no
// chat opens from the box, and the user reads in the view's message line how
// the request ended. After a withdrawal the user is free: the next request
// is put to them; after a crossing the chat goes on, each side's lines shown.
TEST_F(ChatFrame, ARequestTakenBackOrCrossedWhileItsBoxIsUpGoesWithIt) {
    DiriTestServer server(DiriRole::World);
    ASSERT_NO_FATAL_FAILURE(connect(server));
    size_t heardSoFar = 0;
    // The private messages the server heard since the last look, once count came.
    auto heard = [&](size_t count) {
        server.waitFor([&](auto &c) { return privateTexts(c).size() >= heardSoFar + count; });
        server.waitFor([](auto &) { return false; }, 200);
        const std::vector<std::string> all = privateTexts(server.captures());
        std::vector<std::string> fresh(all.begin() + long(std::min(heardSoFar, all.size())),
                                       all.end());
        heardSoFar = all.size();
        return fresh;
    };
    const Withdrawal cases[] = {
        {"%%END", 0, "The private chat has ended."},
        {"%%END", IDYES, "The private chat has ended."},
        {"%%END", IDNO, "The private chat has ended."},
        {"%%END", CLOSE, "The private chat has ended."},
        {"left", 0, "Your partner has left."},
        {"left", IDYES, "Your partner has left."},
        {"left", ESCAPE, "Your partner has left."},
        {"crossed", 0, "The private chat has started."},
        {"crossed", IDYES, "The private chat has started."},
        {"crossed", IDNO, "The private chat has started."},
        {"crossed", CLOSE, "The private chat has started."},
        {"crossed", ESCAPE, "The private chat has started."},
    };
    playingRun = &f;
    playingInst = inst;
    const QeFrontEnd was = qeFrontEndInForce();
    QeFrontEnd fe = was;
    fe.messageBox = layerBox;
    qeSetFrontEnd(&fe);
    QeId id = 610;
    for (const Withdrawal &c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.press));
        QeObj *asker = avatar(id, "dan");
        const std::string who = std::to_string(id++) + ":";
        qeAddActiveObj(asker);
        const bool crossed = std::string(c.how) == "crossed";
        if (crossed) {
            // A chat with dan, which dan ended: the window stays open.
            qeUFopenPrivateChat(asker);
            fromAsker(asker, "%%ACCEPT");
            fromAsker(asker, "%%END");
            f.tick(inst, 1);
            EXPECT_EQ(heard(1), (std::vector<std::string>{who + "%%REQ"}));
        }
        playing = c;
        rounds = 0;
        wentByItself = false;
        qeWinSetModalHook(f.run->display, withdrawingBox, asker);
        fromAsker(asker, "%%REQ");
        f.tick(inst, 1); // the box, and what it meets
        EXPECT_GT(rounds, 0) << "asked";
        EXPECT_EQ(wentByItself, c.press == 0);
        f.tick(inst, 2);
        EXPECT_STREQ(inst->mainPanel->message, c.told);
        EXPECT_EQ(inst->chatPartnerPending, 0) << "no chat opens from the box";
        EXPECT_EQ(qeUFgetChatReqList(), nullptr);
        if (!crossed) {
            EXPECT_EQ(qeUFisPrivateChatActive(), 0) << "no chat opened";
            EXPECT_EQ(qeUFprivateChatPhase(), QE_CHAT_NONE);
            EXPECT_EQ(heard(1), (std::vector<std::string>{who + "%%RINGING"}));
            continue;
        }
        // Asked for by both: the chat goes on, started once, and the box's
        // answer neither accepted nor refused it again.
        EXPECT_EQ(qeUFprivateChatPhase(), QE_CHAT_TALKING);
        EXPECT_EQ(heard(2), (std::vector<std::string>{who + "%%RINGING", who + "%%REQ"}));
        fromAsker(asker, "still here?");
        f.tick(inst, 1);
        EXPECT_EQ(lines(), (std::vector<std::string>{
                               "The private chat has started.", "The private chat has ended.",
                               "The private chat has started.", "dan: still here?"}))
            << "dan's line shown, no box for it";
        EXPECT_EQ(heard(0), std::vector<std::string>{}) << "a line is no request";
        qeUFclosePrivateChat(chat()->frame);
        EXPECT_EQ(heard(1), (std::vector<std::string>{who + "%%END"}));
    }
    // Free: carol's request is put to the user, who says no.
    QeObj *carol = avatar(id, "carol");
    qeAddActiveObj(carol);
    playing = {nullptr, IDNO, ""};
    rounds = 0;
    qeWinSetModalHook(f.run->display, withdrawingBox, carol);
    fromAsker(carol, "%%REQ");
    f.tick(inst, 1);
    EXPECT_GT(rounds, 0) << "carol's request was put to the user";
    qeWinSetModalHook(f.run->display, nullptr, nullptr);
    qeSetFrontEnd(&was);
    playingRun = nullptr;
    playingInst = nullptr;
    const std::string carols = std::to_string(id) + ":";
    EXPECT_EQ(heard(2), (std::vector<std::string>{carols + "%%RINGING", carols + "%%REJECT"}));
    qeDIRIExit();
}

// Asking the partner one talks with again, by their avatar (and yes to the
// question) or by Request, keeps the chat going: their line that comes
// before their "already talking" is shown, and the user's next line goes.
TEST_F(ChatFrame, AskingThePartnerOneTalksWithKeepsTheChatGoing) {
    DiriTestServer server(DiriRole::World);
    ASSERT_NO_FATAL_FAILURE(connect(server));
    qeAddActiveObj(bob);
    const QeFrontEnd was = qeFrontEndInForce();
    QeFrontEnd fe = was;
    fe.messageBox = [](QeHwnd, const char *, const char *, unsigned) { return int(QE_IDYES); };
    qeSetFrontEnd(&fe);
    qeUFopenPrivateChat(bob);
    fromAsker(bob, "%%ACCEPT");
    const struct {
        const char *how;
        void (*ask)(QeInstance *, QeObj *);
    } ways[] = {
        {"his avatar", [](QeInstance *, QeObj *partner) { qeUFstartPrivateChat(partner); }},
        {"Request", [](QeInstance *i, QeObj *) { qeUFprivateChatRequest(i); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        way.ask(inst, bob);
        EXPECT_EQ(qeUFprivateChatPhase(), QE_CHAT_TALKING);
        fromAsker(bob, std::string("one moment, ").append(way.how).c_str());
        fromAsker(bob, "%%OK");
        f.tick(inst, 1);
        EXPECT_EQ(lines().back(), std::string("bob: one moment, ") + way.how);
        qeUFsetEditTextWT(chat()->input, "go on");
        qeUFpostEventWT(&chat()->input->head, 0, QE_WT_EV_ENTER, 13);
        EXPECT_EQ(qeUFgetEditTextWT(chat()->input), nullptr) << "the line went";
    }
    qeSetFrontEnd(&was);
    server.waitFor([](auto &c) { return privateTexts(c).size() >= 5; });
    server.waitFor([](auto &) { return false; }, 200);
    EXPECT_EQ(privateTexts(server.captures()),
              (std::vector<std::string>{"601:%%REQ", "601:%%REQ", "601:go on", "601:%%REQ",
                                        "601:go on"}));
    EXPECT_EQ(lines().front(), "The private chat has started.");
    qeDIRIExit();
}

// The side that accepts a request is told that the chat has started, as the
// asker is by the acceptance, before any text comes; the side that asks is
// told by its partner's answers alone.
TEST_F(ChatFrame, AcceptingARequestSaysTheChatHasStarted) {
    ASSERT_EQ(qeUFaddChatRequest(601, "bob", "hi"), 0);
    qeUFopenPrivateChat(bob);
    f.tick(inst, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"The private chat has started."}));
    EXPECT_EQ(chat()->state, 2) << "talking";
    qeUFclosePrivateChat(chat()->frame);
    qeUFopenPrivateChat(bob); // nothing pending from bob now: it asks
    f.tick(inst, 1);
    EXPECT_TRUE(lines().empty());
}

TEST_F(ChatFrame, FocusOnTheChatFrameGoesToItsInputWhileItShowsElseToTheMainFrame) {
    qeUFopenPrivateChat(bob);
    HWND frame = chat()->frame->head.window;
    SetFocus(frame);
    EXPECT_EQ(GetFocus(), chat()->input->edit);
    qeUFclosePrivateChat(chat()->frame);
    ASSERT_FALSE(IsWindowVisible(frame));
    SetFocus(frame);
    EXPECT_EQ(GetFocus(), inst->frame->window);
    SetFocus(inst->mainPanel->view->head.window); // another kit window keeps it
    EXPECT_EQ(GetFocus(), inst->mainPanel->view->head.window);
}

// The chat opens with the keyboard in its input line, which lies within the
// frame: what is typed next goes to the partner's line, never to the line
// (the public chat's, here the URL bar's) that had the keys before.
TEST_F(ChatFrame, TheInputLineShowsAndHasTheKeyboardOnceTheChatOpens) {
    QeWTEdit *before = inst->mainPanel->urlEdit;
    ASSERT_NE(before, nullptr);
    qeUFsetEditTextWT(before, "");
    SetFocus(before->edit);
    qeUFopenPrivateChat(bob);
    EXPECT_EQ(GetFocus(), chat()->input->edit);
    qeWinDriverType(f.run->display, "psst");
    f.tick(inst, 1);
    auto text = [](HWND line) {
        char typed[64] = "";
        GetWindowTextA(line, typed, sizeof typed);
        return std::string(typed);
    };
    EXPECT_EQ(text(chat()->input->edit), "psst");
    EXPECT_EQ(text(before->edit), "") << "nothing typed into the other line";
    const RECT frame = rectOf(&chat()->frame->head), line = rectOf(&chat()->input->head);
    EXPECT_TRUE(IsWindowVisible(chat()->input->edit));
    EXPECT_TRUE(line.left >= frame.left && line.right <= frame.right && line.top >= frame.top &&
                line.bottom <= frame.bottom)
        << "the line " << line.top << "-" << line.bottom << " within " << frame.top << "-"
        << frame.bottom;
}

// The request states go back after their time; a request of the user's that
// nobody answers is over with the first: the window says so, and the user
// is free.
TEST_F(ChatFrame, MessagesAndTimedOutRequests) {
    qeUFopenPrivateChat(bob); // asks bob, who never answers
    EXPECT_EQ(qeUFprivateChatAddMessage(9999), -1);
    EXPECT_EQ(qeUFprivateChatAddMessage(308), 0);
    qeUFtickPrivateChat(); // the browser thread shows what was asked for
    EXPECT_EQ(lines(), (std::vector<std::string>{"Your partner accepted the private chat."}));
    struct Case {
        void (*set)(int);
        int QePrivateChat::*state;
        int limit;
    } cases[] = {{qeUFsetPrivateChatState, &QePrivateChat::state, QE_CHAT_REQUEST_MS},
                 {qeUFsetPrivateChatState2, &QePrivateChat::state2, QE_CHAT_SECOND_REQUEST_MS}};
    for (const Case &c : cases) {
        c.set(2);
        FrameRun::nowMs += uint64_t(c.limit);
        qeUFtickPrivateChat();
        EXPECT_EQ(chat()->*c.state, 2) << "not yet";
        if (c.state == &QePrivateChat::state) {
            EXPECT_EQ(qeUFprivateChatPhase(), QE_CHAT_ASKING) << "still asked for";
        }
        FrameRun::nowMs += 1;
        qeUFtickPrivateChat();
        EXPECT_EQ(chat()->*c.state, 1) << "timed out";
        EXPECT_EQ(qeUFprivateChatPhase(), QE_CHAT_NONE) << "the request is over";
    }
    EXPECT_EQ(lines(), (std::vector<std::string>{"Your partner accepted the private chat.",
                                                 "Your partner does not answer."}));
}

// The request box on a recording front end: its answers are the test's.
TEST(ChatRequest, ARefusedRequestGoesAndAnAcceptedOneOpensAtTheNextTick) {
    RunWorld w;
    qeGFinitMessageTable();
    w.world->instance = &w.instance;
    ASSERT_EQ(qeUFinitPrivateChat(&w.instance), 0);
    QeObj *bob = nullptr;
    ASSERT_EQ(qeNewQeObj(w.world, &bob, 1), 0);
    qeAddTopObject(bob, nullptr);
    QeId id = 601;
    ASSERT_EQ(qeObjAssignId(bob, &id), 0);
    ASSERT_EQ(qeUFaddChatRequest(601, "bob", "hi"), 0);
    w.fe.answers = {QE_IDNO};
    EXPECT_EQ(qeUFanswerChatRequest(), 0);
    ASSERT_EQ(w.fe.boxes.size(), 1u);
    EXPECT_NE(w.fe.boxes[0].text.find("bob asks for a private chat"), std::string::npos);
    EXPECT_EQ(qeUFgetChatReqList(), nullptr) << "a refused request is gone";
    EXPECT_EQ(qeUFanswerChatRequest(), 2) << "none left";
    ASSERT_EQ(qeUFaddChatRequest(601, "bob", "hi"), 0);
    w.fe.answers = {QE_IDYES};
    EXPECT_EQ(qeUFanswerChatRequest(), 1);
    EXPECT_EQ(w.instance.chatPartnerPending, QE_CHAT_OPEN);
    EXPECT_EQ(w.instance.chatPartnerId, 601);
    ASSERT_NE(qeUFgetChatReqList(), nullptr) << "kept for the opening to answer";
    // A request whose avatar has gone is answered 2.
    ASSERT_EQ(qeUFaddChatRequest(999, "ghost", "hi"), 0);
    qeUFclearChatRequests(&w.instance);
    ASSERT_EQ(qeUFaddChatRequest(999, "ghost", "hi"), 0);
    w.fe.answers = {QE_IDYES};
    EXPECT_EQ(qeUFanswerChatRequest(), 2);
    qeUFtermPrivateChat(&w.instance);
    qeGFfreeMessageTable();
}

// A request that waited while the user began a chat with someone else, or
// asked for one, is answered busy as it would be were it coming now: the
// user is not asked.
TEST(ChatRequest, ARequestWaitingWhileTheUserBeginsAChatIsNotPutToThem) {
    RunWorld w;
    qeGFinitMessageTable();
    w.world->instance = &w.instance;
    ASSERT_EQ(qeUFinitPrivateChat(&w.instance), 0);
    for (const auto &[id, name] : {std::pair{601, "bob"}, std::pair{602, "carol"}}) {
        QeObj *obj = nullptr;
        ASSERT_EQ(qeNewQeObj(w.world, &obj, 1), 0);
        qeAddTopObject(obj, nullptr);
        QeId given = id;
        ASSERT_EQ(qeObjAssignId(obj, &given), 0);
        qeSetQeObjName(obj, name);
    }
    ASSERT_EQ(qeUFaddChatRequest(601, "bob", "hi"), 0);
    EXPECT_EQ(qeUFrequestPrivateChat(602, "carol"), 0);
    w.fe.answers = {QE_IDYES};
    EXPECT_EQ(qeUFanswerChatRequest(), 0);
    EXPECT_TRUE(w.fe.boxes.empty()) << "not asked";
    EXPECT_EQ(qeUFgetChatReqList(), nullptr) << "answered";
    EXPECT_EQ(w.instance.chatPartnerPending, 0);
    qeUFtermPrivateChat(&w.instance);
    qeGFfreeMessageTable();
}

// A request that arrives on the task thread shows no box there (none could
// wait for the user); the tick puts it to the user, once.
TEST(ChatRequest, ARequestFromTheServerIsPutToTheUserAtTheTickOnce) {
    RunWorld w;
    qeGFinitMessageTable();
    w.world->instance = &w.instance;
    ASSERT_EQ(qeUFinitPrivateChat(&w.instance), 0);
    qeUFregisterPrivateChat();
    QeObj *bob = nullptr;
    ASSERT_EQ(qeNewQeObj(w.world, &bob, 1), 0);
    qeAddTopObject(bob, nullptr);
    QeId id = 601;
    ASSERT_EQ(qeObjAssignId(bob, &id), 0);
    qeSetQeObjName(bob, "bob");
    qeAddActiveObj(bob);
    // The user's own person, whom the request names.
    QeObj *me = nullptr;
    ASSERT_EQ(qeNewQeObj(w.world, &me, 1), 0);
    qeAddTopObject(me, nullptr);
    QeId mine = 500;
    ASSERT_EQ(qeObjAssignId(me, &mine), 0);
    w.world->personRoot = me;
    uint8_t b[DIRI_MAX_PACKET];
    diriPackHeader(b, sizeof b, 0, 9, 77);
    diriPackApplHeader(b, sizeof b, 500);
    const int n = diriPackPrivateChat(b, sizeof b, 601, "%%REQ");
    ASSERT_EQ(diriUpcallPrivateChat(b, n), 0);
    EXPECT_TRUE(w.fe.boxes.empty()) << "not on the task thread";
    ASSERT_NE(qeUFgetChatReqList(), nullptr) << "recorded";
    w.fe.answers = {QE_IDNO};
    qeUFaskPrivateChat(&w.instance);
    ASSERT_EQ(w.fe.boxes.size(), 1u);
    EXPECT_NE(w.fe.boxes[0].text.find("bob asks for a private chat"), std::string::npos);
    EXPECT_EQ(qeUFgetChatReqList(), nullptr) << "refused";
    qeUFaskPrivateChat(&w.instance);
    EXPECT_EQ(w.fe.boxes.size(), 1u) << "asked once";
    qeUFtermPrivateChat(&w.instance);
    qeGFfreeMessageTable();
}

} // namespace
