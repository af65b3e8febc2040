// Tests of the outline font interface: the faces served, their figures and
// the outlines with their pieces.
#include "glyph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <memory>

namespace {

// GlyphFont is only declared in the header, so the default deleter could not destroy it here.
// unique_ptr skips the deleter when it holds null, so a failed open simply gives an empty Font.
struct FontCloser {
    void operator()(GlyphFont *f) const { glyphCloseFont(f); }
};
using Font = std::unique_ptr<GlyphFont, FontCloser>;

// The default weight of 400 is under the bold threshold of 600, so a bare face name gives the
// regular style.
Font open(const char *face, int weight = 400, int italic = 0) {
    return Font(glyphOpenFont(face, weight, italic));
}

// The outline owns its points, so it stays valid after the font closes on return. A failed load is
// recorded without stopping the test and leaves the outline empty, so callers that index contours
// check the count first.
GlyphOutline outlineOf(const char *face, int c) {
    Font f = open(face);
    GlyphOutline o{};
    EXPECT_EQ(glyphGetOutline(f.get(), c, &o), 0) << face << " " << char(c);
    return o;
}

// A range of one character writes one element, so a single integer can stand in for the array.
int32_t advanceOf(GlyphFont *f, int c) {
    int32_t a = -1;
    EXPECT_EQ(glyphGetAdvances(f, c, c, &a), 0);
    return a;
}

// The box around a contour's points, controls included.
struct Box {
    int32_t x0, y0, x1, y1; // corners
};
// Starts as a box of no size at the start point and grows with each point. Controls may lie off
// the outline, so the box can be larger than the drawn shape.
Box boxOf(const GlyphContour &c) {
    Box b{c.start.x, c.start.y, c.start.x, c.start.y};
    for (const GlyphCurve &curve : c.curves)
        for (const GlyphPoint &p : curve.points)
            b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x),
                 std::max(b.y1, p.y)};
    return b;
}

} // namespace

TEST(Glyph, EachFamilyOpensInFourDistinctStylesAndOthersDoNot) {
    for (const char *face : {"Times New Roman", "Arial", "Courier New"}) {
        Font plain = open(face), bold = open(face, 700), italic = open(face, 400, 1),
             boldItalic = open(face, 700, 1);
        ASSERT_TRUE(plain && bold && italic && boldItalic) << face;
        GlyphOutline a{}, b{};
        ASSERT_EQ(glyphGetOutline(plain.get(), 'l', &a), 0);
        ASSERT_EQ(glyphGetOutline(italic.get(), 'l', &b), 0);
        EXPECT_NE(a.contours[0].start.x, b.contours[0].start.x) << face << ": italic slants";
        // Bold keeps the same advance in the fixed-pitch face, so widths cannot tell its styles
        // apart.
        if (std::string(face) != "Courier New") {
            EXPECT_GT(advanceOf(bold.get(), 'm'), advanceOf(plain.get(), 'm')) << face;
        }
    }
    EXPECT_EQ(open("Helvetica"), nullptr);
    EXPECT_EQ(open(nullptr), nullptr);
}

TEST(Glyph, MetricsAndAdvancesAreInFontUnits) {
    Font serif = open("Times New Roman");
    GlyphMetrics m{};
    ASSERT_EQ(glyphGetMetrics(serif.get(), &m), 0);
    EXPECT_EQ(m.emSquare, 2048);
    EXPECT_GT(m.ascent, m.emSquare / 2);
    EXPECT_LT(m.descent, 0);
    EXPECT_LT(advanceOf(serif.get(), 'i'), advanceOf(serif.get(), 'W'));
    // The typewriter family gives every printable character the same advance.
    Font mono = open("Courier New");
    // Both ends of the range count: 126 - 32 + 1 = 95, with character 126 landing in the last
    // element.
    int32_t all[95];
    ASSERT_EQ(glyphGetAdvances(mono.get(), 32, 126, all), 0);
    for (int32_t a : all)
        EXPECT_EQ(a, all[0]);
    EXPECT_EQ(glyphGetAdvances(mono.get(), 40, 32, all), -1);
    EXPECT_EQ(glyphGetMetrics(nullptr, &m), -1);
}

