// rfascii.h: the glyph caches of text: every printable ASCII character of a
// font family and style as a clump of flat polygons, built from the font's
// outlines on first use, with its advance; and the text height and string
// widths the text builder and the text box measure with.
//
// Glyph geometry and metrics are in font units divided by 90; sizes in text
// units come from multiplying by the font size and dividing by the em square.
#pragma once

#include "rw.h"

#include <cstdint>

struct QeAsciiText;
struct QeFontStyle;

// A new copy of the character's glyph clump (owned by the caller; clump may
// be null to ask for none), its advance and the font's em square (each may be
// null). Characters outside 32-126 give "?". 0, or -1 after a fatal error.
int qeRFGetAsciiCharClump(int character, const QeFontStyle *font, RwClump **clump, float *advance,
                          int32_t *emSquare);
// The text's line top and bottom (size * ascent / em, size * descent / em);
// 0, also after "No data in Text" for a text without strings; -1 when the
// font cannot be had.
int qeRFGetAsciiTextHeight(QeAsciiText *text, float *top, float *bottom);
// The width of the string in the text's font: 0, or -1 for a text without
// strings or a character that fails.
int qeRFGetAsciiStringWidth(QeAsciiText *text, const char *string, float *width);
// Forgets every cached clump and the font metrics; the renderer runs it when
// it opens, since the clumps belonged to its previous opening.
void qeRFclearAsciiCaches();
// Nothing to do when the renderer closes: its clumps go with it.
void qeRFcloseAscii();
// Gives the text box its height and line widths from these caches.
void qeRFregisterTextMetrics();
// How many glyphs of the family (0-2) and style (1, 4, 8, 12) are built.
int qeRFcountCachedGlyphs(int family, int style);
