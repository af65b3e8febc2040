// msgtable.cpp: the numbered-message tables, the checked formatter and the
// box, log and message-line reports.
#include "msgtable.h"

#include "funmf.h"
#include "langid.h"
#include "message.h"
#include "pref.h"
#include "qealloc.h"
#include "qehash.h"
#include "qelocal.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

const char *const initName = "qeGFinitMessageTable";

enum {
    QE_MSG_SLOTS = 500,      // numbers 0-499 per language
    QE_MSG_JAPANESE = 1000,  // the Japanese text of n is the file's n + 1000
    QE_MSG_MAX_FIELD = 1024, // the widest width or precision a text may ask for
};

QeMFString *tableEng = nullptr; // English texts by number; null while missing
QeMFString *tableJpn = nullptr; // Japanese texts by number - 1000; null while missing

// ---- the checked formatter ----

// What a conversion takes.
enum Takes { TAKES_INTEGER, TAKES_CHAR, TAKES_FLOATING, TAKES_TEXT, TAKES_POINTER };

// One conversion of a format: its text without a length modifier, and what it takes.
struct Conversion {
    std::string directive; // '%', flags, width, precision and the conversion letter
    Takes takes;      // the kind of argument it needs
    bool isUnsigned;  // u, o, x, X
};

// Reads digits of a width or precision; false when the number is too large.
bool readField(const char *&p, std::string *directive) {
    long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        if (value > QE_MSG_MAX_FIELD) return false;
        *directive += *p++;
    }
    return true;
}

// Parses the conversion at p (just after its '%'); false for one the formatter
// does not allow. p is left after it.
bool parseConversion(const char *&p, Conversion *c) {
    c->directive = "%";
    while (*p && std::strchr("-+ #0", *p))
        c->directive += *p++;
    if (!readField(p, &c->directive)) return false;
    if (*p == '.') {
        c->directive += *p++;
        if (!readField(p, &c->directive)) return false;
    }
    bool lengthGiven = false;
    while (*p && std::strchr("hlLqjzt", *p)) {
        lengthGiven = true;
        ++p;
    }
    char conv = *p ? *p++ : '\0';
    c->isUnsigned = std::strchr("uoxX", conv) != nullptr;
    if (conv && std::strchr("diuoxX", conv))
        c->takes = TAKES_INTEGER;
    else if (conv == 'c' && !lengthGiven)
        c->takes = TAKES_CHAR;
    else if (conv && std::strchr("eEfFgGaA", conv))
        c->takes = TAKES_FLOATING;
    else if (conv == 's' && !lengthGiven)
        c->takes = TAKES_TEXT;
    else if (conv == 'p' && !lengthGiven)
        c->takes = TAKES_POINTER;
    else
        return false; // %n, '*', wide texts, an unknown letter or the end of the text
    c->directive += conv;
    return true;
}

bool accepts(Takes takes, const QeMsgArg &a) {
    switch (takes) {
    case TAKES_INTEGER:
    case TAKES_CHAR:
        return a.kind == QeMsgArg::SIGNED || a.kind == QeMsgArg::UNSIGNED;
    case TAKES_FLOATING:
        return a.kind == QeMsgArg::FLOATING;
    case TAKES_TEXT:
        return a.kind == QeMsgArg::TEXT;
    case TAKES_POINTER:
        return a.kind == QeMsgArg::POINTER || a.kind == QeMsgArg::TEXT;
    }
    return false;
}

template <class T> std::string printOne(const std::string &directive, T value) {
    int n = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, directive.c_str(), value);
    return out;
}

// A negative 32-bit number printed unsigned reads as its 32-bit pattern, as
// the callers' "%lu" and "%x" expect.
unsigned long long asUnsigned(const QeMsgArg &a) {
    if (a.kind == QeMsgArg::UNSIGNED) return a.u;
    if (a.i < 0 && a.i >= INT_MIN) return static_cast<uint32_t>(static_cast<int32_t>(a.i));
    return static_cast<unsigned long long>(a.i);
}

long long asSigned(const QeMsgArg &a) {
    return a.kind == QeMsgArg::SIGNED ? a.i : static_cast<long long>(a.u);
}

std::string printConversion(const Conversion &c, const QeMsgArg &a) {
    std::string sized = c.directive;
    switch (c.takes) {
    case TAKES_INTEGER:
        sized.insert(sized.size() - 1, "ll");
        return c.isUnsigned ? printOne(sized, asUnsigned(a))
                            : printOne(sized, asSigned(a));
    case TAKES_CHAR:
        return printOne(c.directive, static_cast<int>(asSigned(a)));
    case TAKES_FLOATING:
        return printOne(c.directive, a.d);
    case TAKES_TEXT:
        return printOne(c.directive, a.s ? a.s : "(null)");
    case TAKES_POINTER:
        return printOne(c.directive, a.kind == QeMsgArg::TEXT ? static_cast<const void *>(a.s) : a.p);
    }
    return {};
}

