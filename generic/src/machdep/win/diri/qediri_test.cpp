// qediri_test.cpp: the client against our loopback test server: the bytes of
// the hello, the login, SOCKS4 and the location query; every way a connection
// fails ends in its box within the limit; leaving; the read path's order; and
// hostile servers that must not crash, hang or leak the client.
#include "qediri.h"

#include "codec.h"
#include "diriserver_fake.h"
#include "dispatch.h"
#include "frontend_fake.h"
#include "frametime.h"
#include "msgtable.h"
#include "activeobj.h"
#include "pref.h"
#include "qealloc.h"
#include "qeclock.h"
#include "qeflags.h"
#include "qediri_fake.h"
#include "qesock.h"
#include "qewls.h"
#include "registry.h"
#include "world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <utility>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the client against servers inside the test process and checks what each side saw: the bytes
// captured by the server, and the boxes, status lines, log and handler calls on the client. The
// fixture builds an instance with a world and a person, and sends the poller's events to a
// recorder, so incoming data is handled when a test pumps those events or calls the socket
// procedure itself. Small builders make valid packets, which some tests then damage. Because
// client and servers share one process, a server must be stopped before open descriptors are
// compared with the count taken in SetUp.
Bytes bytesOf(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

// The count includes the directory's own entries and the descriptor opendir uses. Both counts
// compared carry the same excess, so it cancels out.
int openDescriptors() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (d && readdir(d))
        ++n;
    if (d) closedir(d);
    return n;
}

// What the handlers were handed, in order.
std::vector<std::pair<int, Bytes>> handed;
// An upcall is a plain function pointer with no room for context, so the slot is a template
// argument and each slot gets its own function. The bytes are copied, so the record does not
// depend on the caller's buffer.
template <int Slot> int recordUpcall(const uint8_t *p, int n) {
    handed.push_back({Slot, Bytes(p, p + n)});
    return 0;
}

std::vector<std::string> statusLines;
void showStatus(const char *text, int) {
    statusLines.push_back(text);
}

std::vector<std::string> loads;
int recordLoad(QeInstance *, const char *url) {
    loads.push_back(url);
    return 0;
}

void userName(char *out, int size) {
    std::snprintf(out, size_t(size), "%s", "tester");
}

Bytes packet(int (*pack)(uint8_t *, int)) {
    uint8_t b[DIRI_MAX_PACKET];
    const int n = pack(b, sizeof b);
    return Bytes(b, b + n);
}

// The buffer keeps its full DIRI_MAX_PACKET length so that a body can be packed behind the header;
// callers cut it to the size the body packer returns.
Bytes header() {
    Bytes b(DIRI_MAX_PACKET);
    diriPackHeader(b.data(), int(b.size()), 0, 0, 77);
    return b;
}

Bytes sys2(uint32_t object) {
    uint8_t b[DIRI_SYS2_SIZE];
    const float pos[3] = {1, 2, 3};
    diriPackSys2(b, sizeof b, 9, 77, object, pos, 1);
    return Bytes(b, b + sizeof b);
}

Bytes chat(const char *text) {
    Bytes b = header();
    diriPackApplHeader(b.data(), int(b.size()), 5);
    b.resize(size_t(diriPackSendText(b.data(), int(b.size()), text)));
    return b;
}

