// urlworld_fake.h: for tests of the URL road: a world with its URL cache as
// the current world of a fake instance, recording image converters, and a
// URL fetcher that serves given bytes as downloads.
#pragma once

#include "frontend_fake.h"
#include "world.h"

#include <map>
#include <string>
#include <vector>

struct QeUrlHash;

// A world with an empty 203-bucket cache and, when ownUrl is given, its own
// entry; made the current world of an instance of fe. The cache is deleted
// with the fake unless the test deleted it.
struct FakeWorld {
    QeInstance instance{}; // the instance whose current world this is
    QeWorld world{};       // the world
    FakeWorld(FakeFrontEnd &fe, const char *ownUrl);
    ~FakeWorld();
};

// One call of a fake converter.
struct FakeConversion {
    std::string source;   // the image file handed over
    std::string contents; // its bytes at the time of the call
    std::string bmp;      // the BMP to write
    std::string mask;     // the mask name given, "" for none
};

// Image converters that record their calls and write "BMP:" and the source's
// bytes; the GIF converter writes a mask "MASK" and reports transparency when
// told to. Installed while the fake lives.
struct FakeConverters {
    std::vector<FakeConversion> calls; // conversions asked for, in order
    bool transparent = false;          // the GIF has a transparent colour
    bool fail = false;                 // every conversion fails (having written a part)
    FakeConverters();
    ~FakeConverters();
};

// A fetcher that answers the URLs it was given bytes for with a new file in
// its folder (named after the URL's last segment); other URLs fail. Installed
// while the fake lives.
struct FakeFetcher {
    std::string folder;                        // where downloads go
    std::map<std::string, std::string> served; // URL -> bytes
    std::vector<std::string> asked;            // URLs asked for, in order
    explicit FakeFetcher(std::string folder);
    ~FakeFetcher();
};
