// message.cpp: formatting and routing of the program-wide reports.
#include "message.h"

#include "instance.h"
#include "qeflags.h"

#include <cstdio>

namespace {

// Turns printf-style reports into text of any length and routes them to the log, a modal box or
// the debugger output. The printf-style functions build the finished text with qeFormatV first;
// log lines then go through qeAppendLogLine and boxes through qeMessageBox, which both bracket the
// front-end call with qeSetCriticalSection(1) and (0). Category flags decide whether warnings,
// fatal errors and traces come out. The verbose source is shared program-wide, while the note mark
// is held per thread.
int notVerbose() { return 0; }
int (*verboseSource)() = notVerbose;

thread_local int appendingNote = 0; // this thread appends a note now

} // namespace

std::string qeFormatV(const char *format, va_list ap) {
    if (!format) return {};
    char small[512];
    va_list again;
    // The first vsnprintf uses up ap, so the second pass over a long text needs its own copy; each
    // way out below has to end it.
    va_copy(again, ap);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    if (n < 0) {
        va_end(again);
        return {};
    }
    // n leaves out the terminator: 511 bytes still fit the 512-byte buffer, 512 do not and take
    // the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        return std::string(small, static_cast<size_t>(n));
    }
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

std::string qeFormat(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string s = qeFormatV(format, ap);
    va_end(ap);
    return s;
}

QeVerboseSource qeVerboseSourceInForce() {
    return verboseSource;
}

// Null puts notVerbose back, so qeLogVerbose can call the source without checking it.
void qeSetVerboseSource(int (*isVerbose)()) { verboseSource = isVerbose ? isVerbose : notVerbose; }

void qeAppendLogLine(const char *text) {
    qeSetCriticalSection(1);
    qeLogWinAppendText(text);
    qeSetCriticalSection(0);
}

int qeMessageBox(QeHwnd owner, const char *text, const char *caption, unsigned style) {
    qeSetCriticalSection(1);
    // While the modal box runs, the browser thread may serve other instances
    // and select another one; put ours back afterwards.
    QeInstance *remembered = qeThreadGetKind() == 0 ? qeGetCurrentInstance() : nullptr;
    int answer = qeSysMessageBox(owner, text, caption, style);
    if (remembered) qeSelectInstance(remembered);
    qeSetCriticalSection(0);
    return answer;
}

void qeFatalError(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = qeFormatV(format, ap);
    va_end(ap);
    // With the error category off, the close request is skipped along with the box.
    if (qeGetFlagById(QE_FLAG_ERROR) != 1) return;
    QeInstance *inst = qeGetCurrentInstance();
    bool showBox = true;
    if (inst) {
        showBox = inst->fatalShown == 0;
        // Marked before the box opens, so a further fatal error of this instance adds no second
        // box even while the first is up; the close is still posted.
        inst->fatalShown = 1;
    }
    if (showBox) qeMessageBox(qeGetFrameHwnd(), text.c_str(), "Fatal Error", QE_MB_ICONHAND);
    qeWFpostCloseFrame();
}

void qeLogWarning(const char *format, ...) {
    if (!qeGetFlagById(QE_FLAG_WARNING)) return;
    va_list ap;
    va_start(ap, format);
    std::string text = qeFormatV(format, ap);
    va_end(ap);
    qeAppendLogLine(text.c_str());
}

int qeWarningBox(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = qeFormatV(format, ap);
    va_end(ap);
    return qeMessageBox(qeGetFrameHwnd(), text.c_str(), "Warning", QE_MB_ICONEXCLAMATION);
}

void qeLogMessage(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = qeFormatV(format, ap);
    va_end(ap);
    qeAppendLogLine(text.c_str());
}

void qeLogNote(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = qeFormatV(format, ap);
    va_end(ap);
    // Set just around the append and per thread, so a line that another thread logs meanwhile is
    // not taken for a note.
    appendingNote = 1;
    qeAppendLogLine(text.c_str());
    appendingNote = 0;
}

int qeLogAppendingNote() {
    return appendingNote;
}

void qeLogVerbose(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = qeFormatV(format, ap);
    va_end(ap);
    // The text is passed on as a text: a '%' in it must stay as it is. The
    // user asked for these lines to follow what goes on: they are kept in the
    // log without raising it over the world.
    if (verboseSource() == 1)
        qeLogNote("%s", text.c_str());
    else
        qeLogWarning("%s", text.c_str());
}

void qeDebugTrace(const char *funcName, const char *format, ...) {
    if (!qeGetFlagById(QE_FLAG_MESSAGE)) return;
    va_list ap;
    va_start(ap, format);
    std::string text = qeFormatV(format, ap);
    va_end(ap);
    std::string line = qeFormat("%s(): %s\n", funcName ? funcName : "", text.c_str());
    qeSysDebugOutput(line.c_str());
}

void qeDebugDumpMessage(const char *path, const char *text) {
    if (!path) {
        qeLogWarning("%s", text ? text : "");
        return;
    }
    // Append mode, and no line feed is added: dumping "one " and then "two" leaves "one two".
    FILE *f = std::fopen(path, "a");
    if (!f) {
        qeLogWarning("qeDebugDumpMessage : can not open '%s'.", path);
        return;
    }
    std::fprintf(f, "%s", text ? text : "");
    std::fclose(f);
}
