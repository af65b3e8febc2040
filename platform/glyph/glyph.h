// glyph.h: the outline font interface the text glyphs are made from.
//
// A font is chosen by face name, weight and italic flag, as the platform the
// system was written for does it; the three face names the system asks for
// are served by DejaVu fonts of the same kind ("Times New Roman" by DejaVu
// Serif, "Arial" by DejaVu Sans, "Courier New" by DejaVu Sans Mono). Every
// figure is in font units at the font's own em square; outlines come in the
// native TrueType form: per contour a start point and line and quadratic
// spline records.
#pragma once

#include <cstdint>
#include <vector>

struct GlyphFont;

enum : int32_t {
    GLYPH_CURVE_LINE = 1,   // straight lines to each point in turn
    GLYPH_CURVE_QSPLINE = 2 // a quadratic B-spline: inner points are controls, the last lies on it
};

// A point of an outline, in font units.
struct GlyphPoint {
    int32_t x; // to the right of the origin
    int32_t y; // above the baseline
};

// One curve record of a contour; it starts where the previous record ended.
struct GlyphCurve {
    int32_t type;                   // GLYPH_CURVE_LINE or GLYPH_CURVE_QSPLINE
    std::vector<GlyphPoint> points; // the record's points after its start
};

// One closed contour: the line from the last record's end back to the start closes it.
struct GlyphContour {
    GlyphPoint start;               // first point, on the outline
    std::vector<GlyphCurve> curves; // records in outline order
};

// A character's outline.
struct GlyphOutline {
    // Outer contours each followed by the holes inside them.
    std::vector<GlyphContour> contours;
    // Bit i set: contour i + 1 is an outer contour, so the piece ending with
    // contour i is complete. Contours past the 32nd never begin a piece.
    uint32_t pieceMask;
};

// Font-wide figures.
struct GlyphMetrics {
    int32_t emSquare; // design units per em
    int32_t ascent;   // typographic ascent above the baseline
    int32_t descent;  // typographic descent, negative below the baseline
};

// The font of that face with weight (bold from 600 up) and italic flag; null
// for a face name the stand-in does not know or a font file it cannot read.
GlyphFont *glyphOpenFont(const char *faceName, int weight, int italic);
void glyphCloseFont(GlyphFont *font); // null is ignored

// 0 and the figures, or -1.
int glyphGetMetrics(GlyphFont *font, GlyphMetrics *metrics);
// Advance widths of the characters first..last into advances; 0 or -1.
int glyphGetAdvances(GlyphFont *font, int first, int last, int32_t *advances);
// The outline of the character; 0 (a blank character has no contours) or -1.
int glyphGetOutline(GlyphFont *font, int character, GlyphOutline *outline);
