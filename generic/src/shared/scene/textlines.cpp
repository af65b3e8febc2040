// textlines.cpp: the places of a text's lines, shared by the text builder
// and the text's box.
#include "textlines.h"

#include "qeleaf.h"

namespace {

// The first baseline; an unknown minor code is taken as FIRST.
float firstBaseline(const QeAsciiText *text, int minor, float ascent, int lines) {
    const float sp = qeTextLineSpacing(text), sz = text->font.size;
    if (minor < 0 || minor > 3) minor = 1;
    switch (minor) {
    case 0:
        return -ascent;
    case 1:
        return text->font.topToBottom ? 0.0f : -ascent;
    case 2:
        return (ascent + float(lines - 2) * sp * sz) / 2;
    default:
        return float(lines - 1) * sp * sz;
    }
}

// Where a line of drawn extent e starts along x.
float lineStart(int major, bool leftToRight, float e) {
    switch (major) {
    case 0:
    case 1:
        return leftToRight ? 0 : -e;
    case 2:
        return -e / 2;
    case 3:
        return leftToRight ? -e : 0;
    default:
        return 0;
    }
}

} // namespace

float qeTextLineSpacing(const QeAsciiText *text) {
    return text->font.spacing * text->spacing;
}

void qePlaceTextLines(const QeAsciiText *text, int major, int minor, float ascent,
                      std::vector<QeTextLine> *lines) {
    const bool leftToRight = text->font.leftToRight == 1;
    float y = firstBaseline(text, minor, ascent, int(lines->size()));
    for (QeTextLine &line : *lines) {
        float l = line.length;
        // maxExtent squeezes a longer line.
        if (text->maxExtent > 0 && text->maxExtent < line.width) l = text->maxExtent;
        line.extent = l != 0 ? l : line.width;
        line.start = lineStart(major, leftToRight, line.extent);
        line.baseline = y;
        y -= qeTextLineSpacing(text) * text->font.size;
    }
}
