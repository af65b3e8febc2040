// pfmessage.h: how the reader and the node parsers report problems: every
// line names the file being parsed, the top of the file-name stack.
//
// Errors go to the common error line ("function: text\nVrmlFile: file");
// numbered messages take their text from the message table and go to the log,
// to the verbose log or to the 3-D view's message line ("text\nVrmlFile: file").
// The file-name stack follows nested parses (a world, its Inlines, its
// EXTERNPROTO files); outside a parse the file name is empty.
#pragma once

#include "message.h"
#include "msgtable.h"

#include <array>
#include <cstddef>

void qePFprintError(const char *function, const char *format, ...) QE_PRINTF(2, 3);
// A line of what the world goes on without, in the user's words: on the
// common error line as qePFprintError's, without a function's name
// ("Line 12: ... is skipped.\nVrmlFile: file").
void qePFtellSkipped(const char *format, ...) QE_PRINTF(1, 2);
// The same line (the entry the parse entry points use).
void qePFprintError2(const char *function, const char *format, ...) QE_PRINTF(2, 3);
// The text and the file through qeFatalError.
void qePFfatalError(const char *function, const char *format, ...) QE_PRINTF(2, 3);
// The text, "\nFILE:\t" and the file in a warning box; the box's answer.
int qePFwarningBox(const char *function, const char *format, ...) QE_PRINTF(2, 3);

// Numbered message n: its text (at most 512 bytes) filled with the arguments by
// the checked formatter, so a text that does not fit its arguments is shown
// as it is. Written to the log whatever the categories say, as a note (it
// raises no window); the function name is not printed.
void qePFprintNumberedMessageArgs(const char *function, int n, const QeMsgArg *args, size_t count);
// The same, only while the "Verbose" preference is on.
void qePFprintVerboseMessageArgs(const char *function, int n, const QeMsgArg *args, size_t count);
// The same line in the 3-D view's message line.
void qePFshowNumberedMessageArgs(const char *function, int n, const QeMsgArg *args, size_t count);

template <class... A> void qePFprintNumberedMessage(const char *function, int n, const A &...args) {
    const std::array<QeMsgArg, sizeof...(A)> list{qeMsgArg(args)...};
    qePFprintNumberedMessageArgs(function, n, list.data(), list.size());
}
template <class... A> void qePFprintVerboseMessage(const char *function, int n, const A &...args) {
    const std::array<QeMsgArg, sizeof...(A)> list{qeMsgArg(args)...};
    qePFprintVerboseMessageArgs(function, n, list.data(), list.size());
}
template <class... A> void qePFshowNumberedMessage(const char *function, int n, const A &...args) {
    const std::array<QeMsgArg, sizeof...(A)> list{qeMsgArg(args)...};
    qePFshowNumberedMessageArgs(function, n, list.data(), list.size());
}

// Pushes a copy of name (the file a parse starts); 0 or -5.
int qePFaddFileName(const char *name);
// Drops the top name; 0 (also when the stack is empty).
int qePFpopFileName();
// The top / bottom of the stack, "" when it is empty.
const char *qePFgetCurrentFileName();
const char *qePFgetFirstFileName();
// Drops every name.
void qePFfreeFileNames();
