// qediri_fake.cpp: connecting the client to the test server for tests.
#include "qediri_fake.h"

#include "diriserver_fake.h"
#include "qealloc.h"
#include "dispatch.h"
#include "qediri.h"
#include "qeobj.h"
#include "winsock.h"
#include "world.h"

#include <gtest/gtest.h>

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

QeObj *qeDIRInewTestObject(QeWorld *world, int32_t id) {
    QeObj *obj = nullptr;
    EXPECT_EQ(qeNewQeObj(world, &obj, 1), 0);
    qeAddTopObject(obj, nullptr);
    QeId shared = id;
    if (id) EXPECT_EQ(qeObjAssignId(obj, &shared), 0);
    return obj;
}

void qeDIRIresetForTest(void (*userName)(char *out, int size)) {
    QeDiriHost h{};
    h.userName = userName;
    qeDIRIsetHost(&h);
    qeSockSetPoster([](void *, unsigned, uintptr_t, intptr_t) { return 1; });
    for (int s = 0; s < DIRI_UPCALL_COUNT; ++s)
        diriSetUpcall(DiriUpcallSlot(s), nullptr);
}
