// madefile.cpp: the set of files the system made.
#include "madefile.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace {

std::mutex madeLock;        // worker threads fetch and prepare files concurrently
std::set<std::string> made; // paths of the files made and not yet deleted

} // namespace

void qeMarkMadeFile(const char *path) {
    if (!path || !*path) return;
    std::lock_guard<std::mutex> hold(madeLock);
    made.insert(path);
}

int qeIsMadeFile(const char *path) {
    if (!path) return 0;
    std::lock_guard<std::mutex> hold(madeLock);
    return made.count(path) ? 1 : 0;
}

int qeDeleteMadeFile(const char *path) {
    if (!path) return -1;
    std::lock_guard<std::mutex> hold(madeLock);
    if (made.erase(path) == 0) return -1;
    return std::remove(path) == 0 ? 0 : -1;
}

int qeRemoveOwnedFile(const char *path) {
    if (!path) return -1;
    {
        std::lock_guard<std::mutex> hold(madeLock);
        made.erase(path);
    }
    return std::remove(path) == 0 ? 0 : -1;
}
