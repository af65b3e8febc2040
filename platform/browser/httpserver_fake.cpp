// httpserver_fake.cpp: the loopback HTTP servers for download tests.
#include "httpserver_fake.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

enum {
    POLL_MS = 20,              // how often the accept loop looks at its stop flag
    REQUEST_TIMEOUT_MS = 2000, // a client that sends nothing is dropped
    MAX_REQUEST = 8192,        // bytes of request head read at most
};

// Binding to port 0 lets the kernel pick a free port. The caller owns the returned socket and must
// call listen itself; on failure the result is -1 and *port is left as it was.
int bindLoopback(int *port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// The path of a "GET /path HTTP/1.x" head, "" when it is none.
std::string requestPath(int client) {
    std::string head;
    char buf[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < MAX_REQUEST) {
        // The wait starts afresh before each read, so the timeout limits one silence and not the
        // whole request.
        pollfd p{client, POLLIN, 0};
        if (poll(&p, 1, REQUEST_TIMEOUT_MS) <= 0) return {};
        ssize_t n = recv(client, buf, sizeof buf, 0);
        if (n <= 0) return {};
        head.append(buf, static_cast<size_t>(n));
    }
    if (head.rfind("GET ", 0) != 0) return {};
    // The search starts at 4, just past "GET ": for "GET /a.wrl?x=1 HTTP/1.1" it stops at 10, and
    // the six characters from 4 give "/a.wrl".
    size_t end = head.find_first_of(" ?", 4); // the query does not choose the page
    return end == std::string::npos ? std::string() : head.substr(4, end - 4);
}

void sendAll(int fd, const std::string &s) {
    size_t off = 0;
    while (off < s.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return, where SIGPIPE would by default end the process.
        ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

void answer(int client, const std::map<std::string, std::string> &pages) {
    auto page = pages.find(requestPath(client));
    std::string status = page == pages.end() ? "404 Not Found" : "200 OK";
    std::string body = page == pages.end() ? "not here\n" : page->second;
    sendAll(client, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nContent-Type: x-world/x-vrml\r\nConnection: close\r\n\r\n" + body);
}

// Takes one client at a time until stopping, each served by serve and then
// closed.
template <class Serve>
void acceptLoop(int listener, const std::atomic<bool> &stopping, Serve serve) {
    while (!stopping) {
        pollfd p{listener, POLLIN, 0};
        // The timeout brings the loop back to its stop flag; blocking in accept would leave the
        // destructor's join waiting for another client.
        if (poll(&p, 1, POLL_MS) <= 0) continue;
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        serve(client);
        close(client);
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(HttpPages p) : pages(std::move(p)) {
    listener = bindLoopback(&port);
    if (listener < 0 || listen(listener, 8) != 0) {
        std::perror("LoopbackHttpServer");
        return;
    }
    // Started last, since the loop uses listener and pages. It holds this, so the object must stay
    // where it is until the destructor has joined.
    thread = std::thread([this] {
        acceptLoop(listener, stopping, [this](int client) {
            answer(client, pages);
            // Counted after the answer is sent, so a client may have its whole page a moment
            // before the count shows it. A 404 counts too.
            ++served;
        });
    });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping = true;
    // The join comes before the close, so the loop never polls a descriptor already closed. After
    // a failed start there is no thread to join.
    if (thread.joinable()) thread.join();
    if (listener >= 0) close(listener);
}

std::string LoopbackHttpServer::url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

namespace {

// Waits up to ms for the client to go; false while it stays.
bool clientLeft(int client, int ms, const std::atomic<bool> &stopping) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping && std::chrono::steady_clock::now() < end) {
        pollfd p{client, POLLIN | POLLRDHUP, 0};
        // Short waits keep the stop flag in view. While the client stays, the call uses up the
        // full ms, which is what spaces the chunks in sendSlowly.
        if (poll(&p, 1, 10) != 1) continue;
        char buf[512];
        // Reading also discards the request, which sendSlowly never looks at; 0 means the client
        // closed its side.
        if (recv(client, buf, sizeof buf, MSG_DONTWAIT) <= 0) return true;
    }
    return false;
}

// The head, then the body chunk by chunk; the moment the client left early.
void sendSlowly(SlowHttpServer *s, int client) {
    sendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(s->body.size()) +
                        "\r\nContent-Type: x-world/x-vrml\r\nConnection: close\r\n\r\n");
    // A body of 10 with a chunk of 4 goes out as 4, 4 and 2. The chunk must be above 0, or sent
    // never advances.
    for (size_t sent = 0; sent < s->body.size() && !s->stopping; sent += s->chunk) {
        const size_t n = std::min(s->chunk, s->body.size() - sent);
        if (send(client, s->body.data() + sent, n, MSG_NOSIGNAL) != ssize_t(n) ||
            clientLeft(client, s->periodMs, s->stopping)) {
            // A later drop overwrites an earlier one.
            s->droppedAtNs = std::chrono::steady_clock::now().time_since_epoch().count();
            return;
        }
    }
}

} // namespace

SlowHttpServer::SlowHttpServer(std::string page, size_t bytes, int ms)
    : body(std::move(page)), chunk(bytes), periodMs(ms) {
    listener = bindLoopback(&port);
    if (listener < 0 || listen(listener, 4) != 0) {
        std::perror("SlowHttpServer");
        // bindLoopback may have set the port before listen failed, so it is cleared here.
        port = 0;
        return;
    }
    thread = std::thread([this] {
        acceptLoop(listener, stopping, [this](int client) {
            // Counted before the page is sent, so a test can see the connection while the transfer
            // is still running.
            ++clients;
            sendSlowly(this, client);
        });
    });
}

SlowHttpServer::~SlowHttpServer() {
    stopping = true;
    if (thread.joinable()) thread.join();
    if (listener >= 0) close(listener);
}

std::string SlowHttpServer::url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

double SlowHttpServer::secondsToDrop(std::chrono::steady_clock::time_point since) const {
    const int64_t at = droppedAtNs.load();
    if (!at) return 1e9;
    // Both times are steady clock ticks, taken as nanoseconds: a difference of 250000000 gives
    // 0.25. It is negative when since is later than the drop.
    return double(at - since.time_since_epoch().count()) / 1e9;
}

// The socket is bound but never listens, and closing it gives the port back, so nothing reserves
// it for the caller. Returns 0 when no port could be bound.
int unusedLoopbackPort() {
    int port = 0;
    int fd = bindLoopback(&port);
    if (fd >= 0) close(fd);
    return port;
}
