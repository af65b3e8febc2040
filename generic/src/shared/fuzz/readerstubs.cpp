// readerstubs.cpp: what the body-file and bookmark readers use of the rest of
// the system, for the standalone fuzz program, which links the readers alone.
// Log lines are formatted and thrown away; the installation folder is QE_HOME
// (or /tmp); there is no world, so no camera either.
#include "camera.h"
#include "message.h"
#include "objtrans.h"
#include "qelocal.h"
#include "qert.h"
#include "world.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

void discard(const char *format, va_list ap) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, ap);
}

const char *const kFolders[] = {"bin/", "lib/", "lib/java/", "lib/ppm/", "lib/tcl7.5/",
                                "lib/tk/", "lib/runtime/", "tmp/", "snapshot/", "usrfiles/"};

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
    if (kind < 0 || kind > 9) return 0;
    const int n = std::snprintf(buffer, size, "%s/%s", home && *home ? home : "/tmp", kFolders[kind]);
    return n > 0 && size_t(n) < size ? n : 0;
}

int qeMFmakeTzDir(int kind, std::string *out) {
    char folder[4096];
    if (qeMFgetTzDirName(kind, folder, sizeof folder) == 0) return -1;
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) return -1;
    *out = folder;
    return 0;
}

QeWorld *qeGetCurrentWorld() {
    return nullptr;
}

QeObj *qeGetActiveCamera(QeWorld *) {
    return nullptr;
}

QeRotateTrans *getQeObjWRT(QeRotateTrans *out, QeObj *) {
    qeRTidentity(out);
    return out;
}