// Formats into *out; false at the first conversion that does not match.
bool formatChecked(const char *format, const QeMsgArg *args, size_t count, std::string *out) {
    size_t used = 0;
    for (const char *p = format; *p;) {
        if (*p != '%') {
            *out += *p++;
            continue;
        }
        if (p[1] == '%') {
            *out += '%';
            p += 2;
            continue;
        }
        ++p;
        Conversion c;
        if (!parseConversion(p, &c) || used >= count || !accepts(c.takes, args[used])) return false;
        *out += printConversion(c, args[used++]);
    }
    return true; // arguments left over are ignored, as printf ignores them
}

// ---- the file ----

// Parses one line: 1 with its number and text, 0 for a comment, -1 for a
// numbered line without its blank or quoted text.
int parseLine(const std::string &line, long long *number, std::string *text) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) return 0;
    size_t blank = line.find_first_of(" \t");
    if (blank == std::string::npos) return -1;
    long long n = 0;
    for (size_t i = 0; i < blank && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
        n = n < INT_MAX ? n * 10 + (line[i] - '0') : n; // stays above every valid number
    size_t open = line.find('"', blank);
    size_t close = line.rfind('"');
    if (open == std::string::npos || close == open) return -1;
    *number = n > INT_MAX ? INT_MAX : n;
    *text = line.substr(open + 1, close - open - 1);
    return 1;
}

void freeTable(QeMFString *&table) {
    qeGFdeleteMFString(table);
    table = nullptr;
}

// Stores a copy of text in the slot of number; -5 (tables freed as told) when
// the copy cannot be made, -1 for a number of neither language.
int storeText(long long number, const std::string &text) {
    bool japanese = number >= QE_MSG_JAPANESE && number < QE_MSG_JAPANESE + QE_MSG_SLOTS;
    if (!japanese && (number < 0 || number >= QE_MSG_SLOTS)) {
        qeLogWarning("%s : can not read '%d' indexNo.", initName, static_cast<int>(number));
        return -1;
    }
    QeMFString *&table = japanese ? tableJpn : tableEng;
    int slot = static_cast<int>(japanese ? number - QE_MSG_JAPANESE : number);
    char *copy = qeStrdup(text.c_str());
    if (!copy) {
        qeLogWarning(japanese ? "%s: cannot allocate memory for msgJpn[%d]."
                              : "%s: cannot allocate memory for msgEng[%d].",
                     initName, slot);
        freeTable(table);
        return -5;
    }
    qeFree(table->values[slot]); // a later line with the same number wins
    table->values[slot] = copy;
    return 0;
}

int makeTables() {
    tableJpn = qeGFnewMFString(QE_MSG_SLOTS);
    if (!tableJpn) {
        qeLogWarning("%s: cannot allocate memory for pMsgTableJpn.", initName);
        return -5;
    }
    tableEng = qeGFnewMFString(QE_MSG_SLOTS);
    if (!tableEng) {
        qeLogWarning("%s: cannot allocate memory for pMsgTableEng.", initName);
        freeTable(tableJpn);
        return -5;
    }
    return 0;
}

int readTables(std::ifstream &in) {
    std::string line, text;
    long long number = 0;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        int parsed = parseLine(line, &number, &text);
        if (parsed < 0)
            qeLogWarning("%s : line %d has no quoted text.", initName, lineNo);
        else if (parsed > 0 && storeText(number, text) == -5)
            return -5;
    }
    return 0;
}

// The text of number in the user's language: 0, or -1 as qeGFgetMessage says.
int lookup(int number, std::string *text) {
    text->clear();
    if (!tableEng || !tableJpn) return -1;
    QeMFString *table = qeGFgetMessageLanguage() == QE_MSG_JAPANESE ? tableJpn : tableEng;
    const char *found = number >= 0 && number < QE_MSG_SLOTS ? table->values[number] : nullptr;
    if (!found) {
        qeLogWarning("InValidMessageNumber : can not read '%d'.", number);
        return -1;
    }
    *text = found;
    return 0;
}

// The message formatted with its arguments; "" when there is no text.
std::string formatted(int number, const QeMsgArg *args, size_t count) {
    std::string text, out;
    if (lookup(number, &text) != 0) return {};
    qeGFformatMessage(text.c_str(), args, count, &out);
    return out;
}

