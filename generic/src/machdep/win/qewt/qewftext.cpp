// qewftext.cpp: text styles and text blocks.
#include "qewftext.h"

#include "frontend.h"
#include "instance.h"
#include "qealloc.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

enum { PATTERN_SIDE = 8 };

// The 3-D view's window of the current instance, whose context finds faces.
HWND viewWindow() {
    QeInstance *inst = qeGetCurrentInstance();
    return inst && inst->viewWindow ? static_cast<HWND>(inst->viewWindow->hwnd) : nullptr;
}

// A context to measure with: the window's, or one over a pixel of our own.
struct Measure {
    HWND window = nullptr;
    uint32_t pixel = 0;
    QeDC *dc = nullptr;
    HGDIOBJ oldFont = nullptr;
    Measure(HWND w, HFONT font) : window(w && IsWindow(w) ? w : nullptr) {
        dc = window ? GetDC(window) : qeWinCreatePixelDC(&pixel, 1, 1, 1);
        if (dc && font) oldFont = SelectObject(dc, font);
    }
    ~Measure() {
        if (!dc) return;
        if (oldFont) SelectObject(dc, oldFont);
        window ? (void)ReleaseDC(window, dc) : qeWinDeletePixelDC(dc);
    }
    Measure(const Measure &) = delete;
    Measure &operator=(const Measure &) = delete;
};

int firstFace(const LOGFONTA *font, const TEXTMETRICA *, unsigned, LPARAM data) {
    *reinterpret_cast<LOGFONTA *>(data) = *font;
    return 0; // the first is enough
}

// The width of one character (bytes n of it) at text; single bytes are kept
// in the style, since a log line measures each of its characters.
int charWidth(QeTextStyle *style, QeDC *dc, const char *text, int n) {
    const auto byte = static_cast<uint8_t>(text[0]);
    if (n == 1 && style->widths[byte] >= 0) return style->widths[byte];
    SIZE size{0, 0};
    if (dc) GetTextExtentPoint32A(dc, text, n, &size);
    if (n == 1) style->widths[byte] = int16_t(size.cx);
    return size.cx;
}

void freeLines(QeTextPara *p) {
    for (QeTextLine *l = p->lines; l;) {
        QeTextLine *next = l->next;
        qeFree(l);
        l = next;
    }
    p->lines = p->lastLine = nullptr;
    p->lineCount = p->height = p->widest = 0;
    p->laidOut = 0;
}

// Where a line may end between words: after a blank, with what it drew up
// to the blank.
struct WordBreak {
    int pos = -1;  // the blank's position in the text; -1 for none yet
    int drawn = 0; // the characters drawn before it
    int width = 0; // their width
};

// Breaks one line off the paragraph from its laid-out position: between
// words, after the last blank that fits, or inside a word too long for a
// line (and between any two characters of text without blanks). A line holds
// at least one character, however narrow the wrap width, so that the layout
// always moves on. False without memory.
bool breakLine(QeTextBlock *b, QeTextPara *p, QeDC *dc) {
    auto *line = qeNew<QeTextLine>();
    if (!line) return false;
    line->para = p;
    line->start = p->laidOut;
    line->height = b->style ? b->style->lineHeight : 1;
    char *text = p->text;
    int pos = p->laidOut, width = 0;
    WordBreak last;
    while (pos < p->length) {
        const char c = text[pos];
        if (c == '\n' || c == '\r') {
            ++pos;
            break;
        }
        if (b->escapes && c == '\\' && pos + 1 < p->length && text[pos + 1] == 'n') {
            pos += 2;
            break;
        }
        int n = 1;
        if (IsDBCSLeadByte(static_cast<uint8_t>(c)) && pos + 1 < p->length) n = 2;
        else if (b->escapes && c == '\\' && pos + 1 < p->length) n = 2; // the escape and its character
        const int w = b->style ? charWidth(b->style, dc, c == '\t' ? " " : text + pos, c == '\t' ? 1 : n)
                               : 0;
        if (line->drawn > 0 && width + w > b->wrapWidth) {
            if (c == ' ' || c == '\t') {
                ++pos; // the blank ends the line; the next starts with the word
            } else if (last.pos >= 0 && last.drawn > 0) {
                pos = last.pos + 1;
                line->drawn = last.drawn;
                width = last.width;
            }
            break;
        }
        if (c == ' ' || c == '\t') last = {pos, line->drawn, width};
        if (c == '\t') text[pos] = ' ';
        width += w;
        line->drawn += n;
        pos += n;
    }
    line->consumed = pos - p->laidOut;
    line->width = width;
    p->laidOut = pos;
    line->prev = p->lastLine;
    (p->lastLine ? p->lastLine->next : p->lines) = line;
    p->lastLine = line;
    ++p->lineCount;
    p->height += line->height;
    p->widest = std::max(p->widest, width);
    return true;
}

