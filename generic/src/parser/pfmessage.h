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

#include <cstdarg>
#include <string>

void qePFprintError(const char *function, const char *format, ...) QE_PRINTF(2, 3);
// The same line (the entry the parse entry points use).
void qePFprintError2(const char *function, const char *format, ...) QE_PRINTF(2, 3);
// Numbered message n filled with the arguments, written to the log whatever the
// categories say. The function name is not printed.
void qePFprintNumberedMessage(const char *function, int n, ...);
// The same, only while the "Verbose" preference is on.
void qePFprintVerboseMessage(const char *function, int n, ...);
// The same line in the 3-D view's message line.
void qePFshowNumberedMessage(const char *function, int n, ...);
// The text and the file through qeFatalError.
void qePFfatalError(const char *function, const char *format, ...) QE_PRINTF(2, 3);
// The text, "\nFILE:\t" and the file in a warning box; the box's answer.
int qePFwarningBox(const char *function, const char *format, ...) QE_PRINTF(2, 3);

// Pushes a copy of name (the file a parse starts); 0 or -5.
int qePFaddFileName(const char *name);
// Drops the top name; 0 (also when the stack is empty).
int qePFpopFileName();
// The top / bottom of the stack, "" when it is empty.
const char *qePFgetCurrentFileName();
const char *qePFgetFirstFileName();
// Drops every name.
void qePFfreeFileNames();

// Registration point of the numbered-message table, the "Verbose" preference
// and the 3-D view's message line until the reader can call them directly; a
// null member leaves that part silent (no text, not verbose, no message line).
struct QePFmessageSource {
    std::string (*format)(int n, va_list ap); // message n's text filled with the arguments
    int (*verbose)();                         // 1 while verbose messages are shown
    void (*show3D)(const char *text);         // shows a text in the 3-D view's message line
};
void qePFsetMessageSource(const QePFmessageSource *source);
