// diriserver_fake.cpp: the test server's loop: one thread polls the listening
// socket and every connection, reads what came, answers by role and writes
// what is queued. Everything runs under the lock but the poll itself.
#include "diriserver_fake.h"

#include "codec.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Seconds on a steady clock, so only the difference between two readings means anything: captures
// are stamped relative to start_, and trickled bytes are timed against rawDue.
double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Stops after 48 bytes and marks the cut with "...", which keeps a log line short however large
// the packet is.
std::string hex(const uint8_t *p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n && i < 48; ++i) {
        std::snprintf(b, sizeof b, "%02x ", p[i]);
        s += b;
    }
    if (n > 48) s += "...";
    return s;
}

// Subtypes the world server passes on to the other clients.
bool relayedSubtype(uint32_t s) {
    // The second half is a numeric range, so renumbering the subtypes between those two constants
    // changes what is relayed.
    return s == DIRI_S_ROT_TRANS || s == DIRI_S_SEND_TEXT || s == DIRI_S_APPL_SPECIFIC ||
           (s >= DIRI_S_AVATAR_ATTRIBUTE && s <= DIRI_S_PRIVATE_CHAT);
}

// Whether the id lies in the range of the user's avatar (the range its
// add-object message hands out).
bool owns(const DiriUser &u, uint32_t id) {
    // Compares a difference instead of objectId + AVATAR_IDS, which could overflow; the upper end
    // counts as owned.
    return id >= u.objectId && id - u.objectId <= DiriTestServer::AVATAR_IDS;
}

// A world connection goes HELLO, LOGIN, PACKETS; a location one starts at QUERY and a socks one at
// SOCKS, and both end up in RELAY. DEAD means the descriptor is closed and the object waits for
// run() to delete it.
enum Phase { HELLO, LOGIN, PACKETS, QUERY, SOCKS, RELAY, DEAD };

} // namespace

// Held by raw pointer in conns_ and deleted only by the sweep in run() or by stop(), so a pointer
// taken during a round stays valid until that round's sweep.
struct DiriTestServer::Conn {
    int fd = -1;                      // the connection
    int client = 0;                   // its number
    Phase phase = HELLO;              // what is read next
    std::vector<uint8_t> in;          // read, not yet used
    std::vector<uint8_t> out;         // queued, not yet written
    bool closeWhenFlushed = false;    // close once out is empty
    DiriUser user{};                  // world: who it is
    bool told = false;                // world: the others were told it left
    // The link goes both ways, and closeConn() must clear both ends before either object is
    // deleted.
    Conn *peer = nullptr;             // socks: the other end of the relay
    size_t rawPos = 0;                // world: raw bytes sent so far (trickle)
    double rawDue = 0;                // world: when the next one goes
    bool trickling = false;           // world: raw bytes still to go
};

DiriTestServer::DiriTestServer(DiriRole role) : role_(role) {}

DiriTestServer::~DiriTestServer() {
    stop();
}

// Returns 0, or -1 with the listening socket closed again. With port 0 the system picks a free
// port, which getsockname() reads back into port_.
int DiriTestServer::start(uint16_t port) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return -1;
    const int on = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listenFd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return -1;
    }
    port_ = ntohs(a.sin_port);
    // Writing to this descriptor from another thread makes the loop's poll() return.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    start_ = now();
    stop_ = false;
    // Started last, because run() uses both descriptors and stop_ from its first round.
    thread_ = std::thread([this] { run(); });
    return 0;
}

