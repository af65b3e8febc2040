// Tests of the shared-world natives on a real Java virtual machine: what the
// client sends as our loopback test server captures it, the person as a
// node, and the colour room's values in a key store kept in memory.
#include "codec.h"
#include "diriobj.h"
#include "diriserver_fake.h"
#include "jfdiri.h"
#include "jfhandle.h"
#include "jfnative.h"
#include "jfworld_fake.h"
#include "qealloc.h"
#include "qediri.h"
#include "qediri_fake.h"
#include "qedirisend.h"
#include "qejf.h"
#include "qeobj.h"
#include "qethread.h"
#include "qewfreg.h"
#include "registry.h"
#include "winsock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using Seen = DiriSeen;

void tester(char *out, int size) {
    std::snprintf(out, size_t(size), "%s", "tester");
}

struct SharedNatives : ::testing::Test, JavaWorld {
    DiriTestServer server{DiriRole::World};
    QeObj *person = nullptr, *box = nullptr;
    int32_t boxH = 0;
    size_t mark = 0; // packets before the step under test

    static void SetUpTestSuite() { ASSERT_EQ(qeLoadWinsock(), 0); }
    static void TearDownTestSuite() { qeCloseWinsock(); }

    void SetUp() override {
        QeFrontEnd fe{};
        fe.frameHwnd = [] { return reinterpret_cast<QeHwnd>(0x1); };
        if (!start(fe)) GTEST_SKIP() << "no Java virtual machine";
        qeThreadSelectInstance(inst);
        person = qeDIRInewTestObject(&world, 500);
        world.personRoot = person;
        box = qeDIRInewTestObject(&world, 600);
        boxH = qeJFnodeHandle(&box->node);
        qeDIRIresetForTest(tester);
        // As the browser frame registers them at the plug-in's start.
        diriSetObjRotTransSender([](QeObj *obj) { diriSendObjRotTransPacket(obj); });
        diriRegisterJavaServices();
    }
    void TearDown() override {
        if (!inst) return;
        if (inst->diriState == QE_DIRI_CONNECTED) qeDIRIExit();
        server.stop();
        qeSockSetPoster(nullptr);
        qeDIRIsetHost(nullptr);
        qeJFsetSharedWorldServices(nullptr);
        diriSetObjRotTransSender(nullptr);
        world.personRoot = nullptr;
        stop();
    }

    void connect() {
        ASSERT_TRUE(qeDIRIconnectToTestServer(server, &world));
        mark = diriCapturedPackets(server).size();
    }
    // The packets after the mark once count of them came (or a short wait).
    std::vector<Seen> after(size_t count, int ms = 3000) {
        return diriPacketsAfter(server, &mark, count, ms);
    }
};