TEST(Glyph, OutlinesComeAsLineAndSplineRecordsThatClose) {
    // Sans "I" is a bar: one contour of straight lines, four corners.
    GlyphOutline bar = outlineOf("Arial", 'I');
    ASSERT_EQ(bar.contours.size(), 1u);
    // Records hold only the points after their start, so the start is counted here: 1 + 3 = 4. The
    // closing line is implied and adds no point.
    size_t corners = 1;
    for (const GlyphCurve &c : bar.contours[0].curves) {
        EXPECT_EQ(c.type, GLYPH_CURVE_LINE);
        corners += c.points.size();
    }
    EXPECT_EQ(corners, 4u);
    // "o" is all curves; a spline record whose run reaches the contour's end
    // ends at the start, so every contour closes on itself.
    for (const GlyphContour &c : outlineOf("Arial", 'o').contours) {
        bool spline = false;
        for (const GlyphCurve &curve : c.curves)
            spline |= curve.type == GLYPH_CURVE_QSPLINE;
        EXPECT_TRUE(spline);
        const GlyphCurve &lastCurve = c.curves.back();
        // A contour that ends in a line record stops at its last on-curve point and closes
        // implicitly, so only a final spline must repeat the start.
        if (lastCurve.type == GLYPH_CURVE_QSPLINE) {
            EXPECT_EQ(lastCurve.points.back().x, c.start.x);
            EXPECT_EQ(lastCurve.points.back().y, c.start.y);
        }
    }
    EXPECT_TRUE(outlineOf("Arial", ' ').contours.empty());
}

TEST(Glyph, HolesFollowTheirOuterContourAndOuterContoursBeginPieces) {
    // Contours less pieces gives the holes: '%' has 5 contours in 3 pieces, so 2 are holes.
    struct Case {
        const char *face;
        int c;
        size_t contours;
        int pieces;
    } cases[] = {
        {"Arial", 'i', 2, 2},           {"Arial", 'o', 2, 1},       {"Arial", '%', 5, 3},
        {"Times New Roman", '%', 5, 3}, {"Courier New", '%', 5, 3}, {"Arial", '8', 3, 1},
        {"Times New Roman", ':', 2, 2}, {"Arial", 'B', 3, 1},       {"Courier New", 'j', 2, 2},
    };
    for (const Case &k : cases) {
        GlyphOutline o = outlineOf(k.face, k.c);
        ASSERT_EQ(o.contours.size(), k.contours) << k.face << " " << char(k.c);
        // The mask has a bit for each piece after the first, so two bits set mean three pieces.
        EXPECT_EQ(std::popcount(o.pieceMask) + 1, k.pieces) << k.face << " " << char(k.c);
        // With 5 contours only bits 0 to 3 may be set, so shifting by 4 must leave nothing.
        EXPECT_EQ(o.pieceMask >> (k.contours - 1), 0u) << "no piece after the last contour";
    }
    // Each hole lies within the outer contour that its piece began with.
    for (int c : {'%', '8', 'B', 'o'}) {
        GlyphOutline o = outlineOf("Arial", c);
        Box outer{};
        for (size_t i = 0; i < o.contours.size(); ++i) {
            const Box b = boxOf(o.contours[i]);
            // Bit i - 1 tells whether contour i begins a piece. Contour 0 has no such bit and must
            // be tested first, as i - 1 would wrap around.
            if (i == 0 || (o.pieceMask >> (i - 1) & 1)) {
                outer = b;
                continue;
            }
            EXPECT_TRUE(b.x0 > outer.x0 && b.x1 < outer.x1 && b.y0 > outer.y0 && b.y1 < outer.y1)
                << char(c) << " contour " << i;
        }
    }
}
