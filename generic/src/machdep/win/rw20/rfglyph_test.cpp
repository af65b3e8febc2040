// rfglyph_test.cpp: contours flattened into pieces, holes bridged to their
// outer contour, and the skipped glyphs.
#include "rfglyph.h"

#include "glyph.h"
#include "rwtriangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

// A contour from (x, y, mark) triples.
QeGlyphContour contour(std::initializer_list<std::array<float, 3>> pts) {
    QeGlyphContour c;
    for (const auto &p : pts)
        c.points.push_back({p[0], p[1], int32_t(p[2]), {}});
    return c;
}

// A square of straight lines from (x0, y0) to (x1, y1), clockwise when cw.
QeGlyphContour square(float x0, float y0, float x1, float y1, bool cw) {
    if (cw) return contour({{x0, y0, 1}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 1}});
    return contour({{x0, y0, 1}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 1}});
}

double signedArea(const std::vector<float> &xy) {
    double a = 0;
    const size_t n = xy.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        a += double(xy[2 * j]) * xy[2 * i + 1] - double(xy[2 * i]) * xy[2 * j + 1];
    return a / 2;
}

// The area the triangulator fills for the polygon.
double filledArea(const std::vector<float> &xy) {
    std::vector<RwV3d> pts;
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        pts.push_back({xy[i], xy[i + 1], 0});
    std::vector<std::array<int, 3>> tris;
    rwTriangulate(pts.data(), int(pts.size()), tris);
    double area = 0;
    for (const auto &t : tris) {
        const RwV3d &a = pts[size_t(t[0])], &b = pts[size_t(t[1])], &c = pts[size_t(t[2])];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

// Distance of the point from the two quadratic segments (0,0) (0,10) (5,10)
// and (5,10) (10,10) (10,0), or from the closing line back to (0,0).
double distanceToCurve(const QeGlyphPoint &p) {
    double best = 1e9;
    const double seg[2][6] = {{0, 0, 0, 10, 5, 10}, {5, 10, 10, 10, 10, 0}};
    for (const auto &s : seg)
        for (int i = 0; i <= 20000; ++i) {
            const double t = i / 20000.0, u = 1 - t;
            const double x = u * u * s[0] + 2 * u * t * s[2] + t * t * s[4];
            const double y = u * u * s[1] + 2 * u * t * s[3] + t * t * s[5];
            best = std::min(best, std::hypot(p.x - x, p.y - y));
        }
    return best;
}

} // namespace

TEST(GlyphFlatten, LinesAreKeptAndTheFirstContourStartsTopLeft) {
    std::vector<QeGlyphPiece> pieces;
    ASSERT_EQ(qeGlyphFlattenContours({square(0, 0, 10, 10, true)}, 0, 2048, &pieces), 0);
    ASSERT_EQ(pieces.size(), 1u);
    const auto &pts = pieces[0].outer.points;
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_FLOAT_EQ(pts[0].x, 0);
    EXPECT_FLOAT_EQ(pts[0].y, 10);
    EXPECT_EQ(qeGlyphCountVertices(pieces[0]), 5); // four corners and the closing one
    // A contour that returns to its start keeps the start once.
    QeGlyphContour closed = contour({{0, 0, 1}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 1}});
    ASSERT_EQ(qeGlyphFlattenContours({closed}, 0, 2048, &pieces), 0);
    EXPECT_EQ(pieces[0].outer.points.size(), 4u);
}

TEST(GlyphFlatten, SplinesFollowTheCurveThroughTheImpliedMidpoints) {
    // Two controls: the curve passes through their midpoint (5, 10).
    QeGlyphContour c = contour({{0, 0, 2}, {0, 10, 0}, {10, 10, 0}, {10, 0, 1}});
    std::vector<QeGlyphPiece> pieces;
    ASSERT_EQ(qeGlyphFlattenContours({c}, 0, 2048, &pieces), 0);
    ASSERT_EQ(pieces.size(), 1u);
    const auto &pts = pieces[0].outer.points;
    EXPECT_GT(pts.size(), 10u);
    bool throughMid = false;
    for (const QeGlyphPoint &p : pts) {
        throughMid |= std::fabs(p.x - 5) < 1e-4 && std::fabs(p.y - 10) < 1e-4;
        EXPECT_LT(distanceToCurve(p), 2e-3) << p.x << " " << p.y;
    }
    EXPECT_TRUE(throughMid);
}

