// qediri_fake.cpp: connecting the client to the test server for tests.
#include "qediri_fake.h"

#include "codec.h"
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

// Joins the client to a loopback test server and gives tests a view of both sides of the link. The
// port exists once the server has started, so the address goes into the world after that and
// before connecting. Socket events arriving on the poller's thread are held under a lock until a
// test takes them. Captured packets are split into header fields and body, and a caller's mark
// keeps its place among them.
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
// Guards socketEvents, which the poller's thread appends to while the test's thread empties it.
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
    // The list is swapped for an empty one under the lock, so an event posted meanwhile falls into
    // the next batch and is not lost.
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

uint32_t diriBe32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

DiriSeen diriSeen(const std::vector<uint8_t> &b) {
    DiriSeen s;
    s.all = b;
    s.cls = b.empty() ? -1 : b[0];
    // Another class, or fewer than the 17 header bytes, leaves the remaining fields at their
    // defaults.
    if (s.cls != 0 || b.size() < 17) return s;
    s.type = diriBe32(&b[9]);
    size_t at = 17;
    // 17 header bytes, 4 of target, 4 of subtype and 1 of flag make 26.
    if (s.type == DIRI_T_APPLICATION && b.size() >= 26) {
        s.target = diriBe32(&b[17]);
        s.subtype = diriBe32(&b[21]);
        s.flag = b[25];
        at = 26;
    }
    s.body.assign(b.begin() + long(at), b.end());
    return s;
}

std::vector<std::vector<uint8_t>> diriCapturedPackets(DiriTestServer &server) {
    std::vector<std::vector<uint8_t>> out;
    for (const DiriCapture &c : server.captures())
        if (c.what == "packet") out.push_back(c.bytes);
    return out;
}

std::vector<DiriSeen> diriPacketsAfter(DiriTestServer &server, size_t *mark, size_t count, int ms) {
    // The mark counts packets, not captures: mark 1 and count 2 wait for 3 packets.
    const size_t want = *mark + count;
    server.waitFor(
        [&](auto &c) {
            size_t n = 0;
            for (auto &x : c)
                n += x.what == "packet";
            return n >= want;
        },
        ms);
    std::vector<DiriSeen> out;
    const auto all = diriCapturedPackets(server);
    // After a timeout this gives fewer than count, and it gives more if more have come.
    for (size_t i = *mark; i < all.size(); ++i)
        out.push_back(diriSeen(all[i]));
    *mark = all.size();
    return out;
}
