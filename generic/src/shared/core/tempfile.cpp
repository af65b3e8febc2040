// tempfile.cpp: the temporary folder, temporary file names and touching.
#include "tempfile.h"

#include "message.h"
#include "qelocal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr const char *kProduct = "Vereze Rerudez";
constexpr const char *kPattern = "tzXXXXXX";

std::mutex tempMutex;  // guards tempPath
std::string tempPath;  // the kept path; "" until first made

std::string tempPathFromEnvironment() {
    const char *base = std::getenv("TMPDIR");
    std::string folder = base && base[0] == '/' ? base : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return (folder == "/" ? "" : folder) + "/" + kProduct + "Lib";
}

// Makes path when missing; true when it is then a real folder of this user.
bool ownFolder(const std::string &path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

} // namespace

const char *qeMFgetTempDirName() {
    std::lock_guard<std::mutex> lock(tempMutex);
    if (tempPath.empty()) tempPath = tempPathFromEnvironment();
    if (!ownFolder(tempPath)) {
        qeFatalError("can not make temp directory");
        return nullptr;
    }
    return tempPath.c_str();
}

void qeMFforgetTempDirName() {
    std::lock_guard<std::mutex> lock(tempMutex);
    tempPath.clear();
}

char *qeMFmakeTempFileName(char *buffer, size_t size) {
    if (!buffer || size == 0) return nullptr;
    buffer[0] = '\0';
    std::string folder;
    if (qeMFmakeTzDir(7, &folder) != 0) return nullptr;
    std::string name = folder + kPattern;
    if (name.size() + 2 > size) return nullptr;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    // mkstemp picks the name and creates the file in one step, so no other
    // process can take the name between the two.
    int fd = mkstemp(buffer);
    if (fd < 0) {
        buffer[0] = '\0';
        qeFatalError("can not make tmp file");
        return nullptr;
    }
    close(fd);
    return buffer;
}

int qeMFtouchFile(const char *path) {
    if (!path || !*path) return -1;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    return close(fd) == 0 ? 0 : -1;
}