// Lays the paragraph out anew and adds it to the block's totals. An empty
// paragraph still takes one (empty) line.
bool layOut(QeTextBlock *b, QeTextPara *p) {
    freeLines(p);
    Measure m(b->window, b->style ? b->style->font : nullptr);
    do {
        if (!breakLine(b, p, m.dc)) return false;
    } while (p->laidOut < p->length);
    b->lineCount += p->lineCount;
    b->totalHeight += p->height;
    b->widest = std::max(b->widest, p->widest);
    if (p->next) p->next->firstLine = p->firstLine + p->lineCount;
    return true;
}

void renumber(QeTextBlock *b) {
    int n = 0;
    for (QeTextPara *p = b->first; p; p = p->next) {
        p->firstLine = n;
        n += p->lineCount;
    }
    b->firstLine = 0;
}

// Unlinks the first paragraph, its lines and height off the totals.
QeTextPara *dropFirst(QeTextBlock *b) {
    QeTextPara *p = b->first;
    if (!p) return nullptr;
    b->lineCount -= p->lineCount;
    b->totalHeight -= p->height;
    b->first = p->next;
    if (b->first) b->first->prev = nullptr;
    else b->last = nullptr;
    --b->paraCount;
    b->firstLine = b->first ? b->first->firstLine : 0;
    if (b->firstLine > QE_TEXT_RENUMBER) renumber(b);
    freeLines(p);
    qeFree(p->text);
    p->text = nullptr;
    p->next = p->prev = nullptr;
    return p;
}

void freePara(QeTextPara *p) {
    freeLines(p);
    qeFree(p->text);
    qeFree(p);
}

} // namespace

QeTextStyle *qeWFcreateTextStyle(const char *face, int height, COLORREF background,
                                 COLORREF text, int flags) {
    auto *s = qeNew<QeTextStyle>();
    if (!s) return nullptr;
    s->height = height;
    s->background = background;
    s->text = text;
    s->flags = flags;
    std::fill(std::begin(s->widths), std::end(s->widths), int16_t(-1));
    LOGFONTA logical{};
    {
        Measure m(viewWindow(), nullptr);
        if (m.dc && face) EnumFontsA(m.dc, face, firstFace, reinterpret_cast<LPARAM>(&logical));
    }
    logical.lfHeight = height;
    logical.lfWidth = 0;
    s->font = CreateFontIndirectA(&logical);
    {
        Measure m(viewWindow(), s->font);
        TEXTMETRICA tm{};
        s->lineHeight = m.dc && GetTextMetricsA(m.dc, &tm) ? tm.tmHeight : height;
    }
    if (flags & QE_TEXT_PATTERN) {
        // Eight rows of 0xFF, each padded with a zero byte.
        const uint8_t rows[PATTERN_SIDE * 2] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0,
                                                0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
        HBITMAP bits = CreateBitmap(PATTERN_SIDE, PATTERN_SIDE, 1, 1, rows);
        s->brush = CreatePatternBrush(bits);
        DeleteObject(bits);
    } else {
        s->brush = CreateSolidBrush(background);
    }
    return s;
}

void qeWFdeleteTextStyle(QeTextStyle *style) {
    if (!style) return;
    DeleteObject(style->brush);
    DeleteObject(style->font);
    qeFree(style);
}

HFONT qeWFgetTextStyleFont(const QeTextStyle *style) {
    return style ? style->font : nullptr;
}
HBRUSH qeWFgetTextStyleBrush(const QeTextStyle *style) {
    return style ? style->brush : nullptr;
}
COLORREF qeWFgetTextStyleBackground(const QeTextStyle *style) {
    return style ? style->background : 0xFFFFFF;
}
COLORREF qeWFgetTextStyleColour(const QeTextStyle *style) {
    return style ? style->text : 0xFFFFFF;
}
int qeWFgetTextStyleLineHeight(const QeTextStyle *style) {
    return style ? style->lineHeight : 1;
}
void qeWFsetTextStyleBackground(QeTextStyle *style, COLORREF colour) {
    if (style) style->background = colour;
}
void qeWFsetTextStyleColour(QeTextStyle *style, COLORREF colour) {
    if (style) style->text = colour;
}

