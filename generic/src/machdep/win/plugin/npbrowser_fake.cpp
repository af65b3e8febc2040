// npbrowser_fake.cpp: the recording browser for plug-in tests.
#include "npbrowser_fake.h"
#include "npentry.h"
#include "qeplugin.h"

#include "frontend.h"
#include "qethread.h"

#include <cstdlib>

namespace {

// Plays the browser for a plug-in under test: the constructor fills the function table with
// callbacks that note requests, stream endings and memory blocks in the FakeBrowser, and
// recordReports does the same for log lines and message boxes. The callbacks are plain functions
// without an object argument, so they reach the fake through this pointer. It holds one fake at a
// time, which must outlive every call through the table. The records are shared between threads
// under the fake's lock.
FakeBrowser *active = nullptr;

NPError fakeGetUrl(NPP npp, const char *url, const char *target) {
    std::lock_guard<std::mutex> hold(active->lock);
    // The flag keeps a null target apart from an empty one, since both are stored as "".
    active->calls.push_back({npp, url ? url : "", target != nullptr, target ? target : ""});
    return active->getUrlResult;
}

NPError fakeDestroyStream(NPP npp, NPStream *stream, NPReason reason) {
    {
        // The lock ends with this block, before NPP_DestroyStream runs: the mutex is not
        // recursive, and a plug-in calling back into the fake from there would deadlock.
        std::lock_guard<std::mutex> hold(active->lock);
        active->endings.push_back(std::string(stream->url) + " " + std::to_string(reason));
    }
    return NPP_DestroyStream(npp, stream, reason);
}

void *fakeAlloc(uint32_t size) {
    // A refused allocation returns before the count, so liveBlocks is not raised by it.
    if (active->failAlloc) return nullptr;
    std::lock_guard<std::mutex> hold(active->lock);
    ++active->blocks;
    return std::malloc(size);
}

void fakeFree(void *p) {
    std::lock_guard<std::mutex> hold(active->lock);
    --active->blocks;
    std::free(p);
}

JRIEnv *fakeJavaEnv() {
    return active->javaEnv;
}

int recordLog(const char *text) {
    std::lock_guard<std::mutex> hold(active->lock);
    active->logLines.emplace_back(text);
    return 0;
}

// Answers OK at once, so no test waits for a user; the entry reads "caption|text", with null parts
// left empty.
int recordBox(QeHwnd, const char *text, const char *caption, unsigned) {
    std::lock_guard<std::mutex> hold(active->lock);
    active->boxLines.push_back(std::string(caption ? caption : "") + "|" + (text ? text : ""));
    return QE_IDOK;
}

} // namespace

FakeBrowser::FakeBrowser() {
    active = this;
    funcs.size = sizeof funcs;
    // The major version goes in the high byte and the minor, 11, in the low one.
    funcs.version = NP_VERSION_MAJOR << 8 | 11;
    funcs.geturl = fakeGetUrl;
    funcs.destroystream = fakeDestroyStream;
    funcs.memalloc = fakeAlloc;
    funcs.memfree = fakeFree;
    funcs.getJavaEnv = fakeJavaEnv;
}

FakeBrowser::~FakeBrowser() {
    active = nullptr;
}

// Returns a copy made under the lock, so a test can walk it while other threads go on recording.
std::vector<FakeGetUrl> FakeBrowser::getUrls() const {
    std::lock_guard<std::mutex> hold(lock);
    return calls;
}

std::vector<std::string> FakeBrowser::ended() const {
    std::lock_guard<std::mutex> hold(lock);
    return endings;
}

size_t FakeBrowser::getUrlCount() const {
    std::lock_guard<std::mutex> hold(lock);
    return calls.size();
}

int FakeBrowser::liveBlocks() const {
    std::lock_guard<std::mutex> hold(lock);
    return blocks;
}

std::vector<std::string> FakeBrowser::log() const {
    std::lock_guard<std::mutex> hold(lock);
    return logLines;
}

std::vector<std::string> FakeBrowser::boxes() const {
    std::lock_guard<std::mutex> hold(lock);
    return boxLines;
}

void FakeBrowser::recordReports() {
    // Zeroed first, so the entries not set below are null.
    QeFrontEnd fe{};
    fe.currentInstance = qeThreadCurrentInstance;
    fe.selectInstance = qeThreadSelectInstance;
    fe.threadKind = qeThreadKind;
    fe.logWinAppendText = recordLog;
    fe.messageBox = recordBox;
    fe.frameHwnd = qePluginFrameHwnd;
    fe.postCloseFrame = qePluginPostCloseFrame;
    fe.get3DWindowSize = qePluginViewSize;
    qeSetFrontEnd(&fe);
}

// All words must occur in the same line, in whatever order; words spread over several lines do not
// match.
bool fakeLogHas(const FakeBrowser &b, std::initializer_list<const char *> words) {
    for (const std::string &line : b.log()) {
        bool all = true;
        for (const char *w : words)
            all = all && line.find(w) != std::string::npos;
        if (all) return true;
    }
    return false;
}
