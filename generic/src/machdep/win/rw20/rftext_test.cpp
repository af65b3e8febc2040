// rftext_test.cpp: text laid out from glyph copies: justification, direction,
// the size of a glyph, the lines' lengths and the picture over a textured text.
#include "rftext.h"

#include "boundcube.h"
#include "funmf.h"
#include "leafnew.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfascii.h"
#include "rfbuild.h"
#include "rfcamera.h"
#include "rfleaf_fake.h"
#include "rftexcoord.h"
#include "rftransfer.h"
#include "rfworld_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A text object of the lines with a VRML 2.0 font part.
QeAsciiText *addText(FakeRenderWorld &r, std::initializer_list<const char *> lines,
                     QeObj **out = nullptr) {
    QeObj *obj = r.w.add(qeGEvrmlText);
    obj->node.versionType = 1;
    auto *text = static_cast<QeAsciiText *>(qeNewAsciiText(1));
    for (const char *line : lines)
        qeGFaddMFString(&text->strings, qeStrdup(line));
    fakeMaterial(text->material, {1, 1, 0}, {1, 1, 0});
    qeAddLeaf(obj, 0, text);
    if (out) *out = obj;
    return text;
}

void setWidths(QeMFFloat *mf, std::initializer_list<float> values) {
    qeGFclearMFFloat(mf);
    mf->values = static_cast<float *>(qeMalloc(sizeof(float) * values.size()));
    for (float v : values)
        mf->values[mf->count++] = v;
}

void setJustify(QeAsciiText *text, std::initializer_list<const char *> words) {
    qeGFclearMFString(&text->font.justify);
    for (const char *w : words)
        qeGFaddMFString(&text->font.justify, qeStrdup(w));
}

// Where the glyphs of the built text lie: their vertices in the text's
// coordinates, and the glyph clumps in drawing order.
struct Layout {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f; // extents
    std::vector<RwClump *> glyphs;                              // in drawing order
    std::vector<int> polygons;                                  // per glyph
};

RwPolygon *visit(RwPolygon *p, void *data) {
    auto *l = static_cast<Layout *>(data);
    RwClump *glyph = RwGetPolygonClump(p);
    if (l->glyphs.empty() || l->glyphs.back() != glyph) {
        l->glyphs.push_back(glyph);
        l->polygons.push_back(0);
    }
    l->polygons.back()++;
    RwMatrix *ltm = RwCreateMatrix();
    RwGetClumpLTM(glyph, ltm);
    int v[4096];
    const int n = RwGetPolygonVertices(p, v, 4096);
    for (int i = 0; i < n; ++i) {
        RwV3d at{}, world{};
        RwGetClumpVertex(glyph, v[i], &at);
        RwTransformPoint(&world, &at, ltm);
        l->minX = std::min(l->minX, world.x);
        l->maxX = std::max(l->maxX, world.x);
        l->minY = std::min(l->minY, world.y);
        l->maxY = std::max(l->maxY, world.y);
    }
    RwDestroyMatrix(ltm);
    return p;
}

Layout build(QeObj *obj) {
    Layout l;
    EXPECT_EQ(qeRwSetAsciiText(obj), 0);
    auto *clump = static_cast<RwClump *>(obj->leaf->rendering);
    if (clump) RwForAllPolygonsInClump(clump, visit, &l);
    return l;
}

} // namespace

TEST(TextBuild, AGlyphIsOneEmOfTheFontSizeAndAdvancesAlongX) {
    FakeRenderWorld r;
    for (float size : {1.0f, 2.0f}) {
        QeObj *obj = nullptr;
        addText(r, {"HH"}, &obj)->font.size = size;
        Layout l = build(obj);
        ASSERT_EQ(l.glyphs.size(), 2u);
        // A capital stands about three quarters of an em above the baseline.
        EXPECT_NEAR(l.minY, 0, 0.01 * size) << size;
        EXPECT_NEAR(l.maxY, 0.73 * size, 0.05 * size) << size;
        EXPECT_GT(l.maxX, 1.0f * size) << "the second H stands after the first";
        EXPECT_LT(l.maxX, 1.8f * size);
    }
}

