// rfascii.cpp: glyph caches and text metrics over the outline font interface.
#include "rfascii.h"

#include "boundcube.h"
#include "glyph.h"
#include "message.h"
#include "msgtable.h"
#include "qeleaf.h"
#include "rfglyph.h"

#include <memory>
#include <vector>

namespace {

enum : int {
    kFirstChar = 32,   // the first character with a glyph
    kLastChar = 126,   // the last one
    kCacheEntries = 96 // characters 32-127; 127 is never filled
};

// One character of a style block.
struct GlyphEntry {
    RwClump *clump;     // the glyph, null until built
    float advance;      // advance width / 90
    uint32_t pieceMask; // bit i: the polygon ends after contour i
};

// One family in one style.
struct FontBlock {
    int32_t emSquare;                 // design units per em; 0 when not loaded
    float ascent;                     // outline ascent / 90
    float descent;                    // outline descent / 90 (negative below the baseline)
    GlyphEntry glyphs[kCacheEntries]; // by character - 32
};

// A family and its four style blocks (plain, bold, italic, bold italic).
struct FontFamily {
    const char *faceName; // the face the font interface is asked for
    FontBlock blocks[4];  // by style block
};

// A style value and the font it asks for.
struct StyleRow {
    int32_t value;  // the text leaf's style code
    int32_t weight; // font weight
    int32_t italic; // 1 for an italic font
};

const StyleRow kStyles[4] = {{1, 400, 0}, {4, 700, 0}, {8, 400, 1}, {12, 700, 1}};
const char *const kFaces[3] = {"Times New Roman", "Arial", "Courier New"};

FontFamily gFamilies[3];
bool gInitialised = false;

struct FontCloser {
    void operator()(GlyphFont *f) const { glyphCloseFont(f); }
};
using FontHandle = std::unique_ptr<GlyphFont, FontCloser>;

int styleIndex(int32_t style) {
    for (int i = 0; i < 4; ++i)
        if (kStyles[i].value == style) return i;
    return -1;
}

// The font of the family in that style, or null after the fatal error.
FontHandle createFont(const char *face, int style) {
    FontHandle font(glyphOpenFont(face, kStyles[style].weight, kStyles[style].italic));
    if (!font) qeFatalError("%s : %s [%s]", "qeRFGetAsciiCharClump()", "can't find font ", face);
    return font;
}

int qeRFloadFontMetrics(int family, int32_t style) {
    const int s = styleIndex(style);
    if (s < 0) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 2, int(style));
        return -1;
    }
    FontFamily &f = gFamilies[family];
    FontHandle font = createFont(f.faceName, s);
    if (!font) return -1;
    GlyphMetrics m{};
    if (glyphGetMetrics(font.get(), &m) != 0 || m.emSquare <= 0) {
        qeFatalError("%s : %s [%s]", "qeRFGetAsciiCharClump()", "can't find font ", f.faceName);
        return -1;
    }
    int32_t widths[kLastChar - kFirstChar + 1];
    if (glyphGetAdvances(font.get(), kFirstChar, kLastChar, widths) != 0) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 3, f.faceName);
        return -1;
    }
    FontBlock &b = f.blocks[s];
    b.emSquare = m.emSquare;
    b.ascent = float(m.ascent) / 90.0f;
    b.descent = float(m.descent) / 90.0f;
    for (int c = kFirstChar; c <= kLastChar; ++c)
        b.glyphs[c - kFirstChar].advance = float(widths[c - kFirstChar]) / 90.0f;
    return 0;
}

void qeRFinitAsciiFonts() {
    if (gInitialised) return;
    gInitialised = true;
    for (int f = 0; f < 3; ++f) {
        gFamilies[f].faceName = kFaces[f];
        for (const StyleRow &s : kStyles)
            if (qeRFloadFontMetrics(f, s.value) != 0) return;
    }
}

// Adds the piece as one polygon, its corners in reverse outline order so
// that the glyph faces +z.
int addPiece(RwClump *clump, const QeGlyphPiece &piece) {
    const std::vector<float> xy = qeGlyphPieceVertices(piece);
    const int count = int(xy.size() / 2);
    if (count < 3) return 0; // a contour that flattened to a point has no area
    std::vector<int> indices(size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        const int v = RwAddVertexToClump(clump, xy[2 * size_t(i)], xy[2 * size_t(i) + 1], 0);
        if (v <= 0) {
            qeFatalError("%s : %s", "LoadClump()", "cannot add polygon to clump");
            return -1;
        }
        indices[size_t(count - 1 - i)] = v;
    }
    if (!RwAddPolygonToClump(clump, count, indices.data())) {
        qeFatalError("%s : %s", "LoadClump()", "cannot add polygon to clump");
        return -1;
    }
    return 0;
}

int LoadClump(GlyphFont *font, int character, GlyphEntry *entry, int32_t emSquare) {
    GlyphOutline outline{};
    const bool hasOutline = glyphGetOutline(font, character, &outline) == 0;
    RwClump *clump = RwCreateClump(0, 0);
    if (!clump) {
        qeFatalError("%s : %s", "LoadClump()", "cannot create clump");
        return -1;
    }
    entry->clump = clump;
    if (!hasOutline) {
        qeLogWarning("%s : %s [%c]", "LoadClump()",
                     "cannot get the glyph outline; the character is left blank", character);
        return 0;
    }
    entry->pieceMask = outline.pieceMask;
    std::vector<QeGlyphPiece> pieces;
    const int status = qeGlyphFlattenContours(qeGlyphMarkedContours(outline), outline.pieceMask,
                                              emSquare, &pieces);
    if (status == QE_GLYPH_TOO_MANY_SPLINE_POINTS || status == QE_GLYPH_UNKNOWN_MARK) {
        // One unusable glyph is left blank rather than ending the program.
        qeLogWarning("%s : %s [%c]", "LoadClump()",
                     status == QE_GLYPH_UNKNOWN_MARK
                         ? "unknown outline point mark; the character is left blank"
                         : "too many spline points; the character is left blank",
                     character);
        return 0;
    }
    if (status != 0) return -1;
    for (const QeGlyphPiece &piece : pieces)
        if (addPiece(clump, piece) != 0) return -1;
    return 0;
}

