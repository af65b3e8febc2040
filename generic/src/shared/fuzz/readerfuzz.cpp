// readerfuzz.cpp: the fuzz entry of the body-file and bookmark readers. The
// first byte chooses the reader, the rest is the file. A body read must give
// a whole body (every frame's arrays there) or nothing; a bookmark list read
// must read back the same after it is saved. Anything read outside what the
// readers own is the sanitizers' finding; a broken promise traps.
#include "bookmark.h"
#include "kinbody.h"
#include "kincap.h"
#include "qelocal.h"
#include "qehash.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void require(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "readerfuzz.cpp:%d: broken promise\n", line);
    __builtin_trap();
}

bool writeAll(const std::string &path, const uint8_t *data, size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

int checkSegment(void *value, void *arg) {
    const auto *seg = static_cast<const QeKinSegment *>(value);
    const auto *body = static_cast<const QeKinBody *>(arg);
    require(body->frameCount == 0 || seg->frames != nullptr);
    return 1;
}

void readBody(const uint8_t *data, size_t size) {
    char path[] = "/tmp/qe_bodyfuzz_XXXXXX";
    const int fd = mkstemp(path);
    require(fd >= 0);
    close(fd);
    require(writeAll(path, data, size));
    QeKinBody *body = nullptr;
    if (qeKinReadBodyFile(path, &body) == 0) {
        require(body && body->root && body->frameCount >= 0);
        require(body->channelCount >= 6 && body->channelCount <= 4096);
        require(body->frameCount == 0 || (body->rootRotations && body->rootSteps));
        qeForEachHashEntry(body->segments, checkSegment, body);
    } else {
        require(body == nullptr);
    }
    qeKinDeleteBody(body);
    unlink(path);
}

void readBookmarks(const uint8_t *data, size_t size) {
    std::string folder;
    require(qeMFmakeTzDir(8, &folder) == 0);
    require(writeAll(folder + "landmark.htm", data, size));
    qeReadBookmark();
    const int count = qeGetBookmarkNum();
    if (count > 0) {
        require(qeSaveBookmark() == 0);
        qeReadBookmark();
        require(qeGetBookmarkNum() == count);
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
