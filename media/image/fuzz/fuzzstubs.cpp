// fuzzstubs.cpp: the core services the standalone fuzz programs use that
// link a few modules alone (the converters, the RIFF and MOD readers, the
// body-file and bookmark readers). Log lines are formatted (so their
// arguments are checked like in the program) and thrown away; the system's
// folders ("tmp/" of made files and the others) lie below QE_HOME, as in the
// program, or below /tmp when QE_HOME is not set.
#include "message.h"
#include "qelocal.h"
#include "tempfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

void discard(const char *format, va_list ap) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, ap);
}

// The system's folders by kind, below the installation folder.
const char *const kFolders[] = {"bin/", "lib/", "lib/java/", "lib/ppm/", "lib/tcl7.5/",
                                "lib/tk/", "lib/runtime/", "tmp/", "snapshot/", "usrfiles/"};

} // namespace

void qeLogMessage(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    discard(format, ap);
    va_end(ap);
}

void qeLogWarning(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    discard(format, ap);
    va_end(ap);
}

void qeFatalError(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    discard(format, ap);
    va_end(ap);
}

int qeMFgetTzDirName(int kind, char *buffer, size_t size) {
    const char *home = std::getenv("QE_HOME");
    if (kind < 0 || kind > 9) return 0;
    const int n = std::snprintf(buffer, size, "%s/%s", home && *home ? home : "/tmp", kFolders[kind]);
    return n > 0 && size_t(n) < size ? n : 0;
}

// A fuzz program runs alone: its own folder of made files is "tmp/" itself.
int qeMFmakeOwnTempDir(std::string *out) {
    return qeMFmakeTzDir(7, out);
}

int qeMFmakeTzDir(int kind, std::string *out) {
    char folder[4096];
    if (qeMFgetTzDirName(kind, folder, sizeof folder) == 0) return -1;
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) return -1;
    *out = folder;
    return 0;
}
