// qedirisend_test.cpp: the senders' bytes as our loopback test server
// captures them, the person's timers on a stepped clock, the avatar
// attribute text, the 200-byte bound, whole packets from two threads, and a
// failed send that ends the connection.
#include "qedirisend.h"

#include "activeobj.h"
#include "codec.h"
#include "diriobj.h"
#include "diriserver_fake.h"
#include "dispatch.h"
#include "instance.h"
#include "nodefield_fake.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qedict.h"
#include "qediri.h"
#include "qediri_fake.h"
#include "qeflags.h"
#include "runworld_fake.h"
#include "timeout.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The size bounds the write: a short buffer gets a cut, still terminated name.
void tester(char *out, int size) {
    std::snprintf(out, size_t(size), "%s", "tester");
}

uint32_t be32(const uint8_t *p) {
    return diriBe32(p);
}

using Seen = DiriSeen;

// The fixture for the sender tests: a world whose person has id 500 and a second object with id
// 600, so a captured packet tells by its target which of them it was sent for. Nothing is
// connected until a test calls connect (), which lets the first test check the refusals.
struct Sender : ::testing::Test {
    RunWorld w;
    DiriTestServer server{DiriRole::World};
    QeObj *person = nullptr;
    QeObj *other = nullptr;
    size_t mark = 0; // captures before the step under test

    static void SetUpTestSuite() { ASSERT_EQ(qeLoadWinsock(), 0); }
    static void TearDownTestSuite() { qeCloseWinsock(); }

    // Id 0 gives an object the senders refuse, which one of the table's cases uses.
    QeObj *object(QeId id) { return qeDIRInewTestObject(w.world, id); }

    // The instance and the person must be in place before connect (), since the senders find the
    // person through the world and the world through the current instance.
    void SetUp() override {
        w.world->instance = &w.instance;
        w.fe.frame = reinterpret_cast<QeHwnd>(0x1);
        person = object(500);
        w.world->personRoot = person;
        other = object(600);
        qeDIRIresetForTest(tester);
    }
    // The timers go first, while the instance and the person still exist. The exit runs only when
    // still connected, as the failed-send test has already left by then. The server stops after
    // the client, and the null hosts keep one test's callbacks from reaching the next.
    void TearDown() override {
        diriStopPersonUpdate(person, &w.instance);
        if (w.instance.diriState == QE_DIRI_CONNECTED) qeDIRIExit();
        server.stop();
        qeSockSetPoster(nullptr);
        qeDIRIsetHost(nullptr);
        diriSetSendHost(nullptr);
    }

    // The mark is set after the login has been captured, so after () counts only what the test
    // itself sends. A failed ASSERT here returns from this helper alone, not from the test that
    // called it.
    void connect() {
        ASSERT_TRUE(qeDIRIconnectToTestServer(server, w.world));
        mark = packets().size();
    }

    // The client's packets, the login first.
    std::vector<Bytes> packets() { return diriCapturedPackets(server); }
    // Waits for count packets after the mark; those there are.
    std::vector<Seen> after(size_t count, int ms = 3000) {
        // The mark goes in by address so that it can move past the packets returned: consecutive
        // calls of after (1) each get the next packet, not the same one again.
        return diriPacketsAfter(server, &mark, count, ms);
    }
    // Nothing more arrives within a short wait.
    bool quiet() { return after(1, 150).empty(); }
};