// Without a running thread only the cleanup is done, so the destructor may call this again after
// an explicit stop.
void DiriTestServer::stop() {
    if (thread_.joinable()) {
        {
            // The lock is given up before join(): run() needs it to come back from its poll and
            // see stop_, so holding it here would deadlock.
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    for (Conn *c : conns_) {
        if (c->fd >= 0) close(c->fd);
        delete c;
    }
    conns_.clear();
    if (listenFd_ >= 0) close(listenFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
}

// Call with the lock held. It also wakes waitFor(). The log callback runs under the same lock, so
// it must not call captures(), users() or sendTo(), which would wait for that lock forever.
void DiriTestServer::capture(int client, const char *what, const uint8_t *bytes, size_t n) {
    captures_.push_back({client, now() - start_, what, std::vector<uint8_t>(bytes, bytes + n)});
    changed_.notify_all();
    if (!log) return;
    char head[64];
    std::snprintf(head, sizeof head, "%8.3f client %d %s", now() - start_, client, what);
    std::string line = head;
    if (n) line += " (" + std::to_string(n) + " bytes) " + hex(bytes, n);
    log(line);
}

// Only appends; the bytes leave in flush(). Anything meant for a dead connection is dropped.
void DiriTestServer::queue(Conn &c, const uint8_t *bytes, size_t n) {
    if (c.phase == DEAD) return;
    c.out.insert(c.out.end(), bytes, bytes + n);
}

// Sends until out is empty or the socket takes no more. What is left stays in out, and run() then
// polls for POLLOUT to continue.
void DiriTestServer::flush(Conn &c) {
    while (!c.out.empty() && c.fd >= 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE
        // would by default end the whole test process.
        const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            closeConn(c, "close");
            return;
        }
        c.out.erase(c.out.begin(), c.out.begin() + n);
    }
    if (c.out.empty() && c.closeWhenFlushed) closeConn(c, "close");
}

// Marks the connection dead but does not free it, as callers still hold references. The DEAD check
// makes repeated calls harmless.
void DiriTestServer::closeConn(Conn &c, const char *why) {
    if (c.phase == DEAD) return;
    if (role_ == DiriRole::World) tellGone(c);
    c.phase = DEAD;
    if (c.fd >= 0) close(c.fd);
    c.fd = -1;
    c.out.clear();
    capture(c.client, why, nullptr, 0);
    if (c.peer) {
        Conn *p = c.peer;
        // Both links are cut before the call below, so that call finds no peer and the recursion
        // ends there.
        c.peer = nullptr;
        p->peer = nullptr;
        // The other end may still have relayed bytes queued; it is closed at once only if it has
        // none, otherwise after they are written.
        p->closeWhenFlushed = true;
        if (p->out.empty()) closeConn(*p, "close");
    }
}

void DiriTestServer::accept1() {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    const int on = 1;
    // Small writes go out without being held back to be merged, which matters when bytes are
    // trickled one at a time.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Conn *c = new Conn;
    c->fd = fd;
    c->client = nextClient_++;
    c->phase = role_ == DiriRole::World ? HELLO : role_ == DiriRole::Location ? QUERY : SOCKS;
    c->user.client = c->client;
    // Spaces the users' id ranges 1000 apart: client 2 gets 2000 and client 3 gets 3000.
    c->user.objectId = 1000u * uint32_t(c->client);
    conns_.push_back(c);
    capture(c->client, "connect", nullptr, 0);
}

// Server-sent packets: a header from the server (sender 0) on the channel.
namespace {
struct Packet {
    uint8_t b[DIRI_MAX_PACKET];
    int n = 0;
};
} // namespace

// Sends the newcomer the channel id, its own object id, the master flag, the head count and then
// every user already present, while each of those is told of the newcomer. The caller must have
// set PACKETS and loggedIn first, or the count would leave the newcomer out.
void DiriTestServer::greetNewcomer(Conn &c) {
    Packet p;
    auto send1 = [&](Conn &to) { queue(to, p.b, size_t(p.n)); };
    // Every message is built in the same buffer, so the header is written afresh before each one.
    auto head = [&] { diriPackHeader(p.b, sizeof p.b, 0, 0, channelId); };
    head();
    p.n = diriPackChannelId(p.b, sizeof p.b, channelId);
    send1(c);
    head();
    p.n = diriPackMyself(p.b, sizeof p.b, c.user.objectId);
    send1(c);
    bool first = true;
    // Stays true only if no other user is logged in: the first one in gets master 1, a second one
    // joining it gets 0.
    for (Conn *o : conns_)
        if (o->phase == PACKETS && o->user.loggedIn) first = first && o == &c;
    head();
    p.n = diriPackMaster(p.b, sizeof p.b, first ? 1 : 0);
    send1(c);
    tellPeople();
    for (Conn *o : conns_) {
        if (o == &c || o->phase != PACKETS || !o->user.loggedIn) continue;
        head();
        p.n = diriPackAddObject(p.b, sizeof p.b, o->user.objectId, o->user.objectId + AVATAR_IDS,
                                o->user.avatar.c_str(), o->user.name.c_str());
        if (p.n > 0) send1(c);
        head();
        p.n = diriPackAddObject(p.b, sizeof p.b, c.user.objectId, c.user.objectId + AVATAR_IDS,
                                c.user.avatar.c_str(), c.user.name.c_str());
        if (p.n > 0) queue(*o, p.b, size_t(p.n));
    }
}

// Sends the number of present users to each of them. Checking told matters when tellGone() calls
// this, as the leaver may still be in PACKETS: if one of three leaves, the other two are told 2.
void DiriTestServer::tellPeople() {
    int people = 0;
    for (Conn *o : conns_)
        if (o->phase == PACKETS && o->user.loggedIn && !o->told) ++people;
    Packet p;
    const uint8_t kind = 1;
    const uint32_t count = uint32_t(people);
    diriPackHeader(p.b, sizeof p.b, 0, 0, channelId);
    p.n = diriPackStatusList(p.b, sizeof p.b, &kind, &count, 1);
    for (Conn *o : conns_)
        if (o->phase == PACKETS && o->user.loggedIn && !o->told) queue(*o, p.b, size_t(p.n));
}

// Passes the bytes on unchanged to every other logged-in user. With onlyTo set, only a user whose
// range holds that id gets them: a target of 2000 reaches client 2.
void DiriTestServer::relay(Conn &from, const uint8_t *pkt, int n, const uint32_t *onlyTo) {
    for (Conn *o : conns_)
        if (o != &from && o->phase == PACKETS && o->user.loggedIn &&
            (!onlyTo || owns(o->user, *onlyTo)))
            queue(*o, pkt, size_t(n));
}

void DiriTestServer::tellGone(Conn &c) {
    if (c.told || !c.user.loggedIn) return;
    // Set before tellPeople() so that the count leaves this user out, and so that a leave message
    // followed by a disconnect is announced once.
    c.told = true;
    Packet p;
    diriPackHeader(p.b, sizeof p.b, 0, 0, channelId);
    p.n = diriPackRemoveObject(p.b, sizeof p.b, c.user.objectId);
    for (Conn *o : conns_)
        if (o != &c && o->phase == PACKETS && o->user.loggedIn) queue(*o, p.b, size_t(p.n));
    tellPeople();
}

// Uses up as many whole messages as in holds and leaves the rest for the next read, since one read
// may bring half a packet or several.
void DiriTestServer::worldInput(Conn &c) {
    if (c.phase == HELLO) {
        if (c.in.size() < size_t(DIRI_CLIENT_HELLO_SIZE)) return;
        capture(c.client, "hello", c.in.data(), DIRI_CLIENT_HELLO_SIZE);
        c.in.erase(c.in.begin(), c.in.begin() + DIRI_CLIENT_HELLO_SIZE);
        uint8_t a[DIRI_SERVER_ANSWER_SIZE] = {};
        switch (answer) {
        case DiriAnswer::Hello:
            diriPackServerHello(a, sizeof a, handshakeBase + uint32_t(c.client), uint32_t(c.client));
            break;
        case DiriAnswer::Reject:
            diriPackServerReject(a, sizeof a, rejectReason);
            // Reason 0 hangs up once the rejection is written; with any other reason the
            // connection stays open and moves on to LOGIN.
            if (rejectReason == 0) c.closeWhenFlushed = true;
            break;
        case DiriAnswer::Garbage:
            std::memcpy(a, "garbage-bytes!", sizeof a);
            break;
        case DiriAnswer::Silent:
            // Nothing is sent, yet the phase advances, so whatever the client sends later is still
            // parsed and captured.
            c.phase = LOGIN;
            return;
        case DiriAnswer::Close:
            closeConn(c, "close");
            return;
        }
        queue(c, a, sizeof a);
        c.phase = LOGIN;
    }
    while (c.phase == LOGIN || c.phase == PACKETS) {
        if (c.in.empty()) return;
        // A packet can start only with 0, 1 or 2. Anything else cannot be brought back into step,
        // so the whole buffer is captured as junk and the connection closed.
        if (c.in[0] > 2) {
            capture(c.client, "junk", c.in.data(), c.in.size());
            closeConn(c, "close");
            return;
        }
        const int n = diriPacketSize(c.in.data(), int(c.in.size()));
        // A whole header without a usable size means either that the body is still arriving or
        // that its stated length is too large. Reading the length tells them apart; otherwise the
        // server would go on waiting for an oversized packet.
        if (n < 0 && c.in.size() >= size_t(DIRI_HEADER_SIZE)) {
            uint32_t body = 0;
            diriUnpackHeader(c.in.data(), int(c.in.size()), nullptr, nullptr, nullptr, nullptr,
                             &body);
            if (body > DIRI_MAX_PACKET) {
                capture(c.client, "junk", c.in.data(), c.in.size());
                closeConn(c, "close");
                return;
            }
        }
        if (n < 0) return;
        uint8_t pkt[DIRI_MAX_PACKET + 64];
        if (n > int(sizeof pkt)) {
            capture(c.client, "junk", c.in.data(), c.in.size());
            closeConn(c, "close");
            return;
        }
        // Copied out because the erase below shifts the buffer, while the packet is still to be
        // parsed and relayed.
        std::memcpy(pkt, c.in.data(), size_t(n));
        c.in.erase(c.in.begin(), c.in.begin() + n);
        capture(c.client, "packet", pkt, size_t(n));
        // Packets starting with 1 or 2 are relayed whole without a look at their type; only those
        // starting with 0 are interpreted.
        if (pkt[0] != 0) {
            relay(c, pkt, n);
            continue;
        }
        uint32_t type = 0;
        diriUnpackHeader(pkt, n, nullptr, nullptr, nullptr, &type, nullptr);
        // A second login on the same connection matches no branch, so it is captured and otherwise
        // ignored.
        if (type == DIRI_T_LOGIN && !c.user.loggedIn) {
            const char *name = "", *avatar = "";
            diriUnpackLogin(pkt, n, &name, &avatar, nullptr);
            c.user.name = name ? name : "";
            c.user.avatar = avatar ? avatar : "";
            c.user.loggedIn = true;
            c.phase = PACKETS;
            if (greet) greetNewcomer(c);
            if (!rawAfterLogin.empty() && trickleMs <= 0) {
                queue(c, rawAfterLogin.data(), rawAfterLogin.size());
                if (closeAfterRaw) c.closeWhenFlushed = true;
            } else if (!rawAfterLogin.empty()) {
                // The first byte goes out in this same round, the others at least trickleMs apart:
                // 10 bytes at 20 ms take 180 ms or more.
                c.trickling = true;
                c.rawDue = now();
            }
        } else if (type == DIRI_T_CONTROL_CODE) {
            uint8_t code = 0;
            // Code 3 announces the user as gone while the connection itself stays open.
            if (diriUnpackControlCode(pkt, n, &code) == 0 && code == 3) tellGone(c);
        } else if (type == DIRI_T_APPLICATION) {
            uint32_t sub = 0, target = 0;
            if (diriUnpackApplHeader(pkt, n, &target, &sub, nullptr) != 0 || !relayedSubtype(sub))
                continue;
            // A private chat is for its partner alone: the owner of its target.
            relay(c, pkt, n, sub == DIRI_S_PRIVATE_CHAT ? &target : nullptr);
            // Those who come later are told the user's name and avatar as they are now.
            const char *text = nullptr;
            if (target == c.user.objectId && sub == DIRI_S_APPL_NAME &&
                diriUnpackApplName(pkt, n, nullptr, &text, nullptr) == 0 && text)
                c.user.name = text;
            if (target == c.user.objectId && sub == DIRI_S_APPL_CHANGE_URL &&
                diriUnpackApplChangeURL(pkt, n, nullptr, &text, nullptr) == 0 && text)
                c.user.avatar = text;
        }
    }
}

void DiriTestServer::serve(Conn &c) {
    switch (c.phase) {
    case HELLO:
    case LOGIN:
    case PACKETS:
        worldInput(c);
        return;
    case QUERY: {
        auto nul = std::find(c.in.begin(), c.in.end(), uint8_t(0));
        // A query ends at its zero byte, or at 256 bytes without one; in that case nul is the end
        // and everything read counts as the query.
        if (nul == c.in.end() && c.in.size() < 256) return;
        const size_t n = size_t(nul - c.in.begin());
        capture(c.client, "query", c.in.data(), n);
        c.in.clear();
        if (!rawAnswer.empty()) {
            queue(c, rawAnswer.data(), rawAnswer.size());
        } else if (!answers.empty()) {
            // Answers are given in turn and the last one repeats: with two configured, the third
            // query gets the second again.
            const std::string &a = answers[std::min(nextAnswer_++, answers.size() - 1)];
            // The extra byte sends the string's terminating zero as well.
            queue(c, reinterpret_cast<const uint8_t *>(a.c_str()), a.size() + 1);
        }
        c.closeWhenFlushed = true;
        c.phase = RELAY; // nothing more is read
        return;
    }
    case SOCKS: {
        // A SOCKS4 request has eight fixed bytes followed by a user id ending in zero, so nine
        // bytes is the shortest, with an empty id.
        if (c.in.size() < 9) return;
        auto nul = std::find(c.in.begin() + 8, c.in.end(), uint8_t(0));
        if (nul == c.in.end()) return;
        const size_t n = size_t(nul - c.in.begin()) + 1;
        capture(c.client, "socks", c.in.data(), n);
        uint8_t reply[8] = {0, socksCode, c.in[2], c.in[3], c.in[4], c.in[5], c.in[6], c.in[7]};
        sockaddr_in dest{};
        dest.sin_family = AF_INET;
        // Port and address arrive in network order, which is what sockaddr_in wants, so they are
        // copied without conversion.
        std::memcpy(&dest.sin_port, &c.in[2], 2);
        std::memcpy(&dest.sin_addr, &c.in[4], 4);
        c.in.erase(c.in.begin(), c.in.begin() + long(n));
        if (socksCode == 90) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // The socket is still blocking here so that the outcome is known before the reply is
            // built; it becomes non-blocking only for the relay.
            if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&dest), sizeof dest) != 0) {
                if (fd >= 0) close(fd);
                reply[1] = 91;
            } else {
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
                Conn *p = new Conn;
                p->fd = fd;
                // The far end carries the negated number: client 4's target shows up as -4 in
                // captures, and openCount() leaves it out.
                p->client = -c.client;
                p->phase = RELAY;
                p->peer = &c;
                c.peer = p;
                conns_.push_back(p);
            }
        }
        queue(c, reply, sizeof reply);
        if (reply[1] != 90) c.closeWhenFlushed = true;
        // Falls through so that bytes sent right behind the request, still in in, reach the target
        // at once.
        c.phase = RELAY;
        [[fallthrough]];
    }
    case RELAY:
        if (c.peer && !c.in.empty()) queue(*c.peer, c.in.data(), c.in.size());
        c.in.clear();
        return;
    case DEAD:
        return;
    }
}

