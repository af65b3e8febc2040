// qelocal.cpp: the installation folders and the "file:" URL form of local paths.
#include "qelocal.h"

#include "qepath.h"

#include "frontend.h"
#include "insttext.h"
#include "message.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

// The sub-folder of each installation folder kind, by kind.
const char *const subFolders[] = {
    "bin/",    "lib/",         "lib/java/", "lib/ppm/",  "lib/tcl7.5/",
    "lib/tk/", "lib/runtime/", "tmp/",      "snapshot/", "usrfiles/",
};
// The bound on kind follows the table, so a new entry at the end extends the accepted range by
// itself. An entry's position is its kind, so reordering the entries would send callers to other
// folders.
const int subFolderCount = sizeof subFolders / sizeof subFolders[0];

// The folder find gives, with its closing '/'; "" when none can be found.
std::string folderWithSlash(int (*find)(char *, size_t)) {
    char dir[QE_MAX_PATH];
    if (find(dir, sizeof dir) != 0) return "";
    // find stores the folder as it was given, with or without a closing '/', so both "/opt/x" and
    // "/opt/x/" come out here as "/opt/x/".
    std::string folder = dir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// text into buffer with its length; 0 with an empty buffer when it is empty
// or does not fit.
int putText(const std::string &text, char *buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    // The size must also hold the terminator: a text of 16 characters is refused with size 16 and
    // accepted with size 17. Nothing is ever cut short, since a shortened path could name another
    // folder.
    if (text.empty() || text.size() >= size) return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

// '%' is encoded so that decoding can't mistake it for an escape, ':' and '|' so that skipDrive
// doesn't take a folder such as "/C|" for a drive. The parameter is unsigned so that bytes from
// 0x80 up, as in UTF-8 names, don't count as below the blank and pass unchanged.
bool mustEncode(unsigned char c) {
    return c == '%' || c == ':' || c == '|' || c <= ' ' || c == 0x7F;
}

// Gives -1 for whatever is no hex digit, the terminator included; percentDecode relies on that to
// stop at the end of the text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decodes %XX into *out; false for an encoded zero byte, which would cut the
// path short and name another file than the URL says.
bool percentDecode(const char *s, std::string *out) {
    for (; *s; ++s) {
        int hi = s[0] == '%' ? hexValue(s[1]) : -1;
        // The second digit is read only after a valid first one, so a text ending in "%" or "%4"
        // is not read past its terminator.
        int lo = hi >= 0 ? hexValue(s[2]) : -1;
        // A '%' without two hex digits stays as it stands: "/bad%zz" decodes to itself.
        if (lo < 0) {
            *out += *s;
            continue;
        }
        if (hi == 0 && lo == 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits; the loop's own step passes the '%'.
        s += 2;
    }
    return true;
}

// Skips a drive written by another system: "/C|" or "C:" followed by '/' or the end.
const char *skipDrive(const char *p) {
    const char *d = *p == '/' ? p + 1 : p;
    // The character after the drive must be '/' or the end, so "/C:/a" becomes "/a" and "/C:"
    // becomes "", while "/C:x" keeps its first part.
    if (std::isalpha(static_cast<unsigned char>(d[0])) && (d[1] == '|' || d[1] == ':') &&
        (d[2] == '/' || d[2] == '\0'))
        return d + 2;
    return p;
}

} // namespace

int qeMFgetModuleFileName(char *buffer, size_t size) {
    char module[QE_MAX_PATH];
    // module is read only on success; a failure goes on as "", which putText answers with 0 and an
    // empty buffer.
    return putText(qePathModuleFile(module, sizeof module) == 0 ? module : "", buffer, size);
}

int qeMFgetProgramDirName(char *buffer, size_t size) {
    return putText(folderWithSlash(qePathProgramDir), buffer, size);
}

int qeMFgetTzDirName(int kind, char *buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    if (kind < 0 || kind >= subFolderCount) return 0;
    std::string folder = folderWithSlash(qePathInstallDir);
    if (folder.empty()) {
        qeLogWarning("qeMFgetTzDirName : Cannot Get Install Directory");
        return 0;
    }
    return putText(folder + subFolders[kind], buffer, size);
}

int qeMFmakeTzDir(int kind, std::string *out) {
    out->clear();
    char folder[PATH_MAX];
    if (qeMFgetTzDirName(kind, folder, sizeof folder) == 0) return -1;
    std::string path = folder;
    // The search starts at 1 to pass the root's '/'. Each later '/' ends one folder to make,
    // parents first: "/a/b/tmp/" gives "/a", "/a/b" and "/a/b/tmp". The last is reached only
    // because the name ends in '/'.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        // Parents usually exist already, so EEXIST lets the walk go on.
        if (mkdir(path.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) {
            qeLogWarning("qeMFmakeTzDir : can not make '%s'.", path.c_str());
            return -1;
        }
    }
    *out = path;
    return 0;
}

const char *qePathToFileUrl(const char *path) {
    if (!path || path[0] != '/') {
        qeLogWarning("qePathToFileUrl : '%s' is not an absolute path.", path ? path : "(null)");
        return nullptr;
    }
    std::string url = "file://";
    for (const char *p = path; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (mustEncode(c))
            url += qeFormat("%%%02X", c);
        else
            url += *p;
    }
    // qeFileUrlToPath stores its result under the same QE_TEXT_PATH, so a caller that needs both
    // texts of one instance should copy the first.
    return qeSetInstanceText(qeGetCurrentInstance(), QE_TEXT_PATH, std::move(url));
}

const char *qeFileUrlToPath(const char *url) {
    if (!url || strncasecmp(url, "file:", 5) != 0) {
        qeLogWarning("qeFileUrlToPath : '%s' is not a file URL.", url ? url : "(null)");
        return nullptr;
    }
    const char *rest = url + 5;
    // Only "//" introduces a host; "file:/x" has none and goes on with "/x".
    if (rest[0] == '/' && rest[1] == '/') {
        const char *host = rest + 2;
        const char *end = std::strchr(host, '/');
        size_t length = end ? static_cast<size_t>(end - host) : std::strlen(host);
        // The length is compared as well because strncasecmp looks at nine characters only, and
        // "localhost.example" would pass by its beginning.
        if (length && !(length == 9 && strncasecmp(host, "localhost", 9) == 0)) {
            qeLogWarning("qeFileUrlToPath : '%s' names another host.", url);
            return nullptr;
        }
        rest = end ? end : "/";
    }
    std::string path;
    // The drive is looked for before decoding, so "/C%7C/x" stays a folder named "C|" while a
    // plain "/C|/x" loses its drive.
    if (!percentDecode(skipDrive(rest), &path)) {
        qeLogWarning("qeFileUrlToPath : '%s' holds an encoded zero byte.", url);
        return nullptr;
    }
    if (path.empty()) path.push_back('/');
    return qeSetInstanceText(qeGetCurrentInstance(), QE_TEXT_PATH, std::move(path));
}
