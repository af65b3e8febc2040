// qelogwin.h: the log view and the "Messages" window that shows the system's
// log lines.
//
// A log view ("qeLog") shows a text block from a top line down, with a
// vertical scroll bar; it keeps a bounded number of paragraphs, can copy its
// selection and append every new line to a log file. The library has one
// "Messages" window ("qeNotify"): a top-level window of its own (no frame
// owns it, so it outlives every instance) with a log view of 100 paragraphs
// and a "Close" button. It stays hidden until a line for the user arrives
// and is shown by the next tick whose instance is not busy; Close hides and
// empties it. The program's own diagnostics are kept in it without raising it.
//
// Lines come from any thread. An append changes the block under the log
// window's lock and nothing else: the scroll bar, the repaint and the
// notification to the parent are posted to the view's window, so a worker
// never waits for painting, which takes the same lock.
#pragma once

#include "qewflogview.h"
#include "window.h"

#include <cstdint>

struct QeInstance;

struct QeLogWin {
    HWND window;         // the view, null until made
    HWND scrollBar;      // its vertical scroll bar (a child)
    int width, height;   // the view's size: 480 x 400 at first, then its client size
    int paraLimit;       // paragraphs kept; the oldest goes for a new one
    QeTextBlock *block;  // the paragraphs, in the log style
    int firstLine;       // the block's first line number as last read
    int topLine;         // the block-wide number of the line shown at the top
    int linesPerPage;    // whole lines the view shows
    int selectMode;      // 0 selection off, 1 selecting, 2 on and idle
    QeTextPos selStart;  // the selection's first character
    QeTextPos selEnd;    // and its last (included)
    char *logFile;       // where lines are saved (own copy), or null
    int saving;          // 1: every appended line also goes to the log file
    char marker;         // the colour marker, 0: none
};

// Notifications the view posts to its parent (WM_COMMAND, the low word; the
// view's window as the second parameter).
enum {
    QE_LOGWIN_CHANGED = 400,   // high word: the last line number + 1, or 0 after a reset
    QE_LOGWIN_SELECTED = 410,  // a selection started
    QE_LOGWIN_MISSED = 420,    // a press outside any text
    QE_LOGWIN_RESET = 0x501,   // posted to the view: empty it
    QE_LOGWIN_DESELECT = 0x500 // posted to the view: drop the selection, selecting stays on
};

// The classes "qeLog" and "qeNotify" and the log style: 0, or -1.
int qeLogWinInitClass();
void qeLogWinTermClass();

// A view with a block of paraLimit paragraphs; its window inside parent at
// (0, 0), 480 x 400, when parent is given, else later by qeLogWinOpen. Null
// without memory or window.
QeLogWin *qeLogWinCreate(HWND parent, int paraLimit);
// Makes the view's window inside parent: 0, or -1.
int qeLogWinOpen(QeLogWin *view, HWND parent);
void qeLogWinDestroy(QeLogWin *view);
// Appends one paragraph (QE_TEXT_STYLE_COLOUR: the style's colours): 0, or -1
// without view, block or text.
int qeLogWinAppend(QeLogWin *view, const char *text, COLORREF colour, COLORREF background);
// Empties the view (on its window's thread).
void qeLogWinReset(QeLogWin *view);
void qeLogWinResize(QeLogWin *view, int width, int height);
void qeLogWinShow(QeLogWin *view);
void qeLogWinHide(QeLogWin *view);
// Asks for a log file with the save dialog: -1 when cancelled; else the name
// is kept, saving starts and text (when given) is written; the record's address.
intptr_t qeLogWinSaveAs(QeLogWin *view, const char *text);
// Appends text and "\n" to the log file: 0, or -1 (an empty text writes nothing).
int qeLogWinSave(QeLogWin *view, const char *text);
void qeLogWinStopSaving(QeLogWin *view);
void qeLogWinSetMarker(QeLogWin *view, char marker);
void qeLogWinEnableSelection(QeLogWin *view);
void qeLogWinDisableSelection(QeLogWin *view);
// Under the log lock: the block's first line, the top line, the total lines.
void qeLogWinLines(QeLogWin *view, int *first, int *top, int *total);

// The "Messages" window's record (its view kept from now on); -1 without memory.
int qeNotifyInit();
void qeNotifyTerm();
// Appends a line to the Messages window's view; -1 without text or view. The
// news flag (the window shows at the next tick) goes up for a line the user
// can act on, the first time it comes: an internal diagnostic, which names
// the function telling it ("qeFoo: ...", "qeFoo() : ..."), is only kept, as
// are a note (qeLogNote) and a line that raised the window once already. A
// line that ends with "\nVrmlFile: <file>" (the reader's) is shown without
// it when that file was the last the window named (since it was emptied).
int qeNotifyAppendText(const char *text);
int qeNotifyHasNews();
// Clears the flag and shows the window without activating it.
void qeNotifyShow();
// The per-tick work: the window is made (hidden) once a screen is known, and
// shown when a line came, a hidden one placed beside the instance's browser
// window first; 1 when it was shown.
int qeNotifyUpdate(QeInstance *inst);
// Where the window goes for a browser window at world on a screen of that
// size: beside it (below, above, right, left, then a corner) where it covers
// least of it; where it cannot help covering it, over its lower part only.
RECT qeNotifyPlace(const RECT &world, int screenWidth, int screenHeight);
HWND qeNotifyWindow();
QeLogWin *qeNotifyView();

// Registers the classes, the window and the log line's way to it with the frame.
void qeLogWinRegister();
