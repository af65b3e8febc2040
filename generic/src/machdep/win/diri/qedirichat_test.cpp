// qedirichat_test.cpp: the private chat protocol between our client and two
// other avatars, with a recording chat window and the texts as the loopback
// test server captures them; the request list; the shared-object table.
#include "qedirichat.h"

#include "activeobj.h"
#include "codec.h"
#include "diriserver_fake.h"
#include "dispatch.h"
#include "instance.h"
#include "objfind.h"
#include "qealloc.h"
#include "qediri.h"
#include "qediri_fake.h"
#include "qeflags.h"
#include "runworld_fake.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

void tester(char *out, int size) {
    std::snprintf(out, size_t(size), "%s", "tester");
}

// The chat window as the protocol sees it.
struct Window {
    bool active = false;
    std::deque<int> answers;        // the user's answers to requests; 2 (none) when empty
    int asked = 0;                  // requests put to the user
    std::vector<int> messages;      // chat messages shown
    std::vector<std::string> texts; // chat texts shown
    std::vector<std::pair<int, int>> states;
};
Window *window = nullptr;

const QeChatWindowHost recording = {
    [] { return window->active ? 1 : 0; },
    [] {
        ++window->asked;
        if (window->answers.empty()) return 2;
        const int a = window->answers.front();
        window->answers.pop_front();
        return a;
    },
    [](QeObj *, const char *text) { window->texts.push_back(text); },
    [](int n) {
        window->messages.push_back(n);
        return 0;
    },
    [](int a, int b) {
        window->states.push_back({a, b});
    },
};

struct Chat : ::testing::Test {
    RunWorld w;
    DiriTestServer server{DiriRole::World};
    Window win;
    QeObj *person = nullptr;
    QeObj *alice = nullptr; // the partner to be
    QeObj *bob = nullptr;
    size_t mark = 0;

    static void SetUpTestSuite() { ASSERT_EQ(qeLoadWinsock(), 0); }
    static void TearDownTestSuite() { qeCloseWinsock(); }

    QeObj *avatar(QeId id, const char *name, bool shared = true) {
        QeObj *obj = nullptr;
        EXPECT_EQ(qeNewQeObj(w.world, &obj, 1), 0);
        qeAddTopObject(obj, nullptr);
        if (id) EXPECT_EQ(qeObjAssignId(obj, &id), 0);
        if (name) qeSetQeObjName(obj, name);
        if (shared) qeAddActiveObj(obj);
        return obj;
    }

    void SetUp() override {
        window = &win;
        qeUFsetChatWindowHost(&recording);
        w.world->instance = &w.instance;
        w.fe.frame = reinterpret_cast<QeHwnd>(0x1);
        w.instance.chatPartner = qeUFnewChatObjInfo(1);
        person = avatar(500, "me", false);
        w.world->personRoot = person;
        alice = avatar(601, "alice");
        bob = avatar(602, "bob");
        qeDIRIresetForTest(tester);
        ASSERT_TRUE(qeDIRIconnectToTestServer(server, w.world));
        mark = 1;
    }
    void TearDown() override {
        if (w.instance.diriState == QE_DIRI_CONNECTED) qeDIRIExit();
        server.stop();
        qeUFclearChatRequests(&w.instance);
        qeUFdeleteChatObjInfo(w.instance.chatPartner);
        w.instance.chatPartner = nullptr;
        diriFreeActiveObjTable(&w.instance);
        qeSockSetPoster(nullptr);
        qeDIRIsetHost(nullptr);
        qeUFsetChatWindowHost(nullptr);
        window = nullptr;
    }

