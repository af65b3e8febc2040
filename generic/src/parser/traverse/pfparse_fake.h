// pfparse_fake.h: a world for tests of the parse roads: the current world of a
// recording front end's instance with its id hash and URL cache, the numbered
// messages and the "warning" category on, the stand-in node classes, files
// written into a temporary folder, and a kinematic body loader to steer.
#pragma once

#include "frontend_fake.h"
#include "instance.h"
#include "pfparse.h"
#include "tempdir_fake.h"
#include "world.h"

#include <string>
#include <vector>

struct ParseWorld {
    FakeFrontEnd fe;                    // log lines
    QeInstance instance{};              // the instance showing world
    QeWorld world{};                    // the world read into
    TempDir dir;                        // where the files lie
    int kinStatus = -1;                 // what the body loader answers; 0 makes a body object
    std::vector<std::string> kinBodies; // body files asked for

    ParseWorld();
    ~ParseWorld();
    ParseWorld(const ParseWorld &) = delete;
    ParseWorld &operator=(const ParseWorld &) = delete;

    // Writes a file of the folder; its path.
    std::string write(const std::string &name, const std::string &text);
    // The cache entry of a file of the folder ("file:" URL, the file as local file).
    QeUrlHash *entry(const std::string &name);
    // Whether a log line contains text.
    bool logged(const std::string &text) const;
    // The top objects, in order.
    std::vector<QeObj *> tops() const;
    // Whether every context stack of the reader is empty.
    bool stacksEmpty() const;
};
