// winsock_test.cpp: the socket library over POSIX: loading by name, error
// codes, time limits, the poller's events and the closing of watched sockets.
#include "winsock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Drives the library through its run-time table against real loopback sockets, the tests playing
// the peer with plain POSIX calls. load views QeWinsockTable as an array of 24 QeProc slots, so
// the member order and qeWinsockEntryNames must agree. The fixture starts the library for each
// test and routes the poller's posts through record into its Posted. record runs on the poller
// thread while the library's lock is held, so an entry that takes that lock must not be called
// from it. A watched socket has to be closed before TearDown, which expects none left.
QeWinsockTable load() {
    QeWinsockTable t{};
    void *lib = qeSockLoadLibrary("wsock32.DLL");
    EXPECT_NE(lib, nullptr);
    auto *slots = reinterpret_cast<QeProc *>(&t);
    for (int i = 0; i < 24; ++i) {
        slots[i] = qeSockGetProcAddress(lib, qeWinsockEntryNames[i]);
        EXPECT_NE(slots[i], nullptr) << qeWinsockEntryNames[i];
    }
    return t;
}

// A listening loopback socket on a free port.
struct Listener {
    int fd = -1;
    uint16_t port = 0;
    explicit Listener(int backlog = 4) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(fd, backlog);
        // The port was left 0 in the bind, so the kernel chose one, and getsockname is how it
        // becomes known.
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
};

// Takes the port in host order; the record holds port and address in network order.
QeSockAddrIn loopback(uint16_t port) {
    return {QE_AF_INET, htons(port), htonl(INADDR_LOOPBACK), {}};
}

// What the poller posted.
struct Posted {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::pair<uintptr_t, intptr_t>> events;
    // Waits for a total of at least n events since the fixture began, not for n new ones; false
    // means the time ran out.
    bool waitCount(size_t n, int ms = 2000) {
        std::unique_lock<std::mutex> hold(lock);
        return cv.wait_for(hold, std::chrono::milliseconds(ms), [&] { return events.size() >= n; });
    }
};
// The poster is a plain function without a context argument, so record reaches the running
// fixture's events through this pointer.
Posted *posted = nullptr;

int record(void *, unsigned message, uintptr_t wparam, intptr_t lparam) {
    std::lock_guard<std::mutex> hold(posted->lock);
    if (message == 0x404) posted->events.push_back({wparam, lparam});
    posted->cv.notify_all();
    return 1;
}

class Winsock : public ::testing::Test {
  protected:
    QeWinsockTable ws = load();
    QeWsaData data{};
    Posted events;
    void SetUp() override {
        ASSERT_EQ(ws.startup(0x0101, &data), 0);
        // Set before the poster is installed, because record dereferences it without a null check.
        posted = &events;
        qeSockSetPoster(record);
    }
    void TearDown() override {
        EXPECT_EQ(qeSockWatchedCount(), 0);
        qeSockSetPoster(nullptr);
        // Balances the startup: the count falls back to 0 and the poller is joined while events
        // still exists.
        EXPECT_EQ(ws.cleanup(), 0);
    }
    // The kernel completes the handshake into the listen queue, so connect returns before accept
    // and one thread can play both ends. The caller closes both descriptors, the returned one
    // through ws so that its record goes too.
    QeSocket connected(const Listener &l, int *peer) {
        QeSocket s = ws.socket(QE_AF_INET, QE_SOCK_STREAM, 0);
        QeSockAddrIn a = loopback(l.port);
        EXPECT_EQ(ws.connect(s, &a, sizeof a), 0);
        *peer = accept(l.fd, nullptr, nullptr);
        return s;
    }
};

TEST(WinsockLibrary, IsFoundByItsNameOnlyAndTheTestSwitchFailsIt) {
    EXPECT_EQ(qeSockLoadLibrary("ws2_32.dll"), nullptr);
    void *lib = qeSockLoadLibrary("Wsock32.dll");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(qeSockGetProcAddress(lib, "WSAConnect"), nullptr);
    qeSockFailLoad(1);
    EXPECT_EQ(qeSockLoadLibrary("Wsock32.dll"), nullptr);
    // The switch is global to the library; left on, it would fail load in the tests that follow.
    qeSockFailLoad(0);
    EXPECT_NE(qeSockLoadLibrary("Wsock32.dll"), nullptr);
}

TEST_F(Winsock, AddressesAndByteOrder) {
    EXPECT_EQ(ws.inetAddr("127.0.0.1"), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ws.inetAddr("not.an.address"), QE_INADDR_NONE);
    EXPECT_STREQ(ws.inetNtoa(htonl(0x0A000102)), "10.0.1.2");
    EXPECT_EQ(ws.hToNs(0x1234), htons(0x1234));
    EXPECT_EQ(ws.nToHl(ws.hToNl(0x01020304)), 0x01020304u);
    QeHostEnt *h = ws.getHostByName("localhost");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->addrList[0], nullptr);
    EXPECT_EQ(h->length, 4);
    EXPECT_EQ(ws.getHostByName("no-such-host.invalid"), nullptr);
    EXPECT_EQ(ws.getLastError(), QE_WSAHOST_NOT_FOUND);
}

