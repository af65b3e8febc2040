// Tests of asking the session bus whether it answers: against buses of the
// test's own that answer, answer halfway, or take the connection and say
// nothing, and addresses that lead nowhere or are not asked.
#include "winbus.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// How far a bus of the test's goes with a client.
enum class Answers {
    NOTHING,    // takes the connection, reads, never writes
    AUTH_ONLY,  // says OK to the authentication, then nothing
    EVERYTHING, // says OK, then answers the Hello with a message's head
    REJECTS,    // refuses the authentication, as a bus that wants another way in
};

// A bus on a unix socket of its own (a path, or an abstract name), serving
// its clients one after another until it is destroyed.
struct FakeBus {
    std::string address; // as DBUS_SESSION_BUS_ADDRESS names it
    std::string path;    // the socket's file, empty for an abstract name
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::atomic<int> clients{0}; // connections taken
    std::thread thread;

    FakeBus(Answers answers, bool abstract) {
        const char *tmp = std::getenv("TMPDIR");
        const std::string own =
            "/winbus-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        sockaddr_un un{};
        // A socket's name is short: a long TMPDIR gives way to /tmp.
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + own;
        if (name.size() + 1 >= sizeof un.sun_path) name = "/tmp" + own;
        un.sun_family = AF_UNIX;
        socklen_t length = 0;
        if (abstract) {
            std::memcpy(un.sun_path + 1, name.data(), name.size());
            length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            address = "unix:abstract=" + name + ",guid=0123456789abcdef0123456789abcdef";
        } else {
            path = name;
            std::memcpy(un.sun_path, name.data(), name.size());
            length = sizeof un;
            address = "unix:path=" + name;
        }
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(listener, reinterpret_cast<sockaddr *>(&un), length) != 0 ||
            listen(listener, 8) != 0)
            address.clear();
        thread = std::thread([this, answers] { serve(answers); });
    }
    ~FakeBus() {
        stopping = true;
        thread.join();
        close(listener);
        if (!path.empty()) unlink(path.c_str());
    }
    static inline int serial = 0; // buses made by this process

    void serve(Answers answers) {
        while (!stopping) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 20) != 1) continue;
            const int fd = accept(listener, nullptr, nullptr);
            if (fd < 0) continue;
            ++clients;
            talk(fd, answers);
            close(fd);
        }
    }
    // Reads what comes until the client goes or the bus is stopped; answers
    // each step as told.
    void talk(int fd, Answers answers) {
        std::string got;
        bool authenticated = false, helloed = false;
        while (!stopping) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) != 1) continue;
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return;
            got.append(buffer, size_t(n));
            if (!authenticated && got.find("AUTH EXTERNAL ") != std::string::npos &&
                got.find("\r\n") != std::string::npos) {
                authenticated = true;
                if (answers == Answers::REJECTS) say(fd, "REJECTED EXTERNAL ANONYMOUS\r\n");
                if (answers == Answers::AUTH_ONLY || answers == Answers::EVERYTHING)
                    say(fd, "OK 0123456789abcdef0123456789abcdef\r\n");
            }
            // BEGIN, then the Hello: a little-endian method call naming its member.
            const size_t begin = got.find("BEGIN\r\n");
            if (!helloed && begin != std::string::npos && got.size() >= begin + 7 + 16 &&
                got.compare(begin + 7, 2, "l\1") == 0 && got.find("Hello") != std::string::npos) {
                helloed = true;
                if (answers == Answers::EVERYTHING) say(fd, std::string(64, 'r'));
            }
        }
    }
    static void say(int fd, const std::string &s) {
        if (write(fd, s.data(), s.size()) != ssize_t(s.size())) return;
    }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const int bound = 500; // ms

TEST(SessionBus, OneThatTakesTheConnectionAndSaysNothingIsSilentWithinTheBound) {
    struct Case {
        Answers answers;
        bool abstract;
        int silent;        // the answer
        const char *stage; // what the reason says it did not answer
    };
    const Case cases[] = {
        {Answers::NOTHING, false, 1, "its authentication"},
        {Answers::NOTHING, true, 1, "its authentication"},
        {Answers::AUTH_ONLY, false, 1, "its Hello"},
        {Answers::EVERYTHING, false, 0, ""},
        {Answers::EVERYTHING, true, 0, ""},
        {Answers::REJECTS, false, 0, ""},
    };
    for (const Case &c : cases) {
        FakeBus bus(c.answers, c.abstract);
        ASSERT_FALSE(bus.address.empty());
        SCOPED_TRACE(bus.address + " answers " + std::to_string(int(c.answers)));
        std::string why;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(qeWinBusSilent(bus.address.c_str(), bound, &why), c.silent);
        const double took = secondsSince(start);
        EXPECT_EQ(bus.clients.load(), 1) << "asked once";
        if (!c.silent) {
            EXPECT_LT(took, bound / 1000.0) << "an answer ends the asking";
            continue;
        }
        EXPECT_GE(took, bound / 1000.0 - 0.01);
        EXPECT_LT(took, bound / 1000.0 + 2.0) << "held past the bound";
        EXPECT_EQ(why, "the session bus at " + bus.address + " did not answer " + c.stage +
                           " within 500 ms");
    }
}

// The entries of an address are tried in order, as the bus library does:
// one nothing listens on is passed over; a transport that is not asked
// leaves the rest to the library.
TEST(SessionBus, EntriesAreTriedInOrder) {
    FakeBus silent(Answers::NOTHING, false), answering(Answers::EVERYTHING, false);
    ASSERT_FALSE(silent.address.empty());
    ASSERT_FALSE(answering.address.empty());
    const std::string nowhere = "unix:path=/nonexistent/no-session-bus";
    // A tcp listener that never takes its connections from the queue.
    const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t inLength = sizeof in;
    ASSERT_EQ(bind(tcp, reinterpret_cast<sockaddr *>(&in), inLength), 0);
    ASSERT_EQ(listen(tcp, 4), 0);
    ASSERT_EQ(getsockname(tcp, reinterpret_cast<sockaddr *>(&in), &inLength), 0);
    const std::string tcpSilent =
        "tcp:host=127.0.0.1,port=" + std::to_string(ntohs(in.sin_port)) + ",family=ipv4";
    struct Case {
        std::string address;
        int silent;
    };
    const Case cases[] = {
        {nowhere + ";" + silent.address, 1},
        {nowhere + ";" + answering.address + ";" + silent.address, 0},
        {"unix:tmpdir=/tmp;" + silent.address, 1}, // a listening address alone
        {nowhere, 0},
        {tcpSilent, 1},
        {"tcp:host=127.0.0.1,port=1;" + tcpSilent, 1}, // refused, then silent
        {"autolaunch:;" + silent.address, 0},
        {"unixexec:path=/bin/true;" + silent.address, 0},
        {"", 0},
        {"garbage", 0},
        {"unix:path=" + std::string(200, 'x'), 0}, // longer than a socket's name
    };
    for (const Case &c : cases) {
        std::string why;
        EXPECT_EQ(qeWinBusSilent(c.address.c_str(), bound, &why), c.silent) << c.address;
    }
    EXPECT_EQ(qeWinBusSilent(nullptr, bound, nullptr), 0);
    // A value may be escaped as the address's form allows.
    std::string escaped = silent.address;
    const size_t slash = escaped.rfind('/');
    escaped.replace(slash, 1, "%2f");
    EXPECT_EQ(qeWinBusSilent(escaped.c_str(), bound, nullptr), 1) << escaped;
    close(tcp);
}

} // namespace
