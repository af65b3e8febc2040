// qediri_fake.h: the client connected to our loopback test server for tests:
// the server started without its greeting, named by the world, the
// connection made and the login seen.
#pragma once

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
