// glyph.cpp: the outline font interface over FreeType and the DejaVu fonts.
#include "glyph.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>
#include <new>
#include <string>

struct GlyphFont {
    FT_Library library = nullptr; // a library per font, so fonts are independent
    FT_Face face = nullptr;       // the opened face, loaded unscaled
    ~GlyphFont() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

const char *const kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// The DejaVu file base that serves a face name, and its four style suffixes
// (regular, bold, italic, bold italic).
struct FaceFiles {
    const char *faceName; // the name the system asks for
    const char *base;     // DejaVu file name without style and extension
    const char *styles[4];
};

const FaceFiles kFaces[] = {
    {"Times New Roman", "DejaVuSerif", {"", "-Bold", "-Italic", "-BoldItalic"}},
    {"Arial", "DejaVuSans", {"", "-Bold", "-Oblique", "-BoldOblique"}},
    {"Courier New", "DejaVuSansMono", {"", "-Bold", "-Oblique", "-BoldOblique"}},
};

// An outline point with its on-curve flag, as FreeType gives them.
struct RawPoint {
    GlyphPoint p; // font units
    bool on;      // on the outline, else a quadratic control point
};

// The contour's points starting at an on-curve point; a contour of control
// points only starts at the (implied) midpoint of its last and first.
std::vector<RawPoint> rotatedToOnPoint(const FT_Outline &o, int first, int last) {
    std::vector<RawPoint> raw;
    for (int i = first; i <= last; ++i)
        raw.push_back({{static_cast<int32_t>(o.points[i].x), static_cast<int32_t>(o.points[i].y)},
                       FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON});
    for (size_t k = 0; k < raw.size(); ++k)
        if (raw[k].on) {
            std::vector<RawPoint> out(raw.begin() + static_cast<long>(k), raw.end());
            out.insert(out.end(), raw.begin(), raw.begin() + static_cast<long>(k));
            return out;
        }
    const GlyphPoint a = raw.back().p, b = raw.front().p;
    raw.insert(raw.begin(), RawPoint{{(a.x + b.x) / 2, (a.y + b.y) / 2}, true});
    return raw;
}

// Line records gather runs of on-curve points; a spline record gathers a run
// of control points and the on-curve point that ends it (the start when the
// run reaches the end of the contour).
GlyphContour contourOf(const std::vector<RawPoint> &q) {
    GlyphContour c{q[0].p, {}};
    const size_t n = q.size();
    size_t i = 1;
    while (i < n) {
        GlyphCurve curve{q[i].on ? GLYPH_CURVE_LINE : GLYPH_CURVE_QSPLINE, {}};
        if (q[i].on) {
            for (; i < n && q[i].on; ++i)
                curve.points.push_back(q[i].p);
        } else {
            for (; i < n && !q[i].on; ++i)
                curve.points.push_back(q[i].p);
            curve.points.push_back(i < n ? q[i].p : q[0].p);
            if (i < n) ++i;
        }
        c.curves.push_back(std::move(curve));
    }
    return c;
}

// Every point of the contour in order, controls included.
std::vector<GlyphPoint> pointsOf(const GlyphContour &c) {
    std::vector<GlyphPoint> pts{c.start};
    for (const GlyphCurve &curve : c.curves)
        pts.insert(pts.end(), curve.points.begin(), curve.points.end());
    return pts;
}

bool contains(const std::vector<GlyphPoint> &poly, GlyphPoint p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
        if ((yi > p.y) != (yj > p.y) && p.x < (xj - xi) * (p.y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

double areaOf(const std::vector<GlyphPoint> &poly) {
    double a = 0;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        a += double(poly[j].x) * poly[i].y - double(poly[i].x) * poly[j].y;
    return std::fabs(a) / 2;
}

// Orders the contours so that each hole follows the outer contour around it
// (a contour inside an odd number of others is a hole; its outer contour is
// the smallest even one around it) and marks where each outer contour begins.
void orderPieces(std::vector<GlyphContour> &contours, uint32_t *mask) {
    const size_t n = contours.size();
    std::vector<std::vector<GlyphPoint>> polys;
    for (const GlyphContour &c : contours)
        polys.push_back(pointsOf(c));
    std::vector<int> depth(n, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            if (i != j && contains(polys[j], contours[i].start)) depth[i]++;
    std::vector<long> parent(n, -1);
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 == 0) continue;
        for (size_t j = 0; j < n; ++j)
            if (j != i && depth[j] == depth[i] - 1 && contains(polys[j], contours[i].start) &&
                (parent[i] < 0 || areaOf(polys[j]) < areaOf(polys[size_t(parent[i])])))
                parent[i] = static_cast<long>(j);
    }
    std::vector<GlyphContour> ordered;
    *mask = 0;
    for (size_t i = 0; i < n; ++i) {
        if (parent[i] >= 0) continue;
        if (!ordered.empty() && ordered.size() - 1 < 32) *mask |= 1u << (ordered.size() - 1);
        ordered.push_back(contours[i]);
        for (size_t h = 0; h < n; ++h)
            if (parent[h] == static_cast<long>(i)) ordered.push_back(contours[h]);
    }
    contours = std::move(ordered);
}

} // namespace

GlyphFont *glyphOpenFont(const char *faceName, int weight, int italic) {
    if (!faceName) return nullptr;
    for (const FaceFiles &f : kFaces) {
        if (std::strcmp(f.faceName, faceName) != 0) continue;
        const int style = (weight >= 600 ? 1 : 0) + (italic ? 2 : 0);
        const std::string path = std::string(kFontFolder) + f.base + f.styles[style] + ".ttf";
        auto *font = new (std::nothrow) GlyphFont;
        if (!font) return nullptr;
        if (FT_Init_FreeType(&font->library) != 0 ||
            FT_New_Face(font->library, path.c_str(), 0, &font->face) != 0 ||
            !FT_IS_SCALABLE(font->face)) {
            delete font;
            return nullptr;
        }
        return font;
    }
    return nullptr;
}

void glyphCloseFont(GlyphFont *font) {
    delete font;
}

int glyphGetMetrics(GlyphFont *font, GlyphMetrics *metrics) {
    if (!font || !metrics) return -1;
    metrics->emSquare = font->face->units_per_EM;
    metrics->ascent = font->face->ascender;
    metrics->descent = font->face->descender;
    return 0;
}

namespace {

// Loads the character's glyph unscaled; false when the font cannot.
bool loadUnscaled(GlyphFont *font, int character) {
    const FT_UInt index = FT_Get_Char_Index(font->face, static_cast<FT_ULong>(character));
    return FT_Load_Glyph(font->face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0;
}

} // namespace

int glyphGetAdvances(GlyphFont *font, int first, int last, int32_t *advances) {
    if (!font || !advances || first > last) return -1;
    for (int c = first; c <= last; ++c) {
        if (!loadUnscaled(font, c)) return -1;
        advances[c - first] = static_cast<int32_t>(font->face->glyph->advance.x);
    }
    return 0;
}

int glyphGetOutline(GlyphFont *font, int character, GlyphOutline *outline) {
    if (!font || !outline || !loadUnscaled(font, character)) return -1;
    const FT_GlyphSlot slot = font->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return -1;
    const FT_Outline &o = slot->outline;
    outline->contours.clear();
    outline->pieceMask = 0;
    int first = 0;
    for (int c = 0; c < o.n_contours; ++c) {
        const int last = o.contours[c];
        if (last < first || last >= o.n_points) return -1;
        outline->contours.push_back(contourOf(rotatedToOnPoint(o, first, last)));
        first = last + 1;
    }
    orderPieces(outline->contours, &outline->pieceMask);
    return 0;
}
