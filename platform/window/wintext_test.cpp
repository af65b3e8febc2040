// Tests of fonts and text: faces by name with "System" for a missing one,
// measures that follow the height asked for, text that inks only within its
// extent, the code page of the "A" calls; and the contexts text is drawn
// through (bare pixels, viewport origin, clip regions).
#include "windriver.h"
#include "window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A context over a black picture of its own.
struct Picture {
    int width, height;
    std::vector<uint32_t> pixels;
    QeDC *dc;
    // The vector is sized before the body hands its address to the context, with w as the length
    // of a row too. The context draws straight into it, so pixels must not be resized while dc
    // lives.
    Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0) {
        dc = qeWinCreatePixelDC(pixels.data(), w, h, w);
    }
    ~Picture() { qeWinDeletePixelDC(dc); }
    // Drops the top byte, so that comparisons see only the 24 bits of colour. The point must lie
    // inside the picture.
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x] & 0xFFFFFF; }
    // The box around every pixel that is not black; empty when none.
    RECT inked() const {
        // Starts inside out, so that the first inked pixel sets all four edges: in a 10 by 10
        // picture, ink at (3, 4) turns {10, 10, 0, 0} into {3, 4, 4, 5}. Without ink, left stays
        // greater than right, which the checks of left < right rely on.
        RECT r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y)) {
                    r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                         std::max(r.bottom, y + 1)};
                }
        return r;
    }
};

std::string faceOf(QeDC *dc, HFONT font) {
    SelectObject(dc, font);
    char face[LF_FACESIZE];
    GetTextFaceA(dc, sizeof face, face);
    // Selecting the stock font takes the caller's font out of the context, so that it can be
    // deleted right after this call.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    return face;
}

bool installed(const char *file) {
    return access(file, R_OK) == 0;
}

// Bytes to be read in code page 932: the tests set that page before they create a font by this
// name.
const char *const msPGothic = "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

TEST(Fonts, FacesByNameWithSystemForOneMissing) {
    Picture p(10, 10);
    struct Case {
        const char *face;  // asked for
        unsigned charSet;  // with this character set
        const char *reads; // what GetTextFaceA says
    };
    // A face that is found reads back in the spelling asked for, so "arial" stays in small
    // letters. An unknown name, an empty one and a face without the character set all read
    // "System".
    const Case cases[] = {
        {"Arial", ANSI_CHARSET, "Arial"},       {"arial", DEFAULT_CHARSET, "arial"},
        {"FixedSys", ANSI_CHARSET, "FixedSys"}, {"Helvetica Nowhere", ANSI_CHARSET, "System"},
        {"Arial", SHIFTJIS_CHARSET, "System"}, // no Japanese characters in it
        {"", ANSI_CHARSET, "System"},
    };
    for (const Case &c : cases) {
        HFONT f = CreateFontA(14, 0, 0, 0, 0, 0, 0, 0, c.charSet, 0, 0, 0, 0, c.face);
        // Even a face that is missing makes a font; the substitution shows only in the name read
        // back.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(faceOf(p.dc, f), c.reads) << c.face;
        DeleteObject(f);
    }
    char face[LF_FACESIZE];
    GetTextFaceA(p.dc, sizeof face, face);
    EXPECT_STREQ(face, "System") << "a context's font before one is selected";

    // The skip stands after the checks that need no Japanese font, so those still run where the
    // fonts are not installed.
    if (!installed("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"))
        GTEST_SKIP() << "the IPA Gothic fonts are not installed (tools/deps.sh)";
    // The page belongs to the driver and not to this context, so the test puts 1252 back at its
    // end for the tests that follow.
    qeWinDriverSetCodePage(932);
    HFONT jp = CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, msPGothic);
    EXPECT_EQ(faceOf(p.dc, jp), msPGothic);
    DeleteObject(jp);
    qeWinDriverHideFace("ＭＳ Ｐゴシック", 1);
    // A new font is created once the face is hidden, so that its name is looked up in that state.
    jp = CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, msPGothic);
    EXPECT_EQ(faceOf(p.dc, jp), "System") << "a hidden face is missing";
    DeleteObject(jp);
    qeWinDriverHideFace("ＭＳ Ｐゴシック", 0);
    qeWinDriverSetCodePage(1252);
}

