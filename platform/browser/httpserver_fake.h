// httpserver_fake.h: tiny HTTP servers on 127.0.0.1 for tests of downloads.
// One serves fixed pages by path, answers 404 for the rest and closes each
// connection after one answer; the other sends one page slowly. Each listens
// on a free port of the loopback address only, and stops when destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

using HttpPages = std::map<std::string, std::string>; // path -> body

struct LoopbackHttpServer {
    explicit LoopbackHttpServer(HttpPages pages);
    ~LoopbackHttpServer();
    // http://127.0.0.1:PORT followed by path.
    std::string url(const std::string &path) const;
    int port = 0;               // the port it listens on
    std::atomic<int> served{0}; // requests answered

    HttpPages pages;                   // what it serves
    int listener = -1;                 // listening socket
    std::atomic<bool> stopping{false}; // set by the destructor
    std::thread thread;                // the accept loop
};

// A server of one page (whatever the path) that sends its head at once and
// its body slowly, `chunk` bytes every `periodMs`, to one client at a time. It
// notes when a client let the page go before its end.
struct SlowHttpServer {
    SlowHttpServer(std::string page, size_t chunk, int periodMs);
    ~SlowHttpServer();
    // http://127.0.0.1:PORT followed by path.
    std::string url(const std::string &path) const;
    // Seconds from `since` to the moment a client left early; a large number
    // when none did.
    double secondsToDrop(std::chrono::steady_clock::time_point since) const;
    int port = 0;                        // the port it listens on
    std::atomic<int> clients{0};         // connections taken
    std::atomic<int64_t> droppedAtNs{0}; // steady clock when a client left early, 0 before

    std::string body;                  // the page
    size_t chunk;                      // bytes sent a period
    int periodMs;                      // between two chunks
    int listener = -1;                 // listening socket
    std::atomic<bool> stopping{false}; // set by the destructor
    std::thread thread;                // the accept loop
};

// A loopback port on which nothing listens (a connection is refused).
int unusedLoopbackPort();
