// httpserver_fake.h: a tiny HTTP server on 127.0.0.1 for tests of downloads:
// it serves fixed pages by path, answers 404 for the rest and closes each
// connection after one answer. It listens on a free port of the loopback
// address only, and stops when destroyed.
#pragma once

#include <atomic>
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

// A loopback port on which nothing listens (a connection is refused).
int unusedLoopbackPort();
