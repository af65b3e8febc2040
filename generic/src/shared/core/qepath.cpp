// qepath.cpp: the local-path rules and the installation folder.
#include "qepath.h"

#include "pref.h"

#include <dlfcn.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum { QE_PREF_TEXT_ROOM = 260 }; // the largest text a preference row holds

// Copies s with its terminator into out when it fits; else leaves out empty.
int putString(const std::string &s, char *out, size_t size) {
    if (!out || size == 0) return -1;
    if (s.size() + 1 > size) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return 0;
}

// Empties out and fails.
int noFolder(char *out, size_t size) {
    if (out && size) out[0] = '\0';
    return -1;
}

// QE_HOME when set and not empty, else null.
const char *homeOverride() {
    const char *home = std::getenv("QE_HOME");
    return home && *home ? home : nullptr;
}

bool hasDrive(const char *p) {
    return std::isalpha(static_cast<unsigned char>(p[0])) && (p[1] == ':' || p[1] == '|');
}

std::string localForm(const char *path) {
    std::string s(hasDrive(path) ? path + 2 : path);
    for (char &c : s)
        if (c == '\\') c = '/';
    return s;
}

// Folder part of a file path, "" for a bare name.
std::string folderOf(const std::string &file) {
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

} // namespace

int qePathToLocal(const char *path, char *out, size_t size) {
    if (!path) {
        if (out && size) out[0] = '\0';
        return -1;
    }
    return putString(localForm(path), out, size);
}

int qePathAbsolute(const char *path, const char *cwd, char *out, size_t size) {
    if (out && size) out[0] = '\0';
    if (!path) return -1;
    std::string local = localForm(path);
    std::string whole = local;
    if (local.empty() || local[0] != '/') {
        if (!cwd || cwd[0] != '/') return -1;
        whole = std::string(cwd) + "/" + local;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= whole.size()) {
        size_t end = whole.find('/', start);
        if (end == std::string::npos) end = whole.size();
        std::string step = whole.substr(start, end - start);
        if (step == "..") {
            if (parts.empty()) return -1; // above the root: nothing sensible to open
            parts.pop_back();
        } else if (!step.empty() && step != ".") {
            parts.push_back(step);
        }
        start = end + 1;
    }
    if (parts.empty()) return putString("/", out, size);
    std::string result;
    for (const std::string &p : parts)
        result += "/" + p;
    return putString(result, out, size);
}

int qePathModuleFile(char *out, size_t size) {
    Dl_info info{};
    const char *module = "/proc/self/exe";
    // A module loaded by path names itself; the main program may be known only by
    // a bare name, for which the kernel's link to it is the reliable answer.
    if (dladdr(reinterpret_cast<void *>(&qePathModuleFile), &info) && info.dli_fname &&
        std::strchr(info.dli_fname, '/'))
        module = info.dli_fname;
    char resolved[PATH_MAX];
    if (!realpath(module, resolved)) return noFolder(out, size);
    return putString(resolved, out, size);
}

int qePathProgramDir(char *out, size_t size) {
    if (const char *home = homeOverride()) return putString(home, out, size);
    char module[PATH_MAX];
    if (qePathModuleFile(module, sizeof module) != 0) return noFolder(out, size);
    return putString(folderOf(module), out, size);
}

int qePathInstallDir(char *out, size_t size) {
    if (const char *home = homeOverride()) return putString(home, out, size);
    char recorded[QE_PREF_TEXT_ROOM] = {};
    if (qeGetPreference(QE_PREF_DIRECTORY_PLUGIN, recorded) == 0 && recorded[0]) {
        recorded[sizeof recorded - 1] = '\0';
        std::string folder = localForm(recorded);
        // The installer writes the folder with its closing separator.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return putString(folder, out, size);
    }
    return qePathProgramDir(out, size);
}
