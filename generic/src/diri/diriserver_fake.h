// diriserver_fake.h: a small shared-world server of our own for tests and
// for people trying the client: one thread on 127.0.0.1 (port 0 picks a free
// port) that speaks the wire protocol through the codec, in one of three roles:
//
// - World: answers the 7-byte hello with "hello" (handshake id, client id)
//   or "reject" and a reason; after the login greets the newcomer with its
//   channel id (type 1), its avatar's object id (type 4), the master flag
//   (type 8, the first client is master) and a type 2 per other user (object
//   id, range end, login avatar URL, name), and tells the others of the
//   newcomer (type 2). It relays Sys1, Sys2 and the application subtypes 2,
//   9, 10000, 12-14 to the other clients, a private chat (subtype 15) only to
//   the client whose avatar its target is, and tells them a type 3 when a
//   client sends control code 3 or goes. Whenever someone comes or goes,
//   everyone there hears the status list (type 11: kind 1, the number of
//   people). It sends bytes to a client on request. Fault modes: a
//   garbage answer, silence, a close instead of the answer, and raw bytes
//   after the login (all at once or one every few milliseconds, then
//   optionally a close).
// - Location: reads a query up to its NUL and answers the next text of its
//   list (with a NUL; raw bytes when set), then closes.
// - Socks: reads a SOCKS4 request (8 bytes, a name, NUL), answers 8 bytes
//   with the configured code (90 granted), and when granted relays the
//   connection to the destination asked for.
//
// Every packet, query, request and close is captured with its time; a log
// function, when set, gets one line for each.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class DiriRole { World, Location, Socks };

// How a world server answers the hello.
enum class DiriAnswer { Hello, Reject, Garbage, Silent, Close };

// One thing a client did.
struct DiriCapture {
    int client;                 // 1 for the first connection, and so on
    double seconds;             // since the server started
    std::string what;           // "hello", "packet", "query", "socks", "close", "junk"
    std::vector<uint8_t> bytes; // what was read (empty for a close)
};

// A user the world server knows.
struct DiriUser {
    int client;          // its connection
    uint32_t objectId;   // its avatar's object id
    std::string name;    // login name, or the name it took since
    std::string avatar;  // login avatar URL, or the one it changed to
    bool loggedIn;       // the login came
};

class DiriTestServer {
  public:
    explicit DiriTestServer(DiriRole role);
    ~DiriTestServer();
    DiriTestServer(const DiriTestServer &) = delete;
    DiriTestServer &operator=(const DiriTestServer &) = delete;

    // Listens on 127.0.0.1:port (0: a free one) and starts the thread; 0 or -1.
    int start(uint16_t port = 0);
    // Stops the thread and closes every connection.
    void stop();
    uint16_t port() const { return port_; }

    // The ids of a user's avatar: its object id and this many after it.
    static constexpr uint32_t AVATAR_IDS = 99;

    // ---- settings (before start, or between connections; under the lock) ----
    DiriAnswer answer = DiriAnswer::Hello; // world: how the hello is answered
    uint8_t rejectReason = 0;              // world: the reason of a reject
    uint32_t handshakeBase = 0x1000;       // world: handshake id = base + client
    uint32_t channelId = 77;               // world: the channel type 1 delivers
    bool greet = true;                     // world: the greeting after the login
    std::vector<uint8_t> rawAfterLogin;    // world: sent after the login (and greeting)
    int trickleMs = 0;                     // world: >0 sends the raw bytes one at a time
    bool closeAfterRaw = false;            // world: closes once the raw bytes went
    std::vector<std::string> answers;      // location: one answer per query, in order
    std::vector<uint8_t> rawAnswer;        // location: sent instead, when not empty
    uint8_t socksCode = 90;                // socks: the reply's byte 1
    std::function<void(const std::string &)> log; // one line per capture, when set

    // ---- looking and acting (any thread) ----
    std::vector<DiriCapture> captures();
    std::vector<DiriUser> users();
    // Waits up to ms for pred(captures) to hold; its last answer.
    bool waitFor(const std::function<bool(const std::vector<DiriCapture> &)> &pred, int ms = 3000);
    // Queues bytes for the client (numbered as in the captures); -1 when it is gone.
    int sendTo(int client, const std::vector<uint8_t> &bytes);
    // Connections open now.
    int openCount();

  private:
    struct Conn;
    void run();
    void accept1();
    void serve(Conn &c);
    void worldInput(Conn &c);
    void greetNewcomer(Conn &c);
    // To every other client, or only to the owner of *onlyTo when given.
    void relay(Conn &from, const uint8_t *pkt, int n, const uint32_t *onlyTo = nullptr);
    void tellGone(Conn &c);
    void tellPeople();
    void capture(int client, const char *what, const uint8_t *bytes, size_t n);
    void closeConn(Conn &c, const char *why);
    void queue(Conn &c, const uint8_t *bytes, size_t n);
    void flush(Conn &c);
    void trickle();

    DiriRole role_;
    uint16_t port_ = 0;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    bool stop_ = false;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<DiriCapture> captures_;
    std::vector<Conn *> conns_;
    int nextClient_ = 1;
    size_t nextAnswer_ = 0;
    double start_ = 0;
};
