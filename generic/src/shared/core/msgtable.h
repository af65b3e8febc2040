// msgtable.h: numbered messages: the texts the user reads in boxes, in the log
// and in the 3-D view's message line, kept in "tzmsg.txt" in English (numbers
// 0-499) and Japanese (the same numbers plus 1000) and named by number in the
// code.
//
// A message text is a printf format filled with the caller's arguments. The
// texts come from a file, so the formatter checks every conversion of the
// text against the argument given for it (its kind, and that there is one;
// arguments left over are ignored):
// any integer fills %d/%i/%u/%x/%o/%c whatever its length modifier (callers
// pass 32-bit values for "%ld" and "%lu"), a text fills %s, a floating value
// %f/%e/%g/%a, a pointer %p. A text that does not match its arguments, or
// asks for %n, '*' or a width or precision over 1024, is used unformatted,
// with a warning. Results have any length.
//
// The file lies in the installation's "lib/runtime/" (qelocal.h). A line
// counts when it begins with a decimal digit: the number is read from the text
// before the first blank or tab, and the message is everything between the
// first double quote after that blank and the last double quote of the line.
// Lines have any length; other lines are comments.
#pragma once

#include <array>
#include <cstddef>
#include <string>

// One argument of a numbered message, tagged with what the caller passed.
struct QeMsgArg {
    enum Kind { SIGNED, UNSIGNED, FLOATING, TEXT, POINTER };
    Kind kind;            // which member below holds the value
    long long i;          // SIGNED
    unsigned long long u; // UNSIGNED
    double d;             // FLOATING
    const char *s;        // TEXT (null prints "(null)")
    const void *p;        // POINTER
};

inline QeMsgArg qeMsgArg(int v) {
    return {QeMsgArg::SIGNED, v, 0, 0, nullptr, nullptr};
}
inline QeMsgArg qeMsgArg(long v) {
    return {QeMsgArg::SIGNED, v, 0, 0, nullptr, nullptr};
}
inline QeMsgArg qeMsgArg(long long v) {
    return {QeMsgArg::SIGNED, v, 0, 0, nullptr, nullptr};
}
inline QeMsgArg qeMsgArg(unsigned v) {
    return {QeMsgArg::UNSIGNED, 0, v, 0, nullptr, nullptr};
}
inline QeMsgArg qeMsgArg(unsigned long v) {
    return {QeMsgArg::UNSIGNED, 0, v, 0, nullptr, nullptr};
}
inline QeMsgArg qeMsgArg(unsigned long long v) {
    return {QeMsgArg::UNSIGNED, 0, v, 0, nullptr, nullptr};
}
inline QeMsgArg qeMsgArg(double v) {
    return {QeMsgArg::FLOATING, 0, 0, v, nullptr, nullptr};
}
inline QeMsgArg qeMsgArg(const char *v) {
    return {QeMsgArg::TEXT, 0, 0, 0, v, nullptr};
}
inline QeMsgArg qeMsgArg(const std::string &v) {
    return qeMsgArg(v.c_str());
}
inline QeMsgArg qeMsgArg(std::nullptr_t) {
    return qeMsgArg(static_cast<const char *>(nullptr));
}
inline QeMsgArg qeMsgArg(const void *v) {
    return {QeMsgArg::POINTER, 0, 0, 0, nullptr, v};
}

// Fills format with the count arguments into *out: 0; -1 (with a warning) when
// they do not match, *out then being the format itself.
int qeGFformatMessage(const char *format, const QeMsgArg *args, size_t count, std::string *out);

// The formatted text, or format itself when the arguments do not match.
template <class... A> std::string qeFormatMessage(const char *format, const A &...args) {
    const std::array<QeMsgArg, sizeof...(A)> list{qeMsgArg(args)...};
    std::string out;
    qeGFformatMessage(format, list.data(), list.size(), &out);
    return out;
}

// ---- the tables ----

// Builds both tables from the file: 0; -1 when the file cannot be opened
// ("%s : can not open '%s'."); -5 when memory runs out (the tables missing).
// A table built before is freed first.
int qeGFinitMessageTable();
// Frees both tables: 0; -1 when they were not both present (what there was is freed).
int qeGFfreeMessageTable();
// 1000 when the user's language is Japanese, else 0.
int qeGFgetMessageLanguage();
// Copies message number (0-499) in the user's language into buffer, cut to
// size - 1 and terminated: 0; -1 with the empty text for an empty slot or a
// number out of range ("InValidMessageNumber : can not read '%d'.") or when
// the tables are missing (no warning).
int qeGFgetMessage(int number, char *buffer, size_t size);

// ---- showing them ----

// Where the 3-D view's message line is; the front end registers it. Until it
// does, showing does nothing and clearing answers -1 (no panel).
struct QeMessageLine {
    void (*show)(const char *text, int kind); // shows text in the line
    int (*clear)(const char *text);           // clears the line if it shows text; 0 or -1
};
// Installs the functions (null members keep the defaults); null restores the defaults.
void qeSetMessageLine(const QeMessageLine *line);
// The functions in force.
QeMessageLine qeMessageLineInForce();
// Shows a finished text in the message line (kind 0 for a plain message).
void qeUFshow3DMessage(const char *text, int kind);
// Clears the message line when it shows text: 0, or -1.
int qeUFclear3DMessageText(const char *text);

// The box of message number: style 0 asks yes/no, 1 shows OK, 2 asks
// OK/cancel. Its caption is "Vereze Rerudez Message"; below the text stands
// the source place as "\n%5d:%d": the hash of the source file's base name
// (after its last '/' or '\') with a line feed, modulo 10000, and the line.
// Answers: OK 0, YES 1, NO 2, CANCEL 3, anything else -1; an invalid style -1.
int qeGFmessageBoxArgs(int line, const char *file, int style, int number, const QeMsgArg *args,
                       size_t count);
// Appends the formatted message to the log (always shown).
void qeGFmessageLogArgs(int number, const QeMsgArg *args, size_t count);
// The same, only while the preference "Verbose" is on, as a note (it raises
// no window).
void qeGFverboseMessageLogArgs(int number, const QeMsgArg *args, size_t count);
// Shows the formatted message in the 3-D view's message line.
void qeGFmessageStatusArgs(int number, const QeMsgArg *args, size_t count);
// Clears the message line if it shows the formatted message; the line's answer.
int qeGFclearMessageStatusArgs(int number, const QeMsgArg *args, size_t count);

#define QE_MSG_FORWARD(result, name, call)                                                         \
    template <class... A> result name(int number, const A &...args) {                              \
        const std::array<QeMsgArg, sizeof...(A)> list{qeMsgArg(args)...};                          \
        return call(number, list.data(), list.size());                                             \
    }
QE_MSG_FORWARD(void, qeGFmessageLog, qeGFmessageLogArgs)
QE_MSG_FORWARD(void, qeGFverboseMessageLog, qeGFverboseMessageLogArgs)
QE_MSG_FORWARD(void, qeGFmessageStatus, qeGFmessageStatusArgs)
QE_MSG_FORWARD(int, qeGFclearMessageStatus, qeGFclearMessageStatusArgs)
#undef QE_MSG_FORWARD

template <class... A>
int qeGFmessageBox(int line, const char *file, int style, int number, const A &...args) {
    const std::array<QeMsgArg, sizeof...(A)> list{qeMsgArg(args)...};
    return qeGFmessageBoxArgs(line, file, style, number, list.data(), list.size());
}
