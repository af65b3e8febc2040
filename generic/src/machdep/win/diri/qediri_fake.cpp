// qediri_fake.cpp: connecting the client to the test server for tests.
#include "qediri_fake.h"

#include "diriserver_fake.h"
#include "qealloc.h"
#include "qediri.h"
#include "world.h"

#include <cstdio>
#include <mutex>
#include <utility>

bool qeDIRIconnectToTestServer(DiriTestServer &server, QeWorld *world) {
    server.greet = false;
    if (server.start() != 0) return false;
    char text[64];
    std::snprintf(text, sizeof text, "127.0.0.1:%u", unsigned(server.port()));
    qeFree(world->dazuWorldInfo.tzDranel);
    world->dazuWorldInfo.tzDranel = qeStrdup(text);
    if (qeDIRIConnect() != 0) return false;
    return server.waitFor([](auto &c) {
        for (auto &x : c)
            if (x.what == "packet") return true; // the login
        return false;
    });
}

namespace {
std::mutex eventsLock;
std::vector<intptr_t> socketEvents;
} // namespace

int qeDIRIrecordEvent(void *, unsigned, uintptr_t, intptr_t lparam) {
    std::lock_guard<std::mutex> hold(eventsLock);
    socketEvents.push_back(lparam);
    return 1;
}

std::vector<intptr_t> qeDIRItakeEvents() {
    std::lock_guard<std::mutex> hold(eventsLock);
    return std::exchange(socketEvents, {});
}
