// mfdir.cpp: the folder lister and the tree removal.
#include "mfdir.h"

#include "message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Deeper trees than this are left alone: each level holds a descriptor open,
// and a hostile tree must not exhaust them or the stack.
constexpr int kMaxDepth = 128;

constexpr const char *kRemove = "qeMFremoveDirTree";

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};

bool isDotName(const char *name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The names of the folder open as fd, without "." and "..". Read whole before
// anything is removed, since removing while reading may skip entries.
bool namesOf(int fd, std::vector<std::string> *names) {
    int listing = dup(fd);
    if (listing < 0) return false;
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(listing));
    if (!dir) {
        close(listing);
        return false;
    }
    while (dirent *e = readdir(dir.get()))
        if (!isDotName(e->d_name)) names->emplace_back(e->d_name);
    return true;
}

int emptyFolderAt(int fd, const std::string &path, int depth);

// Removes the entry name of the folder fd (whose path is path, for messages).
int removeEntryAt(int fd, const std::string &path, const std::string &name, int depth) {
    const std::string whole = path + name;
    struct stat st{};
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        qeLogWarning("%s : can not remove '%s'.", kRemove, whole.c_str());
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (unlinkat(fd, name.c_str(), 0) == 0) return 0;
        qeLogWarning("%s : can not remove '%s'.", kRemove, whole.c_str());
        return -1;
    }
    if (depth >= kMaxDepth) {
        qeLogWarning("%s : '%s' lies too deep.", kRemove, whole.c_str());
        return -1;
    }
    // O_NOFOLLOW: the entry may have been swapped for a link since it was looked at.
    int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int status = sub < 0 ? -1 : emptyFolderAt(sub, whole + "/", depth + 1);
    if (sub >= 0) close(sub);
    if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
        qeLogWarning("%s : can not remove '%s'.", kRemove, whole.c_str());
        status = -1;
    }
    return status;
}

int emptyFolderAt(int fd, const std::string &path, int depth) {
    std::vector<std::string> names;
    if (!namesOf(fd, &names)) {
        qeLogWarning("%s : can not list '%s'.", kRemove, path.c_str());
        return -1;
    }
    int status = 0;
    for (const std::string &name : names)
        if (removeEntryAt(fd, path, name, depth) != 0) status = -1;
    return status;
}

} // namespace

QeMFdir *qeMFopenDir(const char *folder) {
    DIR *dir = opendir(folder && *folder ? folder : ".");
    if (!dir) return nullptr;
    auto *search = new (std::nothrow) QeMFdir{dir, {}};
    if (!search) closedir(dir);
    return search;
}

QeMFdirEntry *qeMFreadDir(QeMFdir *search) {
    if (!search) return nullptr;
    dirent *e = readdir(search->dir);
    if (!e) return nullptr;
    const size_t length = strnlen(e->d_name, sizeof search->entry.name - 1);
    std::memcpy(search->entry.name, e->d_name, length);
    search->entry.name[length] = '\0';
    search->entry.length = static_cast<int32_t>(length);
    return &search->entry;
}

void qeMFcloseDir(QeMFdir *search) {
    if (!search) return;
    closedir(search->dir);
    delete search;
}

int qeMFremoveDirTree(const char *folder) {
    std::string path = folder ? folder : "";
    // A closing '/' would make the system follow a link named by the last step.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        qeLogWarning("%s : '%s' is not a folder.", kRemove, path.c_str());
        return -1;
    }
    int status = emptyFolderAt(fd, path == "/" ? path : path + "/", 0);
    close(fd);
    return status;
}
