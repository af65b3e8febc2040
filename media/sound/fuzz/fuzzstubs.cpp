// fuzzstubs.cpp: the log functions the allocator reports through, for the
// standalone fuzz program, which links the reader modules alone. Lines are
// formatted (so their arguments are checked as in the program) and dropped.
#include "message.h"

#include <cstdarg>
#include <cstdio>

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