Bytes addObject(const char *url) {
    Bytes b = header();
    b.resize(size_t(diriPackAddObject(b.data(), int(b.size()), 2000, 2099, url, "other")));
    return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Client 0 stands for any client.
bool has(const std::vector<DiriCapture> &c, const char *what, int client = 0) {
    for (const DiriCapture &x : c)
        if (x.what == what && (!client || x.client == client)) return true;
    return false;
}

// Each test gets a new instance, world and registry file, while the message table and socket
// library are shared by the whole suite. The handlers start out recording, and a test may replace
// one.
class Diri : public ::testing::Test {
  protected:
    FakeFrontEnd fe;
    QeInstance *inst = new QeInstance{};
    QeWorld *world = nullptr;
    std::string store;
    int fdsBefore = 0;
    // It grows over all the pumps of a test, so seen[0] is the first event of the test and not of
    // the last pump.
    std::vector<intptr_t> seen; // events pump handed on

    static void SetUpTestSuite() {
        // The messages come first because a failed library load puts one of them in a box.
        qeGFinitMessageTable();
        ASSERT_EQ(qeLoadWinsock(), 0);
        ASSERT_TRUE(qeWinsockLoaded());
    }
    static void TearDownTestSuite() {
        EXPECT_EQ(qeCloseWinsock(), 0);
        qeGFfreeMessageTable();
    }

    void SetUp() override {
        char dir[] = "/tmp/diri-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        // A store in a directory of its own keeps the proxy settings a test writes away from the
        // other tests.
        store = std::string(dir) + "/registry";
        qeRegSetStorePath(store.c_str());
        qeResetPreferences();
        qeSetFlagById(QE_FLAG_WARNING);
        fe.instance = inst;
        // Just a non-null value to pass along; no window stands behind it.
        fe.frame = reinterpret_cast<QeHwnd>(0x1);
        world = qeNewWorld("file:///C|/worlds/shared.wrl");
        inst->currentWorld = world;
        world->instance = inst;
        QeObj *person = nullptr;
        ASSERT_EQ(qeNewQeObj(world, &person, 1), 0);
        qeAddTopObject(person, nullptr);
        world->personRoot = person;
        QeDiriHost h{};
        h.userName = userName;
        h.requestLoadURL = recordLoad;
        qeDIRIsetHost(&h);
        // A short limit lets the silent server's case run out quickly. TearDown puts back 10000.
        qeDIRIsetLimit(400);
        const QeMessageLine line = {showStatus, nullptr};
        qeSetMessageLine(&line);
        qeSockSetPoster(qeDIRIrecordEvent);
        handed.clear();
        statusLines.clear();
        loads.clear();
        // The recorder is shared by all tests, so events left by an earlier one are dropped here.
        qeDIRItakeEvents();
        for (int s = 0; s < DIRI_UPCALL_COUNT; ++s)
            diriSetUpcall(DiriUpcallSlot(s), nullptr);
        diriSetUpcall(DIRI_UPCALL_SYS2, recordUpcall<DIRI_UPCALL_SYS2>);
        diriSetUpcall(DIRI_UPCALL_SEND_TEXT, recordUpcall<DIRI_UPCALL_SEND_TEXT>);
        diriSetUpcall(DIRI_UPCALL_ADD_OBJECTS, recordUpcall<DIRI_UPCALL_ADD_OBJECTS>);
        // Counted last, so that whatever the setup itself opened is part of the base and a later
        // difference comes from the test.
        fdsBefore = openDescriptors();
    }

    void TearDown() override {
        // The connection is left while the instance and its world still exist, since leaving works
        // on both.
        if (inst->diriState == QE_DIRI_CONNECTED) qeDIRIExit();
        EXPECT_EQ(qeSockWatchedCount(), 0);
        for (int s = 0; s < DIRI_UPCALL_COUNT; ++s)
            diriSetUpcall(DiriUpcallSlot(s), nullptr);
        qeSockSetPoster(nullptr);
        qeSetMessageLine(nullptr);
        qeDIRIsetHost(nullptr);
        qeDIRIsetLimit(10000);
        // Unhooked before the world is deleted, so the instance does not point at freed memory.
        inst->currentWorld = nullptr;
        qeDeleteWorld(world);
        delete inst;
        std::remove(store.c_str());
        // rmdir removes only an empty directory, so the store file goes first. Cutting the path at
        // its last slash gives the directory.
        rmdir(store.substr(0, store.rfind('/')).c_str());
        qeRegSetStorePath(nullptr);
        qeResetPreferences();
    }

    void names(const char *key, uint16_t port) {
        char text[64];
        std::snprintf(text, sizeof text, "127.0.0.1:%u", unsigned(port));
        // A reference to the pointer itself, so the old string is freed and the new one stored in
        // the same field. "wls" picks the location server and any other key the direct one.
        char *&field = std::strcmp(key, "wls") == 0 ? world->dazuWorldInfo.tzDranelWLS
                                                    : world->dazuWorldInfo.tzDranel;
        qeFree(field);
        field = qeStrdup(text);
    }

    bool boxed(int number) {
        char text[256];
        // The text is taken as it stands in the table, so this finds messages shown without values
        // filled in.
        qeGFgetMessage(number, text, sizeof text);
        for (const FakeBox &b : fe.boxes)
            if (b.text.find(text) != std::string::npos) return true;
        return false;
    }
    bool logged(const std::string &part) {
        for (const std::string &l : fe.log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    bool status(int number) {
        char text[256];
        qeGFgetMessage(number, text, sizeof text);
        std::string t = text;
        // Only the part before the first % is compared, since values are filled in after it:
        // "Connecting to %s" would match on its first 14 characters. Without a % the whole texts
        // must be equal.
        for (const std::string &s : statusLines)
            if (s.substr(0, t.find('%')) == t.substr(0, t.find('%'))) return true;
        return false;
    }

    // Runs the socket procedure for each event the poller posted, as the
    // task thread would, until pred holds or the time is up.
    template <class Pred> bool pump(Pred pred, int ms = 3000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            // Events are run here on the test's thread, a batch at a time; those posted during the
            // batch wait for the next round.
            for (intptr_t event : qeDIRItakeEvents()) {
                seen.push_back(event);
                qeSockProc(fe.frame, QE_WM_DIRI_SOCKET, 0, event);
            }
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A last look, for a condition that came true during the final sleep.
        return pred();
    }
};

TEST_F(Diri, ADirectConnectionSaysHelloLogsInAndIsConnected) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    names("server", server.port());
    ASSERT_EQ(qeDIRIConnect(), 0);
    EXPECT_EQ(diriGetSockState(), QE_DIRI_CONNECTED);
    EXPECT_NE(diriGetSocket(), QE_INVALID_SOCKET);
    ASSERT_TRUE(server.waitFor([](auto &c) { return has(c, "packet"); }));
    const auto c = server.captures();
    // Hello and login are the second and third captures, so at least three are needed before
    // indexing.
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c[1].what, "hello");
    // Five letters without a NUL, then two bytes of 1: seven bytes in all.
    EXPECT_EQ(c[1].bytes, join({bytesOf("hello"), {1, 1}}));
    uint8_t login[DIRI_MAX_PACKET];
    // The expected login is packed with the client id 1 and handshake id 0x1001 that the instance
    // is checked for below.
    diriPackHeader(login, sizeof login, 0, 1, 0x1001);
    const int n = diriPackLogin(login, sizeof login, "tester", "person.wrl");
    EXPECT_EQ(c[2].bytes, Bytes(login, login + n));
    EXPECT_EQ(inst->diriHandshakeId, 0x1001u);
    EXPECT_EQ(inst->diriClientId, 1u);
    EXPECT_TRUE(status(51));
    EXPECT_TRUE(
        logged("The shared-world server is 127.0.0.1:" + std::to_string(server.port()) + "."));
    EXPECT_TRUE(fe.boxes.empty());
    // The greeting reaches the handlers through the poller's read event.
    ASSERT_TRUE(pump([&] { return !seen.empty(); }));
    EXPECT_EQ(seen[0], QE_FD_READ);
    EXPECT_EQ(qeSockWatchedCount(), 1);
}

// One way for a connection to fail, and the box it must end in.
struct Failure {
    const char *name;
    DiriAnswer answer; // how the server answers the hello
    uint8_t reason;    // of a reject
    bool listening;    // a server is there at all
    int box;           // the box shown
};

TEST_F(Diri, EveryFailedConnectionEndsInItsBoxWithinTheLimitAndLeavesNothingOpen) {
    const Failure cases[] = {
        {"nothing listening", DiriAnswer::Hello, 0, false, 54},
        {"14 garbage bytes", DiriAnswer::Garbage, 0, true, 56},
        {"silence", DiriAnswer::Silent, 0, true, 56},
        {"close in the handshake", DiriAnswer::Close, 0, true, 56},
        {"reject with a reason", DiriAnswer::Reject, 3, true, 56},
        {"reject with reason 0 and no location server", DiriAnswer::Reject, 0, true, 56},
    };
    for (const Failure &f : cases) {
        SCOPED_TRACE(f.name);
        // Several cases expect box 56, so one left from the case before would hide a missing box.
        fe.boxes.clear();
        DiriTestServer server(DiriRole::World);
        server.answer = f.answer;
        server.rejectReason = f.reason;
        ASSERT_EQ(server.start(), 0);
        const uint16_t port = server.port();
        // Started and then stopped, so that the port is a real one on which nothing listens any
        // more.
        if (!f.listening) server.stop();
        names("server", port);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(qeDIRIConnect(), -1);
        // Well above the 400 ms limit, to allow for a slow machine, yet short enough to catch a
        // connection that hangs.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(diriGetSockState(), QE_DIRI_IDLE);
        EXPECT_TRUE(boxed(f.box));
        if (f.listening) {
            // The server seeing the close shows that the client shut its end, before the server's
            // own stop could do it.
            EXPECT_TRUE(server.waitFor([](auto &c) { return has(c, "close"); }));
            EXPECT_FALSE(has(server.captures(), "packet")); // never a login
        }
        server.stop();
        EXPECT_EQ(openDescriptors(), fdsBefore);
    }
}

TEST_F(Diri, AProxyHostWithoutAPortConnectsDirectly) {
    qeSetPreference(QE_PREF_SOCKS_HOST, "127.0.0.1");
    // A host with an empty port does not count as a proxy, so the status line for one, 52, must
    // not appear.
    qeSetPreference(QE_PREF_SOCKS_PORT, "");
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    names("server", server.port());
    EXPECT_EQ(qeDIRIConnect(), 0);
    EXPECT_FALSE(status(52));
}

TEST_F(Diri, ThroughASocksProxyTheRequestCarriesTheServerAndTheName) {
    DiriTestServer server(DiriRole::World);
    DiriTestServer proxy(DiriRole::Socks);
    ASSERT_EQ(server.start(), 0);
    ASSERT_EQ(proxy.start(), 0);
    names("server", server.port());
    qeSetPreference(QE_PREF_SOCKS_HOST, "127.0.0.1");
    qeSetPreference(QE_PREF_SOCKS_PORT, std::to_string(proxy.port()).c_str());
    ASSERT_EQ(qeDIRIConnect(), 0);
    EXPECT_TRUE(status(52));
    const auto c = proxy.captures();
    ASSERT_GE(c.size(), 2u);
    // A SOCKS4 request: version 4, command 1 for connect, the port high byte first, the address,
    // then the user name ended by a NUL. Port 8080, for example, goes out as 31, 144.
    const Bytes want =
        join({{4, 1, uint8_t(server.port() >> 8), uint8_t(server.port()), 127, 0, 0, 1},
              bytesOf("tester"),
              {0}});
    EXPECT_EQ(c[1].what, "socks");
    EXPECT_EQ(c[1].bytes, want);
    EXPECT_TRUE(server.waitFor([](auto &c) { return has(c, "packet"); })); // relayed login
    // The first connection is left before the second attempt, which needs an idle client.
    qeDIRIExit();

    // In SOCKS4, 90 grants a request and 91 rejects it.
    proxy.socksCode = 91;
    fe.boxes.clear();
    EXPECT_EQ(qeDIRIConnect(), -1);
    EXPECT_TRUE(logged("connect_tcp_stream: reject By SOCKS."));
    EXPECT_TRUE(boxed(55));
    EXPECT_EQ(diriGetSockState(), QE_DIRI_IDLE);
}

TEST_F(Diri, TheLocationServerNamesTheServerAndIsAskedAgainAfterARefusal) {
    DiriTestServer refusing(DiriRole::World);
    refusing.answer = DiriAnswer::Reject;
    DiriTestServer server(DiriRole::World);
    DiriTestServer wls(DiriRole::Location);
    ASSERT_EQ(refusing.start(), 0);
    ASSERT_EQ(server.start(), 0);
    ASSERT_EQ(wls.start(), 0);
    const std::string first = "f,0,127.0.0.1," + std::to_string(refusing.port());
    const std::string second = "f,0,127.0.0.1," + std::to_string(server.port());
    // One answer for each query: the first names the server that refuses, the second the one that
    // accepts.
    wls.answers = {first, second};
    names("wls", wls.port());
    ASSERT_EQ(qeDIRIConnect(), 0);
    EXPECT_TRUE(status(50));
    EXPECT_EQ(diriGetSockState(), QE_DIRI_CONNECTED);
    std::vector<std::string> queries;
    for (const DiriCapture &c : wls.captures())
        if (c.what == "query") queries.emplace_back(c.bytes.begin(), c.bytes.end());
    ASSERT_EQ(queries.size(), 2u);
    const std::string url = "file:///C|/worlds/shared.wrl";
    ASSERT_EQ(queries[0].rfind("f,", 0), 0u);
    const size_t urlAt = queries[0].find("," + url + ",");
    ASSERT_NE(urlAt, std::string::npos);
    // Behind the URL come three coordinates and three fields about a refused server, which are
    // empty the first time.
    EXPECT_EQ(queries[0].substr(urlAt), "," + url + ",0.000000,0.000000,0.000000,,,");
    // Both queries begin with the same text, so the position found in the first also fits the
    // second. The last fields now hold 1 and the address and port that refused.
    EXPECT_EQ(queries[1].substr(urlAt), "," + url + ",0.000000,0.000000,0.000000,1,127.0.0.1," +
                                            std::to_string(refusing.port()));
}

TEST_F(Diri, TheLocationServerCanSendTheUserToAnotherWorld) {
    DiriTestServer wls(DiriRole::Location);
    wls.answers = {"f,1,http://example.invalid/next.wrl"};
    ASSERT_EQ(wls.start(), 0);
    names("wls", wls.port());
    // Being sent elsewhere counts as success although no connection results: the new URL is handed
    // to the loader and the state stays idle.
    EXPECT_EQ(qeDIRIConnect(), 0);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], "http://example.invalid/next.wrl");
    EXPECT_EQ(diriGetSockState(), QE_DIRI_IDLE);
}

