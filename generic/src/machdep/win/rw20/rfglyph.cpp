// rfglyph.cpp: flattening glyph contours and bridging their holes.
#include "rfglyph.h"

#include "message.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// A point of the plane.
struct Vec2 {
    double x; // font units / 90
    double y; // font units / 90
};

constexpr int kMaxHalvings = 16; // a segment is cut into 65536 pieces at most

// Emits the start points of the flat pieces of the quadratic segment over [t0, t1].
void flattenSegment(Vec2 p0, Vec2 p1, Vec2 p2, double t0, double t1, double tolerance, int depth,
                    std::vector<QeGlyphPoint> &out) {
    const Vec2 a{p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y};
    const Vec2 b{p1.x - p0.x, p1.y - p0.y};
    const double d = t1 - t0, d2 = d * d;
    const double flatness =
        (a.x * a.x * d2 + 4 * b.x * b.x) * d2 + (a.y * a.y * d2 + 4 * b.y * b.y) * d2;
    if (flatness < tolerance || depth >= kMaxHalvings) {
        out.push_back({float(p0.x + 2 * b.x * t0 + a.x * t0 * t0),
                       float(p0.y + 2 * b.y * t0 + a.y * t0 * t0),
                       QE_GLYPH_MARK_NONE,
                       {}});
        return;
    }
    const double mid = (t0 + t1) / 2;
    flattenSegment(p0, p1, p2, t0, mid, tolerance, depth + 1, out);
    flattenSegment(p0, p1, p2, mid, t1, tolerance, depth + 1, out);
}

// Flattens a spline run: its inner points are controls, the on-curve points
// between two controls their midpoints; only the start points are emitted.
void flattenBuffer(const std::vector<Vec2> &buf, double tolerance, std::vector<QeGlyphPoint> &out) {
    const size_t m = buf.size();
    if (m < 3) {
        out.push_back({float(buf[0].x), float(buf[0].y), QE_GLYPH_MARK_NONE, {}});
        return;
    }
    Vec2 start = buf[0];
    for (size_t i = 1; i + 1 < m; ++i) {
        const Vec2 end = i + 2 == m
                             ? buf[m - 1]
                             : Vec2{(buf[i].x + buf[i + 1].x) / 2, (buf[i].y + buf[i + 1].y) / 2};
        flattenSegment(start, buf[i], end, 0, 1, tolerance, 0, out);
        start = end;
    }
}

// The contour with its splines flattened, or a skip result.
int flattenContour(const QeGlyphContour &in, double tolerance, QeGlyphContour *out) {
    std::vector<Vec2> buf;
    auto append = [&buf](const QeGlyphPoint &p) {
        if (buf.size() >= size_t(kQeGlyphSplineRoom)) return false;
        buf.push_back({p.x, p.y});
        return true;
    };
    auto copy = [out](const QeGlyphPoint &p) {
        out->points.push_back({p.x, p.y, QE_GLYPH_MARK_NONE, {}});
    };
    for (const QeGlyphPoint &p : in.points) {
        switch (p.mark) {
        case QE_GLYPH_MARK_NONE:
            if (buf.empty())
                copy(p);
            else if (!append(p))
                return QE_GLYPH_TOO_MANY_SPLINE_POINTS;
            break;
        case QE_GLYPH_MARK_LINE:
            if (!buf.empty()) {
                if (!append(p)) return QE_GLYPH_TOO_MANY_SPLINE_POINTS;
                flattenBuffer(buf, tolerance, out->points);
                buf.clear();
            }
            copy(p);
            break;
        case QE_GLYPH_MARK_SPLINE:
            if (!buf.empty()) {
                if (!append(p)) return QE_GLYPH_TOO_MANY_SPLINE_POINTS;
                flattenBuffer(buf, tolerance, out->points);
                buf.clear();
            }
            append(p);
            break;
        default:
            return QE_GLYPH_UNKNOWN_MARK;
        }
    }
    if (!buf.empty()) flattenBuffer(buf, tolerance, out->points);
    // A contour that returns to its start point does not need the start twice.
    auto &pts = out->points;
    if (pts.size() > 1 && std::trunc((pts.front().x - pts.back().x) * 10000) == 0 &&
        std::trunc((pts.front().y - pts.back().y) * 10000) == 0)
        pts.erase(pts.begin());
    return 0;
}

