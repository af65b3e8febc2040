// logstub.cpp: the common error line for the standalone fuzz program, which
// links the protocol modules alone. The line is formatted (so its arguments
// are checked like in the program) and thrown away.
#include "message.h"

#include <cstdio>

void qeLogWarning(const char *format, ...) {
    char line[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
}