TEST(Fonts, MeasuresFollowTheHeightAskedFor) {
    Picture p(10, 10);
    struct Case {
        int height; // asked for
        int low;    // tmHeight at least
        int high;   // and at most
    };
    // A positive height asks for the whole cell, so 20 must give 19 to 21. A negative one asks for
    // the letters without their internal leading, so -20 gives a taller cell, 21 to 26. Zero
    // leaves the size to the default, 15 to 17 here.
    const Case cases[] = {{20, 19, 21}, {-20, 21, 26}, {0, 15, 17}, {12, 11, 13}};
    for (const Case &c : cases) {
        HFONT f = CreateFontA(c.height, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        SelectObject(p.dc, f);
        TEXTMETRICA m{};
        ASSERT_EQ(GetTextMetricsA(p.dc, &m), 1);
        EXPECT_GE(m.tmHeight, c.low) << c.height;
        EXPECT_LE(m.tmHeight, c.high) << c.height;
        EXPECT_EQ(m.tmAscent + m.tmDescent, m.tmHeight);
        SIZE s{};
        GetTextExtentPoint32A(p.dc, "MMMM", 4, &s);
        SIZE one{};
        // A length of -1 measures up to the terminator; four letters must then be exactly four
        // times as wide as this one.
        GetTextExtentPoint32A(p.dc, "M", -1, &one);
        EXPECT_EQ(s.cx, 4 * one.cx);
        EXPECT_EQ(s.cy, m.tmHeight);
        SelectObject(p.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
    // A width asked for narrows the letters.
    HFONT wide = CreateFontA(20, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HFONT narrow = CreateFontA(20, 4, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    TEXTMETRICA a{}, b{};
    SelectObject(p.dc, wide);
    GetTextMetricsA(p.dc, &a);
    SelectObject(p.dc, narrow);
    GetTextMetricsA(p.dc, &b);
    SelectObject(p.dc, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(b.tmAveCharWidth, 4);
    // The natural average must be above 4, or the narrow font would not show that the width asked
    // for had an effect.
    EXPECT_GT(a.tmAveCharWidth, 4);
    DeleteObject(wide);
    DeleteObject(narrow);
}

TEST(Fonts, TextInksWithinItsExtentInTheTextColour) {
    Picture p(120, 40);
    HFONT f = CreateFontA(16, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(p.dc, f);
    SetTextColor(p.dc, 0x00FF00);
    // Transparent text leaves the ground black, so that inked() finds the letters alone.
    SetBkMode(p.dc, TRANSPARENT);
    SIZE s{};
    GetTextExtentPoint32A(p.dc, "Hello", 5, &s);
    ASSERT_EQ(TextOutA(p.dc, 10, 5, "Hello", 5), 1);
    RECT ink = p.inked();
    EXPECT_LT(ink.left, ink.right) << "something was drawn";
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 5);
    // The right edge of the ink lies one past its last pixel, so it may equal the end of the
    // extent.
    EXPECT_LE(ink.right, 10 + s.cx);
    EXPECT_LE(ink.bottom, 5 + s.cy);
    // The mask keeps the red and blue bits. Soft edges may be a darker green, but nothing may tint
    // them.
    for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left; x < ink.right; ++x)
            EXPECT_EQ(p.at(x, y) & 0xFF00FF, 0u) << "only green, blended over black";
    // Opaque text fills its whole extent with the background colour.
    SetBkMode(p.dc, OPAQUE);
    SetBkColor(p.dc, 0x0000FF);
    TextOutA(p.dc, 10, 5, "Hello", 5);
    EXPECT_EQ(p.at(10, 5), 0x0000FFu);
    // The last pixel of the extent is filled, and the first one past it, at 10 + s.cx, stays
    // black.
    EXPECT_EQ(p.at(10 + s.cx - 1, 5 + s.cy - 1), 0x0000FFu);
    EXPECT_EQ(p.at(10 + s.cx, 5), 0u);
    SelectObject(p.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

// A line too wide for its rectangle, drawn with DT_END_ELLIPSIS, is its
// longest beginning that fits with "..." after it, inked within the
// rectangle; a line that fits is drawn whole, as without the flag.
TEST(Fonts, ALineTooWideEndsWithAnEllipsisWithinItsRectangle) {
    HFONT f = CreateFontA(16, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    auto draw = [&](const std::string &text, int right, unsigned flags) {
        // Held by pointer, since a copied Picture would share dc and delete the context twice.
        // Each drawing gets a fresh black picture, so that whole pictures can be compared.
        auto p = std::make_unique<Picture>(300, 30);
        SelectObject(p->dc, f);
        SetTextColor(p->dc, 0xFFFFFF);
        SetBkMode(p->dc, TRANSPARENT);
        RECT r{5, 5, right, 25};
        DrawTextA(p->dc, text.c_str(), -1, &r, flags);
        return p;
    };
    const std::string line = "A view from the far end of the hall";
    const int right = 120;
    // What fits, measured as a caller would.
    auto extent = [&](const std::string &text) {
        // One pixel is enough, as measuring draws nothing.
        Picture m(1, 1);
        SelectObject(m.dc, f);
        SIZE s{};
        GetTextExtentPoint32A(m.dc, text.c_str(), int(text.size()), &s);
        return int(s.cx);
    };
    std::string fits = line;
    // Takes letters off the end until the rest and "..." fit in 115 pixels, the rectangle running
    // from 5 to 120. One byte is one letter in this line, so pop_back never splits a character.
    while (!fits.empty() && extent(fits + "...") > right - 5)
        fits.pop_back();
    // The line must have lost letters, or the comparison below would not show a cut.
    ASSERT_LT(fits.size(), line.size());
    const auto cut = draw(line, right, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ(cut->pixels, draw(fits + "...", right, DT_SINGLELINE)->pixels);
    EXPECT_LE(cut->inked().right, right);
    const auto whole = draw("A view", right, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ(whole->pixels, draw("A view", right, DT_SINGLELINE)->pixels);
    DeleteObject(f);
}

TEST(Fonts, TextIsReadInTheCodePageOfTheACalls) {
    Picture p(60, 30);
    // Set here rather than assumed, so that the test does not depend on the ones run before it.
    qeWinDriverSetCodePage(1252);
    EXPECT_EQ(GetACP(), 1252u);
    SIZE euro{}, unknown{};
    GetTextExtentPoint32A(p.dc, "\x80", 1, &euro); // the euro sign in 1252
    EXPECT_GT(euro.cx, 0);
    if (installed("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf")) {
        qeWinDriverSetCodePage(932);
        HFONT jp = CreateFontA(16, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, msPGothic);
        SelectObject(p.dc, jp);
        SIZE a{};
        GetTextExtentPoint32A(p.dc, "\x82\xa0", 2, &a); // one hiragana letter in two bytes
        SIZE two{};
        // Also two bytes, but two letters: the comparison tells reading by character from reading
        // by byte.
        GetTextExtentPoint32A(p.dc, "aa", 2, &two);
        EXPECT_GT(a.cx, 0);
        EXPECT_NE(a.cx, two.cx) << "two bytes read as one wide letter";
        TextOutA(p.dc, 0, 0, "\x82\xa0", 2);
        EXPECT_LT(p.inked().left, p.inked().right);
        SelectObject(p.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(jp);
        qeWinDriverSetCodePage(1252);
    }
    (void)unknown;
}

TEST(Fonts, EnumeratingListsTheFacesThatShowTheirNames) {
    std::vector<std::string> names;
    // It captures nothing, so that it converts to a plain function pointer; the vector travels
    // through the LPARAM instead. Returning 1 asks for the next face.
    auto collect = [](const LOGFONTA *f, const TEXTMETRICA *, unsigned, LPARAM data) {
        reinterpret_cast<std::vector<std::string> *>(data)->push_back(f->lfFaceName);
        return 1;
    };
    EnumFontsA(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&names));
    for (const char *face : {"Arial", "FixedSys", "System"})
        EXPECT_NE(std::find(names.begin(), names.end(), face), names.end()) << face;
    names.clear();
    // A name that matches nothing is no failure: the call returns 1 without calling back.
    EXPECT_EQ(EnumFontsA(nullptr, "Nowhere", collect, reinterpret_cast<LPARAM>(&names)), 1);
    EXPECT_TRUE(names.empty());
}

TEST(Contexts, ViewportOriginAndClipRegionPlaceAndBoundDrawing) {
    Picture p(40, 30);
    POINT old{};
    // Moves the point (0, 0) of later drawing to pixel (10, 5) and keeps the former origin for
    // putting back.
    SetViewportOrgEx(p.dc, 10, 5, &old);
    EXPECT_EQ(old.x, 0);
    HRGN clip = CreateRectRgn(10, 5, 20, 15); // the context's window coordinates
    SelectClipRgn(p.dc, clip);
    DeleteObject(clip); // the context keeps its own copy
    // Reaches past the picture on every side under both origins, so that only the clip region or
    // the picture bounds the fill.
    RECT all{-100, -100, 100, 100};
    FillRect(p.dc, &all, 0x112233);
    EXPECT_EQ(p.at(10, 5), 0x112233u);
    EXPECT_EQ(p.at(19, 14), 0x112233u);
    // The region's right edge is outside it: column 19 is painted, column 20 is not.
    EXPECT_EQ(p.at(20, 14), 0u);
    EXPECT_EQ(p.at(9, 5), 0u);
    RECT box{};
    EXPECT_EQ(GetClipBox(p.dc, &box), SIMPLEREGION);
    // The region spans columns 10 to 20 of the picture; less the origin's 10, that reads as 0 to
    // 10.
    EXPECT_EQ(box.left, 0) << "in the viewport's coordinates";
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(GetPixel(p.dc, 0, 0), 0x112233u);
    SelectClipRgn(p.dc, nullptr);
    SetViewportOrgEx(p.dc, old.x, old.y, nullptr);
    FillRect(p.dc, &all, 0x445566);
    // This corner lies outside the former region, so it takes the colour only if the null region
    // lifted the clip.
    EXPECT_EQ(p.at(39, 29), 0x445566u);
    HBRUSH brush = CreateSolidBrush(0x0000FF);
    EXPECT_EQ(qeWinBrushColour(brush), 0x0000FFu);
    DeleteObject(brush);
    EXPECT_EQ(DeleteObject(GetStockObject(BLACK_BRUSH)), 1) << "stock objects stay";
}

} // namespace