// Hangs the hole on the nearest point of the outer contour that has no
// bridge yet (any point when all have one), the hole starting at its own
// nearest point.
void bridgeHole(QeGlyphPiece &piece, QeGlyphContour hole) {
    std::vector<QeGlyphPoint> &outer = piece.outer.points;
    const bool anyFree = std::any_of(outer.begin(), outer.end(),
                                     [](const QeGlyphPoint &p) { return p.bridges.empty(); });
    double best = 1e8;
    size_t bestOuter = 0, bestHole = 0;
    for (size_t i = 0; i < outer.size(); ++i) {
        if (anyFree && !outer[i].bridges.empty()) continue;
        for (size_t j = 0; j < hole.points.size(); ++j) {
            const double dx = outer[i].x - hole.points[j].x, dy = outer[i].y - hole.points[j].y;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                bestOuter = i;
                bestHole = j;
            }
        }
    }
    std::rotate(hole.points.begin(), hole.points.begin() + long(bestHole), hole.points.end());
    outer[bestOuter].bridges.push_back(piece.holes.size());
    piece.holes.push_back(std::move(hole));
}

} // namespace

void qeGlyphRotateContour(QeGlyphContour *contour) {
    auto &pts = contour->points;
    float bestX = 1e8f, bestY = -1e8f;
    size_t best = 0;
    for (size_t i = 0; i < pts.size(); ++i)
        if (pts[i].y >= bestY && pts[i].x <= bestX) {
            bestX = pts[i].x;
            bestY = pts[i].y;
            best = i;
        }
    std::rotate(pts.begin(), pts.begin() + long(best), pts.end());
}

int qeGlyphFlattenContours(const std::vector<QeGlyphContour> &contours, uint32_t pieceMask,
                           int32_t emSquare, std::vector<QeGlyphPiece> *pieces) {
    const double tolerance = double(emSquare) * emSquare / 256 / 8100;
    pieces->clear();
    try {
        for (size_t i = 0; i < contours.size(); ++i) {
            QeGlyphContour flat;
            const int status = flattenContour(contours[i], tolerance, &flat);
            if (status != 0) return status;
            if (flat.points.empty()) continue;
            if (i == 0) qeGlyphRotateContour(&flat);
            const bool begins =
                i == 0 || pieces->empty() || (i - 1 < 32 && (pieceMask >> (i - 1) & 1));
            if (begins)
                pieces->push_back({std::move(flat), {}});
            else
                bridgeHole(pieces->back(), std::move(flat));
        }
    } catch (const std::bad_alloc &) {
        qeFatalError("%s : %s", "reconfig_buffer()", "cannot allocate memory");
        return -1;
    }
    return 0;
}

int qeGlyphCountVertices(const QeGlyphPiece &piece) {
    int count = 1; // the closing vertex
    for (const QeGlyphPoint &p : piece.outer.points) {
        count += 1;
        for (size_t h : p.bridges)
            count += int(piece.holes[h].points.size()) + 2;
    }
    return count;
}

std::vector<float> qeGlyphPieceVertices(const QeGlyphPiece &piece) {
    std::vector<float> xy;
    auto put = [&xy](const QeGlyphPoint &p) {
        xy.push_back(p.x);
        xy.push_back(p.y);
    };
    for (const QeGlyphPoint &p : piece.outer.points) {
        put(p);
        for (size_t h : p.bridges) {
            for (const QeGlyphPoint &q : piece.holes[h].points)
                put(q);
            put(piece.holes[h].points.front()); // the hole closes on itself
            put(p);                             // and the bridge returns
        }
    }
    if (!piece.outer.points.empty()) put(piece.outer.points.front());
    return xy;
}