TEST(GlyphFlatten, UnusableOutlinesAreRefusedForSkipping) {
    auto longSpline = [](int points) {
        QeGlyphContour c = contour({{0, 0, 2}});
        for (int i = 1; i < points; ++i)
            c.points.push_back({float(i) / 100, float(i % 2), 0, {}});
        c.points.push_back({0, -1, 1, {}});
        return c;
    };
    struct Case {
        QeGlyphContour c;
        int status;
    } cases[] = {
        {longSpline(500), 0},
        {longSpline(1100), QE_GLYPH_TOO_MANY_SPLINE_POINTS},
        {contour({{0, 0, 1}, {1, 0, 7}, {1, 1, 1}}), QE_GLYPH_UNKNOWN_MARK},
        {contour({{0, 0, 1}, {1, 0, -1}, {1, 1, 1}}), QE_GLYPH_UNKNOWN_MARK},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<QeGlyphPiece> pieces;
        EXPECT_EQ(qeGlyphFlattenContours({cases[i].c}, 0, 2048, &pieces), cases[i].status) << i;
    }
}

TEST(GlyphFlatten, HolesAreBridgedAndPiecesFollowTheMask) {
    const QeGlyphContour outer = square(0, 0, 10, 10, true), hole = square(4, 4, 6, 6, false),
                         other = square(20, 0, 22, 2, true);
    std::vector<QeGlyphPiece> pieces;
    // Outer, its hole, then a separate piece: the bit after the hole is set.
    ASSERT_EQ(qeGlyphFlattenContours({outer, hole, other}, 0x2, 2048, &pieces), 0);
    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_EQ(pieces[0].holes.size(), 1u);
    EXPECT_EQ(qeGlyphCountVertices(pieces[0]), 4 + 4 + 2 + 1);
    const std::vector<float> xy = qeGlyphPieceVertices(pieces[0]);
    EXPECT_EQ(int(xy.size() / 2), qeGlyphCountVertices(pieces[0]));
    // The hole starts at its point nearest the bridge point.
    const QeGlyphPoint &h0 = pieces[0].holes[0].points[0];
    EXPECT_FLOAT_EQ(h0.x, 4);
    EXPECT_FLOAT_EQ(h0.y, 6);
    // One polygon whose fill leaves the hole open, all of it.
    EXPECT_NEAR(std::fabs(signedArea(xy)), 96, 1e-3);
    EXPECT_NEAR(filledArea(xy), 96, 1e-3);
    EXPECT_TRUE(pieces[1].holes.empty());
    // Without the bit the third contour is a second hole of the first piece.
    ASSERT_EQ(qeGlyphFlattenContours({outer, hole, square(1, 1, 2, 2, false)}, 0, 2048, &pieces),
              0);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].holes.size(), 2u);
    EXPECT_NEAR(filledArea(qeGlyphPieceVertices(pieces[0])), 95, 1e-3);
}

// Holes stay open, and the glyph faces the same way, whichever way the font
// runs its outer contour and each hole.
TEST(GlyphFlatten, HolesStayOpenWhicheverWayTheContoursRun) {
    for (int ways = 0; ways < 8; ++ways) {
        const bool outerCw = ways & 1, firstCw = ways & 2, secondCw = ways & 4;
        SCOPED_TRACE(ways);
        std::vector<QeGlyphPiece> pieces;
        ASSERT_EQ(
            qeGlyphFlattenContours({square(0, 0, 10, 10, outerCw), square(1, 1, 4, 4, firstCw),
                                    square(6, 6, 9, 9, secondCw)},
                                   0, 2048, &pieces),
            0);
        ASSERT_EQ(pieces.size(), 1u);
        std::vector<float> outer;
        for (const QeGlyphPoint &p : pieces[0].outer.points)
            outer.insert(outer.end(), {p.x, p.y});
        EXPECT_LT(signedArea(outer), 0) << "the outer contour runs clockwise";
        const std::vector<float> xy = qeGlyphPieceVertices(pieces[0]);
        EXPECT_NEAR(std::fabs(signedArea(xy)), 82, 1e-3);
        EXPECT_NEAR(filledArea(xy), 82, 1e-3);
    }
}

