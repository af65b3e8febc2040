// qediri_fake.h: the client connected to our loopback test server for tests:
// the server started without its greeting, named by the world, the
// connection made and the login seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class DiriTestServer;
struct QeObj;
struct QeWorld;

// Starts server, names it as world's shared-world server and connects the
// current instance; true once the server has the login.
bool qeDIRIconnectToTestServer(DiriTestServer &server, QeWorld *world);

// The poller's events recorded as they are posted (on its thread), for a
// test to run the socket procedure on: install with qeSockSetPoster.
int qeDIRIrecordEvent(void *window, unsigned message, uintptr_t wparam, intptr_t lparam);
// The events recorded since the last call, oldest first.
std::vector<intptr_t> qeDIRItakeEvents();

// A new top object of world, with the shared id when id is not 0 (test
// failures reported on the way).
QeObj *qeDIRInewTestObject(QeWorld *world, int32_t id);
// The client as a test starts it: the user named by userName, the poller's
// events dropped, no handler for any server message.
void qeDIRIresetForTest(void (*userName)(char *out, int size));

// ---- what the test server captured of the client ----

// A big-endian 32-bit number.
uint32_t diriBe32(const uint8_t *p);

// What a captured packet is.
struct DiriSeen {
    int cls = -1;               // class byte
    uint32_t type = 0;          // class 0: message type
    uint32_t subtype = 0;       // type 6: application subtype
    uint32_t target = 0;        // type 6: target object id
    int flag = -1;              // type 6: flag byte
    std::vector<uint8_t> body;  // class 0: the body after the header (type 6: after the application head)
    std::vector<uint8_t> all;   // the whole packet
};
DiriSeen diriSeen(const std::vector<uint8_t> &bytes);

// The client packets the server captured, the login first.
std::vector<std::vector<uint8_t>> diriCapturedPackets(DiriTestServer &server);
// Waits up to ms for count packets after *mark; those there are, with *mark
// moved past them.
std::vector<DiriSeen> diriPacketsAfter(DiriTestServer &server, size_t *mark, size_t count, int ms);
