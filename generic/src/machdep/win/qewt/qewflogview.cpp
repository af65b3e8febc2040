// qewflogview.cpp: drawing, finding, copying and saving for the log windows.
#include "qewflogview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Maps between points, characters and text for a log window. qeWFlogTextPosition turns a point
// into a line and byte, the form the view's selection ends take; qeWFpaintLogText and
// qeWFlogTextSelection read those ends to reverse or copy the characters between them. All three
// fetch lines by block-wide number through qeWFfindLine and size characters with qeWFlogCharBytes,
// so that a two-byte character is not split. qeWFappendLogLine stands apart and touches only a
// file.
bool before(const QeTextPos &a, const QeTextPos &b) {
    return a.line < b.line || (a.line == b.line && a.offset < b.offset);
}

// Both ends are included: equal ends select one character, and an end before the start selects
// none.
bool selected(const QeLogTextView &v, int line, int offset) {
    if (v.selectMode == 0 || before(v.selEnd, v.selStart)) return false;
    const QeTextPos p{line, offset};
    return !before(p, v.selStart) && !before(v.selEnd, p);
}

// Each line from the top one, in runs of one colour: up to the marker in the
// paragraph's colour, the rest in the style's, the selection reversed.
void paintLine(const QeLogTextView &v, QeDC *dc, QeTextPara *p, QeTextLine *l, int n, int y) {
    // Sought in the whole paragraph, so lines wrapped after the marker keep the style's colour.
    // With ':' in "Bob: hi" markAt is 3, and the colon itself already takes the style's colour.
    const char *mark = v.marker ? std::strchr(p->text, v.marker) : nullptr;
    const int markAt = mark ? int(mark - p->text) : p->length;
    // TextOutA is given 0, 0 below because TA_UPDATECP, set by qeWFpaintLogText, makes it draw
    // from this position and move it on after each run.
    MoveToEx(dc, 0, y, nullptr);
    const int end = l->start + l->drawn;
    for (int at = l->start; at < end;) {
        const bool own = at < markAt;
        const bool sel = selected(v, n, at);
        int run = at;
        while (run < end && (run < markAt) == own && selected(v, n, run) == sel)
            run += qeWFlogCharBytes(p->text, run, end);
        COLORREF fg = own ? p->colour : qeWFgetTextStyleColour(v.style), bg = p->background;
        if (sel) std::swap(fg, bg);
        SetTextColor(dc, fg);
        SetBkColor(dc, bg);
        TextOutA(dc, 0, 0, p->text + at, run - at);
        at = run;
    }
}

} // namespace

int qeWFlogCharBytes(const char *text, int at, int end) {
    return IsDBCSLeadByte(static_cast<uint8_t>(text[at])) && at + 1 < end ? 2 : 1;
}

bool qeWFlogTextPosition(const QeLogTextView &v, int x, int y, QeTextPos *out) {
    int top = 0;
    for (int n = v.topLine; top < v.height; ++n) {
        QeTextPara *p = nullptr;
        QeTextLine *l = nullptr;
        if (qeWFfindLine(v.block, n, &p, &l) != 0) return false;
        if (y >= top + l->height) {
            top += l->height;
            continue;
        }
        out->line = n;
        out->offset = l->start;
        if (x <= 0 || l->drawn == 0) return true;
        QeDC *dc = GetDC(v.window);
        HGDIOBJ old = dc ? SelectObject(dc, qeWFgetTextStyleFont(v.style)) : nullptr;
        const int end = l->start + l->drawn;
        for (int at = l->start; at < end;) {
            const int bytes = qeWFlogCharBytes(p->text, at, end);
            SIZE size{0, 0};
            // Measures from the line's start to this character's end. At 8 pixels a character, x =
            // 20 passes 8 and 16 and stops at 24, the third character; past the line's end the
            // last one stays in out.
            GetTextExtentPoint32A(dc, p->text + l->start, at + bytes - l->start, &size);
            out->offset = at;
            if (size.cx >= x) break;
            at += bytes;
        }
        if (dc) {
            if (old) SelectObject(dc, old);
            ReleaseDC(v.window, dc);
        }
        return true;
    }
    return false;
}

std::string qeWFlogTextSelection(const QeLogTextView &v) {
    std::string out;
    if (v.selectMode == 0 || before(v.selEnd, v.selStart)) return out;
    for (int n = v.selStart.line; n <= v.selEnd.line; ++n) {
        QeTextPara *p = nullptr;
        QeTextLine *l = nullptr;
        if (qeWFfindLine(v.block, n, &p, &l) != 0) break;
        int from = n == v.selStart.line ? v.selStart.offset : l->start;
        int to = l->start + l->drawn;
        // The end names its character's first byte: at offset 4, a two-byte character makes to 6.
        if (n == v.selEnd.line)
            to = std::min(to, v.selEnd.offset + qeWFlogCharBytes(p->text, v.selEnd.offset, to));
        if (to > from) out.append(p->text + from, size_t(to - from));
        // Wrapped lines of one paragraph get a line feed between them too.
        if (n < v.selEnd.line) out += '\n';
    }
    return out;
}

void qeWFpaintLogText(const QeLogTextView &v) {
    PAINTSTRUCT ps;
    QeDC *dc = BeginPaint(v.window, &ps);
    if (!dc) return;
    HGDIOBJ oldFont = SelectObject(dc, qeWFgetTextStyleFont(v.style));
    const unsigned oldAlign = SetTextAlign(dc, TA_UPDATECP);
    const int oldMode = SetBkMode(dc, OPAQUE);
    int y = 0;
    for (int n = v.topLine; y < v.height; ++n) {
        QeTextPara *p = nullptr;
        QeTextLine *l = nullptr;
        if (qeWFfindLine(v.block, n, &p, &l) != 0) break;
        // A full-width space shows as two blanks.
        for (int i = l->start; i + 1 < l->start + l->drawn; ++i)
            if (uint8_t(p->text[i]) == 0x81 && p->text[i + 1] == 0x40) p->text[i] = p->text[i + 1] = ' ';
        paintLine(v, dc, p, l, n, y);
        y += l->height;
    }
    SetBkMode(dc, oldMode);
    SetTextAlign(dc, oldAlign);
    if (oldFont) SelectObject(dc, oldFont);
    EndPaint(v.window, &ps);
}

int qeWFappendLogLine(const char *file, const char *text) {
    FILE *f = file ? std::fopen(file, "a") : nullptr;
    if (!f) return -1;
    int status = std::fprintf(f, "%s\n", text ? text : "") < 0 ? -2 : 0;
    // Buffered text may fail to reach the file only here, so closing counts as part of writing.
    if (std::fclose(f) != 0) status = -2;
    return status;
}
