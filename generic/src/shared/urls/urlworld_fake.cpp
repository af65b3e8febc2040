// urlworld_fake.cpp: the fake world, converters and fetcher of the URL tests.
#include "urlworld_fake.h"

#include "imgconv.h"
#include "tempdir_fake.h"
#include "localfile.h"
#include "urlhash.h"

namespace {

// The fakes put themselves in place of the image converters and the URL fetcher for as long as
// they live. Those hooks are plain functions without a context argument, so they reach the live
// fake through these two pointers, which its constructor sets and its destructor clears. Only one
// fake of each kind can therefore be in use at a time.
FakeConverters *converters = nullptr; // the installed converters
FakeFetcher *fetcherFake = nullptr;   // the installed fetcher

int record(const char *source, const char *bmp, const char *mask) {
    converters->calls.push_back({source, readFile(source), bmp, mask ? mask : ""});
    // Written even when the call is to fail, so that the caller has a partial file to deal with.
    writeFile(bmp, "BMP:" + readFile(source));
    return converters->fail ? 1 : 0;
}

int fakeJpg(const char *jpg, const char *bmp, int, const QeJpgOptions *) {
    return record(jpg, bmp, nullptr);
}

int fakeGif(const char *gif, const char *bmp, const char *mask, int *transparent) {
    int status = record(gif, bmp, mask);
    if (status == 0 && converters->transparent && mask) {
        writeFile(mask, "MASK");
        *transparent = 1;
    }
    return status;
}

int fakeFetch(const char *url, std::string *file) {
    fetcherFake->asked.push_back(url);
    auto it = fetcherFake->served.find(url);
    if (it == fetcherFake->served.end()) return -1;
    std::string name = url;
    name = name.substr(name.rfind('/') + 1);
    *file = writeFile(fetcherFake->folder + "/" + std::to_string(fetcherFake->asked.size()) + "_" +
                          name,
                      it->second);
    return 0;
}

} // namespace

FakeWorld::FakeWorld(FakeFrontEnd &fe, const char *ownUrl) {
    world.self = &world;
    qeNewUrlHash(QE_URL_HASH_SIZE, &world.urlHash);
    instance.currentWorld = &world;
    fe.instance = &instance;
    if (ownUrl)
        world.ownUrlHash = qeNewUrlHashEntry(world.urlHash, ownUrl, nullptr, 4, QE_URL_NO_BASE);
}

FakeWorld::~FakeWorld() {
    qeDeleteWorldUrlHash(&world);
}

FakeConverters::FakeConverters() {
    converters = this;
    qeSetImageConverters(fakeJpg, fakeGif);
}

FakeConverters::~FakeConverters() {
    // Unhooked first, so that no call can arrive once the pointer is null.
    qeSetImageConverters(nullptr, nullptr);
    converters = nullptr;
}

FakeFetcher::FakeFetcher(std::string f) : folder(std::move(f)) {
    fetcherFake = this;
    qeSetUrlFetcher(fakeFetch);
}

FakeFetcher::~FakeFetcher() {
    qeSetUrlFetcher(nullptr);
    fetcherFake = nullptr;
}
