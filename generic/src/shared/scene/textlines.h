// textlines.h: where the lines of a text lie in the text's own frame. The
// text builder draws its glyphs there and the text's box is taken from the
// same places, so that rays and clicks meet a text where it is seen, however
// it is spaced, justified or stretched.
#pragma once

#include <vector>

struct QeAsciiText;

// One line of a text.
struct QeTextLine {
    float width;    // its letters' advances at the text's size, text units (given)
    float length;   // the length asked for it, text units; 0 for none (given)
    float start;    // x where it begins
    float extent;   // its length along x: the length asked for (or maxExtent when
                    // that is shorter than the width), else its width
    float baseline; // y of its baseline
};

// The distance between baselines as a multiple of the size: the font's
// spacing times the text's own; a VRML 2.0 text has only the first (its own
// is 1), a VRML 1.0 AsciiText only the second (its font's is 1).
float qeTextLineSpacing(const QeAsciiText *text);

// Places the lines, given in drawing order (first drawn highest) with their
// widths and lengths: along x by the major justification code, across by the
// minor one, each baseline one line spacing times the size below the one
// before; ascent is how high the letters reach above a baseline. Codes: 0
// BEGIN, 1 FIRST, 2 MIDDLE, 3 END; an unknown minor places as FIRST, an
// unknown major starts each line at 0.
void qePlaceTextLines(const QeAsciiText *text, int major, int minor, float ascent,
                      std::vector<QeTextLine> *lines);