TEST_F(Diri, ABadLocationAnswerIsBox53) {
    // The two raw cases begin with a valid f, so it is the missing NUL that makes them fail.
    struct Case {
        const char *name;
        std::string answer; // with a NUL added, unless raw
        bool raw;
    } cases[] = {
        {"kind 3", "f,3,127.0.0.1,1", false},
        {"first byte not f", "g,0,127.0.0.1,1", false},
        {"256 bytes without NUL", std::string(256, 'f'), true},
        {"cut before its NUL", "f,0,127.0", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fe.boxes.clear();
        DiriTestServer wls(DiriRole::Location);
        if (c.raw)
            wls.rawAnswer = bytesOf(c.answer);
        else
            wls.answers = {c.answer};
        ASSERT_EQ(wls.start(), 0);
        names("wls", wls.port());
        EXPECT_EQ(qeDIRIConnect(), -1);
        EXPECT_TRUE(boxed(53));
        wls.stop();
        EXPECT_EQ(openDescriptors(), fdsBefore);
    }
}

TEST_F(Diri, ATooLongWorldUrlFailsBeforeTheQueryIsSent) {
    char out[256];
    // 300 characters of URL cannot fit into 256 bytes, and the builder reports -1.
    EXPECT_EQ(qeWLSBuildQuery(out, sizeof out, "10.0.0.1", std::string(300, 'u').c_str(), nullptr,
                              '0', nullptr, nullptr),
              -1);
    const int n =
        qeWLSBuildQuery(out, sizeof out, "10.0.0.1", "w.wrl", nullptr, '0', nullptr, nullptr);
    // Missing values leave their fields empty but keep the commas. The text has 22 characters, and
    // the result is 23 because the NUL is counted.
    EXPECT_STREQ(out, "f,10.0.0.1,w.wrl,,,,,,");
    EXPECT_EQ(n, int(std::strlen(out)) + 1);

    DiriTestServer wls(DiriRole::Location);
    wls.answers = {"f,0,127.0.0.1,1"};
    ASSERT_EQ(wls.start(), 0);
    names("wls", wls.port());
    qeFree(world->url);
    // 9 characters and 250 more make a URL of 259, longer by itself than the 256 bytes used above.
    world->url = qeStrdup(("http://h/" + std::string(250, 'u')).c_str());
    EXPECT_EQ(qeDIRIConnect(), -1);
    EXPECT_TRUE(boxed(53));
    EXPECT_TRUE(wls.captures().empty()); // not even a connection
}

TEST_F(Diri, LeavingSaysGoodbyeClosesAndForgetsTheSharedObjects) {
    DiriTestServer server(DiriRole::World);
    ASSERT_EQ(server.start(), 0);
    names("server", server.port());
    ASSERT_EQ(qeDIRIConnect(), 0);
    QeObj *shared = nullptr;
    ASSERT_EQ(qeNewQeObj(world, &shared, 1), 0);
    qeAddTopObject(shared, nullptr);
    // The id is given before the object joins the active list, because that list holds ids and
    // looks objects up by them.
    const QeId id = 2000;
    qeObjAssignId(shared, &id);
    ASSERT_EQ(qeAddActiveObj(shared), 0);
    shared->obj_flags |= QE_OBJ_SHARED_SHOWN;
    ASSERT_EQ(qeDIRIExit(), 0);
    EXPECT_FALSE(shared->obj_flags & QE_OBJ_SHARED_SHOWN) << "switched off";
    EXPECT_EQ(diriGetSockState(), QE_DIRI_IDLE);
    EXPECT_TRUE(status(57));
    EXPECT_EQ(world->activeObjs, nullptr);
    ASSERT_TRUE(server.waitFor([](auto &c) { return has(c, "close"); }));
    const auto c = server.captures();
    uint8_t bye[DIRI_MAX_PACKET];
    diriPackHeader(bye, sizeof bye, 0, 1, 0x1001);
    // The expected goodbye is control code 3 under the same ids as the login.
    const int n = diriPackControlCode(bye, sizeof bye, 3);
    ASSERT_GE(c.size(), 2u);
    // The goodbye must be the last thing before the close, so both are looked up from the end.
    EXPECT_EQ(c[c.size() - 2].bytes, Bytes(bye, bye + n));
    EXPECT_EQ(c.back().what, "close");
    EXPECT_EQ(qeDIRIExit(), 0); // a second time: nothing to do
    server.stop();
    EXPECT_EQ(openDescriptors(), fdsBefore);
}

// The clock the passes read, moved on by the add handler as building an
// avatar would; restored whatever the test's end.
std::atomic<uint64_t> fakeNow{0};
// Atomic, like the clock above it, so that a reader on another thread sees whole values.
std::atomic<int> addMs{0}; // what one add-object handler call takes
uint64_t fakeClock() {
    return fakeNow;
}
// Time moves on only in this handler, so a pass lasts exactly as long as the arrivals it takes in,
// however slow the machine.
int slowAdd(const uint8_t *p, int n) {
    fakeNow += uint64_t(addMs.load());
    return recordUpcall<DIRI_UPCALL_ADD_OBJECTS>(p, n);
}
struct FakeTime {
    FakeTime() { qeSetClockSource(fakeClock); }
    ~FakeTime() {
        qeSetClockSource(nullptr);
        qeSetTimerValues(0, 0, 0);
    }
};

struct Intake {
    const char *name;
    int addMs;          // each arrival's cost
    uint32_t drawMs;    // the view's last frame
    size_t inFirstPass; // packets handed in the first pass
};

// A crowd arriving at once is taken in for a share of time a pass, not one
// a pass: what the budget leaves waits, in order, for the passes that follow.
TEST_F(Diri, APassTakesInArrivalsForItsShareOfTimeAndTheRestWaitForTheNext) {
    DiriTestServer server(DiriRole::World);
    // Without a greeting nothing but the crowd waits on the socket, and the byte count below comes
    // out exact.
    server.greet = false;
    ASSERT_EQ(server.start(), 0);
    names("server", server.port());
    ASSERT_EQ(qeDIRIConnect(), 0);
    ASSERT_TRUE(server.waitFor([](auto &c) { return has(c, "packet"); }));
    // Taken after the login has arrived; the same count at the end shows that reading made the
    // client send nothing.
    const size_t captured = server.captures().size();
    FakeTime time;
    diriSetUpcall(DIRI_UPCALL_ADD_OBJECTS, slowAdd);
    Bytes crowd;
    for (int i = 0; i < 10; ++i)
        crowd = join({crowd, addObject("a.wrl")});
    // Ten arrivals and one chat line, eleven packets, with the chat last to show that order is
    // kept.
    crowd = join({crowd, chat("hi")});
    // The budget is the longer of 30 ms and the last frame. At 10 ms each, a 5 ms frame gives 3
    // packets and a 70 ms frame gives 7. A single arrival of 100 ms uses up the budget alone, and
    // free ones let all eleven through.
    const Intake cases[] = {
        {"quick arrivals: all and the chat after them", 0, 0, 11},
        {"10 ms each, a quick frame: the pass's own 30 ms", 10, 5, 3},
        {"10 ms each, a 70 ms frame: as long as the frame", 10, 70, 7},
        {"one arrival longer than the budget: still one a pass", 100, 0, 1},
    };
    for (const Intake &c : cases) {
        SCOPED_TRACE(c.name);
        handed.clear();
        addMs = c.addMs;
        qeSetTimerValues(c.drawMs, 0, 0);
        ASSERT_EQ(server.sendTo(1, crowd), 0);
        unsigned long avail = 0;
        // Waits up to about three seconds for every byte to be readable, so that the budget and
        // not a late delivery decides where the first pass stops.
        for (int i = 0; i < 3000 && avail < crowd.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            qeWinsock().ioctlSocket(inst->diriSocket, QE_FIONREAD, &avail);
        }
        ASSERT_EQ(avail, crowd.size()) << "the whole crowd waits on the socket";
        // Called directly and not through pump, so that one call is exactly one pass.
        qeSockProc(fe.frame, QE_WM_DIRI_SOCKET, 0, QE_FD_READ);
        EXPECT_EQ(handed.size(), c.inFirstPass);
        // Even at one packet a pass, ten more passes finish the crowd, so the bound stops a stuck
        // loop without cutting off a slow one.
        for (int pass = 0; pass < 11 && handed.size() < 11; ++pass)
            qeSockProc(fe.frame, QE_WM_DIRI_SOCKET, 0, QE_FD_READ);
        ASSERT_EQ(handed.size(), 11u);
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ(handed[i].first, DIRI_UPCALL_ADD_OBJECTS) << i;
        EXPECT_EQ(handed[10].first, DIRI_UPCALL_SEND_TEXT) << "the chat comes after them";
    }
    EXPECT_EQ(inst->diriState, QE_DIRI_CONNECTED);
    EXPECT_EQ(server.captures().size(), captured); // nothing more went out
}

// A fault sent after two good packets, and whether the connection should outlive it.
struct Hostile {
    const char *name;
    Bytes fault;   // after two valid packets
    int trickleMs; // > 0: one byte at a time
    bool close;    // the server closes after the fault
    bool survives; // the connection stays up
};

TEST_F(Diri, AHostileServerNeitherCrashesNorHangsNorLeaksTheClient) {
    Bytes cutAdd = addObject("x.wrl");
    // The header still announces the full length, so the client waits for three bytes that the
    // close keeps from coming.
    cutAdd.resize(cutAdd.size() - 3);
    Bytes longHeader = header();
    longHeader.resize(DIRI_HEADER_SIZE);
    // The last four header bytes hold the body length, high byte first: 0x000186A0 is 100,000.
    longHeader[13] = 0, longHeader[14] = 0x01, longHeader[15] = 0x86, longHeader[16] = 0xA0;
    Bytes over = header();
    over.resize(201);
    // The announced body of 184 bytes agrees with what is sent, so the packet's size is the one
    // thing wrong with it.
    over[16] = 201 - 17;
    Bytes noNul = addObject("u.wrl");
    noNul.pop_back();
    noNul.pop_back(); // the name's NUL and its last letter: the body ends inside the URL
    // Leaves the header, two 4-byte ids and the five letters of "u.wrl". The length of 13 set next
    // agrees with this, so the packet is framed correctly and the following ones can still be
    // read.
    noNul.resize(DIRI_HEADER_SIZE + 8 + 5);
    noNul[16] = 8 + 5;
    const Hostile cases[] = {
        {"garbage", bytesOf("\x07garbage garbage garbage"), 0, false, false},
        {"a class-3 byte", Bytes(30, 3), 0, false, false},
        {"201 bytes", over, 0, false, false},
        {"a header announcing 100,000", longHeader, 0, false, false},
        {"a type-2 URL without NUL", noNul, 0, false, true},
        {"a packet cut by a close", cutAdd, 0, true, false},
        {"a byte every few ms", chat("slow"), 3, false, true},
    };
    for (const Hostile &h : cases) {
        SCOPED_TRACE(h.name);
        handed.clear();
        fe.log.clear();
        DiriTestServer server(DiriRole::World);
        server.greet = false;
        // The two good packets show that what came before a fault is still delivered, in order.
        server.rawAfterLogin = join({sys2(11), chat("first"), h.fault});
        server.trickleMs = h.trickleMs;
        server.closeAfterRaw = h.close;
        ASSERT_EQ(server.start(), 0);
        names("server", server.port());
        ASSERT_EQ(qeDIRIConnect(), 0);
        // A fault the connection survives reaches its handler as a third packet; the others must
        // hand on nothing beyond the first two.
        const size_t wanted = h.survives ? 3 : 2;
        if (h.survives)
            EXPECT_TRUE(pump([&] { return handed.size() >= wanted; }, 5000));
        else
            EXPECT_TRUE(pump([&] { return inst->diriState == QE_DIRI_IDLE; }));
        ASSERT_GE(handed.size(), 2u);
        EXPECT_EQ(handed.size(), wanted);
        EXPECT_EQ(handed[0].second, sys2(11));
        EXPECT_EQ(handed[1].second, chat("first"));
        if (h.survives) {
            EXPECT_EQ(diriGetSockState(), QE_DIRI_CONNECTED);
            EXPECT_EQ(qeDIRIExit(), 0);
        } else {
            EXPECT_FALSE(fe.log.empty()); // the fault is told
            // Losing the connection shows the same status line, 57, as leaving it.
            EXPECT_TRUE(status(57));
        }
        EXPECT_EQ(diriGetSockState(), QE_DIRI_IDLE);
        // The server's sockets belong to this process too, so it stops before descriptors are
        // counted.
        server.stop();
        EXPECT_EQ(openDescriptors(), fdsBefore);
        EXPECT_EQ(qeSockWatchedCount(), 0);
        // And the next connection works.
        DiriTestServer next(DiriRole::World);
        // A fresh server on the same instance shows that the fault left no state behind that
        // blocks a new connection.
        ASSERT_EQ(next.start(), 0);
        names("server", next.port());
        EXPECT_EQ(qeDIRIConnect(), 0);
        EXPECT_EQ(qeDIRIExit(), 0);
    }
}

// Stands outside the fixture, whose suite setup needs the library to load.
TEST(DiriLibrary, WithoutTheSocketLibraryTheProgramRunsWithoutMultiUser) {
    FakeFrontEnd fe;
    qeGFinitMessageTable();
    qeSockFailLoad(1);
    // A library that does not load is no error for the caller: the result is 0, and
    // qeWinsockLoaded tells the difference.
    EXPECT_EQ(qeLoadWinsock(), 0);
    EXPECT_FALSE(qeWinsockLoaded());
    // The forced failure is switched off again so that later loads in this process work.
    qeSockFailLoad(0);
    char text[256];
    qeGFgetMessage(64, text, sizeof text);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_NE(fe.boxes[0].text.find(text), std::string::npos);
    EXPECT_EQ(qeDIRIConnect(), -1);
    qeGFfreeMessageTable();
}

} // namespace