TEST_F(Sender, WithoutAConnectionEverySenderRefusesAndIAmMaster) {
    const std::string text = "hi";
    const uint8_t payload[2] = {1, 2};
    // The objects named here have valid ids and the texts are short, so the missing connection is
    // the one reason left for each -1.
    const std::vector<std::pair<const char *, std::function<int()>>> senders = {
        {"RotTrans", [&] { return diriSendObjRotTransPacket(other); }},
        {"Sys1", [&] { return diriSendSys1(other, 0); }},
        {"Sys2", [&] { return diriSendPersonPosition(person); }},
        {"TaggedText", [&] { return diriSendTaggedText(other, 1, "t"); }},
        {"Text", [&] { return diriSendText(other, "t"); }},
        {"ApplSpecific", [&] { return diriSendApplSpecificMsg(other, "n", "v", 1); }},
        {"WithDist", [&] { return diriSendApplSpecificMsgWithDist(other, "n", "v", 3, 2); }},
        {"SetAttribute", [&] { return diriSendSetAttribute(other, "a"); }},
        {"ControlCode", [] { return diriSendControlCode(5); }},
        {"ApplName", [&] { return diriSendApplName(other, "bob"); }},
        {"ChangeURL", [&] { return diriSendApplChangeURL(other, "a.wrl"); }},
        {"Echo", [&] { return diriSendEcho(2, payload); }},
        {"PrivateChat", [&] { return diriSendPrivateChat(other, "%%REQ"); }},
        {"Pair", [] { return diriSendPair(1, 2); }},
        {"AttributeByte", [] { return diriSendAttributeByte(1); }},
    };
    for (const auto &[name, send] : senders)
        EXPECT_EQ(send(), -1) << name;
    // Without a connection there is no server to name another master, so the client counts as its
    // own.
    EXPECT_EQ(diriAmIMaster(), 1);
    EXPECT_EQ(diriStartPersonUpdate(person, &w.instance), -1) << "only while connected";
    // A refused start must leave no owner behind, or a later start would take the timers as
    // already running.
    EXPECT_EQ(w.instance.personTimerOwner, nullptr);
    // A world names a shared world by a server or a location server.
    EXPECT_EQ(diriIsMultiUserWorld(nullptr), 0);
    EXPECT_EQ(diriIsMultiUserWorld(w.world), 0);
    w.world->dazuWorldInfo.tzDranelWLS = qeStrdup("127.0.0.1:1");
    EXPECT_EQ(diriIsMultiUserWorld(w.world), 1);
}