int qeRFbuildFontGlyphs(int family, int style) {
    FontFamily &f = gFamilies[family];
    FontHandle font = createFont(f.faceName, style);
    if (!font) return -1;
    FontBlock &b = f.blocks[style];
    for (int c = kFirstChar; c <= kLastChar; ++c) {
        const int status = LoadClump(font.get(), c, &b.glyphs[c - kFirstChar], b.emSquare);
        if (status != 0) return status;
    }
    return 0;
}

// The family and style block the font part asks for, after the numbered
// message of an unknown one (serif and plain are used).
void chooseBlock(const QeFontStyle *font, int *family, int *style) {
    *family = font->family;
    if (*family < 0 || *family > 2) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 4, int(font->family));
        *family = 0;
    }
    *style = styleIndex(font->style);
    if (*style < 0) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 2, int(font->style));
        *style = 0;
    }
}

// The entry of the character in the block, built with its block when needed;
// null after the fatal error.
GlyphEntry *entryOf(int character, int family, int style) {
    // Characters without a glyph, 127 among them, are drawn as "?".
    if (character < kFirstChar || character > kLastChar) character = '?';
    FontBlock &b = gFamilies[family].blocks[style];
    GlyphEntry *entry = &b.glyphs[character - kFirstChar];
    if (!entry->clump &&
        (b.emSquare <= 0 || qeRFbuildFontGlyphs(family, style) != 0 || !entry->clump)) {
        qeFatalError("%s : %s", "qeRFGetAsciiCharClump()", "cannot create ascii text");
        return nullptr;
    }
    return entry;
}

int textHeightMetric(QeAsciiText *text, float *top, float *bottom) {
    return qeRFGetAsciiTextHeight(text, top, bottom);
}

int lineWidthMetric(QeAsciiText *text, int line, float *width) {
    if (line < 0 || line >= text->strings.count) return -1;
    return qeRFGetAsciiStringWidth(text, text->strings.values[line], width);
}

} // namespace

int qeRFGetAsciiCharClump(int character, const QeFontStyle *font, RwClump **clump, float *advance,
                          int32_t *emSquare) {
    if (!font) return -1;
    qeRFinitAsciiFonts();
    int family = 0, style = 0;
    chooseBlock(font, &family, &style);
    GlyphEntry *entry = entryOf(character, family, style);
    if (!entry) return -1;
    if (clump) {
        *clump = RwDuplicateClump(entry->clump);
        if (!*clump) {
            qeFatalError("%s : %s", "qeRFGetAsciiCharClump()", "cannot duplicate ascii clump");
            return -1;
        }
    }
    if (advance) *advance = entry->advance;
    if (emSquare) *emSquare = gFamilies[family].blocks[style].emSquare;
    return 0;
}

int qeRFGetAsciiTextHeight(QeAsciiText *text, float *top, float *bottom) {
    if (!text) return -1;
    qeRFinitAsciiFonts();
    int family = 0, style = 0;
    chooseBlock(&text->font, &family, &style);
    if (text->strings.count < 1 || !text->strings.values || !text->strings.values[0]) {
        qeLogWarning("%s : %s", "qeRFGetAsciiTextHeight()", "No data in Text");
        return 0;
    }
    // The first character builds the block when needed.
    if (!entryOf(static_cast<unsigned char>(text->strings.values[0][0]), family, style)) return -1;
    const FontBlock &b = gFamilies[family].blocks[style];
    if (top) *top = text->font.size * b.ascent / float(b.emSquare);
    if (bottom) *bottom = text->font.size * b.descent / float(b.emSquare);
    return 0;
}

int qeRFGetAsciiStringWidth(QeAsciiText *text, const char *string, float *width) {
    if (!text || text->strings.count < 1 || !text->strings.values) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 9);
        return -1;
    }
    qeRFinitAsciiFonts();
    int family = 0, style = 0;
    chooseBlock(&text->font, &family, &style);
    const float em = float(gFamilies[family].blocks[style].emSquare);
    float sum = 0;
    for (const char *p = string ? string : ""; *p; ++p) {
        const GlyphEntry *entry = entryOf(static_cast<unsigned char>(*p), family, style);
        if (!entry) return -1;
        sum += text->font.size * entry->advance / em;
    }
    if (width) *width = sum;
    return 0;
}

void qeRFclearAsciiCaches() {
    for (FontFamily &f : gFamilies)
        f = FontFamily{};
    gInitialised = false;
}

void qeRFcloseAscii() {}

void qeRFregisterTextMetrics() {
    static const QeTextMetrics metrics{textHeightMetric, lineWidthMetric};
    qeSetTextMetrics(&metrics);
}

int qeRFcountCachedGlyphs(int family, int style) {
    const int s = styleIndex(style);
    if (family < 0 || family > 2 || s < 0) return 0;
    int n = 0;
    for (const GlyphEntry &e : gFamilies[family].blocks[s].glyphs)
        n += e.clump != nullptr;
    return n;
}