QeTextBlock *qeWFnewTextBlock(QeTextStyle *style) {
    auto *b = qeNew<QeTextBlock>();
    if (b) b->style = style;
    return b;
}

void qeWFclearTextBlock(QeTextBlock *block) {
    if (!block) return;
    for (QeTextPara *p = block->first; p;) {
        QeTextPara *next = p->next;
        freePara(p);
        p = next;
    }
    block->first = block->last = nullptr;
    block->paraCount = block->lineCount = 0;
    block->widest = block->totalHeight = 0;
    block->firstLine = 0;
}

void qeWFdeleteTextBlock(QeTextBlock *block) {
    qeWFclearTextBlock(block);
    qeFree(block);
}

void qeWFsetTextBlockWindow(QeTextBlock *block, HWND window) {
    if (block) block->window = window;
}

void qeWFsetTextBlockEscapes(QeTextBlock *block, int on) {
    if (block) block->escapes = on;
}

void qeWFsetTextBlockWrap(QeTextBlock *block, int wrapWidth, int paraLimit) {
    if (!block) return;
    block->wrapWidth = wrapWidth;
    block->paraLimit = paraLimit;
    while (paraLimit > 0 && block->paraCount > paraLimit)
        freePara(dropFirst(block));
    block->lineCount = block->totalHeight = block->widest = 0;
    if (block->first) block->first->firstLine = block->firstLine;
    for (QeTextPara *p = block->first; p; p = p->next)
        layOut(block, p);
}

int qeWFappendText(QeTextBlock *block, const char *text, COLORREF colour, COLORREF background) {
    if (!block || !text) return -1;
    char *copy = qeStrdup(text);
    if (!copy) return -1;
    QeTextPara *p = nullptr;
    if (block->paraLimit > 0 && block->paraCount >= block->paraLimit) {
        p = dropFirst(block);
    } else {
        p = qeNew<QeTextPara>();
        if (!p) {
            qeFree(copy);
            return -1;
        }
    }
    ++block->paraCount;
    p->firstLine = block->last ? block->last->firstLine + block->last->lineCount : block->firstLine;
    p->prev = block->last;
    (block->last ? block->last->next : block->first) = p;
    block->last = p;
    p->text = copy;
    p->length = int(std::strlen(copy));
    p->colour = colour != QE_TEXT_STYLE_COLOUR ? colour : qeWFgetTextStyleColour(block->style);
    p->background =
        background != QE_TEXT_STYLE_COLOUR ? background : qeWFgetTextStyleBackground(block->style);
    return layOut(block, p) ? 0 : -1;
}

int qeWFgetTextBlockWidest(const QeTextBlock *block) {
    return block ? block->widest : 1;
}
int qeWFgetTextBlockHeight(const QeTextBlock *block) {
    return block ? block->totalHeight : 1;
}
int qeWFgetTextBlockLineCount(const QeTextBlock *block) {
    return block ? block->lineCount : 0;
}
int qeWFgetTextBlockFirstLine(const QeTextBlock *block) {
    return block ? block->firstLine : 0;
}
int qeWFgetTextBlockLastLine(const QeTextBlock *block) {
    return block && block->lineCount ? block->firstLine + block->lineCount - 1 : 0;
}

int qeWFfindLine(const QeTextBlock *block, int n, QeTextPara **para, QeTextLine **line) {
    if (!block) return -1;
    for (QeTextPara *p = block->first; p; p = p->next) {
        if (n < p->firstLine || n >= p->firstLine + p->lineCount) continue;
        QeTextLine *l = p->lines;
        for (int i = p->firstLine; l && i < n; ++i)
            l = l->next;
        if (!l) return -1;
        if (para) *para = p;
        if (line) *line = l;
        return 0;
    }
    return -1;
}

int qeWFlineAtOffset(const QeTextBlock *block, int from, int y) {
    QeTextPara *p = nullptr;
    QeTextLine *l = nullptr;
    if (qeWFfindLine(block, from, &p, &l) != 0) return -1;
    int n = from, sum = 0;
    while (l) {
        if (sum >= y) return n;
        sum += l->height;
        ++n;
        l = l->next;
        if (!l && p->next) {
            p = p->next;
            l = p->lines;
        }
    }
    return -1;
}