TEST_F(Sender, EachSenderPutsItsBytesOnTheWire) {
    connect();
    // Once connected, the answer comes from the world's master flag, which is still clear.
    EXPECT_EQ(diriAmIMaster(), 0);
    const uint8_t payload[3] = {9, 8, 7};
    // The limit worked out: 17 + 9 bytes in front, 173 characters and the closing zero make
    // exactly 200; with 174 characters it would be 201, and the sender refuses.
    const std::string longest(173, 'x'), tooLong(174, 'x');
    // One row of the table: the call, its answer, and the check of the packet it should produce.
    // The rows run in order on one connection, so a row that sent more than its one packet would
    // upset the rows after it.
    struct Case {
        const char *name;
        std::function<int()> send;
        int result;                           // the sender's answer
        std::function<void(const Seen &)> is; // its packet; null: none goes out
    };
    const Case cases[] = {
        {"173 characters make 200 bytes", [&] { return diriSendText(other, longest.c_str()); }, 0,
         [](const Seen &s) {
             EXPECT_EQ(s.all.size(), 200u);
             EXPECT_EQ(s.subtype, 9u);
             EXPECT_EQ(s.target, 600u);
         }},
        {"174 characters are refused", [&] { return diriSendText(other, tooLong.c_str()); }, -1,
         nullptr},
        {"kind 2 puts byte 2 before the name",
         [&] { return diriSendApplSpecificMsg(other, "color", "red", 2); }, 0,
         [](const Seen &s) {
             EXPECT_EQ(s.subtype, 10000u);
             // Flag 2 says that this client is not the master; the end of the test sets the master
             // flag and expects 4.
             EXPECT_EQ(s.flag, 2);
             // After the byte 2 come the name and the text, each with its closing zero, then the
             // person's id, most significant byte first: 0x000001F4 is 500.
             const Bytes want = {2, 'c', 'o', 'l', 'o', 'r', 0, 'r', 'e', 'd', 0, 0, 0, 1, 0xF4};
             EXPECT_EQ(s.body, want);
         }},
        {"kind 1 sends the name unchanged",
         [&] { return diriSendApplSpecificMsg(other, "wave", "", 1); }, 0,
         [](const Seen &s) {
             // The empty text still takes its closing zero, so two zeros follow the name before
             // the four bytes of the id 500.
             const Bytes want = {'w', 'a', 'v', 'e', 0, 0, 0, 0, 1, 0xF4};
             EXPECT_EQ(s.body, want);
         }},
        {"kind 3 sends nothing", [&] { return diriSendApplSpecificMsg(other, "x", "y", 3); }, -1,
         nullptr},
        {"the distance is the flag",
         [&] { return diriSendApplSpecificMsgWithDist(other, "x", "y", 1, 2); }, 0,
         [](const Seen &s) { EXPECT_EQ(s.flag, 1); }},
        {"Sys1 with previous steps back", [&] { return diriSendSys1(other, 1); }, 0,
         [](const Seen &s) {
             // The id fills bytes 9 to 12 and the step is byte 13, the last of the 14.
             ASSERT_EQ(s.all.size(), 14u);
             EXPECT_EQ(s.cls, 1);
             EXPECT_EQ(be32(&s.all[9]), 600u);
             // 255 is the step that diriUpcallSys1 on the receiving side turns into the previous
             // frame; 1 is the next frame.
             EXPECT_EQ(s.all[13], 255);
         }},
        {"Sys1 forward", [&] { return diriSendSys1(other, 0); }, 0,
         [](const Seen &s) { EXPECT_EQ(s.all[13], 1); }},
        {"control code 3", [] { return diriSendControlCode(3); }, 0,
         [](const Seen &s) { EXPECT_EQ(s.body, Bytes{3}); }},
        {"control code 4", [] { return diriSendControlCode(4); }, 0,
         [](const Seen &s) { EXPECT_EQ(s.body, Bytes{4}); }},
        {"control code 5", [] { return diriSendControlCode(5); }, 0,
         [](const Seen &s) {
             EXPECT_EQ(s.type, 7u);
             EXPECT_EQ(s.body, Bytes{5});
         }},
        {"the pair is little-endian", [] { return diriSendPair(0x01020304, 0x0506); }, 0,
         [](const Seen &s) {
             EXPECT_EQ(s.subtype, 16u);
             EXPECT_EQ(s.target, 500u) << "for the person";
             // Here the low byte goes first: 0x01020304 becomes 4, 3, 2, 1 and 0x0506 becomes 6,
             // 5, unlike the ids, which go high byte first.
             EXPECT_EQ(s.body, (Bytes{4, 3, 2, 1, 6, 5}));
         }},
        {"one attribute entry, tag 1", [] { return diriSendAttributeByte(7); }, 0,
         [](const Seen &s) {
             EXPECT_EQ(s.subtype, 18u);
             EXPECT_EQ(s.body, (Bytes{1, 0, 0, 0, 1, 7}));
         }},
        {"an echo answers kind 1 with the payload", [&] { return diriSendEcho(3, payload); }, 0,
         [](const Seen &s) {
             EXPECT_EQ(s.type, 12u);
             // The leading 1 marks an answer. diriUpcallEcho replies only to other kinds, so two
             // ends never answer each other's answers without end.
             EXPECT_EQ(s.body, (Bytes{1, 9, 8, 7}));
         }},
        {"private chat carries the person's id", [&] { return diriSendPrivateChat(other, "hi"); },
         0,
         [](const Seen &s) {
             EXPECT_EQ(s.subtype, 15u);
             EXPECT_EQ(s.target, 600u);
             // The sender's id, 500, stands before the text: the packet's target is the partner,
             // so the receiver could not tell otherwise who is speaking.
             EXPECT_EQ(s.body, (Bytes{0, 0, 1, 0xF4, 'h', 'i', 0}));
         }},
        {"RotTrans: flag 1 and 48 data bytes", [&] { return diriSendObjRotTransPacket(other); }, 0,
         [](const Seen &s) {
             // 17 + 9 bytes in front and 48 of data make the 74.
             EXPECT_EQ(s.all.size(), 74u);
             EXPECT_EQ(s.subtype, 2u);
             EXPECT_EQ(s.flag, 1);
         }},
        {"an object without id sends nothing", [&] { return diriSendText(object(0), "lost"); }, -1,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.fe.log.clear();
        EXPECT_EQ(c.send(), c.result);
        // A refused send has to be shown by silence as well as by -1, so these rows wait the 150
        // ms of quiet () for a packet that must not come.
        if (!c.is) {
            EXPECT_TRUE(quiet());
            continue;
        }
        const std::vector<Seen> got = after(1);
        // Stopping the whole test here keeps got[0] from being read out of an empty list.
        ASSERT_EQ(got.size(), 1u);
        c.is(got[0]);
    }
    // The master's flag is 4.
    w.world->masterFlag = 1;
    EXPECT_EQ(diriAmIMaster(), 1);
    EXPECT_EQ(diriSendApplSpecificMsg(other, "x", "y", 1), 0);
    const std::vector<Seen> got = after(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].flag, 4);
}

TEST_F(Sender, TheTooLongPacketIsLoggedAndNothingGoesOut) {
    connect();
    qeSetFlagById(QE_FLAG_WARNING);
    // The same sum holds for a name: 17 + 9 + 174 + 1 is 201, one byte too many.
    const std::string tooLong(174, 'x');
    EXPECT_EQ(diriSendApplName(other, tooLong.c_str()), -1);
    EXPECT_TRUE(quiet());
    EXPECT_TRUE(w.logged("diriSendApplName: the packet would pass 200 bytes; nothing is sent."));
}

