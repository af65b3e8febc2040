// qediri_fake.cpp: connecting the client to the test server for tests.
#include "qediri_fake.h"

#include "diriserver_fake.h"
#include "qealloc.h"
#include "qediri.h"
#include "world.h"

#include <cstdio>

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
