// Tests of polygon triangulation: convex, concave, degenerate and self-crossing shapes.
#include "rwtriangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Triangles = std::vector<std::array<int, 3>>;

// Checks rwTriangulate mainly by signed area: the triangles' areas must add up to the polygon's,
// sign included. Both area helpers ignore z, so they serve the shapes in the z = 0 plane, while
// the tilted shape is judged by its triangle count. Shapes without area must give nothing, and a
// crossing one only valid corner numbers. Since rwTriangulate appends, a test that reuses its
// vector for a fresh result clears it first.
double area2d(const std::vector<RwV3d> &p, const std::array<int, 3> &t) {
    const RwV3d &a = p[t[0]], &b = p[t[1]], &c = p[t[2]];
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Shoelace sum, positive for a counter-clockwise outline. The unit square's edges give 0 + 1 + 1 +
// 0 = 2, halved to 1.
double polygonArea(const std::vector<RwV3d> &p) {
    double sum = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const RwV3d &a = p[i], &b = p[(i + 1) % p.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5 * sum;
}

} // namespace

// Each shape in the z = 0 plane, counter-clockwise: the triangles must cover exactly its
// area, all facing the same way as the polygon.
TEST(RwTriangulate, TrianglesCoverThePolygonFacingItsWay) {
    struct Case {
        const char *name;          // the shape
        std::vector<RwV3d> points; // its corners
        size_t triangles;          // how many triangles it needs
    } cases[] = {
        {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1},
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 2},
        {"L shape", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 4},
        {"arrow", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}}, 2},
        {"square with a straight corner",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Triangles out;
        rwTriangulate(c.points.data(), static_cast<int>(c.points.size()), out);
        double covered = 0;
        for (const auto &t : out) {
            // Zero is allowed: the square with a straight corner counts as convex and fans out,
            // and its first triangle lies flat along the bottom edge.
            EXPECT_GE(area2d(c.points, t), 0.0); // no triangle turned over
            covered += area2d(c.points, t);
        }
        EXPECT_NEAR(covered, polygonArea(c.points), 1e-9);
        // Only an upper limit, as a straight corner need not cost a triangle; the area check above
        // already catches missing ones.
        EXPECT_LE(out.size(), c.triangles);
    }
}

TEST(RwTriangulate, AClockwiseOrTiltedPolygonStillSplits) {
    std::vector<RwV3d> l = {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}};
    Triangles out;
    rwTriangulate(l.data(), 6, out);
    double covered = 0;
    for (const auto &t : out)
        covered += area2d(l, t);
    EXPECT_NEAR(covered, polygonArea(l), 1e-9); // negative: it runs clockwise
    // All corners have x equal to y, so their area in x and y is zero and the count is checked
    // instead: 6 corners give 6 - 2 = 4 triangles.
    std::vector<RwV3d> tilted = {{0, 0, 0}, {0, 0, 2}, {1, 1, 2}, {1, 1, 1}, {2, 2, 1}, {2, 2, 0}};
    out.clear();
    rwTriangulate(tilted.data(), 6, out);
    EXPECT_EQ(out.size(), 4u);
}

TEST(RwTriangulate, DegenerateAndSelfCrossingPolygonsNeverFail) {
    std::vector<RwV3d> line = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    std::vector<RwV3d> point = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    std::vector<RwV3d> bowTie = {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {1, 3, 0}};
    Triangles out;
    rwTriangulate(line.data(), 4, out);
    rwTriangulate(point.data(), 3, out);
    rwTriangulate(line.data(), 2, out);
    rwTriangulate(nullptr, 3, out);
    // The vector is not cleared between the four calls, so a triangle from any of them would show
    // here.
    EXPECT_TRUE(out.empty());
    rwTriangulate(bowTie.data(), 5, out);
    for (const auto &t : out)
        for (int c : t)
            EXPECT_TRUE(c >= 0 && c < 5);
    // The NaN spoils two components of the normal, but fmax passes over them and leaves the third,
    // 0, as the area, so the polygon is dropped as having none.
    std::vector<RwV3d> nan = {{0, 0, 0}, {NAN, 0, 0}, {0, 1, 0}};
    out.clear();
    rwTriangulate(nan.data(), 3, out);
    EXPECT_TRUE(out.empty());
}

TEST(RwTriangulate, ALargeConcaveCombEndsWithFullCover) {
    std::vector<RwV3d> comb; // 400 teeth along x, each a spike up from a base
    for (int i = 0; i < 400; i++) {
        comb.push_back({static_cast<float>(2 * i), 1, 0});
        comb.push_back({static_cast<float>(2 * i + 1), 3, 0});
    }
    // Ends the last tooth, then returns along y = 0. The outline has 803 corners and runs
    // clockwise: 800 wide at a mean height of 2, its signed area is -1600.
    comb.push_back({800, 1, 0});
    comb.push_back({800, 0, 0});
    comb.push_back({0, 0, 0});
    Triangles out;
    rwTriangulate(comb.data(), static_cast<int>(comb.size()), out);
    double covered = 0;
    for (const auto &t : out)
        covered += area2d(comb, t);
    EXPECT_NEAR(covered, polygonArea(comb), 1e-6);
}