// The host takes plain function pointers, which cannot carry captured state, so the colour sits in
// a static that the test changes between sends. get () hands out a new copy each time, as
// DiriSendHost asks, or null for no colour.
struct Colour {
    static const char *value;
    static char *get() { return value ? qeStrdup(value) : nullptr; }
    static int asleep() { return 1; }
};
const char *Colour::value = nullptr;

TEST_F(Sender, TheAvatarAttributeTellsSleepAndColourAndReachesTheAvatar) {
    connect();
    // The fake setter records each field set for nodes of this type; the avatar gets the type so
    // that its set is recorded there.
    FakeFieldAccess fields({qeGEvrmlPROTO});
    QeObj *avatar = object(700);
    avatar->node.vrmlType = qeGEvrmlPROTO;
    w.world->avatarObj = avatar;
    DiriSendHost h{Colour::asleep, Colour::get};
    diriSetSendHost(&h);
    for (const char *colour : {static_cast<const char *>(nullptr), "color:1 0 0"}) {
        SCOPED_TRACE(colour ? colour : "no colour");
        Colour::value = colour;
        fields.sets.clear();
        // The space after the sleep part stays even without a colour, so a null colour gives
        // exactly "sleep:1 ".
        const std::string want = std::string("sleep:1 ") + (colour ? colour : "");
        EXPECT_EQ(diriSendAvatarAttribute(), 0);
        const std::vector<Seen> got = after(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].subtype, 12u);
        EXPECT_EQ(got[0].target, 500u);
        Bytes text(want.begin(), want.end());
        // The wire text carries its closing zero, while the text recorded at the avatar's field is
        // compared without it.
        text.push_back(0);
        EXPECT_EQ(got[0].body, text);
        ASSERT_EQ(fields.sets.size(), 1u);
        EXPECT_EQ(fields.sets[0].name, qeRegisterWord("dazuAvatarAttribute"));
        EXPECT_EQ(fields.sets[0].dataType, qeGEsfString);
        EXPECT_EQ(fields.sets[0].text, want);
    }
    Colour::value = nullptr;
    w.instance.currentWorld = nullptr;
    EXPECT_EQ(diriSendAvatarAttribute(), -1) << "no world";
    // The world goes back before TearDown, which still has a connection to leave.
    w.instance.currentWorld = w.world;
}

// ---- the person's timers ----

int handlersOf(QeObj *obj) {
    int n = 0;
    qeVisitTimeOutHandlersOfObj(
        &obj->node, [](const QeTimeOutView *, void *count) { ++*static_cast<int *>(count); }, &n);
    return n;
}

// A connected fixture whose timers run on the fake clock. Time moves only in wakeAt (), so the
// real waits of after () and quiet () never make a timer due.
struct Person : Sender {
    uint64_t t0 = 0;
    void SetUp() override {
        Sender::SetUp();
        connect();
        t0 = w.clock.now();
    }
    // The wake-up at ms after the start.
    void wakeAt(uint64_t ms) {
        w.clock.set(t0 + ms);
        qeWakeUpTask(w.world);
    }
};

TEST_F(Person, AtRestOnePositionThenTheTransformEveryFiveSeconds) {
    ASSERT_EQ(diriStartPersonUpdate(person, &w.instance), 0);
    // One millisecond short of the first position check, so nothing may go out yet.
    wakeAt(999);
    EXPECT_TRUE(quiet());
    wakeAt(1000);
    // The person has not moved, but no transform has been sent yet to compare with, so the first
    // check sends the position.
    std::vector<Seen> got = after(1);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].cls, 2) << "a Sys2";
    EXPECT_EQ(be32(&got[0].all[9]), 500u) << "the person's id";
    EXPECT_EQ(got[0].all[25], 0);
    EXPECT_EQ(got[0].all[26], 1);
    // The checks at 2000, 3000 and 4000 find the transform equal to the last one sent; the loop
    // stops before 5000, when the other timer joins in.
    for (uint64_t ms = 2000; ms < 5000; ms += 1000)
        wakeAt(ms);
    EXPECT_TRUE(quiet()) << "no move, no position";
    // Both timers are due at 5000, but the position check again finds no move, which leaves the
    // transform alone.
    wakeAt(5000);
    got = after(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].subtype, 2u);
    EXPECT_EQ(got[0].flag, 1);
    EXPECT_EQ(got[0].body.size(), 48u);
    wakeAt(10000);
    got = after(1);
    ASSERT_EQ(got.size(), 1u) << "the transform goes regardless";
    EXPECT_EQ(got[0].subtype, 2u);
}

