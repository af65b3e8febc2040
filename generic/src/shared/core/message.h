// message.h: the program-wide reports: the common error line of the log, the
// fatal box that ends an instance, the warning box, the unconditional and the
// verbose log lines, the notes, and the debugger trace.
//
// Messages are formatted without a length limit: a long text is neither cut
// nor written past a buffer.
#pragma once

#include "frontend.h"

#include <cstdarg>
#include <string>

#if defined(__GNUC__)
#define QE_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define QE_PRINTF(f, a)
#endif

void qeFatalError(const char *format, ...) QE_PRINTF(1, 2);
void qeLogWarning(const char *format, ...) QE_PRINTF(1, 2);
int qeWarningBox(const char *format, ...) QE_PRINTF(1, 2);
void qeLogMessage(const char *format, ...) QE_PRINTF(1, 2);
// A line while the preference "Verbose" is on, kept as a note (it raises no
// window); otherwise a line of the "warning" category.
void qeLogVerbose(const char *format, ...) QE_PRINTF(1, 2);
// A log line that tells the user what happened without asking them to act
// (a file a world asked for that did not come, the world going on without
// it): kept in the log as any line, it raises no window.
void qeLogNote(const char *format, ...) QE_PRINTF(1, 2);
// 1 while the line being appended to the log is a note, else 0 (the thread
// that appends it asks).
int qeLogAppendingNote();
void qeDebugTrace(const char *funcName, const char *format, ...) QE_PRINTF(2, 3);
int qeMessageBox(QeHwnd owner, const char *text, const char *caption, unsigned style);
void qeAppendLogLine(const char *text);
void qeDebugDumpMessage(const char *path, const char *text);

// printf into a string of whatever length the result has.
std::string qeFormat(const char *format, ...) QE_PRINTF(1, 2);
std::string qeFormatV(const char *format, va_list ap);

// Where qeLogVerbose learns whether the "Verbose" preference is on; the
// preferences register it, and until then verbose lines follow "warning".
void qeSetVerboseSource(int (*isVerbose)());
// The source in force.
typedef int (*QeVerboseSource)();
QeVerboseSource qeVerboseSourceInForce();