TEST(TextBuild, JustificationPlacesTheLine) {
    FakeRenderWorld r;
    struct Case {
        std::vector<const char *> justify;
        float minX, maxX; // bounds the line's ink must keep
    } cases[] = {
        {{"BEGIN"}, 0, 10},
        {{}, 0, 10},
        {{"END"}, -10, 0},
        {{"LEFT"}, 0, 10},
    };
    for (const Case &c : cases) {
        QeObj *obj = nullptr;
        QeAsciiText *t = addText(r, {"LINE"}, &obj);
        qeGFclearMFString(&t->font.justify);
        for (const char *w : c.justify)
            qeGFaddMFString(&t->font.justify, qeStrdup(w));
        Layout l = build(obj);
        EXPECT_GE(l.minX, c.minX - 0.01f) << (c.justify.empty() ? "" : c.justify[0]);
        EXPECT_LE(l.maxX, c.maxX + 0.01f) << (c.justify.empty() ? "" : c.justify[0]);
        EXPECT_LT(std::fabs(c.maxX > 0 ? l.minX : l.maxX), 0.2f) << "the line keeps to its start";
    }
    EXPECT_TRUE(r.w.logged("qeRwStringToJustificationType() : illegal justification type [LEFT]"));
    EXPECT_TRUE(r.w.logged("qeRwSetAscii() : illegal text justification. [-1]"));
    QeObj *obj = nullptr;
    setJustify(addText(r, {"MIDDLE"}, &obj), {"MIDDLE"});
    Layout l = build(obj);
    EXPECT_NEAR(l.minX + l.maxX, 0, 0.15) << "centred on x = 0";
}

TEST(TextBuild, RightToLeftReversesTheCharactersAndEndsAtZero) {
    FakeRenderWorld r;
    QeObj *obj = nullptr;
    addText(r, {"i-"}, &obj)->font.leftToRight = 0;
    Layout l = build(obj);
    ASSERT_EQ(l.polygons.size(), 2u);
    EXPECT_EQ(l.polygons[0], 1) << "'-' comes first";
    EXPECT_EQ(l.polygons[1], 2);
    EXPECT_LE(l.maxX, 0.01f);
    EXPECT_GT(l.minX, -1.5f);
}

TEST(TextBuild, LengthsStretchLinesAndOneCharacterStaysFinite) {
    FakeRenderWorld r;
    QeObj *obj = nullptr;
    QeAsciiText *t = addText(r, {"ab", "c"}, &obj);
    setWidths(&t->widths, {5.0f, 3.0f});
    Layout l = build(obj);
    ASSERT_EQ(l.glyphs.size(), 3u);
    EXPECT_TRUE(std::isfinite(l.minX) && std::isfinite(l.maxX));
    EXPECT_GT(l.maxX, 4.5f) << "the first line is stretched to 5";
    EXPECT_LT(l.maxX, 5.5f);
    // A Text without strings is valid and draws nothing.
    QeObj *empty = nullptr;
    addText(r, {}, &empty);
    EXPECT_EQ(qeRwSetAsciiText(empty), 0);
    EXPECT_EQ(empty->leaf->rendering, nullptr);
    // maxExtent squeezes a line longer than it.
    QeObj *wide = nullptr;
    addText(r, {"WWWWWWWW"}, &wide)->maxExtent = 2;
    Layout w = build(wide);
    EXPECT_LT(w.maxX, 2.6f);
}

TEST(TextBuild, TranslatedTablesReverseLinesOrCharacters) {
    QeAsciiText text{};
    qeInitFontStyle(&text.font, 1);
    for (const char *s : {"ab", "cd"})
        qeGFaddMFString(&text.strings, qeStrdup(s));
    setWidths(&text.widths, {7.0f});
    struct Case {
        int horizontal, leftToRight, topToBottom;
        std::vector<std::string> lines;
        std::vector<float> lengths;
    } cases[] = {
        {1, 1, 1, {"ab", "cd"}, {7, 0}}, {1, 0, 1, {"ba", "dc"}, {7, 0}},
        {1, 1, 0, {"cd", "ab"}, {0, 7}}, {0, 0, 1, {"cd", "ab"}, {0, 7}},
        {0, 1, 0, {"ba", "dc"}, {7, 0}},
    };
    for (const Case &c : cases) {
        text.font.horizontal = c.horizontal;
        text.font.leftToRight = c.leftToRight;
        text.font.topToBottom = c.topToBottom;
        std::vector<float> lengths;
        std::vector<std::string> lines;
        ASSERT_EQ(GenTranslatedTextTable(&text, &lengths, &lines), 0);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(lengths, c.lengths);
    }
    qeGFclearMFString(&text.strings);
    qeGFclearMFFloat(&text.widths);
    qeClearFontStyle(&text.font);
    std::vector<float> lengths;
    std::vector<std::string> lines;
    EXPECT_EQ(GenTranslatedTextTable(&text, &lengths, &lines), -1);
}

