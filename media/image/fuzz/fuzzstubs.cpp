// fuzzstubs.cpp: the core services the converters and the RIFF reader use,
// for the standalone fuzz programs, which link those modules alone. Log lines are
// formatted (so their arguments are checked like in the program) and thrown
// away; the system's folder of made files is "tmp/" below QE_HOME, as in the
// program, or below /tmp when QE_HOME is not set.
#include "message.h"
#include "qelocal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

void discard(const char *format, va_list ap) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, ap);
}

} // namespace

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
    int n = std::snprintf(buffer, size, "%s/tmp/", home && *home ? home : "/tmp");
    return kind == 7 && n > 0 && size_t(n) < size ? n : 0;
}

int qeMFmakeTzDir(int kind, std::string *out) {
    char folder[4096];
    if (qeMFgetTzDirName(kind, folder, sizeof folder) == 0) return -1;
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) return -1;
    *out = folder;
    return 0;
}
