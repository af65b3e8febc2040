// qewftext.h: text styles and text blocks. A style is a font with its
// colours, line height and background brush; a block is a bounded list of
// paragraphs broken into lines to a wrap width, with block-wide line numbers
// that survive the dropping of old paragraphs. The block only lays out and
// measures; the windows that show it draw it themselves.
#pragma once

#include "window.h"

#include <cstdint>

struct QeTextStyle {
    HFONT font;          // made from the face and the height
    int height;          // the character height asked for, pixels
    int lineHeight;      // the font's tmHeight
    COLORREF background; // red in the low byte
    COLORREF text;
    HBRUSH brush;        // solid of the background, or the pattern brush with flag 2
    int flags;           // QE_TEXT_SHADOW, QE_TEXT_PATTERN
    int16_t widths[256]; // advance of each single byte in the font, -1 until measured
};

enum {
    QE_TEXT_SHADOW = 1,  // text drawn with a black shadow one pixel right and down
    QE_TEXT_PATTERN = 2, // the background painted through the pattern brush
    QE_TEXT_RENUMBER = 32000, // past this first line number all lines count from 0 again
};

struct QeTextPara;

struct QeTextLine {
    QeTextLine *next, *prev; // in the paragraph
    QeTextPara *para;        // the paragraph it belongs to
    int width, height;       // pixels
    int start;               // offset of its text in the paragraph's text
    int drawn;               // bytes drawn
    int consumed;            // bytes taken: the drawn ones, line ends and escapes
};

struct QeTextPara {
    QeTextPara *next, *prev; // in the block
    QeTextLine *lines;       // its first line
    QeTextLine *lastLine;    // its last line
    int widest;              // pixels
    int height;              // pixels
    int lineCount;
    char *text;              // private copy
    int length;              // bytes of text
    int laidOut;             // bytes laid out so far
    int firstLine;           // the block-wide number of its first line
    COLORREF background;     // its background colour
    COLORREF colour;         // its text colour
};

struct QeTextBlock {
    HWND window;             // whose context measures text, or null
    QeTextStyle *style;      // the font and colours
    int widest;              // widest line laid out, pixels (not reduced when paragraphs go)
    int totalHeight;         // pixels
    int paraCount;
    int lineCount;
    int wrapWidth;           // pixels
    int paraLimit;           // paragraphs kept; the oldest goes for a new one
    int firstLine;           // the number of the first line of the first paragraph
    int escapes;             // 1: a backslash and 'n' end a line
    QeTextPara *first, *last;
};

// A style of the face (the first font the face enumerates, at that height);
// null without memory. A face not found leaves the font unnamed.
QeTextStyle *qeWFcreateTextStyle(const char *face, int height, COLORREF background,
                                 COLORREF text, int flags);
void qeWFdeleteTextStyle(QeTextStyle *style);
HFONT qeWFgetTextStyleFont(const QeTextStyle *style);
HBRUSH qeWFgetTextStyleBrush(const QeTextStyle *style);
COLORREF qeWFgetTextStyleBackground(const QeTextStyle *style); // white without a style
COLORREF qeWFgetTextStyleColour(const QeTextStyle *style);     // white without a style
int qeWFgetTextStyleLineHeight(const QeTextStyle *style);      // 1 without a style
void qeWFsetTextStyleBackground(QeTextStyle *style, COLORREF colour);
void qeWFsetTextStyleColour(QeTextStyle *style, COLORREF colour);

QeTextBlock *qeWFnewTextBlock(QeTextStyle *style); // null without memory
void qeWFdeleteTextBlock(QeTextBlock *block);
// Removes every paragraph; counts, sizes and the first line number become 0.
void qeWFclearTextBlock(QeTextBlock *block);
void qeWFsetTextBlockWindow(QeTextBlock *block, HWND window);
void qeWFsetTextBlockEscapes(QeTextBlock *block, int on);
// Sets both and lays every paragraph out again.
void qeWFsetTextBlockWrap(QeTextBlock *block, int wrapWidth, int paraLimit);
// Appends text as one paragraph in the colours (QE_TEXT_STYLE_COLOUR: the
// style's); the oldest paragraph goes when the limit is reached. 0, or -1
// without memory.
enum : uint32_t { QE_TEXT_STYLE_COLOUR = 0xFFFFFFFFu };
int qeWFappendText(QeTextBlock *block, const char *text, COLORREF colour, COLORREF background);
int qeWFgetTextBlockWidest(const QeTextBlock *block); // 1 without a block
int qeWFgetTextBlockHeight(const QeTextBlock *block); // 1 without a block
int qeWFgetTextBlockLineCount(const QeTextBlock *block);
int qeWFgetTextBlockFirstLine(const QeTextBlock *block);
// first + count - 1; 0 when empty.
int qeWFgetTextBlockLastLine(const QeTextBlock *block);
// The paragraph and line numbered n: 0, or -1 when none is.
int qeWFfindLine(const QeTextBlock *block, int n, QeTextPara **para, QeTextLine **line);
// The first line from `from` on at which the summed line heights reach y;
// -1 past the end.
int qeWFlineAtOffset(const QeTextBlock *block, int from, int y);