    // A private message from the avatar, to our person unless to says otherwise.
    int from(QeObj *obj, const char *text, QeId to = 500) {
        uint8_t b[DIRI_MAX_PACKET];
        diriPackHeader(b, sizeof b, 0, 9, 77);
        diriPackApplHeader(b, sizeof b, uint32_t(to));
        const int n = diriPackPrivateChat(b, sizeof b, uint32_t(obj->id), text);
        return diriUpcallPrivateChat(b, n);
    }
    // The texts our client sent since the last look, as "target:text".
    std::vector<std::string> sent(size_t count = 0, int ms = 150) {
        if (count) {
            server.waitFor(
                [&](auto &c) {
                    size_t n = 0;
                    for (auto &x : c)
                        n += x.what == "packet";
                    return n >= mark + count;
                },
                ms * 20);
        } else {
            server.waitFor([](auto &) { return false; }, ms);
        }
        std::vector<std::string> out;
        size_t i = 0;
        for (const DiriCapture &c : server.captures()) {
            if (c.what != "packet" || i++ < mark) continue;
            uint32_t target = 0, personId = 0;
            const char *text = nullptr;
            EXPECT_EQ(diriUnpackPrivateChat(c.bytes.data(), int(c.bytes.size()), &target, &personId,
                                            &text, nullptr),
                      0);
            EXPECT_EQ(personId, 500u);
            out.push_back(std::to_string(target) + ":" + (text ? text : ""));
        }
        mark = i;
        return out;
    }
    std::vector<QeId> pending() {
        std::vector<QeId> ids;
        for (QeChatReqRecord *r = qeUFgetChatReqList(); r; r = r->next)
            ids.push_back(r->id);
        return ids;
    }
    // We asked alice, who accepted: the chat is going on in our open window.
    void talkingWithAlice() {
        qeUFclearChatRequests(&w.instance);
        win.active = true;
        ASSERT_EQ(qeUFrequestPrivateChat(601, "alice"), 0);
        ASSERT_EQ(from(alice, "%%ACCEPT"), 0);
        EXPECT_EQ(sent(1), (std::vector<std::string>{"601:%%REQ"}));
        win.messages.clear();
        win.states.clear();
    }
};

using Texts = std::vector<std::string>;

TEST_F(Chat, TheRequestListKeepsTheThreeNewestAndOneForEachAvatar) {
    QeObj *carol = avatar(603, "carol");
    QeObj *dave = avatar(604, "dave");
    for (QeObj *who : {alice, bob, carol})
        EXPECT_EQ(qeUFaddChatRequest(who->id, "x", "t"), 0);
    EXPECT_EQ(pending(), (std::vector<QeId>{603, 602, 601}));
    EXPECT_EQ(qeUFaddChatRequest(dave->id, "dave", "t"), 0);
    EXPECT_EQ(pending(), (std::vector<QeId>{604, 603, 602})) << "the oldest went";
    EXPECT_EQ(qeUFaddChatRequest(bob->id, "bob", "again"), 0);
    EXPECT_EQ(pending(), (std::vector<QeId>{602, 604, 603})) << "bob's second replaced its first";
    EXPECT_STREQ(qeUFgetChatReqList()->text, "again");
    QeChatReqRecord *oldest = qeUFtakeOldestChatRequest();
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->id, 603);
    qeUFdeleteChatReqRecord(oldest);
    EXPECT_EQ(qeUFnewChatReqRecord(0), nullptr);
    EXPECT_EQ(qeUFnewChatObjInfo(0), nullptr);
}

TEST_F(Chat, ARequestWhileFreeRingsAndARefusalRejects) {
    win.answers = {0};
    EXPECT_EQ(from(alice, "%%REQ"), 0);
    EXPECT_EQ(win.asked, 1);
    EXPECT_EQ(sent(2), (Texts{"601:%%RINGING", "601:%%REJECT"}));
    ASSERT_EQ(pending().size(), 1u) << "recorded";
    EXPECT_STREQ(qeUFgetChatReqList()->text, "%%REQ");
    // While talking with alice, bob's text is answered busy.
    talkingWithAlice();
    win.answers = {1};
    EXPECT_EQ(from(bob, "hi"), 0);
    EXPECT_EQ(sent(1), (Texts{"602:%%BUSY"}));
    // Alice's text is shown.
    EXPECT_EQ(from(alice, "how are you"), 0);
    EXPECT_EQ(win.texts, (Texts{"how are you"}));
    EXPECT_EQ(win.states.back(), (std::pair<int, int>{2, 1}));
    EXPECT_TRUE(sent().empty());
}