// A hole whose nearest outer point lies beyond a hole still to be bridged is
// hung by a bridge around that hole, neither across it nor through one of
// its corners: the first hole's nearest corner of the outer square,
// (10, 10), lies past the second hole, whose corner (8.5, 9) lies on the
// next shortest bridge, from (7, 8). Either makes the polygon cross or touch
// itself, and its fill leaks. Both holes stay open whichever way the
// contours run.
TEST(GlyphFlatten, AHoleIsNotBridgedAcrossAHoleStillToBeBridged) {
    const struct {
        const char *what;
        QeGlyphContour (*second)(bool cw);
    } seconds[] = {
        {"across", [](bool cw) { return square(8.4f, 8.2f, 9.6f, 9.4f, cw); }},
        {"through a corner", [](bool cw) { return square(8.5f, 8, 9.5f, 9, cw); }},
    };
    for (const auto &second : seconds)
        for (int ways = 0; ways < 4; ++ways) {
            SCOPED_TRACE(std::string(second.what) + " " + std::to_string(ways));
            const QeGlyphContour hole = second.second(ways & 2);
            std::vector<QeGlyphPiece> pieces;
            ASSERT_EQ(qeGlyphFlattenContours(
                          {square(0, 0, 10, 10, true), square(7, 7, 8, 8, ways & 1), hole}, 0, 2048,
                          &pieces),
                      0);
            ASSERT_EQ(pieces.size(), 1u);
            ASSERT_EQ(pieces[0].holes.size(), 2u);
            const double area = 100 - 1 - std::fabs(signedArea([&] {
                                    std::vector<float> xy;
                                    for (const QeGlyphPoint &p : hole.points)
                                        xy.insert(xy.end(), {p.x, p.y});
                                    return xy;
                                }()));
            const std::vector<float> xy = qeGlyphPieceVertices(pieces[0]);
            EXPECT_NEAR(std::fabs(signedArea(xy)), area, 1e-3);
            EXPECT_NEAR(filledArea(xy), area, 1e-3);
        }
}

// Every glyph of the three faces in their four styles is filled exactly
// where its outline says, its holes left open: a bridge that cut across an
// edge (the bold monospaced B's second hole, hung across the notch between
// its bowls) made the polygon cross itself, and the whole letter was filled.
TEST(GlyphFlatten, EveryGlyphOfEveryFontIsFilledWithItsHolesOpen) {
    for (const char *face : {"Times New Roman", "Arial", "Courier New"})
        for (int style = 0; style < 4; ++style) {
            GlyphFont *font = glyphOpenFont(face, style & 1 ? 700 : 400, style & 2);
            ASSERT_NE(font, nullptr) << face;
            GlyphMetrics m{};
            ASSERT_EQ(glyphGetMetrics(font, &m), 0);
            for (int c = 33; c < 127; ++c) {
                GlyphOutline outline{};
                ASSERT_EQ(glyphGetOutline(font, c, &outline), 0);
                std::vector<QeGlyphPiece> pieces;
                ASSERT_EQ(qeGlyphFlattenContours(qeGlyphMarkedContours(outline), outline.pieceMask,
                                                 m.emSquare, &pieces),
                          0);
                for (const QeGlyphPiece &piece : pieces) {
                    const std::vector<float> xy = qeGlyphPieceVertices(piece);
                    const double area = std::fabs(signedArea(xy));
                    EXPECT_NEAR(filledArea(xy), area, 1e-3 * area + 1e-4)
                        << face << " style " << style << " '" << char(c) << "'";
                }
            }
            glyphCloseFont(font);
        }
}