TEST_F(SharedNatives, WithoutAConnectionIAmMasterAndIdle) {
    EXPECT_EQ(native_dazu_diri_QeApi_amIMaster(nullptr, nullptr), 1);
    EXPECT_EQ(native_dazu_diri_QeApi_getSockState(nullptr, nullptr), 0);
    // The person's node names its root; without a world there is none.
    jref node = native_dazu_diri_QeApi_getPerson(nullptr, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(int32_t(qeJFcallMethod0(env, node, "qeObj", "()I")), qeJFnodeHandle(&person->node));
    inst->currentWorld = nullptr;
    EXPECT_EQ(native_dazu_diri_QeApi_getPerson(nullptr, nullptr), nullptr);
    inst->currentWorld = &world;
}

TEST_F(SharedNatives, EachNativeSendsItsPacket) {
    connect();
    EXPECT_EQ(native_dazu_diri_QeApi_getSockState(nullptr, nullptr), QE_DIRI_CONNECTED);
    EXPECT_EQ(native_dazu_diri_QeApi_amIMaster(nullptr, nullptr), 0);
    struct Case {
        const char *what;
        void (*send)(SharedNatives &t);
        uint32_t type, subtype; // the packet's
        int flag;               // an application message's flag, -1 for none
        Bytes body;             // its body; empty: not checked
    } cases[] = {
        {"keep the connection", [](SharedNatives &) {
             native_dazu_diri_QeApi_sendKeepConnection(nullptr, nullptr, 1); },
         7, 0, -1, {5}},
        {"let it sleep", [](SharedNatives &) {
             native_dazu_diri_QeApi_sendKeepConnection(nullptr, nullptr, 0); },
         7, 0, -1, {4}},
        {"the object's place", [](SharedNatives &t) {
             native_dazu_diri_QeApi_updateObject(nullptr, nullptr, t.boxH); },
         DIRI_T_APPLICATION, 2, 1, {}},
        {"a message for the receivers' field, a null second text sent empty",
         [](SharedNatives &t) {
             native_dazu_diri_QeApi_sendApplSpecificMsg(nullptr, nullptr, t.boxH, t.str("name"),
                                                        nullptr); },
         DIRI_T_APPLICATION, 10000, 2, {2, 'n', 'a', 'm', 'e', 0, 0, 0, 0, 1, 0xF4}},
        {"the distance is the flag", [](SharedNatives &t) {
             native_dazu_diri_QeApi_sendApplSpecificMsgWithDist(nullptr, nullptr, t.boxH,
                                                                t.str("n"), t.str("v"), 7); },
         DIRI_T_APPLICATION, 10000, 7, {}},
        {"an attribute", [](SharedNatives &t) {
             native_dazu_diri_QeApi_sendSetAttribute(nullptr, nullptr, t.boxH, t.str("sleep:1 ")); },
         DIRI_T_APPLICATION, 12, -1, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        k.send(*this);
        const std::vector<Seen> got = after(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].type, k.type);
        if (k.type != DIRI_T_APPLICATION) {
            EXPECT_EQ(got[0].body, k.body);
            continue;
        }
        EXPECT_EQ(got[0].target, 600u);
        EXPECT_EQ(got[0].subtype, k.subtype);
        if (k.flag >= 0) EXPECT_EQ(got[0].flag, k.flag);
        if (!k.body.empty()) EXPECT_EQ(got[0].body, k.body);
    }
    // As master the message's flag is 4.
    world.masterFlag = 1;
    EXPECT_EQ(native_dazu_diri_QeApi_amIMaster(nullptr, nullptr), 1);
    native_dazu_diri_QeApi_sendApplSpecificMsg(nullptr, nullptr, boxH, str("name"), str("x"));
    const std::vector<Seen> master = after(1);
    ASSERT_EQ(master.size(), 1u);
    EXPECT_EQ(master[0].flag, 4);
    // A null object sends nothing; neither does a stale one.
    QeObj *gone = qeDIRInewTestObject(&world, 700);
    const int32_t goneH = qeJFnodeHandle(&gone->node);
    ASSERT_EQ(qeDeleteQeObj(gone), 0);
    for (int32_t none : {0, goneH}) {
        native_dazu_diri_QeApi_updateObject(nullptr, nullptr, none);
        native_dazu_diri_QeApi_sendApplSpecificMsg(nullptr, nullptr, none, str("a"), str("b"));
        native_dazu_diri_QeApi_sendSetAttribute(nullptr, nullptr, none, str("a"));
    }
    EXPECT_TRUE(after(1, 200).empty());
    EXPECT_TRUE(log->has("names no live node"));
}

// The colour room's values, in a key store kept in memory.
struct KeyStore {
    KeyStore() {
        qeRegSetStorePath("/nonexistent/vereze-test-registry");
        qeRegKeepInMemory(1);
    }
    ~KeyStore() {
        qeRegKeepInMemory(0);
        qeRegSetStorePath(nullptr);
    }
};

std::string javaText(JRIEnv *env, jref s) {
    char *copy = s ? qeJFgetStringCopy(env, s) : nullptr;
    std::string text = copy ? copy : "(null)";
    qeFree(copy);
    return text;
}

TEST_F(SharedNatives, AColourSetInTheColourRoomReadsBack) {
    KeyStore store;
    auto colour = [&] { return javaText(env, native_dazu_diri_QeApi_getAvtroomAvatarColor(nullptr, nullptr)); };
    auto url = [&] { return javaText(env, native_dazu_diri_QeApi_getAvtroomAvatarURL(nullptr, nullptr)); };
    // No colour room entered: nothing to read, and a colour has nowhere to go.
    native_dazu_diri_QeApi_setAvtroomAvatarColor(nullptr, nullptr, str("1 0 0"));
    EXPECT_EQ(colour(), "(null)");
    EXPECT_EQ(url(), "(null)");
    EXPECT_TRUE(log->has("qeWFSetAvtroomAvatarColorString: no colour room was entered."));
    // The room of a world with a chosen avatar: none stored, then the colour set.
    const char world[] = "http://example.org/w/a.wrl", avatar[] = "avtwrl/cat.wrl";
    ASSERT_EQ(qeWFregSetValue("ColorRoomArg", "World", world, sizeof world, REG_SZ), 0);
    ASSERT_EQ(qeWFregSetValue("AvatarData\\http://example.org/w/a.wrl", "CurrentAvatar", avatar,
                              sizeof avatar, REG_SZ),
              0);
    EXPECT_EQ(colour(), "(null)");
    EXPECT_EQ(url(), avatar);
    native_dazu_diri_QeApi_setAvtroomAvatarColor(nullptr, nullptr, str("0.5 0.2 1"));
    EXPECT_EQ(colour(), "0.5 0.2 1");
    native_dazu_diri_QeApi_setAvtroomAvatarColor(nullptr, nullptr, nullptr);
    EXPECT_EQ(colour(), "(null)") << "a null colour is stored empty";
}

} // namespace
