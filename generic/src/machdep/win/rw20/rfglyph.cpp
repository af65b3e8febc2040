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

// Twice the signed area of the contour: positive when it runs counter-clockwise.
double twiceArea(const std::vector<QeGlyphPoint> &pts) {
    double a = 0;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        a += double(pts[j].x) * pts[i].y - double(pts[i].x) * pts[j].y;
    return a;
}

// Turns the contour round unless it already runs clockwise (cw) or
// counter-clockwise: fonts differ in which way their outer contours and
// holes run, and the polygon of a piece needs the holes against the outer.
void orient(QeGlyphContour &c, bool cw) {
    if ((twiceArea(c.points) < 0) != cw) std::reverse(c.points.begin(), c.points.end());
}

double orientation(const QeGlyphPoint &o, const QeGlyphPoint &a, const QeGlyphPoint &b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// Whether the segments ab and cd cross at a point inside both; touching at
// an end, as the edges next to a bridge's ends do, is no crossing.
bool crosses(const QeGlyphPoint &a, const QeGlyphPoint &b, const QeGlyphPoint &c,
             const QeGlyphPoint &d) {
    const double d1 = orientation(c, d, a), d2 = orientation(c, d, b);
    const double d3 = orientation(a, b, c), d4 = orientation(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Whether the point lies on the segment ab between its ends: a bridge
// through a corner of another contour makes the polygon touch itself there.
bool passesThrough(const QeGlyphPoint &a, const QeGlyphPoint &b, const QeGlyphPoint &p) {
    if (orientation(a, b, p) != 0) return false;
    const double along =
        (double(p.x) - a.x) * (double(b.x) - a.x) + (double(p.y) - a.y) * (double(b.y) - a.y);
    const double length2 =
        (double(b.x) - a.x) * (double(b.x) - a.x) + (double(b.y) - a.y) * (double(b.y) - a.y);
    return along > 0 && along < length2;
}

bool crossesContour(const QeGlyphPoint &a, const QeGlyphPoint &b, const QeGlyphContour &c) {
    const auto &pts = c.points;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        if (crosses(a, b, pts[j], pts[i]) || passesThrough(a, b, pts[i])) return true;
    return false;
}

// Whether a bridge from the outer point to the hole point stays clear of
// every contour of the piece (its holes still to be bridged among them) and
// of the bridges already made: a bridge that cuts across an edge, or runs
// through a corner, makes the piece's polygon cross or touch itself, and it
// would be filled whole.
bool bridgeIsClear(const QeGlyphPiece &piece, const std::vector<QeGlyphContour> &pending,
                   const QeGlyphPoint &a, const QeGlyphPoint &b) {
    if (crossesContour(a, b, piece.outer)) return false;
    for (const QeGlyphContour &h : piece.holes)
        if (crossesContour(a, b, h)) return false;
    for (const QeGlyphContour &h : pending)
        if (crossesContour(a, b, h)) return false;
    for (const QeGlyphPoint &p : piece.outer.points)
        for (size_t h : p.bridges)
            if (crosses(a, b, p, piece.holes[h].points.front())) return false;
    return true;
}

// A way to hang a hole: outer point, hole point, and their squared distance.
struct BridgeChoice {
    size_t outer; // index into the outer contour
    size_t hole;  // index into the hole
    double d2;    // squared length of the bridge
};

// Hangs the hole on the outer contour by the shortest bridge that stays
// clear of the piece's edges, an outer point without a bridge preferred,
// the hole starting at its end of the bridge. When no bridge is clear (an
// outline that crosses itself), the nearest free point serves as before.
void bridgeHole(QeGlyphPiece &piece, QeGlyphContour hole,
                const std::vector<QeGlyphContour> &pending) {
    std::vector<QeGlyphPoint> &outer = piece.outer.points;
    std::vector<BridgeChoice> choices;
    choices.reserve(outer.size() * hole.points.size());
    for (size_t i = 0; i < outer.size(); ++i)
        for (size_t j = 0; j < hole.points.size(); ++j) {
            const double dx = outer[i].x - hole.points[j].x, dy = outer[i].y - hole.points[j].y;
            choices.push_back({i, j, dx * dx + dy * dy});
        }
    std::stable_sort(choices.begin(), choices.end(),
                     [](const BridgeChoice &a, const BridgeChoice &b) { return a.d2 < b.d2; });
    const BridgeChoice *chosen = nullptr;
    for (const bool freeOnly : {true, false})
        for (const BridgeChoice &c : choices) {
            if (chosen) break;
            if (freeOnly && !outer[c.outer].bridges.empty()) continue;
            if (bridgeIsClear(piece, pending, outer[c.outer], hole.points[c.hole])) chosen = &c;
        }
    if (!chosen) {
        const bool anyFree = std::any_of(outer.begin(), outer.end(),
                                         [](const QeGlyphPoint &p) { return p.bridges.empty(); });
        for (const BridgeChoice &c : choices)
            if (!chosen && (!anyFree || outer[c.outer].bridges.empty())) chosen = &c;
    }
    std::rotate(hole.points.begin(), hole.points.begin() + long(chosen->hole), hole.points.end());
    outer[chosen->outer].bridges.push_back(piece.holes.size());
    piece.holes.push_back(std::move(hole));
}

// One piece as read: its outer contour and its holes, not yet bridged.
struct RawPiece {
    QeGlyphContour outer;              // the contour that begins the piece
    std::vector<QeGlyphContour> holes; // the contours after it until the next piece
};

// The piece with its outer contour clockwise, as the fonts' own outlines
// run, its holes against it and bridged to it.
QeGlyphPiece bridgedPiece(RawPiece raw) {
    QeGlyphPiece piece{std::move(raw.outer), {}};
    for (QeGlyphContour &h : raw.holes)
        orient(h, false);
    while (!raw.holes.empty()) {
        QeGlyphContour hole = std::move(raw.holes.front());
        raw.holes.erase(raw.holes.begin());
        bridgeHole(piece, std::move(hole), raw.holes);
    }
    return piece;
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
        std::vector<RawPiece> raw;
        for (size_t i = 0; i < contours.size(); ++i) {
            QeGlyphContour flat;
            const int status = flattenContour(contours[i], tolerance, &flat);
            if (status != 0) return status;
            if (flat.points.empty()) continue;
            const bool begins = i == 0 || raw.empty() || (i - 1 < 32 && (pieceMask >> (i - 1) & 1));
            if (begins) {
                orient(flat, true);
                if (i == 0) qeGlyphRotateContour(&flat);
                raw.push_back({std::move(flat), {}});
            } else {
                raw.back().holes.push_back(std::move(flat));
            }
        }
        for (RawPiece &r : raw)
            pieces->push_back(bridgedPiece(std::move(r)));
    } catch (const std::bad_alloc &) {
        qeFatalError("%s : %s", "reconfig_buffer()", "cannot allocate memory");
        return -1;
    }
    return 0;
}

std::vector<QeGlyphContour> qeGlyphMarkedContours(const GlyphOutline &outline) {
    std::vector<QeGlyphContour> out;
    for (const GlyphContour &c : outline.contours) {
        QeGlyphContour contour;
        contour.points.push_back({c.start.x / 90.0f, c.start.y / 90.0f, QE_GLYPH_MARK_NONE, {}});
        for (const GlyphCurve &curve : c.curves) {
            contour.points.back().mark = curve.type;
            for (const GlyphPoint &p : curve.points)
                contour.points.push_back({p.x / 90.0f, p.y / 90.0f, QE_GLYPH_MARK_NONE, {}});
        }
        contour.points.back().mark = QE_GLYPH_MARK_LINE;
        out.push_back(std::move(contour));
    }
    return out;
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