// A user in a chat is busy for everyone else: whatever another sends (text,
// a request, an acceptance), the one answer is "%%BUSY", and the user is not
// asked, so that the chat going on is neither interrupted nor dropped.
TEST_F(Chat, AUserInAChatAnswersOthersBusyWithoutBeingAsked) {
    talkingWithAlice();
    for (const char *text : {"hi", "%%REQ", "%%ACCEPT"}) {
        SCOPED_TRACE(text);
        win.answers = {0}; // the user would say no, were they asked
        EXPECT_EQ(from(bob, text), 0);
        EXPECT_EQ(sent(1), (Texts{"602:%%BUSY"}));
        EXPECT_EQ(win.asked, 0);
        EXPECT_TRUE(pending().empty());
        EXPECT_TRUE(win.messages.empty());
        EXPECT_TRUE(win.states.empty());
        EXPECT_EQ(w.instance.chatPartner->id, 601) << "still talking with alice";
    }
}

TEST_F(Chat, OnlyThePartnerEndsAndAPartnerAskingWhileTalkingIsTalkingAlready) {
    talkingWithAlice();
    EXPECT_EQ(from(bob, "%%END"), 0);
    EXPECT_TRUE(win.messages.empty());
    EXPECT_TRUE(win.states.empty());
    EXPECT_EQ(w.instance.chatPartner->flag, 0) << "a non-partner changes nothing";
    EXPECT_EQ(from(alice, "%%REQ"), 0);
    EXPECT_EQ(sent(1), (Texts{"601:%%OK"})) << "already talking";
    EXPECT_EQ(from(alice, "%%REJECT"), 0);
    EXPECT_EQ(win.messages, (std::vector<int>{311}));
    EXPECT_EQ(win.states.back(), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(w.instance.chatPartner->flag, 1);
    // A partner with the same id but another name is not the partner.
    talkingWithAlice();
    qeSetQeObjName(alice, "mallory");
    EXPECT_EQ(from(alice, "%%END"), 0);
    EXPECT_TRUE(win.messages.empty());
}

// Every way a chat ends, and every answer to a request, leaves the user
// free at once, the window open or not: no line of theirs passes, and a
// later request, of the old partner or of anyone else, rings and is put to
// them. While a chat is asked for or going on, others hear busy. A request
// of ours that nobody answers is over as the window's waiting is; asking
// the partner one talks with keeps the chat going. A line of alice's is
// shown only while the chat goes on, and is never taken for a request.
TEST_F(Chat, AnEndedChatOrAnAnsweredRequestLeavesTheUserFree) {
    struct Order {
        std::vector<const char *> steps; // below
        Texts said;                      // what our client sent alice through them
        bool fromAlice;                  // the next request is alice's, else bob's
        const char *heard;               // what its asker hears
        bool linePasses;                 // a line of ours reaches alice
        Texts shown = {};                // alice's lines shown
    };
    // Steps: "ask" we choose alice (her avatar); "request" we press Request;
    // "accept" or "refuse" her request; "end" our End; "close" our window
    // (after the End); "wait" the window's waiting runs out with no answer;
    // else a text of alice's.
    const Texts req{"601:%%REQ"}, reqEnd{"601:%%REQ", "601:%%END"};
    const Texts reqReq{"601:%%REQ", "601:%%REQ"}, ringAccept{"601:%%RINGING", "601:%%ACCEPT"};
    const Texts ringAcceptEnd{"601:%%RINGING", "601:%%ACCEPT", "601:%%END"};
    const Texts ringAcceptReq{"601:%%RINGING", "601:%%ACCEPT", "601:%%REQ"};
    const Order orders[] = {
        {{"ask", "%%ACCEPT", "end"}, reqEnd, false, "%%RINGING", false},
        {{"ask", "%%ACCEPT", "end"}, reqEnd, true, "%%RINGING", false},
        {{"ask", "%%ACCEPT", "%%END"}, req, false, "%%RINGING", false},
        {{"ask", "%%ACCEPT", "%%END"}, req, true, "%%RINGING", false},
        {{"%%REQ", "accept", "end"}, ringAcceptEnd, false, "%%RINGING", false},
        {{"%%REQ", "accept", "%%END"}, ringAccept, false, "%%RINGING", false},
        {{"%%REQ", "accept", "%%END"}, ringAccept, true, "%%RINGING", false},
        {{"ask", "%%ACCEPT", "end", "close"}, reqEnd, false, "%%RINGING", false},
        {{"ask", "%%BUSY"}, req, false, "%%RINGING", false},
        {{"ask", "%%BUSY"}, req, true, "%%RINGING", false},
        {{"ask", "%%REJECT"}, req, true, "%%RINGING", false},
        {{"ask", "%%SILENT"}, req, true, "%%RINGING", false},
        {{"ask", "end"}, reqEnd, true, "%%RINGING", false},
        {{"%%REQ", "refuse"}, {"601:%%RINGING", "601:%%REJECT"}, true, "%%RINGING", false},
        {{"ask"}, req, false, "%%BUSY", false},
        {{"ask", "%%RINGING"}, req, false, "%%BUSY", false},
        {{"ask", "%%ACCEPT"}, req, false, "%%BUSY", true},
        {{"%%REQ", "accept"}, ringAccept, false, "%%BUSY", true},
        {{"ask", "%%ACCEPT"}, req, true, "%%OK", true},
        // A line of alice's before her acceptance (the last of an earlier
        // chat): still asked for; the acceptance after it starts the chat.
        {{"ask", "hello"}, req, false, "%%BUSY", false},
        {{"ask", "hello", "%%ACCEPT"}, req, true, "%%OK", true},
        // Her "already talking" while we ask: the chat goes on.
        {{"ask", "%%OK"}, req, false, "%%BUSY", true},
        {{"ask", "%%OK"}, req, true, "%%OK", true},
        {{"ask", "%%RINGING", "%%OK", "hello"}, req, true, "%%OK", true, {"hello"}},
        // Asked again while the chat goes on, by her avatar or by Request: her
        // line before her "already talking" is shown, and the chat goes on.
        {{"ask", "%%ACCEPT", "ask", "hello", "%%OK"}, reqReq, true, "%%OK", true, {"hello"}},
        {{"ask", "%%ACCEPT", "ask", "hello"}, reqReq, false, "%%BUSY", true, {"hello"}},
        {{"ask", "%%ACCEPT", "request", "hello", "%%OK"}, reqReq, true, "%%OK", true, {"hello"}},
        // No answer, ringing or not: the request is over, and we are free;
        // an acceptance after that asks anew. A chat going on does not run out.
        {{"ask", "wait"}, req, false, "%%RINGING", false},
        {{"ask", "wait"}, req, true, "%%RINGING", false},
        {{"ask", "%%RINGING", "wait"}, req, false, "%%RINGING", false},
        {{"%%REQ", "accept", "request", "wait"}, ringAcceptReq, false, "%%BUSY", true},
        {{"ask", "wait", "%%ACCEPT"}, {"601:%%REQ", "601:%%RINGING"}, true, "%%RINGING", false},
        {{"ask", "%%ACCEPT", "wait"}, req, false, "%%BUSY", true},
        {{"ask", "%%ACCEPT", "wait", "hello"}, req, true, "%%OK", true, {"hello"}},
        // A line of alice's with no chat going on is no request: it is
        // neither answered nor shown (a chat ended, or never begun).
        {{"hello"}, {}, true, "%%RINGING", false},
        {{"ask", "%%ACCEPT", "%%END", "hello"}, req, false, "%%RINGING", false},
        {{"ask", "%%ACCEPT", "end", "hello"}, reqEnd, true, "%%RINGING", false},
        {{"ask", "%%REJECT", "hello"}, req, true, "%%RINGING", false},
    };
    for (const Order &o : orders) {
        std::string trace;
        for (const char *step : o.steps)
            trace += std::string(step) + " ";
        SCOPED_TRACE(trace + (o.fromAlice ? "alice" : "bob"));
        qeUFclearChatRequests(&w.instance);
        qeUFclearChatObjInfo(w.instance.chatPartner);
        w.instance.chatPartner->flag = 0;
        win = Window{};
        for (const std::string step : o.steps) {
            if (step == "ask" || step == "accept") {
                win.active = true;
                qeUFrequestPrivateChat(601, "alice");
            } else if (step == "request") {
                EXPECT_EQ(qeUFsendPrivateChatText("%%REQ"), 0);
            } else if (step == "refuse") {
                QeChatReqRecord *r = qeUFtakeOldestChatRequest();
                ASSERT_NE(r, nullptr);
                qeUFrefuseChatRequest(r->id);
                qeUFdeleteChatReqRecord(r);
            } else if (step == "end") {
                qeUFsendPrivateChatText("%%END");
            } else if (step == "close") {
                win.active = false;
            } else if (step == "wait") {
                EXPECT_EQ(qeUFendUnansweredChatRequest(10000), 0) << "not before it ran out";
                w.clock.advance(10001);
                const bool asking = qeUFprivateChatPhase() == QE_CHAT_ASKING;
                EXPECT_EQ(qeUFendUnansweredChatRequest(10000), asking ? 1 : 0);
                if (asking) {
                    EXPECT_TRUE(!win.messages.empty() && win.messages.back() == 304)
                        << "the partner does not answer";
                }
            } else {
                ASSERT_EQ(from(alice, step.c_str()), 0);
            }
        }
        EXPECT_EQ(sent(o.said.size()), o.said);
        EXPECT_EQ(win.texts, o.shown);
        win = Window{win.active};
        const int line = qeUFsendPrivateChatText("psst");
        EXPECT_EQ(line == 0, o.linePasses);
        if (o.linePasses) EXPECT_EQ(sent(1), (Texts{"601:psst"}));
        QeObj *asker = o.fromAlice ? alice : bob;
        ASSERT_EQ(from(asker, "%%REQ"), 0);
        EXPECT_EQ(sent(1), (Texts{std::to_string(asker->id) + ":" + o.heard}));
        EXPECT_EQ(win.asked, std::string(o.heard) == "%%RINGING" ? 1 : 0);
        EXPECT_TRUE(win.messages.empty()) << "nothing accepted: " << win.messages.front();
    }
}

// Two who ask each other at once both want the chat: the request that
// meets our own is its acceptance. An end takes back a request still
// waiting to be put to the user.
TEST_F(Chat, RequestsThatCrossStartTheChatAndAnEndTakesBackARequest) {
    win.active = true;
    ASSERT_EQ(qeUFrequestPrivateChat(601, "alice"), 0);
    EXPECT_EQ(sent(1), (Texts{"601:%%REQ"}));
    EXPECT_EQ(from(alice, "%%REQ"), 0);
    EXPECT_EQ(sent(1), (Texts{"601:%%ACCEPT"}));
    EXPECT_EQ(from(alice, "%%ACCEPT"), 0);
    EXPECT_EQ(win.messages, (std::vector<int>{308})) << "told once";
    EXPECT_EQ(win.asked, 0);
    EXPECT_EQ(qeUFsendPrivateChatText("hi"), 0);
    EXPECT_EQ(sent(1), (Texts{"601:hi"}));
    EXPECT_EQ(qeUFsendPrivateChatText("%%END"), 0);
    EXPECT_EQ(sent(1), (Texts{"601:%%END"}));
    EXPECT_EQ(from(bob, "%%REQ"), 0);
    EXPECT_EQ(sent(1), (Texts{"602:%%RINGING"}));
    EXPECT_EQ(pending(), (std::vector<QeId>{602}));
    EXPECT_EQ(from(bob, "%%END"), 0);
    EXPECT_TRUE(pending().empty()) << "bob took his request back";
}

TEST_F(Chat, StrangersAndUnknownControlTextsAreIgnored) {
    QeObj *stranger = avatar(650, "eve", false);
    EXPECT_EQ(from(stranger, "%%REQ"), 0);
    talkingWithAlice();
    EXPECT_EQ(from(alice, "%%FOO"), 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(win.messages.empty());
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(win.asked, 0);
    // An unknown sender id is an error.
    uint8_t b[DIRI_MAX_PACKET];
    diriPackHeader(b, sizeof b, 0, 9, 77);
    diriPackApplHeader(b, sizeof b, 500);
    const int n = diriPackPrivateChat(b, sizeof b, 999, "%%REQ");
    EXPECT_EQ(diriUpcallPrivateChat(b, n), -1);
    EXPECT_EQ(diriUpcallPrivateChat(b, 20), -1) << "a cut packet";
}

// A server that passes a private message on to everyone brings us the
// chats of others: each step of them, whether our window is closed or we
// talk with the sender, is left alone: nothing asked, sent or shown.
TEST_F(Chat, AMessageForAnotherPersonChangesNothing) {
    const char *const steps[] = {"%%REQ",    "%%RINGING", "%%ACCEPT", "%%OK",   "%%BUSY",
                                 "%%REJECT", "%%END",     "%%SILENT", "hello b"};
    for (bool talking : {false, true}) {
        if (talking) talkingWithAlice();
        for (const char *text : steps) {
            EXPECT_EQ(from(alice, text, bob->id), 0) << text;
            EXPECT_EQ(from(bob, text, alice->id), 0) << text;
        }
        EXPECT_EQ(win.asked, 0);
        EXPECT_TRUE(pending().empty());
        EXPECT_TRUE(win.messages.empty());
        EXPECT_TRUE(win.texts.empty());
        EXPECT_TRUE(win.states.empty());
        EXPECT_EQ(w.instance.chatPartner->flag, 0);
    }
    EXPECT_TRUE(sent().empty());
    // Before the server named our person, no message is ours.
    qeForgetQeObjId(person);
    EXPECT_EQ(from(alice, "%%REQ", 500), 0);
    EXPECT_EQ(win.asked, 0);
    EXPECT_TRUE(win.states.empty());
    EXPECT_TRUE(sent().empty());
}

TEST_F(Chat, RequestingAChatChecksTheNameAndAnswersAPendingRequest) {
    EXPECT_EQ(qeUFrequestPrivateChat(601, "bob"), -1);
    EXPECT_EQ(qeUFrequestPrivateChat(999, "alice"), -1);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(qeUFrequestPrivateChat(601, "alice"), 0);
    EXPECT_EQ(sent(1), (Texts{"601:%%REQ"}));
    EXPECT_EQ(w.instance.chatPartner->id, 601);
    EXPECT_STREQ(w.instance.chatPartner->name, "alice");
    ASSERT_EQ(qeUFaddChatRequest(602, "bob", "hi"), 0);
    EXPECT_EQ(qeUFrequestPrivateChat(602, "bob"), 1) << "the chat has started";
    EXPECT_EQ(sent(1), (Texts{"602:%%ACCEPT"}));
    EXPECT_TRUE(pending().empty()) << "the request was answered";
}

TEST_F(Chat, TextToAPartnerThatIsNoLongerSharedShowsMessage307) {
    talkingWithAlice();
    w.instance.chatPartner->flag = 1;
    EXPECT_EQ(qeUFsendPrivateChatText("hello"), 0);
    EXPECT_EQ(sent(1), (Texts{"601:hello"}));
    EXPECT_EQ(w.instance.chatPartner->flag, 0);
    qeRemoveActiveObj(alice);
    EXPECT_EQ(qeUFsendPrivateChatText("anyone?"), 0);
    EXPECT_EQ(win.messages, (std::vector<int>{307}));
    EXPECT_EQ(qeUFsendPrivateChatText("%%END"), 0);
    EXPECT_EQ(win.messages, (std::vector<int>{307})) << "a control text shows nothing";
    EXPECT_TRUE(sent().empty());
    qeUFclearChatObjInfo(w.instance.chatPartner);
    EXPECT_EQ(qeUFsendPrivateChatText("x"), -1) << "no partner object";
}

TEST_F(Chat, TheSharedObjectTableGrowsByTenAndLeavesThePersonOut) {
    qeAddActiveObj(person);
    for (QeId id = 700; id < 723; ++id)
        avatar(id, "crowd");
    int count = -1;
    QeObj **table = diriGetActiveObjTable(&count);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(count, 25);
    EXPECT_EQ(w.instance.activeObjTableRoom, 30);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(table[i], person);
    qeSetFlagById(QE_FLAG_ERROR);
    EXPECT_EQ(diriGetActiveObjTable(nullptr), nullptr);
    EXPECT_TRUE(w.logged("diriGetActiveObjTable : pNum = NULL."));
}

TEST_F(Chat, TheSharedRootIsTheNamedTopObjectWithAnId) {
    QeObj *child = nullptr;
    ASSERT_EQ(qeNewQeObj(w.world, &child, 1), 0);
    child->parent = alice;
    EXPECT_EQ(diriGetSharedRootObj(child), alice);
    QeObj *unnamed = avatar(603, nullptr);
    EXPECT_EQ(diriGetSharedRootObj(unnamed), nullptr);
    QeObj *noId = avatar(0, "plain", false);
    EXPECT_EQ(diriGetSharedRootObj(noId), nullptr);
    QeObj *negative = avatar(-5, "minus");
    EXPECT_EQ(diriGetSharedRootObj(negative), nullptr);
    EXPECT_EQ(diriGetSharedRootObj(nullptr), nullptr);
    child->parent = nullptr;
    qeDeleteQeObj(child);
}

} // namespace