// Queues at most one byte per connection per call. The next due time counts from now, so a late
// round delays the rest and causes no burst.
void DiriTestServer::trickle() {
    const double t = now();
    for (Conn *c : conns_) {
        if (!c->trickling || c->phase == DEAD || t < c->rawDue) continue;
        queue(*c, &rawAfterLogin[c->rawPos], 1);
        c->rawDue = t + trickleMs / 1000.0;
        if (++c->rawPos >= rawAfterLogin.size()) {
            c->trickling = false;
            if (closeAfterRaw) c->closeWhenFlushed = true;
        }
    }
}

// set and owners run in parallel, with the first two places taken by the wake and listening
// descriptors. The order within a round matters: read and serve, trickle, flush, then delete.
void DiriTestServer::run() {
    std::unique_lock<std::mutex> hold(lock_);
    std::vector<pollfd> set;
    std::vector<Conn *> owners;
    while (!stop_) {
        set.assign({{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
        owners.assign({nullptr, nullptr});
        // Waits without limit unless something is trickling; other threads break the wait through
        // wakeFd_.
        int timeout = -1;
        for (Conn *c : conns_) {
            if (c->phase == DEAD) continue;
            // POLLOUT is asked for only with bytes queued, as an idle socket is nearly always
            // writable and poll() would return at once every time.
            set.push_back({c->fd, short(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
            owners.push_back(c);
            if (c->trickling) timeout = std::max(1, trickleMs);
        }
        hold.unlock();
        poll(set.data(), set.size(), timeout);
        hold.lock();
        if (set[0].revents) {
            uint64_t n;
            // Resets the counter; left unread, it would keep poll() from ever sleeping again.
            [[maybe_unused]] ssize_t r = read(wakeFd_, &n, sizeof n);
        }
        if (set[1].revents & POLLIN) accept1();
        for (size_t i = 2; i < set.size(); ++i) {
            Conn &c = *owners[i];
            // Serving an earlier entry may have closed this one, for instance as its relay peer.
            if (c.phase == DEAD || !set[i].revents) continue;
            if (set[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                uint8_t buf[4096];
                const ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0) {
                    c.in.insert(c.in.end(), buf, buf + n);
                    serve(c);
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    if (c.phase == RELAY && c.peer) serve(c);
                    closeConn(c, "close");
                }
            }
        }
        trickle();
        // Flushes whether or not POLLOUT was reported, so answers queued above leave in this same
        // round.
        for (Conn *c : conns_)
            if (c->phase != DEAD) flush(*c);
        // Freed only now that owners is no longer used; the next round rebuilds it.
        for (auto it = conns_.begin(); it != conns_.end();) {
            if ((*it)->phase == DEAD && !(*it)->peer) {
                delete *it;
                it = conns_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

std::vector<DiriCapture> DiriTestServer::captures() {
    std::lock_guard<std::mutex> hold(lock_);
    return captures_;
}

// A user already announced as gone is still listed while its connection is open.
std::vector<DiriUser> DiriTestServer::users() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<DiriUser> u;
    for (Conn *c : conns_)
        if (c->user.loggedIn && c->phase != DEAD) u.push_back(c->user);
    return u;
}

// The predicate is tried before any waiting, so events already captured count, and again after
// each new one; false means the time ran out with it still unmet. It runs under the lock and must
// not call the server's locking methods.
bool DiriTestServer::waitFor(const std::function<bool(const std::vector<DiriCapture> &)> &pred,
                             int ms) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return pred(captures_); });
}

// Returns 0 once the bytes are queued, not when they are sent, and -1 if no live connection has
// that number.
int DiriTestServer::sendTo(int client, const std::vector<uint8_t> &bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    for (Conn *c : conns_) {
        if (c->client != client || c->phase == DEAD) continue;
        queue(*c, bytes.data(), bytes.size());
        // Without this the loop could sleep on in a poll() that began while out was still empty.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
        return 0;
    }
    return -1;
}

int DiriTestServer::openCount() {
    std::lock_guard<std::mutex> hold(lock_);
    int n = 0;
    for (Conn *c : conns_)
        if (c->phase != DEAD && c->client > 0) ++n;
    return n;
}