TEST_F(Person, AMoveGoesOutAtTheNextCheckAndTheAvatarFollows) {
    FakeFieldAccess fields({qeGEvrmlPROTO});
    QeObj *avatar = object(700);
    avatar->node.vrmlType = qeGEvrmlPROTO;
    // The avatar stands apart from the person, so the two halves of the vector cannot be mistaken
    // for each other.
    const QeSFVec3f at = {4, 5, 6};
    qeObjectTranslate(avatar, &at, QE_COORD_WORLD, 0);
    w.world->avatarObj = avatar;
    // The value lives only in the call: the setter copies what it is handed.
    std::vector<float> handed;
    // The numbers are copied out during the call, since the recorded pointer may not be used after
    // it; returning 0 reports the set as done.
    fields.onSet = [&](const FakeFieldSet &set) {
        const auto *v = static_cast<const QeMFVec3f *>(set.value);
        handed.clear();
        for (int i = 0; i < v->count; ++i)
            handed.insert(handed.end(), {v->values[i].x, v->values[i].y, v->values[i].z});
        return 0;
    };
    ASSERT_EQ(diriStartPersonUpdate(person, &w.instance), 0);
    wakeAt(1000);
    // Taking the first position here moves the mark past it, so the packet awaited later can only
    // come from the move.
    ASSERT_EQ(after(1).size(), 1u);
    const QeSFVec3f to = {1, 2, 3};
    qeObjectTranslate(person, &to, QE_COORD_WORLD, 0);
    // The position sent at 1000 has set the avatar's field too; clearing leaves just the set that
    // the move causes.
    fields.sets.clear();
    // 1500 lies between the checks at 1000 and 2000: a move waits for the next check and is not
    // sent when it happens.
    wakeAt(1500);
    EXPECT_TRUE(quiet()) << "only at the check";
    wakeAt(2000);
    const std::vector<Seen> got = after(1);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].cls, 2);
    float pos[3];
    diriUnpackSys2(got[0].all.data(), int(got[0].all.size()), nullptr, nullptr, nullptr, pos,
                   nullptr);
    EXPECT_NEAR(pos[0], 1, 1e-4);
    EXPECT_NEAR(pos[2], 3, 1e-4);
    ASSERT_EQ(fields.sets.size(), 1u);
    EXPECT_EQ(fields.sets[0].name, qeRegisterWord("dazuAvatarVector"));
    EXPECT_EQ(fields.sets[0].dataType, qeGEmfVec3f);
    const std::vector<float> want = {4, 5, 6, 1, 2, 3}; // [avatar's place, the new position]
    EXPECT_EQ(handed, want);
}

TEST_F(Person, StopEndsTheUpdatesAndAStartWhileStartedAddsNothing) {
    ASSERT_EQ(diriStartPersonUpdate(person, &w.instance), 0);
    // The two are the 5,000 ms transform timer and the 1,000 ms position timer.
    EXPECT_EQ(handlersOf(person), 2);
    EXPECT_EQ(diriStartPersonUpdate(person, &w.instance), 0);
    EXPECT_EQ(handlersOf(person), 2) << "a second start adds nothing";
    EXPECT_EQ(diriStopPersonUpdate(person, &w.instance), 0);
    EXPECT_EQ(handlersOf(person), 0);
    // The last-sent transform must be gone as well, or a later start would compare with a stale
    // one and might hold back its first position.
    EXPECT_EQ(w.instance.personLastSent, nullptr);
    // Running to 6000 passes the periods of both timers, so one left registered would show itself.
    for (uint64_t ms = 1000; ms <= 6000; ms += 1000)
        wakeAt(ms);
    EXPECT_TRUE(quiet());
    EXPECT_EQ(diriStopPersonUpdate(person, &w.instance), 0) << "stopping twice is harmless";
}

TEST_F(Person, AFailedRegistrationIsLogged) {
    // The failure is armed just before the start and hits the registration of the transform timer.
    // The start goes on after it, which is why one handler is still found.
    qeFailAllocationAfter(1);
    diriStartPersonUpdate(person, &w.instance);
    // 0 switches the failures off again before anything else allocates.
    qeFailAllocationAfter(0);
    EXPECT_TRUE(w.logged("Person Initialization : Cannot register  UpdatePerson TimeOut Handler"));
    EXPECT_EQ(handlersOf(person), 1) << "the position timer still came";
}

