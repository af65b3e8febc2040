// qewflogview.h: what the two log windows share (the chat log of the kit and
// the notification window's log view): drawing a text block from a top line
// down, finding the character under a point, the selected text, and
// appending a line to a log file. Each window keeps its own record and hands
// these functions a view of it.
#pragma once

#include "qewftext.h"

#include <string>

// A place in the block's text: a line and a byte of its paragraph's text.
struct QeTextPos {
    int line;   // block-wide line number
    int offset; // byte in the paragraph's text
};

// What drawing, finding and copying read of a log window.
struct QeLogTextView {
    QeTextBlock *block;  // the paragraphs
    QeTextStyle *style;  // the font and the text colour after the marker
    HWND window;         // the window drawn and measured in
    int height;          // pixels of text shown
    int topLine;         // the line at the top
    int selectMode;      // 0 off, 1 selecting, 2 on and idle
    QeTextPos selStart;  // the selection's first character
    QeTextPos selEnd;    // and its last (included)
    char marker;         // from it on a paragraph takes the style's colour; 0 none
};

// The character under the point (client coordinates): false when no line is
// there. Beyond a line's end its last character, at x <= 0 its first.
bool qeWFlogTextPosition(const QeLogTextView &view, int x, int y, QeTextPos *out);
// The selected text, a line feed at each line end inside it; "" without one.
std::string qeWFlogTextSelection(const QeLogTextView &view);
// Paints the window (WM_PAINT): each line from the top one until the height
// is filled, a paragraph in its own colours up to the marker and in the
// style's colour from it, the selection's colours exchanged.
void qeWFpaintLogText(const QeLogTextView &view);
// 2 for the lead byte of a two-byte character before end, else 1.
int qeWFlogCharBytes(const char *text, int at, int end);
// Appends text and "\n" to the file: 0, -1 when it cannot be opened, -2 when
// it cannot be written.
int qeWFappendLogLine(const char *file, const char *text);
