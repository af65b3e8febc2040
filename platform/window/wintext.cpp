// wintext.cpp: fonts and text drawn with FreeType: the faces the system asks
// for by name mapped onto installed fonts, their measures, and text in the
// code page of the "A" calls (932 under Japanese, else 1252).
#include "windriver.h"
#include "wininternal.h"

#include "codepage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <unordered_map>

namespace {

// Bits, since one face can cover both sets. They are this table's own and not the lfCharSet
// values; showsCharset ties the two together.
enum : unsigned { CHARSET_ANSI = 1, CHARSET_SHIFTJIS = 2 }; // what a face can show
// DEFAULT_CELL_HEIGHT stands in for an lfHeight of 0 in measure, which is also how the system font
// gets its size.
enum { DEFAULT_CELL_HEIGHT = 16, NORMAL_WEIGHT = 400, BOLD_WEIGHT = 700 };

#define QE_DEJAVU "/usr/share/fonts/truetype/dejavu/"
#define QE_IPA "/usr/share/fonts/opentype/ipafont-gothic/"

// A face the system may ask for by name, and the font file that shows it.
struct FaceEntry {
    const char *name;  // in UTF-8; compared without regard to ASCII case
    const char *file;  // the font file
    unsigned charsets; // CHARSET_ bits
    int weight;        // NORMAL_WEIGHT or BOLD_WEIGHT
};

// makeFont takes the first row that fits and EnumFontsA reports rows in this order. Several names
// may share one file, and so one FT_Face. Names beyond ASCII are matched in UTF-8, so this source
// must be stored in UTF-8.
const FaceEntry faces[] = {
    {"System", QE_DEJAVU "DejaVuSans-Bold.ttf", CHARSET_ANSI, BOLD_WEIGHT},
    {"Arial", QE_DEJAVU "DejaVuSans.ttf", CHARSET_ANSI, NORMAL_WEIGHT},
    {"FixedSys", QE_DEJAVU "DejaVuSansMono.ttf", CHARSET_ANSI, NORMAL_WEIGHT},
    {"ＭＳ ゴシック", QE_IPA "ipag.ttf", CHARSET_ANSI | CHARSET_SHIFTJIS, NORMAL_WEIGHT},
    {"ＭＳ Ｐゴシック", QE_IPA "ipagp.ttf", CHARSET_ANSI | CHARSET_SHIFTJIS, NORMAL_WEIGHT},
    {"MS Gothic", QE_IPA "ipag.ttf", CHARSET_ANSI | CHARSET_SHIFTJIS, NORMAL_WEIGHT},
    {"MS PGothic", QE_IPA "ipagp.ttf", CHARSET_ANSI | CHARSET_SHIFTJIS, NORMAL_WEIGHT},
    {"MS UI Gothic", QE_IPA "ipagp.ttf", CHARSET_ANSI | CHARSET_SHIFTJIS, NORMAL_WEIGHT},
};
// Index of the row makeFont falls back to when no name fits; it must keep pointing at "System" if
// rows are added or moved.
const size_t SYSTEM_FACE = 0;

// One glyph's coverage, rendered once per font.
struct Glyph {
    int left;                      // from the pen to the bitmap's left edge
    int top;                       // from the base line up to the bitmap's top edge
    int advance;                   // pen step
    int width, rows;               // bitmap size
    std::vector<uint8_t> coverage; // rows of width bytes
};

// Everything of FreeType, under one lock: faces are shared by fonts of every size.
struct Library {
    std::mutex lock;
    FT_Library ft = nullptr;
    std::map<std::string, FT_Face> faces; // by file; null when it would not open
    std::set<std::string> hidden;         // face names a test took away (UTF-8)
    std::map<unsigned, iconv_t> decoders; // code page -> UTF-32LE
    HFONT systemFont = nullptr;           // a context's font before one is selected
    // Faces are closed before the FreeType library that owns them; the other way round,
    // FT_Done_FreeType would destroy them first and FT_Done_Face would work on freed memory.
    ~Library() {
        for (auto &[cp, cd] : decoders)
            iconv_close(cd);
        for (auto &[file, face] : faces)
            if (face) FT_Done_Face(face);
        if (ft) FT_Done_FreeType(ft);
    }
};
Library lib;

// Atomic and outside the Library because GetACP reads it without the lock, decode calling GetACP
// while the lock is held.
std::atomic<unsigned> codePage{0}; // set by the driver; 0: the user's language decides

// Opens a font file once and gives the same face to whoever asks again. The FreeType library
// itself is started by the first request. Needs lib.lock held.
FT_Face faceOf(const char *file) {
    auto it = lib.faces.find(file);
    if (it != lib.faces.end()) return it->second;
    FT_Face face = nullptr;
    if ((lib.ft || FT_Init_FreeType(&lib.ft) == 0) && FT_New_Face(lib.ft, file, 0, &face) != 0)
        face = nullptr;
    // A failure is stored as null too, so a file that would not open is not tried again for the
    // life of the process.
    lib.faces[file] = face;
    return face;
}

// Text of the code page into code points; ASCII needs no decoder.
std::u32string decode(const char *text, size_t n) {
    std::u32string out;
    out.reserve(n);
    // A single byte of 0x80 or more sends the whole text through the decoder, since under 932 a
    // byte below 0x80 may be the second half of a character.
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (ascii) {
        for (size_t i = 0; i < n; ++i)
            out.push_back(static_cast<unsigned char>(text[i]));
        return out;
    }
    const unsigned cp = GetACP();
    // A new map entry is null, which means not opened yet. A failed iconv_open leaves -1 there, so
    // later calls skip the attempt and give empty text.
    iconv_t &cd = lib.decoders[cp];
    if (!cd) cd = iconv_open("UTF-32LE", cp == 932 ? "CP932" : "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    // Puts the shared decoder back in its initial state, so nothing carries over from the text
    // decoded before.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A character takes at least one byte of input and four of output, so four times n is enough;
    // the spare four bytes keep the buffer from being empty.
    std::vector<char> wide(n * 4 + 4);
    char *in = const_cast<char *>(text);
    size_t inLeft = n;
    char *to = wide.data();
    size_t toLeft = wide.size();
    while (inLeft > 0) {
        // iconv moves in and to past what it converted even when it fails, so after an error they
        // stand at the offending byte. EILSEQ is a byte that can't be read; EINVAL is a character
        // cut off at the end, such as a lone lead byte under 932.
        if (iconv(cd, &in, &inLeft, &to, &toLeft) != size_t(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;
        // A byte the code page lacks shows as "?" and the rest goes on.
        if (toLeft < 4) break;
        std::memcpy(to, "?\0\0\0", 4);
        to += 4, toLeft -= 4;
        ++in, --inLeft;
    }
    // Reads up to where iconv stopped writing. Copying the bytes into a uint32_t takes UTF-32LE as
    // the machine's own order, so this needs a little-endian host.
    for (const char *p = wide.data(); p + 4 <= to; p += 4) {
        uint32_t c;
        std::memcpy(&c, p, 4);
        out.push_back(c);
    }
    return out;
}

// A face name of the code page as UTF-8; empty when it can't be read.
std::string nameInUtf8(const char *name) {
    // The length is bounded because a name filling the whole LF_FACESIZE array need have no
    // terminator.
    std::u32string wide = decode(name, ::strnlen(name, LF_FACESIZE));
    std::string out;
    for (char32_t c : wide) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | c >> 6));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            // Three bytes are the longest form needed, as neither 932 nor 1252 holds a character
            // above U+FFFF. U+FF2D, the wide M of the table's Japanese names, becomes EF BC AD.
            out.push_back(char(0xE0 | c >> 12));
            out.push_back(char(0x80 | (c >> 6 & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Compares UTF-8 bytes of equal length, folding case a byte at a time.
bool sameName(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// May open the font file as a side effect, so a name whose file is not installed counts as absent.
// A hidden name must be spelled exactly as in the table, case included.
bool available(const FaceEntry &f) {
    return !lib.hidden.count(f.name) && faceOf(f.file) != nullptr;
}

bool showsCharset(const FaceEntry &f, unsigned charSet) {
    // Asking for "Arial" with SHIFTJIS_CHARSET therefore fails here, and makeFont gives the system
    // face instead.
    if (charSet == SHIFTJIS_CHARSET) return (f.charsets & CHARSET_SHIFTJIS) != 0;
    return true; // ANSI and DEFAULT: every face here has the ANSI characters
}

} // namespace

// A font: the face that shows it and its size.
struct QeWinFont {
    // The size, character set, pitch and face name steer this code. Slant, weight, underline and
    // strike-out are just kept for GetObjectA; drawing does not use them.
    LOGFONTA logical;                           // as asked for
    char face[LF_FACESIZE];                     // the face reported: the name asked, or "System"
    const FaceEntry *entry;                     // the face drawn with
    FT_Face ftFace;                             // its FreeType face, null when none opened
    int emHeight, emWidth;                      // pixel size set on the face
    TEXTMETRICA metrics;                        // its measures
    // Rendered at this font's em size, which is why the cache belongs to the font and not to the
    // shared face.
    std::unordered_map<char32_t, Glyph> glyphs; // rendered so far
};

namespace {

// Call this before glyphOf or extentOf, under the same hold of the lock: another font on the same
// face may have left it at a different size.
FT_Face sized(QeWinFont *f) {
    if (!f->ftFace) return nullptr;
    // Faces are shared: the size is set again before each use.
    FT_Set_Pixel_Sizes(f->ftFace, FT_UInt(f->emWidth), FT_UInt(f->emHeight));
    return f->ftFace;
}

// Gives the cached glyph or renders it at the size now set on the face. The pointer stays good
// while the font lives, as an unordered_map does not move its elements when it grows.
const Glyph *glyphOf(QeWinFont *f, char32_t c) {
    auto it = f->glyphs.find(c);
    if (it != f->glyphs.end()) return &it->second;
    FT_Face face = f->ftFace;
    Glyph g{};
    // When loading fails the zeroed glyph is cached all the same: it draws nothing, has no advance
    // and is not tried again.
    if (face && FT_Load_Char(face, c, FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot s = face->glyph;
        // FreeType gives the advance in 64ths of a pixel; the shift makes it whole pixels, so pen
        // positions stay integers.
        g = {s->bitmap_left,       s->bitmap_top,       int(s->advance.x >> 6),
             int(s->bitmap.width), int(s->bitmap.rows), {}};
        g.coverage.resize(size_t(g.width) * size_t(g.rows));
        // Copied row by row because FreeType's rows are pitch bytes apart, which may be more than
        // the width, while coverage is packed.
        for (int y = 0; y < g.rows; ++y)
            std::memcpy(g.coverage.data() + size_t(y) * g.width,
                        s->bitmap.buffer + ptrdiff_t(y) * s->bitmap.pitch, size_t(g.width));
    }
    return &f->glyphs.emplace(c, std::move(g)).first->second;
}

// Works out the em size from the height and width asked for, then the metrics. logical, entry and
// ftFace must be set first.
void measure(QeWinFont *f) {
    FT_Face face = f->ftFace;
    const int cell = f->logical.lfHeight == 0 ? DEFAULT_CELL_HEIGHT : std::abs(f->logical.lfHeight);
    // With no face there is nothing to measure: the height is the cell asked for and the other
    // measures stay zero.
    if (!face) {
        f->emHeight = f->emWidth = cell;
        f->metrics.tmHeight = f->metrics.tmAscent = cell;
        return;
    }
    const double upem = face->units_per_EM, span = face->ascender - face->descender;
    // A negative height is the em size itself; a positive one is the whole cell, from descender to
    // ascender, and is scaled down. For a face of 1000 units an em and a span of 1250, a height of
    // 20 gives an em of 16, and -20 gives 20.
    f->emHeight = f->logical.lfHeight < 0 ? cell : std::max(1, int(cell * upem / span + 0.5));
    f->emWidth = f->emHeight;
    // A width asked for stretches the face until its "x" is about that wide. With an em of 16 and
    // a natural "x" of 8 pixels, lfWidth 4 gives an emWidth of 8. Width 0 keeps the natural shape.
    if (f->logical.lfWidth > 0 && FT_Load_Char(face, 'x', FT_LOAD_NO_SCALE) == 0) {
        const double natural = face->glyph->advance.x * f->emHeight / upem;
        if (natural > 0)
            f->emWidth = std::max(1, int(f->emHeight * f->logical.lfWidth / natural + 0.5));
    }
    // The size must be on the face before its scaled metrics are read and before "x" is rendered
    // below.
    sized(f);
    TEXTMETRICA &m = f->metrics;
    // Values in 64ths of a pixel, rounded up so that no part of a letter is lost: 833 gives 14.
    // FreeType's descender is negative below the base line, hence the sign change in the next
    // step.
    m.tmAscent = int((face->size->metrics.ascender + 63) >> 6);
    m.tmDescent = int((-face->size->metrics.descender + 63) >> 6);
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmInternalLeading = std::max(0, m.tmHeight - f->emHeight);
    m.tmExternalLeading = 0;
    m.tmMaxCharWidth = int((face->size->metrics.max_advance + 63) >> 6);
    m.tmAveCharWidth = glyphOf(f, 'x')->advance;
    m.tmWeight = f->entry->weight;
    m.tmDigitizedAspectX = m.tmDigitizedAspectY = 96;
    m.tmFirstChar = ' ';
    m.tmLastChar = char(0xFF);
    m.tmDefaultChar = '?';
    m.tmBreakChar = ' ';
    m.tmCharSet = f->logical.lfCharSet;
    m.tmPitchAndFamily = f->logical.lfPitchAndFamily;
}

// Builds the font object, falling back to the system face when the name is unknown, hidden, not
// installed or lacks the character set. Null comes only from lack of memory; a font whose file
// won't open is still made, with a null ftFace. Needs lib.lock held.
HFONT makeFont(const LOGFONTA &lf) {
    auto *obj = new (std::nothrow) QeGdiObj{};
    auto *f = new (std::nothrow) QeWinFont{};
    if (!obj || !f) {
        delete obj;
        delete f;
        return nullptr;
    }
    f->logical = lf;
    f->logical.lfFaceName[LF_FACESIZE - 1] = '\0';
    const std::string asked = nameInUtf8(f->logical.lfFaceName);
    f->entry = &faces[SYSTEM_FACE];
    // The reported name is set with the fallback and replaced on a match by the name as the caller
    // spelled it: "arial" is reported as "arial", an unknown name as "System".
    std::snprintf(f->face, sizeof f->face, "System");
    for (const FaceEntry &e : faces)
        if (sameName(asked, e.name) && available(e) && showsCharset(e, lf.lfCharSet)) {
            f->entry = &e;
            std::snprintf(f->face, sizeof f->face, "%s", f->logical.lfFaceName);
            break;
        }
    // Not checked for null, since the fallback row was taken without asking whether it is
    // available.
    f->ftFace = faceOf(f->entry->file);
    measure(f);
    obj->kind = QE_GDI_FONT;
    obj->font = f;
    return obj;
}

// Makes the system font on first need and keeps it; when that fails, the next call tries again.
// For callers that already hold the lock, where qeWinSystemFont would deadlock.
HFONT systemFont() {
    if (!lib.systemFont) {
        LOGFONTA lf{};
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "System");
        lib.systemFont = makeFont(lf);
        if (lib.systemFont) lib.systemFont->stock = true;
    }
    return lib.systemFont;
}

QeWinFont *fontOf(QeDC *dc) {
    if (dc->font && dc->font->font) return dc->font->font;
    HFONT system = systemFont();
    return system ? system->font : nullptr;
}

// Adds up whole-pixel advances without kerning, the same steps drawText's pen takes, so measured
// and drawn widths agree. The face must be sized for this font.
int extentOf(QeWinFont *f, const std::u32string &text) {
    int width = 0;
    for (char32_t c : text)
        width += glyphOf(f, c)->advance;
    return width;
}

// The text as it fits in width pixels: whole, or its longest beginning that
// fits with "..." after it (the dots alone when none does).
std::u32string fittedWithEllipsis(QeWinFont *f, const std::u32string &text, int width) {
    if (extentOf(f, text) <= width) return text;
    const std::u32string dots = U"...";
    // Room may be negative when not even the dots fit; nothing is kept then. With letters of 8
    // pixels, dots of 4 and a width of 40, room is 28, so three letters stay and the result is 36
    // wide.
    int room = width - extentOf(f, dots), used = 0;
    size_t kept = 0;
    while (kept < text.size() && used + glyphOf(f, text[kept])->advance <= room)
        used += glyphOf(f, text[kept++])->advance;
    return text.substr(0, kept) + dots;
}

// Mixes the three colour bytes in place, so a pixel has its channels in the same positions as a
// COLORREF; the top byte is set to 255. Black over a channel of 255 at coverage 128 gives 127.
uint32_t blend(uint32_t under, COLORREF over, unsigned coverage) {
    if (coverage == 255) return over | 0xFF000000u;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned a = under >> shift & 0xFF, b = over >> shift & 0xFF;
        out |= ((a * (255 - coverage) + b * coverage) / 255) << shift;
    }
    return out | 0xFF000000u;
}

// Draws decoded text with its top left at (x, y) of the context; under the lock.
void drawText(QeDC *dc, QeWinFont *f, int x, int y, const std::u32string &text) {
    int row = 0;
    // The row step comes back in pixels, not bytes, as it is added to a uint32_t pointer.
    uint32_t *pixels = qeWinTarget(dc, &row);
    if (!pixels || !f) return;
    sized(f);
    const RECT clip = qeWinClipOf(dc);
    // From here on coordinates are those of the target bitmap, the same as the clip's.
    const int ox = dc->originX + dc->viewport.x + x, oy = dc->originY + dc->viewport.y + y;
    const int baseline = oy + f->metrics.tmAscent;
    // The background is filled for the whole text before any glyph is drawn, so a glyph reaching
    // left of its pen position isn't wiped by its neighbour's background.
    if (dc->bkMode == OPAQUE) {
        RECT box = qeWinIntersect({ox, oy, ox + extentOf(f, text), oy + f->metrics.tmHeight}, clip);
        for (int py = box.top; py < box.bottom; ++py)
            std::fill(pixels + size_t(py) * row + box.left, pixels + size_t(py) * row + box.right,
                      dc->bk | 0xFF000000u);
    }
    int pen = ox;
    for (char32_t c : text) {
        const Glyph *g = glyphOf(f, c);
        const int gx = pen + g->left, gy = baseline - g->top;
        const RECT r = qeWinIntersect({gx, gy, gx + g->width, gy + g->rows}, clip);
        for (int py = r.top; py < r.bottom; ++py) {
            // Shifted back by gx so that cov can be indexed with the target's column: for a glyph
            // at gx 100, cov[102] is its column 2. The loop stays within r, which is cut to the
            // glyph's box.
            const uint8_t *cov = g->coverage.data() + size_t(py - gy) * g->width - gx;
            uint32_t *line = pixels + size_t(py) * row;
            for (int px = r.left; px < r.right; ++px)
                if (cov[px]) line[px] = blend(line[px], dc->text, cov[px]);
        }
        pen += g->advance;
    }
}

// A negative count means the text ends at its terminator. Otherwise it is a count of bytes, not
// characters, and is trusted to lie within the text.
size_t lengthOf(const char *text, int count) {
    return count < 0 ? std::strlen(text) : size_t(count);
}

} // namespace

// Takes no lock: EnumFontsA deletes fonts while holding it.
void qeWinFreeFont(QeWinFont *font) {
    delete font;
}

HFONT qeWinSystemFont() {
    std::lock_guard<std::mutex> hold(lib.lock);
    return systemFont();
}

// Must stay free of lib.lock, because decode calls it with the lock held.
unsigned GetACP() {
    const unsigned cp = codePage.load();
    return cp ? cp : qeAnsiCodePage();
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  unsigned italic, unsigned underline, unsigned strikeOut, unsigned charSet,
                  unsigned outPrecision, unsigned clipPrecision, unsigned quality,
                  unsigned pitchAndFamily, const char *face) {
    // Filled by position, so the order here must follow the fields of LOGFONTA.
    LOGFONTA lf{height,
                width,
                escapement,
                orientation,
                weight,
                uint8_t(italic),
                uint8_t(underline),
                uint8_t(strikeOut),
                uint8_t(charSet),
                uint8_t(outPrecision),
                uint8_t(clipPrecision),
                uint8_t(quality),
                uint8_t(pitchAndFamily),
                {}};
    // A null face leaves the name empty, which matches no row and so gives the system face. A
    // longer name is cut to fit.
    if (face) std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
    return CreateFontIndirectA(&lf);
}

HFONT CreateFontIndirectA(const LOGFONTA *font) {
    if (!font) return nullptr;
    std::lock_guard<std::mutex> hold(lib.lock);
    return makeFont(*font);
}

int GetTextFaceA(QeDC *dc, int size, char *face) {
    if (!dc || !face || size < 1) return 0;
    std::lock_guard<std::mutex> hold(lib.lock);
    QeWinFont *f = fontOf(dc);
    // A name too long for the buffer is cut, and the result counts what was copied, without the
    // terminator.
    std::snprintf(face, size_t(size), "%s", f ? f->face : "System");
    return int(std::strlen(face));
}

int GetTextMetricsA(QeDC *dc, TEXTMETRICA *metrics) {
    if (!dc || !metrics) return 0;
    std::lock_guard<std::mutex> hold(lib.lock);
    QeWinFont *f = fontOf(dc);
    if (!f) return 0;
    *metrics = f->metrics;
    return 1;
}

int GetTextExtentPoint32A(QeDC *dc, const char *text, int count, SIZE *size) {
    if (!dc || !text || !size) return 0;
    std::lock_guard<std::mutex> hold(lib.lock);
    QeWinFont *f = fontOf(dc);
    if (!f) return 0;
    // Needed even for measuring, since glyphs not yet cached are rendered here.
    sized(f);
    *size = {extentOf(f, decode(text, lengthOf(text, count))), f->metrics.tmHeight};
    return 1;
}

int GetTextExtentExPointA(QeDC *dc, const char *text, int count, int maxExtent, int *fit, int *dx,
                          SIZE *size) {
    // Widths of the single characters are not supplied, so a call that asks for them through dx
    // fails.
    if (!dc || !text || !fit || dx) return 0;
    // No lock is taken here, because GetTextExtentPoint32A takes it for each measurement.
    const int n = int(lengthOf(text, count));
    // Halving over the prefixes: no glyph is narrower than a pixel, so no
    // prefix longer than maxExtent characters is measured.
    int lo = 0, hi = std::min(n, std::max(maxExtent, 0));
    SIZE s{};
    while (lo < hi) {
        // Rounded up so the range always shrinks: with lo 3 and hi 4, mid is 4 and either branch
        // ends the loop, while rounding down would give 3 and repeat for ever.
        const int mid = (lo + hi + 1) / 2;
        if (!GetTextExtentPoint32A(dc, text, mid, &s)) return 0;
        if (s.cx <= maxExtent)
            lo = mid;
        else
            hi = mid - 1;
    }
    *fit = lo;
    // The size is that of the beginning that fits, not of the whole text.
    if (size && !GetTextExtentPoint32A(dc, text, lo, size)) return 0;
    return 1;
}

int EnumFontsA(QeDC *dc, const char *face, FONTENUMPROCA proc, LPARAM data) {
    if (!proc) return 0;
    struct Found {
        LOGFONTA logical;
        TEXTMETRICA metrics;
    };
    // The fonts are gathered under the lock and reported after it is released, so the callback may
    // itself create or measure fonts without deadlock.
    std::vector<Found> found;
    {
        std::lock_guard<std::mutex> hold(lib.lock);
        const std::string asked = face ? nameInUtf8(face) : "";
        for (const FaceEntry &e : faces) {
            if (!available(e) || (face && !sameName(asked, e.name))) continue;
            LOGFONTA lf{};
            lf.lfCharSet = (e.charsets & CHARSET_SHIFTJIS) ? SHIFTJIS_CHARSET : ANSI_CHARSET;
            // The name as the "A" calls read it; a name the code page can't hold is left out.
            if (face) {
                std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
            } else {
                bool plain = std::all_of(e.name, e.name + std::strlen(e.name), [](char c) {
                    return static_cast<unsigned char>(c) < 0x80;
                });
                if (!plain) continue;
                std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", e.name);
            }
            // A temporary font, made just for its metrics. The height is left at 0, so they are
            // those of the default cell.
            HFONT font = makeFont(lf);
            if (!font) continue;
            found.push_back({lf, font->font->metrics});
            DeleteObject(font);
        }
    }
    (void)dc;
    // The result when no font was found; otherwise it is the callback's last answer, and 0 from it
    // ends the listing.
    int answer = 1;
    for (const Found &f : found) {
        answer = proc(&f.logical, &f.metrics, 4 /* TRUETYPE_FONTTYPE */, data);
        if (!answer) break;
    }
    return answer;
}

int TextOutA(QeDC *dc, int x, int y, const char *text, int count) {
    if (!dc || !text) return 0;
    std::lock_guard<std::mutex> hold(lib.lock);
    QeWinFont *f = fontOf(dc);
    if (!f) return 0;
    const std::u32string wide = decode(text, lengthOf(text, count));
    // With TA_UPDATECP the x and y given are ignored: text starts at the context's current
    // position, which then moves right by the text's width, so successive calls join up.
    if (dc->align & TA_UPDATECP) {
        x = dc->pos.x;
        y = dc->pos.y;
        sized(f);
        dc->pos.x += extentOf(f, wide);
    }
    drawText(dc, f, x, y, wide);
    return 1;
}

int IsDBCSLeadByte(uint8_t byte) {
    return qeIsLeadByte(GetACP(), byte);
}

unsigned SetTextAlign(QeDC *dc, unsigned align) {
    if (!dc) return 0;
    const unsigned old = dc->align;
    dc->align = align;
    return old;
}

unsigned GetTextAlign(QeDC *dc) {
    return dc ? dc->align : 0;
}

int GetObjectA(HGDIOBJ object, int size, void *buffer) {
    // A buffer smaller than a whole LOGFONTA gets nothing, not a partial copy.
    if (!object || object->kind != QE_GDI_FONT || !object->font || !buffer ||
        size < int(sizeof(LOGFONTA)))
        return 0;
    std::lock_guard<std::mutex> hold(lib.lock);
    LOGFONTA out = object->font->logical;
    // The name given back is the reported face, so a font that fell back says "System" and not
    // what was asked for.
    std::memcpy(out.lfFaceName, object->font->face, sizeof out.lfFaceName);
    std::memcpy(buffer, &out, sizeof out);
    return int(sizeof out);
}

int DrawTextA(QeDC *dc, const char *text, int count, RECT *rect, unsigned flags) {
    if (!dc || !text || !rect) return 0;
    std::lock_guard<std::mutex> hold(lib.lock);
    QeWinFont *f = fontOf(dc);
    if (!f || !f->ftFace) return 0;
    sized(f);
    std::u32string wide = decode(text, lengthOf(text, count));
    // Shortened before it is placed, so that centring and right alignment use the width really
    // drawn.
    if (flags & DT_END_ELLIPSIS) wide = fittedWithEllipsis(f, wide, rect->right - rect->left);
    int x = rect->left, y = rect->top;
    // A text of 40 pixels in a rectangle of 100 starts 30 in. One wider than the rectangle starts
    // left of it by half the excess. DT_RIGHT overrides DT_CENTER when both are set.
    if (flags & DT_CENTER) x += (rect->right - rect->left - extentOf(f, wide)) / 2;
    if (flags & DT_RIGHT) x = rect->right - extentOf(f, wide);
    if (flags & DT_VCENTER) y += (rect->bottom - rect->top - f->metrics.tmHeight) / 2;
    drawText(dc, f, x, y, wide);
    // The height of one line: the text is drawn as a single line, with no breaking.
    return f->metrics.tmHeight;
}

// ---- the driver's part ----

void qeWinDriverHideFace(const char *face, int hidden) {
    if (!face) return;
    std::lock_guard<std::mutex> hold(lib.lock);
    // Affects later matching and listing; fonts already made keep their face.
    hidden ? (void)lib.hidden.insert(face) : (void)lib.hidden.erase(face);
}

void qeWinDriverSetCodePage(unsigned cp) {
    // Decoders are kept per code page, so a change takes effect at the next decode with nothing to
    // reset. Fonts already made keep their reported name in the bytes of the old page.
    codePage = cp;
}
