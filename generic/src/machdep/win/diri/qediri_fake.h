// qediri_fake.h: the client connected to our loopback test server for tests:
// the server started without its greeting, named by the world, the
// connection made and the login seen.
#pragma once

class DiriTestServer;
struct QeWorld;

// Starts server, names it as world's shared-world server and connects the
// current instance; true once the server has the login.
bool qeDIRIconnectToTestServer(DiriTestServer &server, QeWorld *world);