// A string of 30,000 letters and a line after it: 10,000 glyphs are laid
// out, with one warning (each glyph is a copy of its letter's clump).
TEST(TextBuild, AHugeTextIsCutAtItsGlyphBound) {
    FakeRenderWorld r;
    QeObj *obj = nullptr;
    const std::string huge(30000, 'H');
    addText(r, {huge.c_str(), "HH"}, &obj);
    Layout l = build(obj);
    EXPECT_EQ(l.glyphs.size(), 10000u);
    EXPECT_TRUE(r.w.logged(
        "qeRwSetAscii() : text of more than 10000 characters; the rest is not drawn."));
}

// Each baseline stands the line spacing times the size below the one
// before: a VRML 2.0 Text's spacing is its FontStyle's, a VRML 1.0
// AsciiText's its own field (its FontStyle has none), which the lines
// ignored, standing one size apart whatever it said.
TEST(TextBuild, LinesStandTheirSpacingTimesTheSizeApart) {
    FakeRenderWorld r;
    const struct {
        int dialect;   // 1 VRML 2.0, 2 VRML 1.0
        float spacing; // the FontStyle's, or the AsciiText's
    } cases[] = {{1, 1}, {1, 1.6f}, {1, 0.5f}, {2, 1}, {2, 1.6f}, {2, 0}};
    for (const auto &c : cases) {
        QeObj *obj = nullptr;
        QeAsciiText *t = addText(r, {"H", "H"}, &obj);
        t->font.size = 2;
        if (c.dialect == 2) {
            obj->node.versionType = 2;
            t->spacing = c.spacing;
        } else {
            t->font.spacing = c.spacing;
        }
        Layout l = build(obj);
        ASSERT_EQ(l.glyphs.size(), 2u);
        RwMatrix *m = RwCreateMatrix();
        RwGetClumpMatrix(l.glyphs[0], m);
        const float first = RwGetMatrixElement(m, 3, 1);
        RwGetClumpMatrix(l.glyphs[1], m);
        EXPECT_NEAR(first - RwGetMatrixElement(m, 3, 1), 2 * c.spacing, 1e-5f)
            << "dialect " << c.dialect << " spacing " << c.spacing;
        RwDestroyMatrix(m);
    }
}