TEST_F(Sender, MyselfGivesThePersonItsIdAndHidesTheOldHolder) {
    connect();
    QeObj *own = object(900); // the server built this user's avatar before
    own->obj_flags |= QE_OBJ_SHARED_SHOWN;
    ASSERT_EQ(qeAddActiveObj(own), 0); // as one of the others
    uint8_t b[DIRI_MAX_PACKET];
    diriPackHeader(b, sizeof b, 0, 9, 77);
    // The packer returns the packet's whole size, which is what the upcall takes as its length.
    const int n = diriPackMyself(b, sizeof b, 900);
    EXPECT_EQ(diriUpcallMyself(b, n), 0);
    EXPECT_EQ(person->id, 900);
    EXPECT_EQ(w.world->avatarObj, own);
    // An id belongs to one object at a time, so the old holder has to lose 900 when the person
    // takes it.
    EXPECT_FALSE(qeIsValidQeId(&own->id));
    EXPECT_FALSE(own->obj_flags & QE_OBJ_SHARED_SHOWN) << "the user does not see their own avatar";
    // qeIsActiveObj answers 0 for an object in the list, so a nonzero value means that the person
    // is not listed.
    EXPECT_NE(qeIsActiveObj(person), 0) << "nor counts it among the others";
    EXPECT_EQ(w.world->activeObjs, nullptr);
    const std::vector<Seen> got = after(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].subtype, 2u) << "the person's transform";
    // The target is already 900, not 500: the person takes the new id before its transform goes
    // out.
    EXPECT_EQ(got[0].target, 900u);
    EXPECT_EQ(got[1].subtype, 12u) << "and its attribute";
    w.instance.currentWorld = nullptr;
    EXPECT_EQ(diriUpcallMyself(b, n), -1);
    // With the world back, the refusal below can come only from the length of 10, which is too
    // short for the packet.
    w.instance.currentWorld = w.world;
    EXPECT_EQ(diriUpcallMyself(b, 10), -1) << "a cut packet";
}

// ---- threads and failures ----

TEST_F(Sender, TwoThreadsChattingNeverInterleaveTheirPackets) {
    connect();
    constexpr int EACH = 1000;
    auto chat = [&](const char *text) {
        // The senders work on the current instance, so each thread names it before its first send.
        w.fe.instance = &w.instance;
        for (int i = 0; i < EACH; ++i)
            diriSendText(other, text);
    };
    const std::string a(150, 'a'), b(150, 'b');
    // The threads get bare pointers into a and b, which stay valid because both are joined while
    // the strings are still in scope.
    std::thread one(chat, a.c_str()), two(chat, b.c_str());
    one.join();
    two.join();
    const std::vector<Seen> got = after(2 * EACH, 10000);
    ASSERT_EQ(got.size(), size_t(2 * EACH));
    for (const Seen &s : got) {
        // 151 is the 150 letters and the closing zero. Two packets mixed on the wire would give a
        // wrong size here or a foreign letter below.
        ASSERT_EQ(s.all.size(), 17u + 9u + 151u);
        const char c = char(s.body[0]);
        ASSERT_TRUE(c == 'a' || c == 'b');
        // Which thread's packet comes first is left open; each packet just has to hold the same
        // letter throughout.
        ASSERT_EQ(std::string(s.body.begin(), s.body.end() - 1), std::string(150, c));
    }
}

// Answers as a socket send that failed, without touching the connection, so the server's side
// stays up.
int failSend(QeSocket, const char *, int, int) {
    return -1;
}

TEST_F(Sender, AFailedSendBreaksTheConnectionAndTheTaskThreadLeaves) {
    connect();
    auto saved = qeWinsock().send;
    qeWinsock().send = failSend;
    EXPECT_EQ(diriSendText(other, "lost"), -1);
    // The real send returns before any check runs, because the table is shared by the whole
    // program and leaving the connection needs it too.
    qeWinsock().send = saved;
    // The failing sender only sets this flag; the connection itself is left later, by the socket
    // procedure.
    EXPECT_EQ(w.instance.diriBroken.load(), 1);
    // The socket procedure, as the task thread runs it, leaves the connection.
    qeSockProc(w.fe.frame, QE_WM_DIRI_SOCKET, 0, QE_FD_READ);
    // The state is idle now, so TearDown does not exit a second time.
    EXPECT_EQ(w.instance.diriState.load(), QE_DIRI_IDLE);
}

} // namespace
