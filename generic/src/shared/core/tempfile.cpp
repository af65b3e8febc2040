// tempfile.cpp: the temporary folder, the process's own folder of made files
// and its sweep, temporary file names and touching.
#include "tempfile.h"

#include "message.h"
#include "mfdir.h"
#include "qelocal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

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

constexpr const char *kLockEnd = ".lock"; // a run folder's lock file: its name and this
constexpr int kNameTries = 100;           // names tried for the own folder

bool sameFile(int fd, const std::string &path) {
    struct stat held{}, named{};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Removes folder and everything in it; a link in its place goes as a link.
void removeTree(const std::string &folder) {
    struct stat st{};
    if (lstat(folder.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        qeMFremoveDirTree((folder + "/").c_str());
        rmdir(folder.c_str());
    } else {
        unlink(folder.c_str());
    }
}

// The run folder tmp + name and its lock file go unless a live process holds
// the lock. A folder without a lock file is no live process's: its owner
// makes the lock first and removes it last.
void sweepRun(const std::string &tmp, const std::string &name) {
    const std::string lock = tmp + name + kLockEnd;
    const int fd = open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) removeTree(tmp + name);
        return;
    }
    // Taken, and still the file of that name: its owner has gone.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, lock)) {
        removeTree(tmp + name);
        unlink(lock.c_str());
    }
    close(fd);
}

// Names of folder's entries without "." and "..".
std::vector<std::string> entriesOf(const std::string &folder) {
    std::vector<std::string> names;
    QeMFdir *dir = qeMFopenDir(folder.c_str());
    for (QeMFdirEntry *e; dir && (e = qeMFreadDir(dir));)
        if (std::strcmp(e->name, ".") != 0 && std::strcmp(e->name, "..") != 0)
            names.emplace_back(e->name);
    qeMFcloseDir(dir);
    return names;
}

bool endsWith(const std::string &s, const char *end) {
    const size_t n = std::strlen(end);
    return s.size() > n && s.compare(s.size() - n, n, end) == 0;
}

// The folder of made files this process holds; each process of an
// installation has its own, so that none overwrites or removes another's.
struct OwnFolder {
    std::mutex lock;  // guards the rest
    std::string tmp;  // the installation's "tmp/" it lies in; "" while none is held
    std::string path; // the folder, with its closing '/'
    std::string held; // its lock file
    int fd = -1;      // the lock file, locked for the process's life
    pid_t owner = 0;  // the process that made it (a forked child is not it)

    ~OwnFolder() { release(); }

    void release() {
        if (fd < 0) return;
        if (owner == getpid()) {
            removeTree(path.substr(0, path.size() - 1));
            if (sameFile(fd, held)) unlink(held.c_str());
        }
        close(fd);
        fd = -1;
        tmp.clear();
    }

    // Still ours: the lock file is the one held and the folder is there.
    bool intact() const {
        struct stat st{};
        return fd >= 0 && owner == getpid() && sameFile(fd, held) &&
               lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    // Makes and locks the lock file of name, then its folder: true when both
    // are this process's.
    bool take(const std::string &base, const std::string &name) {
        const std::string lockPath = base + name + kLockEnd, folder = base + name;
        const int f =
            open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f < 0) return false;
        while (flock(f, LOCK_EX) != 0 && errno == EINTR) {
        }
        // A sweep that came upon the file before it was locked took it away.
        bool ours = sameFile(f, lockPath);
        if (ours && mkdir(folder.c_str(), 0700) != 0) {
            // What a dead process of the same name left and no sweep took.
            struct stat st{};
            ours = errno == EEXIST && lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                   qeMFremoveDirTree((folder + "/").c_str()) == 0;
        }
        if (!ours) {
            if (sameFile(f, lockPath)) unlink(lockPath.c_str());
            close(f);
            return false;
        }
        fd = f;
        owner = getpid();
        tmp = base;
        path = folder + "/";
        held = lockPath;
        return true;
    }

    int make(const std::string &base) {
        release();
        qeMFsweepTempDir(base.c_str());
        const std::string pid = std::to_string(getpid());
        for (int n = 0; n < kNameTries; ++n)
            if (take(base, n == 0 ? pid : pid + "-" + std::to_string(n))) return 0;
        qeLogWarning("qeMFmakeOwnTempDir : can not make a folder in '%s'.", base.c_str());
        return -1;
    }
};

OwnFolder &processFolder() {
    static OwnFolder own;
    return own;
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

int qeMFsweepTempDir(const char *folder) {
    if (!folder || folder[0] != '/') return -1;
    std::string tmp = folder;
    if (tmp.back() != '/') tmp += '/';
    struct stat st{};
    if (lstat(tmp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    for (const std::string &name : entriesOf(tmp)) {
        if (endsWith(name, kLockEnd))
            sweepRun(tmp, name.substr(0, name.size() - std::strlen(kLockEnd)));
        else if (lstat((tmp + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            sweepRun(tmp, name);
        else
            unlink((tmp + name).c_str());
    }
    return 0;
}

int qeMFmakeOwnTempDir(std::string *out) {
    out->clear();
    std::string base;
    if (qeMFmakeTzDir(7, &base) != 0) return -1;
    OwnFolder &own = processFolder();
    std::lock_guard<std::mutex> hold(own.lock);
    if ((own.tmp != base || !own.intact()) && own.make(base) != 0) return -1;
    *out = own.path;
    return 0;
}

void qeMFreleaseOwnTempDir() {
    OwnFolder &own = processFolder();
    std::lock_guard<std::mutex> hold(own.lock);
    own.release();
}

char *qeMFmakeTempFileName(char *buffer, size_t size) {
    if (!buffer || size == 0) return nullptr;
    buffer[0] = '\0';
    std::string folder;
    if (qeMFmakeOwnTempDir(&folder) != 0) return nullptr;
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