// The text's box holds its lines where they are drawn, however they are
// spaced and justified, in both dialects (a VRML 1.0 AsciiText spaced by its
// own spacing): from the lowest reach below the last baseline to the highest
// above the first, across the ink of every line and not much wider.
TEST(TextBuild, TheBoxHoldsTheLinesWhereTheyAreDrawn) {
    FakeRenderWorld r;
    struct Case {
        int dialect;                       // 1 VRML 2.0, 2 VRML 1.0
        std::vector<const char *> justify; // VRML 2.0
        int justification;                 // VRML 1.0: LEFT 0, CENTER 1, RIGHT 2
        float spacing;                     // the FontStyle's, or the AsciiText's
        int leftToRight, topToBottom;
        std::vector<float> lengths;
        float maxExtent;
    } cases[] = {
        {1, {"BEGIN"}, 0, 1, 1, 1, {}, 0},
        {1, {"MIDDLE"}, 0, 1, 1, 1, {}, 0},
        {1, {"END"}, 0, 1, 1, 1, {}, 0},
        {1, {"BEGIN"}, 0, 1, 0, 1, {}, 0},
        {1, {"BEGIN"}, 0, 1.6f, 1, 1, {}, 0},
        {1, {"MIDDLE", "MIDDLE"}, 0, 1.6f, 1, 1, {}, 0},
        {1, {"END", "END"}, 0, 1.6f, 1, 1, {}, 0},
        {1, {"BEGIN", "BEGIN"}, 0, 0.5f, 1, 1, {}, 0},
        {1, {"FIRST", "MIDDLE"}, 0, 2, 1, 0, {}, 0},
        {1, {"MIDDLE"}, 0, 1, 1, 1, {9, 0}, 0},
        {1, {"END"}, 0, 1, 1, 1, {}, 3.2f},
        {2, {}, 1, 1.6f, 1, 1, {}, 0},
        {2, {}, 2, 2, 1, 1, {}, 0},
        {2, {}, 0, 0.5f, 1, 1, {}, 0},
    };
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.dialect) + " " +
                                 (c.justify.empty() ? "" : c.justify.back()) + " " +
                                 std::to_string(c.justification) + " spacing " +
                                 std::to_string(c.spacing);
        QeObj *obj = nullptr;
        QeAsciiText *t = addText(r, {"Text", "box", "go"}, &obj);
        if (c.dialect == 2) {
            obj->node.versionType = 2;
            t->justification = c.justification;
            t->spacing = c.spacing;
        } else {
            qeGFclearMFString(&t->font.justify);
            for (const char *w : c.justify)
                qeGFaddMFString(&t->font.justify, qeStrdup(w));
            t->font.spacing = c.spacing;
        }
        t->font.leftToRight = c.leftToRight;
        t->font.topToBottom = c.topToBottom;
        t->font.size = 2;
        if (!c.lengths.empty()) setWidths(&t->widths, {c.lengths[0], c.lengths[1]});
        t->maxExtent = c.maxExtent;
        Layout l = build(obj);
        ASSERT_EQ(l.glyphs.size(), 9u) << what;
        float box[6] = {};
        ASSERT_EQ(qeSetAsciiTextBoundingCube(t, box), 1) << what;
        // Each glyph stands on its line's baseline.
        float highest = -1e9f, lowest = 1e9f;
        RwMatrix *m = RwCreateMatrix();
        for (RwClump *glyph : l.glyphs) {
            RwGetClumpMatrix(glyph, m);
            highest = std::max(highest, RwGetMatrixElement(m, 3, 1));
            lowest = std::min(lowest, RwGetMatrixElement(m, 3, 1));
        }
        RwDestroyMatrix(m);
        float ascent = 0, descent = 0;
        ASSERT_EQ(qeRFGetAsciiTextHeight(t, &ascent, &descent), 0);
        EXPECT_NEAR(box[4], highest + ascent * 90, 1e-4f) << what << ": its top";
        EXPECT_NEAR(box[1], lowest + descent * 90, 1e-4f) << what << ": its bottom";
        const float slack = 0.1f; // side bearings
        EXPECT_GE(l.minX, box[0] - slack) << what;
        EXPECT_LE(l.maxX, box[3] + slack) << what;
        EXPECT_GE(l.minY, box[1]) << what;
        EXPECT_LE(l.maxY, box[4]) << what;
        EXPECT_LT(box[3] - box[0], (l.maxX - l.minX) + 1.0f) << what << ": not much wider";
    }
}

// A click anywhere in a text's box picks the text, between its letters and
// between its lines as on a stroke, when the pick-box test takes the text (a
// sensor governs it); one just outside the box picks nothing. A text the test
// does not take is picked on its strokes alone. The text stands 2 high,
// "I   I" over "I   I", so the middle of its box and the middle of its first
// line lie between glyphs.
TEST(TextBuild, APickMeetsTheTextInItsBoxWhereThePickBoxTestTakesIt) {
    FakeRenderWorld r;
    QeObj *obj = nullptr;
    addText(r, {"I   I", "I   I"}, &obj)->font.size = 2;
    ASSERT_EQ(qeRenderConstructPartInViewer(obj), 0);
    const QeBoundingCube *box = qeGetBoundingCube(obj);
    ASSERT_NE(box, nullptr);
    const QeSFVec3f &lo = box->local_min, &hi = box->local_max;
    const float midX = (lo.x + hi.x) / 2, midY = (lo.y + hi.y) / 2;
    struct Case {
        const char *where; // the point clicked
        QeSFVec3f at;      // where it lies in the text's frame
        bool inBox, onStroke;
    } cases[] = {
        {"between the letters and lines", {midX, midY, 0}, true, false},
        {"between the letters of the first line", {midX, hi.y - 0.75f, 0}, true, false},
        {"on the first I", {lo.x + 0.3f, hi.y - 0.75f, 0}, true, true},
        {"above the box", {midX, hi.y + 0.3f, 0}, false, false},
        {"right of the box", {hi.x + 0.3f, midY, 0}, false, false},
    };
    for (const QePickBoxTest test : {+[](QeObj *) { return 1; }, +[](QeObj *) { return 0; }}) {
        qeRenderSetPickBoxTest(test);
        const bool takes = test(obj) != 0;
        for (const Case &c : cases) {
            int x = 0, y = 0, in = 0;
            ASSERT_EQ(qeRenderProjectPoint(r.world(), &c.at, &x, &y, &in), 0);
            ASSERT_EQ(in, 1) << c.where;
            const bool hit = takes ? c.inBox : c.onStroke;
            QePickResult result{};
            const int status = qePickupQeShape(r.world(), x, y, &result);
            EXPECT_EQ(status, hit ? 0 : -7) << c.where << " taken " << takes;
            EXPECT_EQ(result.object, hit ? obj : nullptr) << c.where << " taken " << takes;
            if (hit) EXPECT_NEAR(result.normal.z, 1, 1e-4) << c.where << ": the text faces the eye";
        }
    }
    qeRenderSetPickBoxTest(nullptr);
}

