// qewtfont.cpp: the kit's fonts.
#include "qewtfont.h"

#include "msgtable.h"

#include <cstring>

namespace {

enum { JAPANESE = 1000 }; // the message language of Japanese users

// A font of the face and set, kept only when the context reports that face.
HFONT tryFace(QeDC *dc, const char *face, unsigned charSet, int height, int width) {
    if (!face || !dc) return nullptr;
    // CreateFontA succeeds even for a face that is not installed, because Windows substitutes
    // another. Only the name read back from the context tells them apart, and the comparison is
    // case-sensitive.
    HFONT font = CreateFontA(height, width, 0, 0, 0, 0, 0, 0, charSet, 0, 0, 0, 0, face);
    if (!font) return nullptr;
    HGDIOBJ old = SelectObject(dc, font);
    char got[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof got, got);
    // The font must be out of the context before it can be deleted.
    SelectObject(dc, old ? old : GetStockObject(SYSTEM_FONT));
    if (std::strcmp(got, face) == 0) return font;
    DeleteObject(font);
    return nullptr;
}

} // namespace

int qeUFcreateFontWT(HWND window, HFONT *font, const char *firstFace, const char *secondFace,
                     int height, int width) {
    if (!font) return -1;
    uint32_t pixel = 0;
    QeDC *dc = window ? GetDC(window) : qeWinCreatePixelDC(&pixel, 1, 1, 1);
    HFONT made = nullptr;
    if (qeGFgetMessageLanguage() == JAPANESE)
        made = tryFace(dc, firstFace, SHIFTJIS_CHARSET, height, width);
    // A Japanese user without the first face also falls through to here.
    if (!made) made = tryFace(dc, secondFace, ANSI_CHARSET, height, width);
    // The last resort is taken as it comes, with no check of the face.
    if (!made)
        made = CreateFontA(height, width, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "System");
    window ? (void)ReleaseDC(window, dc) : qeWinDeletePixelDC(dc);
    *font = made;
    return made ? 0 : -1;
}
