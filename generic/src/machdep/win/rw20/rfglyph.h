// rfglyph.h: glyph outlines turned into flat polygon pieces: the contours'
// quadratic splines flattened to points, and each hole joined to its outer
// contour by a bridge so that a piece is one polygon.
//
// Coordinates are font units divided by 90, as the text builder scales them.
#pragma once

#include "glyph.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What a point of a contour marks: the kind of curve that starts at it.
enum : int32_t {
    QE_GLYPH_MARK_NONE = 0,   // a point inside a curve record
    QE_GLYPH_MARK_LINE = 1,   // a straight line starts here (or the contour ends here)
    QE_GLYPH_MARK_SPLINE = 2, // a quadratic spline starts here
};

// Results of flattening besides 0 and -1 (no memory); the glyph is then skipped.
enum : int {
    QE_GLYPH_TOO_MANY_SPLINE_POINTS = -2, // a spline run longer than the spline buffer
    QE_GLYPH_UNKNOWN_MARK = -3,           // a point with a mark other than 0, 1 or 2
};

constexpr int kQeGlyphSplineRoom = 1024; // points of one spline run at most

// One point of a contour.
struct QeGlyphPoint {
    float x;                          // font units / 90
    float y;                          // font units / 90
    int32_t mark;                     // QE_GLYPH_MARK_*
    std::vector<std::size_t> bridges; // holes of the piece hung on this point, by index
};

// A closed contour; the last point joins the first.
struct QeGlyphContour {
    std::vector<QeGlyphPoint> points; // in outline order
};

// One polygon of a glyph: an outer contour and the holes bridged to it.
struct QeGlyphPiece {
    QeGlyphContour outer;              // its points carry the bridges
    std::vector<QeGlyphContour> holes; // each starts at the point nearest its bridge
};

// The font outline's contours as marked points in font units / 90: a curve's
// start carries the curve's type, the contour's last point ends it as a line.
std::vector<QeGlyphContour> qeGlyphMarkedContours(const GlyphOutline &outline);
// Flattens the contours into pieces: a contour begins a new piece when the
// previous contour's bit is set in the piece mask (the first always does),
// any other is a hole of the current piece. Whichever way the font runs its
// contours, an outer contour comes out clockwise and its holes
// counter-clockwise, each hole bridged by the shortest bridge that crosses no
// edge of the piece. The spline tolerance follows the em square. 0, -1
// without memory, or one of the skip results above.
int qeGlyphFlattenContours(const std::vector<QeGlyphContour> &contours, uint32_t pieceMask,
                           int32_t emSquare, std::vector<QeGlyphPiece> *pieces);
// Vertices of the piece's polygon: each outer point, each bridged hole with
// its first point again and the return to the bridge point, and the closing vertex.
int qeGlyphCountVertices(const QeGlyphPiece &piece);
// The piece's polygon in outline order, as (x, y) pairs, qeGlyphCountVertices of them.
std::vector<float> qeGlyphPieceVertices(const QeGlyphPiece &piece);
// Rotates the contour to begin at its top-most, then left-most point.
void qeGlyphRotateContour(QeGlyphContour *contour);