namespace {

// One glyph vertex: where it lies in the text's frame and the (s, t) of the
// picture it shows ((u, v) = (s, 1 - t) under no texture transform).
struct GlyphPoint {
    RwV3d at;
    float s, t;
};

std::vector<GlyphPoint> glyphPoints(QeObj *obj, const Layout &l) {
    std::vector<GlyphPoint> out;
    RwMatrix *ltm = RwCreateMatrix();
    RwMatrix *top = RwCreateMatrix();
    RwGetClumpLTM(static_cast<RwClump *>(obj->leaf->rendering), top);
    for (RwClump *glyph : l.glyphs) {
        RwGetClumpLTM(glyph, ltm);
        for (int v = 1; v <= RwGetClumpNumVertices(glyph); ++v) {
            RwV3d p{}, world{};
            RwUV uv{};
            RwGetClumpVertex(glyph, v, &p);
            RwTransformPoint(&world, &p, ltm);
            RwGetClumpVertexUV(glyph, v, &uv);
            out.push_back({world, uv.u, 1 - uv.v});
        }
    }
    // The text's own clump stands where its shape put it: take that off.
    for (GlyphPoint &g : out)
        g.at = {g.at.x - RwGetMatrixElement(top, 3, 0), g.at.y - RwGetMatrixElement(top, 3, 1),
                g.at.z - RwGetMatrixElement(top, 3, 2)};
    RwDestroyMatrix(ltm);
    RwDestroyMatrix(top);
    return out;
}

} // namespace

// A textured Text: one picture lies over all its glyphs, looking along +z,
// left edge to right edge across the text and down from its top at the same
// scale. The glyphs are copies hung under the text's clump, so coordinates
// written to the text's own clump alone would leave every glyph at one texel.
TEST(TextBuild, APictureLiesOverTheWholeTextAcrossAndDownFromItsTop) {
    FakeRenderWorld r;
    for (const char *justify : {"BEGIN", "END"}) {
        QeObj *obj = nullptr;
        QeAsciiText *t = addText(r, {"HIT", "me"}, &obj);
        setJustify(t, {justify});
        t->font.size = 2;
        Layout l = build(obj);
        ASSERT_EQ(qeRwSetAsciiTextTextureCoord(obj->leaf), 0) << justify;
        const std::vector<GlyphPoint> points = glyphPoints(obj, l);
        ASSERT_FALSE(points.empty()) << justify;
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (const GlyphPoint &g : points) {
            lo[0] = std::min(lo[0], g.at.x), hi[0] = std::max(hi[0], g.at.x);
            lo[1] = std::min(lo[1], g.at.y), hi[1] = std::max(hi[1], g.at.y);
        }
        const float width = hi[0] - lo[0];
        ASSERT_GT(width, 1.0f) << justify;
        for (const GlyphPoint &g : points) {
            EXPECT_NEAR(g.s, (g.at.x - lo[0]) / width, 1e-4) << justify;
            EXPECT_NEAR(g.t, 1 - (hi[1] - g.at.y) / width, 1e-4) << justify;
        }
    }
}
