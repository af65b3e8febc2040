// localfile.cpp: a cache entry's URL to a prepared local file.
#include "localfile.h"

#include "frontend.h"
#include "insttext.h"
#include "madefile.h"
#include "message.h"
#include "msgtable.h"
#include "qelocal.h"
#include "qewwwurl.h"
#include "urlhash.h"
#include "world.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::atomic<QeUrlFetcher> fetcher{nullptr}; // registered by the plug-in host

bool isFileUrl(const char *url) {
    return url && qeGetUrlProtocol(url) == QE_PROTO_FILE;
}

// True when the world and every document on the way to the entry (the files
// that named it, one through the other) are local files: only such a world
// may read the user's files, as a browser lets only a local page do.
bool namedByLocalFiles(const QeUrlHash *entry) {
    const QeWorld *world = qeGetCurrentWorld();
    const QeUrlHash *own = world ? world->ownUrlHash : nullptr;
    if (own && own->absUrl && !isFileUrl(own->absUrl)) return false;
    for (const QeUrlHash *p = entry->parent; p; p = p->parent)
        if (p->absUrl && !isFileUrl(p->absUrl)) return false;
    return true;
}

// The local file of url before preparation into *file, and whether the caller
// may delete it (a download): false when there is none.
bool localFileOf(const char *url, std::string *file, int *deleteFlag) {
    if (qeGetUrlProtocol(url) == QE_PROTO_FILE) {
        const char *path = qeFileUrlToPath(url);
        *file = path ? path : "";
        *deleteFlag = 0;
        return path != nullptr;
    }
    QeUrlFetcher fetch = fetcher;
    if (!fetch) {
        qeLogWarning("qePluginGetLocalFile : no fetcher for '%s'.", url);
        return false;
    }
    if (fetch(url, file) != 0 || file->empty()) return false;
    qeMarkMadeFile(file->c_str());
    *deleteFlag = 1;
    return true;
}

// The decoded path of a "file:" URL, each step taken ("a/../b" is "b");
// empty when it has none.
std::filesystem::path stepsOf(const char *fileUrl) {
    const char *path = qeFileUrlToPath(fileUrl);
    return path ? std::filesystem::path(path).lexically_normal() : std::filesystem::path();
}

// The URL up to its last '/' before a query or fragment.
std::string folderOf(const std::string &url) {
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

QeUrlFetcher qeUrlFetcherInForce() {
    return fetcher;
}

int qeUrlInWorldFolder(const QeWorld *world, const char *absUrl) {
    const char *own = world && world->ownUrlHash ? world->ownUrlHash->absUrl : nullptr;
    if (!own || !absUrl || isFileUrl(own) != isFileUrl(absUrl)) return 0;
    if (!isFileUrl(own)) {
        const std::string folder = folderOf(own);
        return !folder.empty() && std::strncmp(absUrl, folder.c_str(), folder.size()) == 0 ? 1 : 0;
    }
    const std::filesystem::path folder = stepsOf(own).parent_path(), path = stepsOf(absUrl);
    if (folder.empty() || path.empty()) return 0;
    const std::filesystem::path below = path.lexically_relative(folder);
    return !below.empty() && *below.begin() != ".." && below != "." ? 1 : 0;
}

int qeServerMayName(const QeWorld *world, const char *absUrl) {
    return absUrl && (!isFileUrl(absUrl) || qeUrlInWorldFolder(world, absUrl)) ? 1 : 0;
}

void qeSetUrlFetcher(QeUrlFetcher f) {
    fetcher = f;
}

const char *qePluginGetLocalFile(QeUrlHash *entry) {
    if (!entry || !entry->absUrl) return nullptr;
    entry->mimeType = qeGetMimeTypeFromExtension(entry->absUrl);
    std::string work;
    int deleteFlag = 0;
    if (isFileUrl(entry->absUrl) && !namedByLocalFiles(entry)) {
        qeLogMessage("qePluginGetLocalFile : '%s' is refused: a world from the network may not "
                     "read local files.",
                     entry->absUrl);
        return nullptr;
    }
    if (!localFileOf(entry->absUrl, &work, &deleteFlag)) return nullptr;
    char prepared[PATH_MAX];
    if (qePreProcessFile(deleteFlag, work.c_str(), prepared, sizeof prepared) != 0) {
        if (deleteFlag == 1) qeDeleteMadeFile(work.c_str());
        // A file that could not be unpacked or converted (a JPEG or GIF that
        // is not there or holds no picture) is told once by its URL, a note:
        // the entry is not asked for again. A movie's converter tells its own.
        if (entry->mimeType != QE_MIME_AVI) qeGFmessageNote(0, entry->absUrl);
        return nullptr;
    }
    entry->mimeType = qeGetMimeTypeFromExtension(prepared);
    return qeSetInstanceText(qeGetCurrentInstance(), QE_TEXT_WORK_FILE, prepared);
}
