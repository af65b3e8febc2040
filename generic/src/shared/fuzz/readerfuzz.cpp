// readerfuzz.cpp: the fuzz entry of the body-file and bookmark readers. The
// first byte chooses the reader, the rest is the file. A body read must give
// a whole body (every frame's arrays there) or nothing; a bookmark list read
// must read back the same after it is saved. Anything read outside what the
// readers own is the sanitizers' finding; a broken promise traps.
#include "bookmark.h"
#include "fuzzcheck.h"
#include "kinbody.h"
#include "kincap.h"
#include "qelocal.h"
#include "qehash.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

int checkSegment(void *value, void *arg) {
    const auto *seg = static_cast<const QeKinSegment *>(value);
    const auto *body = static_cast<const QeKinBody *>(arg);
    qeFuzzRequire(body->frameCount == 0 || seg->frames != nullptr);
    return 1;
}

// The folder of the file each body input is written to: one kept in memory
// where there is one, as a file made and removed on disk for each input cost
// more than the reader itself, and far more on a machine whose disk is busy.
const char *bodyFolder() {
    static const char *const folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder;
}

void readBody(const uint8_t *data, size_t size) {
    std::string path = std::string(bodyFolder()) + "/qe_bodyfuzz_XXXXXX";
    const int fd = mkstemp(path.data());
    qeFuzzRequire(fd >= 0);
    close(fd);
    qeFuzzRequire(qeFuzzWriteFile(path, data, size));
    QeKinBody *body = nullptr;
    if (qeKinReadBodyFile(path.c_str(), &body) == 0) {
        qeFuzzRequire(body && body->root && body->frameCount >= 0);
        qeFuzzRequire(body->channelCount >= 6 && body->channelCount <= 4096);
        qeFuzzRequire(body->frameCount == 0 || (body->rootRotations && body->rootSteps));
        qeForEachHashEntry(body->segments, checkSegment, body);
    } else {
        qeFuzzRequire(body == nullptr);
    }
    qeKinDeleteBody(body);
    unlink(path.c_str());
}

void readBookmarks(const uint8_t *data, size_t size) {
    std::string folder;
    qeFuzzRequire(qeMFmakeTzDir(8, &folder) == 0);
    qeFuzzRequire(qeFuzzWriteFile(folder + "landmark.htm", data, size));
    qeReadBookmark();
    const int count = qeGetBookmarkNum();
    if (count > 0) {
        qeFuzzRequire(qeSaveBookmark() == 0);
        qeReadBookmark();
        qeFuzzRequire(qeGetBookmarkNum() == count);
    }
    qeDeleteAllBookmarks();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0)
        readBody(data + 1, size - 1);
    else
        readBookmarks(data + 1, size - 1);
    return 0;
}