// ---- the message line ----

void showNowhere(const char *, int) {}
int noPanel(const char *) {
    return -1;
}
const QeMessageLine noMessageLine = {showNowhere, noPanel};
QeMessageLine messageLine = noMessageLine;

// ---- the box ----

int boxStyle(int style) {
    static const unsigned styles[] = {QE_MB_YESNO, QE_MB_OK, QE_MB_OKCANCEL};
    return style >= 0 && style <= 2 ? static_cast<int>(styles[style] | QE_MB_ICONEXCLAMATION) : -1;
}

int answerOf(int answer) {
    switch (answer) {
    case QE_IDOK:
        return 0;
    case QE_IDYES:
        return 1;
    case QE_IDNO:
        return 2;
    case QE_IDCANCEL:
        return 3;
    default:
        return -1;
    }
}

// The part of a source path after its last separator of either system, with a line feed.
std::string baseNameLine(const char *file) {
    std::string path = file ? file : "";
    size_t cut = path.find_last_of("/\\");
    return (cut == std::string::npos ? path : path.substr(cut + 1)) + "\n";
}

} // namespace

int qeGFformatMessage(const char *format, const QeMsgArg *args, size_t count, std::string *out) {
    out->clear();
    if (!format) return count ? -1 : 0;
    if (formatChecked(format, args, count, out)) return 0;
    qeLogWarning("qeGFformatMessage : '%s' does not match its %d arguments.", format,
                 static_cast<int>(count));
    *out = format;
    return -1;
}

int qeGFinitMessageTable() {
    qeGFfreeMessageTable();
    char folder[4096];
    // Without an installation folder there is no file: never read one from
    // whatever the current folder happens to be.
    bool located = qeMFgetTzDirName(6, folder, sizeof folder) > 0;
    std::string path = std::string(folder) + "tzmsg.txt";
    std::ifstream in;
    if (located) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        qeLogWarning("%s : can not open '%s'.", initName, path.c_str());
        return -1;
    }
    if (makeTables() != 0) return -5;
    return readTables(in);
}

int qeGFfreeMessageTable() {
    bool both = tableEng && tableJpn;
    freeTable(tableEng);
    freeTable(tableJpn);
    return both ? 0 : -1;
}

int qeGFgetMessageLanguage() {
    return (GetUserDefaultLangID() & 0x3FF) == LANG_JAPANESE ? QE_MSG_JAPANESE : 0;
}

int qeGFgetMessage(int number, char *buffer, size_t size) {
    std::string text;
    int status = lookup(number, &text);
    if (buffer && size) {
        size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return status;
}

QeMessageLine qeMessageLineInForce() {
    return messageLine;
}

void qeSetMessageLine(const QeMessageLine *line) {
    messageLine = noMessageLine;
    if (line && line->show) messageLine.show = line->show;
    if (line && line->clear) messageLine.clear = line->clear;
}

void qeUFshow3DMessage(const char *text, int kind) { messageLine.show(text ? text : "", kind); }

int qeUFclear3DMessageText(const char *text) {
    return messageLine.clear(text ? text : "");
}

int qeGFmessageBoxArgs(int line, const char *file, int style, int number, const QeMsgArg *args,
                       size_t count) {
    int mbStyle = boxStyle(style);
    if (mbStyle < 0) {
        qeLogWarning("qeGFmessageBox : invalid style %d.", style);
        return -1;
    }
    std::string text = formatted(number, args, count);
    // The source place tells the user nothing to act on: it goes to the log
    // of those who look for it (the "warning" category).
    unsigned place = qeHashString(baseNameLine(file).c_str()) % 10000;
    qeLogWarning("qeGFmessageBox : message %d from %u:%d", number, place, line);
    return answerOf(qeMessageBox(qeGetFrameHwnd(), text.c_str(), "Vereze Rerudez Message",
                                 static_cast<unsigned>(mbStyle)));
}

void qeGFmessageLogArgs(int number, const QeMsgArg *args, size_t count) {
    qeLogMessage("%s", formatted(number, args, count).c_str());
}

void qeGFverboseMessageLogArgs(int number, const QeMsgArg *args, size_t count) {
    if (qeIsVerbosePreference() == 1) qeLogNote("%s", formatted(number, args, count).c_str());
}

void qeGFmessageStatusArgs(int number, const QeMsgArg *args, size_t count) {
    messageLine.show(formatted(number, args, count).c_str(), 0);
}

int qeGFclearMessageStatusArgs(int number, const QeMsgArg *args, size_t count) {
    return messageLine.clear(formatted(number, args, count).c_str());
}