TEST_F(Winsock, ARefusedConnectIsItsCode) {
    int port;
    {
        // Its destructor frees the port at the end of the block, so the connect below meets a port
        // where nobody listens.
        Listener gone;
        port = gone.port;
    }
    QeSocket s = ws.socket(QE_AF_INET, QE_SOCK_STREAM, 0);
    QeSockAddrIn a = loopback(uint16_t(port));
    EXPECT_EQ(ws.connect(s, &a, sizeof a), QE_SOCKET_ERROR);
    EXPECT_EQ(ws.getLastError(), QE_WSAECONNREFUSED);
    EXPECT_EQ(ws.isBlocking(), 0);
    EXPECT_EQ(ws.closeSocket(s), 0);
    // The first close erased the record, so this one fails at the lookup and never reaches the
    // POSIX close, where the number might by then belong to another descriptor.
    EXPECT_EQ(ws.closeSocket(s), QE_SOCKET_ERROR);
    EXPECT_EQ(ws.getLastError(), QE_WSAENOTSOCK);
}

TEST_F(Winsock, ASilentPeerEndsARecvAtItsLimitAndASendToAClosedPeerIsAnError) {
    Listener l;
    int peer;
    QeSocket s = connected(l, &peer);
    const uint32_t ms = 150;
    ASSERT_EQ(ws.setSockOpt(s, QE_SOL_SOCKET, QE_SO_RCVTIMEO, reinterpret_cast<const char *>(&ms),
                            4),
              0);
    char buf[4];
    const auto start = std::chrono::steady_clock::now();
    // The socket is blocking, so the EAGAIN after 150 ms is reported as 10060 rather than 10035.
    EXPECT_EQ(ws.recv(s, buf, 4, 0), QE_SOCKET_ERROR);
    EXPECT_EQ(ws.getLastError(), QE_WSAETIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    close(peer);
    // No SIGPIPE ends the process: the second send at the latest fails.
    int result = 0;
    // A first send may still succeed, as the bytes are only queued; the closed peer's reset makes
    // a later one fail, and the pause gives it time to arrive.
    for (int i = 0; i < 3 && result >= 0; ++i) {
        result = ws.send(s, "xyz", 3, 0);
        usleep(10000);
    }
    EXPECT_EQ(result, QE_SOCKET_ERROR);
    EXPECT_EQ(ws.closeSocket(s), 0);
}

TEST_F(Winsock, ReadEventsComeOnceUntilTheNextRecvAndTheCloseAfterTheData) {
    Listener l;
    int peer;
    QeSocket s = connected(l, &peer);
    int window;
    // The window's address is just a non-null handle here; record ignores it.
    ASSERT_EQ(ws.asyncSelect(s, &window, 0x404, QE_FD_READ | QE_FD_CLOSE), 0);
    ASSERT_EQ(write(peer, "ab", 2), 2);
    ASSERT_TRUE(events.waitCount(1));
    ASSERT_EQ(write(peer, "cd", 2), 2);
    usleep(50000); // more data, no recv yet: no second event
    {
        std::lock_guard<std::mutex> hold(events.lock);
        ASSERT_EQ(events.events.size(), 1u);
        EXPECT_EQ(events.events[0], std::make_pair(uintptr_t(s), intptr_t(QE_FD_READ)));
    }
    unsigned long avail = 0;
    ASSERT_EQ(ws.ioctlSocket(s, QE_FIONREAD, &avail), 0);
    EXPECT_EQ(avail, 4u);
    char buf[8];
    EXPECT_EQ(ws.recv(s, buf, 2, 0), 2); // two bytes left: told again
    ASSERT_TRUE(events.waitCount(2));
    // Event 2 left the socket disarmed with "cd" unread, so the close is not told yet. The recv
    // below takes those 2 bytes and re-arms, and the poller then finds 0 bytes and a hang-up.
    close(peer);
    EXPECT_EQ(ws.recv(s, buf, 8, 0), 2);
    ASSERT_TRUE(events.waitCount(3));
    std::lock_guard<std::mutex> hold(events.lock);
    EXPECT_EQ(events.events[1].second, QE_FD_READ);
    // The high 16 bits may carry an error code, so only the low half is compared.
    EXPECT_EQ(events.events[2].second & 0xFFFF, QE_FD_CLOSE);
    // The events lock is still held here, which works because no post follows FD_CLOSE; otherwise
    // record could wait for it while closesocket waits for the poller.
    EXPECT_EQ(ws.closeSocket(s), 0);
}

// A reader that takes the data as soon as it comes, while the poller may
// already have seen it arrive, is never told of a close the peer did not
// make: the stream stays open to its end.
TEST_F(Winsock, DataTakenBeforeThePollerLooksIsNoClose) {
    Listener l;
    int peer;
    QeSocket s = connected(l, &peer);
    int window;
    ASSERT_EQ(ws.asyncSelect(s, &window, 0x404, QE_FD_READ | QE_FD_CLOSE), 0);
    unsigned long on = 1;
    // Without blocking, the loop below spins on recv and often empties the socket between the
    // poller's wake-up and its FIONREAD check.
    ASSERT_EQ(ws.ioctlSocket(s, QE_FIONBIO, &on), 0);
    std::thread writer([peer] {
        for (int i = 0; i < 20000; ++i) {
            if (write(peer, "x", 1) != 1) break;
            if (i % 8 == 0) std::this_thread::yield();
        }
    });
    char buf[64];
    int got = 0;
    while (got < 20000) {
        const int n = ws.recv(s, buf, sizeof buf, 0);
        if (n > 0) got += n;
    }
    writer.join();
    {
        std::lock_guard<std::mutex> hold(events.lock);
        for (const auto &e : events.events)
            EXPECT_NE(e.second & 0xFFFF, QE_FD_CLOSE);
    }
    // The peer's real close is told.
    size_t before = 0;
    {
        std::lock_guard<std::mutex> hold(events.lock);
        // All 20000 bytes are read, and a recv re-arms under the lock the poller posts under, so
        // no FD_READ can follow this count.
        before = events.events.size();
    }
    close(peer);
    ASSERT_TRUE(events.waitCount(before + 1));
    std::lock_guard<std::mutex> hold(events.lock);
    EXPECT_EQ(events.events.back().second & 0xFFFF, QE_FD_CLOSE);
    EXPECT_EQ(ws.closeSocket(s), 0);
}

TEST_F(Winsock, AConnectThatIsNeverAnsweredEndsAtItsLimitOrWhenCancelled) {
    // A full accept queue leaves further handshakes unanswered.
    Listener l(0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so that the connects left unanswered do not hold up the test; they stay
        // open to keep the queue full.
        int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(l.port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(f, reinterpret_cast<sockaddr *>(&a), sizeof a);
        fillers.push_back(f);
    }
    usleep(20000);
    const uint32_t ms = 200;
    QeSocket s = ws.socket(QE_AF_INET, QE_SOCK_STREAM, 0);
    // The limit is also kept in the socket's record, where connect finds it: 200 ms, waited in
    // slices of at most 50.
    ws.setSockOpt(s, QE_SOL_SOCKET, QE_SO_SNDTIMEO, reinterpret_cast<const char *>(&ms), 4);
    QeSockAddrIn a = loopback(l.port);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ws.connect(s, &a, sizeof a), QE_SOCKET_ERROR);
    EXPECT_EQ(ws.getLastError(), QE_WSAETIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ws.closeSocket(s);

    EXPECT_EQ(ws.cancelBlockingCall(), QE_SOCKET_ERROR); // nothing waits
    const uint32_t none = 0;
    s = ws.socket(QE_AF_INET, QE_SOCK_STREAM, 0);
    // With no limit, connect still wakes every 50 ms to look for a cancel.
    ws.setSockOpt(s, QE_SOL_SOCKET, QE_SO_SNDTIMEO, reinterpret_cast<const char *>(&none), 4);
    std::thread canceller([&] {
        while (!ws.isBlocking()) usleep(1000);
        // Connect clears an old cancel in the same locked step that sets blocking, so a cancel
        // sent after isBlocking says 1 is not lost.
        usleep(20000);
        ws.cancelBlockingCall();
    });
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(ws.connect(s, &a, sizeof a), QE_SOCKET_ERROR);
    // Errors are per thread, so the code is read on the thread that connected.
    const int code = ws.getLastError();
    canceller.join();
    EXPECT_EQ(code, QE_WSAEINTR);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ws.closeSocket(s);
    for (int f : fillers) close(f);
}

TEST_F(Winsock, AWatchedSocketLeavesThePollerBeforeItIsClosed) {
    Listener l;
    // Descriptor numbers tend to be reused from round to round, so a stale entry in the poll set
    // would touch the next round's socket. Whether the unread byte is told before the close is
    // left open.
    for (int round = 0; round < 20; ++round) {
        int peer;
        QeSocket s = connected(l, &peer);
        int window;
        ASSERT_EQ(ws.asyncSelect(s, &window, 0x404, QE_FD_READ | QE_FD_CLOSE), 0);
        ASSERT_EQ(write(peer, "x", 1), 1);
        EXPECT_EQ(ws.closeSocket(s), 0);
        close(peer);
    }
    EXPECT_EQ(qeSockWatchedCount(), 0);
}

} // namespace
