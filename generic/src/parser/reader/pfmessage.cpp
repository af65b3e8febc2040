// pfmessage.cpp: the file-name stack and the reader's message printers.
#include "pfmessage.h"

#include "pref.h"
#include "qealloc.h"

#include <cstdarg>
#include <string>

namespace {

// The files being parsed, bottom first; the array and names are qeMalloc'd.
struct FileNames {
    char **names = nullptr; // count names, the top last
    int count = 0;          // names on the stack
    int capacity = 0;       // slots in names
};
FileNames files;

// "text\nVrmlFile: file" for the file being parsed.
std::string withFileName(const std::string &text) {
    return text + "\nVrmlFile: " + qePFgetCurrentFileName();
}

// Message n filled with its arguments, and the file.
std::string numberedLine(int n, const QeMsgArg *args, size_t count) {
    char text[512];
    qeGFgetMessage(n, text, sizeof text);
    std::string filled;
    qeGFformatMessage(text, args, count, &filled);
    return withFileName(filled);
}

void writeError(const char *function, const char *format, va_list ap) {
    std::string line = std::string(function ? function : "") + ": " + qeFormatV(format, ap);
    qeLogWarning("%s", withFileName(line).c_str());
}

} // namespace

void qePFprintError(const char *function, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    writeError(function, format, ap);
    va_end(ap);
}

void qePFtellSkipped(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string line = qeFormatV(format, ap);
    va_end(ap);
    qeLogWarning("%s", withFileName(line).c_str());
}

void qePFprintError2(const char *function, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    writeError(function, format, ap);
    va_end(ap);
}

// What the reader tells of a file is what the world goes on without (a field
// it does not know, a node it skips): a note, which raises no window.
void qePFprintNumberedMessageArgs(const char *function, int n, const QeMsgArg *args, size_t count) {
    qeLogNote("%s", numberedLine(n, args, count).c_str());
}

void qePFprintVerboseMessageArgs(const char *function, int n, const QeMsgArg *args, size_t count) {
    if (qeIsVerbosePreference() == 1) qePFprintNumberedMessageArgs(function, n, args, count);
}

void qePFshowNumberedMessageArgs(const char *function, int n, const QeMsgArg *args, size_t count) {
    qeUFshow3DMessage(numberedLine(n, args, count).c_str(), 0);
}

void qePFfatalError(const char *function, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = withFileName(qeFormatV(format, ap));
    va_end(ap);
    qeFatalError("%s", text.c_str());
}

int qePFwarningBox(const char *function, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = qeFormatV(format, ap) + "\nFILE:\t" + qePFgetCurrentFileName();
    va_end(ap);
    return qeWarningBox("%s", text.c_str());
}

int qePFaddFileName(const char *name) {
    char *copy = qeStrdup(name ? name : "");
    if (!copy) {
        qePFprintError("qePFaddFileName", "cannot allocate memory for filename.");
        return -5;
    }
    if (files.count == files.capacity) {
        int capacity = files.capacity ? files.capacity * 2 : 4;
        auto grown = static_cast<char **>(qeRealloc(files.names, sizeof(char *) * capacity));
        if (!grown) {
            qeFree(copy);
            qePFprintError("qePFaddFileName", "cannot allocate memory for filename buffer.");
            return -5;
        }
        files.names = grown;
        files.capacity = capacity;
    }
    files.names[files.count++] = copy;
    return 0;
}

int qePFpopFileName() {
    if (files.count == 0) return 0;
    qeFree(files.names[--files.count]);
    if (files.count == 0) qePFfreeFileNames();
    return 0;
}

const char *qePFgetCurrentFileName() {
    return files.count ? files.names[files.count - 1] : "";
}

const char *qePFgetFirstFileName() {
    return files.count ? files.names[0] : "";
}

void qePFfreeFileNames() {
    for (int i = 0; i < files.count; ++i)
        qeFree(files.names[i]);
    qeFree(files.names);
    files = FileNames{};
}
