// qewtlogwin.h: the log window (kind 7): a scrolling window of colour-tagged
// text kept in a text block, whose lines the mouse can select and WM_COPY
// puts on the clipboard; it can also append every line to a log file. The
// chat log is one.
#pragma once

#include "qewflogview.h"
#include "qewtcomp.h"

// A tag key's colour: the key is a line's start up to the tag character.
struct QeWTTagColour {
    char *key;           // owned copy
    COLORREF colour;     // from the palette
    QeWTTagColour *next; // the next key seen
};

struct QeWTLogWindow {
    QeWTComponent head;     // kind 7
    QeTextStyle *style;     // its font and colours: white on black, shadowed
    int paraLimit;          // paragraphs kept: 300
    QeTextBlock *block;     // the paragraphs with their colours
    int firstLine;          // the block's first line number, as last read
    int topLine;            // the line shown at the top
    int linesPerPage;       // whole lines the window shows
    int selectMode;         // 0 off, 1 selecting, 2 on and idle
    QeTextPos selStart;     // the selection's first character
    QeTextPos selEnd;       // and its last (included)
    char *logFile;          // owned copy, or null
    int logging;            // 1: every appended text also goes to the log file
    char tagChar;           // ends a line's tag key; 0: no tags
    QeWTTagColour *tags;    // the keys seen, in order
    int paletteCursor;      // the next palette colour to hand out
};

// A log window of that size, its font the first face, else the second, else
// "System", at the size; null on failure.
QeWTLogWindow *qeUFnewLogWindowWT(QeWTComponent *parent, int width, int height,
                                  const char *firstFace, const char *secondFace, int fontSize,
                                  void *userData);
// Appends a line in its tag's colour, follows it when the end was shown, and
// raises 801; logged to the file while logging is on.
void qeUFlogWindowAddText(QeWTLogWindow *log, const char *text);
void qeUFlogWindowStopLogging(QeWTLogWindow *log);
// Asks for the log file (the save dialog, proposing the file last chosen) and,
// when one is chosen, logs from then on, text (when given) first: 0, or -1
// (cancelled: the file and the logging stay as they were; a file that cannot
// be written: the logging is off).
int qeUFlogWindowChooseFile(QeWTLogWindow *log, const char *text);
void qeUFlogWindowSetTagChar(QeWTLogWindow *log, char c);
void qeUFlogWindowEnableSelect(QeWTLogWindow *log);
void qeUFlogWindowDisableSelect(QeWTLogWindow *log);
// Top line += lines, event 802, repaint.
void qeUFlogWindowScroll(QeWTLogWindow *log, int lines);
void qeUFlogWindowSetTop(QeWTLogWindow *log, int line);
// Empties the block and repaints at once.
void qeUFlogWindowClear(QeWTLogWindow *log);
int qeUFlogWindowLineCount(const QeWTLogWindow *log);
int qeUFlogWindowFirstLine(const QeWTLogWindow *log);
int qeUFlogWindowTopLine(const QeWTLogWindow *log);
// Appends text and "\n" to the log file: 0, or -1 (no window, no text, an
// empty text, a file that cannot be opened or written).
int qeLogWinSave(QeWTLogWindow *log, const char *text);
// The log window class's procedure.
LRESULT qeUFlogWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam);
// The tag palette, in the order it is handed out.
enum { QE_TAG_PALETTE = 8 };
extern const COLORREF qeWTTagPalette[QE_TAG_PALETTE];
