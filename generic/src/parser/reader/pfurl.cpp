// pfurl.cpp: the url-hash stack.
#include "pfurl.h"

#include "pfmessage.h"
#include "qealloc.h"
#include "qelocal.h"
#include "urlhash.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The cache entries of the files being parsed, bottom first.
struct UrlHashStack {
    QeUrlHash **entries = nullptr; // count entries (qeMalloc'd array), not owned
    int count = 0;                 // entries on the stack
    int capacity = 0;              // slots in entries
    bool locked = false;           // pushes and pops of the parse are ignored
};
UrlHashStack stack;

} // namespace

QeUrlHash *qePFgetQeUrlHash() {
    // The top is the last used slot, so with count 2 it is entries[1].
    return stack.count ? stack.entries[stack.count - 1] : nullptr;
}

int qePFaddQeUrlHash(QeUrlHash *entry) {
    if (stack.locked) return 0;
    if (!entry) return -1;
    // A full array doubles: 4 slots on the first push (0 == 0 holds for the empty stack), then 8,
    // then 16.
    if (stack.count == stack.capacity) {
        int capacity = stack.capacity ? stack.capacity * 2 : 4;
        auto grown =
            static_cast<QeUrlHash **>(qeRealloc(stack.entries, sizeof(QeUrlHash *) * capacity));
        if (!grown) {
            qePFprintError("qePFaddQeUrlHash", "cannot allocate memory for QeUrlHash list.");
            return -5;
        }
        // Replaced only once the allocation has succeeded; after a failure the old array, its
        // entries and capacity still stand and the stack stays usable.
        stack.entries = grown;
        stack.capacity = capacity;
    }
    stack.entries[stack.count++] = entry;
    return 0;
}

int qePFpopQeUrlHash() {
    if (stack.locked || stack.count == 0) return 0;
    // Popping the last entry also frees the array, so balanced pushes and pops leave nothing
    // allocated.
    if (--stack.count == 0) qePFfreeQeUrlHashStack();
    return 0;
}

int qePFlockQeUrlHash(QeUrlHash *entry) {
    if (entry) {
        int status = qePFaddQeUrlHash(entry);
        // Set after the push, which a locked stack would ignore; a failed push leaves the stack
        // unlocked.
        if (status == 0) stack.locked = true;
        return status;
    }
    // Cleared before the pop, which would otherwise do nothing and leave the base on the stack.
    stack.locked = false;
    return qePFpopQeUrlHash();
}

void qePFfreeQeUrlHashStack() {
    qeFree(stack.entries);
    stack.entries = nullptr;
    stack.count = stack.capacity = 0;
}

int qePFisQeUrlHashParsed(const char *absUrl) {
    // A null absUrl ends the loop at once and gives 0.
    for (int i = 0; absUrl && i < stack.count; ++i) {
        const char *u = qeGetAbsUrlOfUrlHash(stack.entries[i]);
        if (u && std::strcmp(u, absUrl) == 0) return 1;
    }
    return 0;
}

bool qePFsameFile(const QeUrlHash *a, const QeUrlHash *b) {
    if (!a || !b) return false;
    const char *urlA = qeGetAbsUrlOfUrlHash(a), *urlB = qeGetAbsUrlOfUrlHash(b);
    // Equal URLs settle it before a local file name is asked for, which may mean a fetch.
    if (urlA && urlB && std::strcmp(urlA, urlB) == 0) return true;
    const char *localA = qeGetLocalFilenameOfUrlHash(a), *localB = qeGetLocalFilenameOfUrlHash(b);
    std::error_code error;
    // Compares the files themselves, not their spellings. With the error argument, a path that
    // cannot be examined gives false instead of an exception.
    return localA && localB && std::filesystem::equivalent(localA, localB, error);
}

int qePFisFileParsed(const QeUrlHash *entry) {
    for (int i = 0; entry && i < stack.count; ++i)
        if (qePFsameFile(entry, stack.entries[i])) return 1;
    return 0;
}

int32_t qePFurlAlternatives(const char *function, int32_t count) {
    // A count of 32 passes unchanged and silently; 100 is reported and becomes 32.
    if (count <= qePFmaxUrlAlternatives) return count;
    qePFtellSkipped("%d URLs given; only the first %d are tried.", count, qePFmaxUrlAlternatives);
    return qePFmaxUrlAlternatives;
}

QeUrlHash *qePFwwwLoadFile(const char *url) {
    QeUrlHash *entry = qeWwwLoadFile(url ? url : "", qePFgetQeUrlHash());
    if (!entry) qePFprintError("qePFwwwLoadFile", "qeWwwLoadFile( ) failed.");
    return entry;
}

int qePFabs2UrlFileName(const char **url, const char *path) {
    *url = qePathToFileUrl(path);
    return *url ? 0 : -1;
}
