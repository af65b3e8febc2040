// rfascii_test.cpp: glyph clumps of the text families, their caches, and the
// text height and widths.
#include "rfascii.h"

#include "qeleaf.h"
#include "rfframe.h"
#include "rfworld_fake.h"

#include <gtest/gtest.h>

namespace {

// A text record over the given lines (not owned) in a family and style.
struct Text {
    std::vector<char *> lines;
    QeAsciiText leaf{};
    Text(std::initializer_list<const char *> strings, int family = 0, int style = 1,
         float size = 1) {
        for (const char *s : strings)
            lines.push_back(const_cast<char *>(s));
        leaf.type = QE_LEAF_ASCII_TEXT;
        leaf.font = {size, family, style, 1, 1, 1, nullptr, {}, 1};
        leaf.strings.count = int32_t(lines.size());
        leaf.strings.values = lines.empty() ? nullptr : lines.data();
    }
};

// The polygon and vertex counts of the character's clump.
struct Shape {
    int polygons;  // polygons of the glyph
    int vertices;  // vertices of the glyph
    float advance; // advance / 90
    bool operator==(const Shape &) const = default;
};

Shape shapeOf(int c, int family = 0, int style = 1) {
    QeFontStyle font{1, family, style, 1, 1, 1, nullptr, {}, 1};
    RwClump *clump = nullptr;
    float advance = 0;
    int32_t em = 0;
    EXPECT_EQ(qeRFGetAsciiCharClump(c, &font, &clump, &advance, &em), 0) << c;
    EXPECT_EQ(em, 2048);
    if (!clump) return {-1, -1, 0};
    Shape s{RwGetClumpNumPolygons(clump), RwGetClumpNumVertices(clump), advance};
    RwDestroyClump(clump);
    return s;
}

// The boxes shown so far (their numbered texts live in the installation).
size_t boxes(const FakeRenderWorld &r) {
    return r.w.fe.boxes.size();
}

} // namespace

TEST(AsciiGlyph, PiecesOfTheGlyphsBecomePolygons) {
    FakeRenderWorld r;
    struct Case {
        int c, family, polygons;
    } cases[] = {{'i', 1, 2}, {'o', 1, 1}, {'%', 1, 3}, {'i', 0, 2}, {'%', 0, 3},
                 {'%', 2, 3}, {'B', 0, 1}, {':', 2, 2}, {' ', 0, 0}};
    for (const Case &k : cases)
        EXPECT_EQ(shapeOf(k.c, k.family).polygons, k.polygons) << char(k.c) << " in " << k.family;
    // "o" is one polygon that runs round the outside and, over a bridge, the hole.
    const Shape o = shapeOf('o', 1);
    EXPECT_GT(o.vertices, 20);
    EXPECT_GT(o.advance, 0);
}

TEST(AsciiGlyph, CharactersWithoutAGlyphDrawAsQuestionMark) {
    FakeRenderWorld r;
    const Shape question = shapeOf('?');
    for (int c : {0, 10, 31, 127, 128, 200, -56, 0x263A})
        EXPECT_EQ(shapeOf(c), question) << c;
    EXPECT_NE(shapeOf('!'), question);
}

TEST(AsciiGlyph, AFamilyAndStyleIsBuiltOnceAndAgainAfterTheRendererReopens) {
    FakeObjWorld w;
    qeRenderInitViewer();
    EXPECT_EQ(qeRFcountCachedGlyphs(1, 4), 0);
    shapeOf('A', 1, 4);
    EXPECT_EQ(qeRFcountCachedGlyphs(1, 4), 95);
    EXPECT_EQ(qeRFcountCachedGlyphs(1, 1), 0) << "other styles wait for their first text";
    EXPECT_EQ(qeRFcountCachedGlyphs(0, 4), 0);
    // Copies are the caller's: destroying one leaves the cache whole.
    EXPECT_EQ(shapeOf('A', 1, 4), shapeOf('A', 1, 4));
    qeRenderCloseViewer();
    qeRenderInitViewer();
    EXPECT_EQ(qeRFcountCachedGlyphs(1, 4), 0);
    EXPECT_EQ(shapeOf('A', 1, 4).polygons, 1);
    EXPECT_EQ(qeRFcountCachedGlyphs(1, 4), 95);
    qeRenderCloseViewer();
}

TEST(AsciiGlyph, UnknownFamilyOrStyleIsToldAndServedBySerifPlain) {
    FakeRenderWorld r;
    const Shape serifPlain = shapeOf('g', 0, 1);
    EXPECT_EQ(boxes(r), 0u);
    EXPECT_EQ(shapeOf('g', 5, 1), serifPlain);
    EXPECT_EQ(boxes(r), 1u);
    EXPECT_EQ(shapeOf('g', 0, 3), serifPlain);
    EXPECT_EQ(boxes(r), 2u);
    EXPECT_NE(shapeOf('g', 0, 12), serifPlain);
    EXPECT_EQ(boxes(r), 2u);
}

TEST(AsciiText, HeightAndWidthsScaleWithTheSize) {
    FakeRenderWorld r;
    Text one({"ab"}), two({"ab"}, 0, 1, 2);
    float top = 0, bottom = 0, top2 = 0, bottom2 = 0;
    ASSERT_EQ(qeRFGetAsciiTextHeight(&one.leaf, &top, &bottom), 0);
    ASSERT_EQ(qeRFGetAsciiTextHeight(&two.leaf, &top2, &bottom2), 0);
    // In units of 1/90: the ascent of the serif family is near 0.93 em.
    EXPECT_NEAR(top * 90, 0.93, 0.05);
    EXPECT_LT(bottom, 0);
    EXPECT_FLOAT_EQ(top2, 2 * top);
    EXPECT_FLOAT_EQ(bottom2, 2 * bottom);
    float a = 0, b = 0, ab = 0, ab2 = 0;
    ASSERT_EQ(qeRFGetAsciiStringWidth(&one.leaf, "a", &a), 0);
    ASSERT_EQ(qeRFGetAsciiStringWidth(&one.leaf, "b", &b), 0);
    ASSERT_EQ(qeRFGetAsciiStringWidth(&one.leaf, "ab", &ab), 0);
    ASSERT_EQ(qeRFGetAsciiStringWidth(&two.leaf, "ab", &ab2), 0);
    EXPECT_FLOAT_EQ(ab, a + b);
    EXPECT_FLOAT_EQ(ab2, 2 * ab);
    Text mono({"x"}, 2);
    float w1 = 0, w2 = 0;
    ASSERT_EQ(qeRFGetAsciiStringWidth(&mono.leaf, "iiii", &w1), 0);
    ASSERT_EQ(qeRFGetAsciiStringWidth(&mono.leaf, "WWWW", &w2), 0);
    EXPECT_FLOAT_EQ(w1, w2);
}

TEST(AsciiText, TextWithoutStringsHasNoHeightAndNoWidth) {
    FakeRenderWorld r;
    Text empty({});
    float top = 7, bottom = 7, width = 7;
    EXPECT_EQ(qeRFGetAsciiTextHeight(&empty.leaf, &top, &bottom), 0);
    EXPECT_TRUE(r.w.logged("qeRFGetAsciiTextHeight() : No data in Text"));
    EXPECT_EQ(top, 7);
    EXPECT_EQ(boxes(r), 0u);
    EXPECT_EQ(qeRFGetAsciiStringWidth(&empty.leaf, "a", &width), -1);
    EXPECT_EQ(boxes(r), 1u);
    EXPECT_EQ(width, 7);
}
