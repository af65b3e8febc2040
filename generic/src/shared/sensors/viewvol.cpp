// viewvol.cpp: the view volume as two polygons and an apex, points and
// boxes against it, and the distance between objects.
#include "viewvol.h"

#include "boundcube.h"
#include "collide.h"
#include "funmf.h"
#include "intersect.h"
#include "intersectray.h"
#include "objtrans.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"
#include "vissensor.h"

#include <cmath>

using qeray::D3;

namespace {

constexpr double kEps = QE_HIT_EPS;
constexpr double kUnitEnd = 1.00001;

bool nearZero(const D3 &v) {
    return std::fabs(v.x()) < kEps && std::fabs(v.y()) < kEps && std::fabs(v.z()) < kEps;
}

D3 unit(const D3 &v) {
    const double len = std::sqrt(v.dot(v));
    return len > 0 ? v * (1 / len) : D3{{0, 0, 0}};
}

D3 vertex(const QeMFVec3f &poly, int k) {
    return D3::of(poly.values[k]);
}

// The tolerance of a polygon's directions: 1e-5, widened by the ratio of its
// coordinates' size to its own, as float rounding of the vertices turns its
// edges (a small near polygon far from the origin).
double directionTolerance(const QeMFVec3f &poly) {
    const D3 v0 = vertex(poly, 0);
    double largest = 1, extent = 0;
    for (int k = 0; k < poly.count; ++k) {
        const D3 v = vertex(poly, k), d = v - v0;
        for (int c = 0; c < 3; ++c)
            largest = std::fmax(largest, std::fabs(v[c]));
        extent = std::fmax(extent, std::sqrt(d.dot(d)));
    }
    return extent > 0 ? kEps * std::fmax(1.0, largest / extent) : kEps;
}

bool sameDirection(const D3 &a, const D3 &b, double tol) {
    const D3 d = a - b;
    return std::fabs(d.x()) < tol && std::fabs(d.y()) < tol && std::fabs(d.z()) < tol;
}

// The unit normal of a planar polygon, and its direction tolerance.
bool planeNormal(const QeMFVec3f &poly, D3 *normal, double *tolerance = nullptr) {
    if (poly.count < 3 || !poly.values) return false;
    const double tol = directionTolerance(poly);
    const D3 v0 = vertex(poly, 0);
    D3 n{{0, 0, 0}};
    for (int i = 2; i < poly.count; ++i)
        for (int j = 1; j < i; ++j) {
            const D3 c = unit((vertex(poly, i) - v0).cross(vertex(poly, j) - v0));
            if (nearZero(n))
                n = c;
            else if (!sameDirection(c, n, tol) && !sameDirection(c, n * -1, tol))
                return false;
        }
    if (nearZero(n)) return false;
    *normal = n;
    if (tolerance) *tolerance = tol;
    return true;
}

bool inUnitRange(double v) {
    return -kEps < v && v < kUnitEnd;
}

// The tolerance of positions around these points: 1e-5, widened with the
// size of their coordinates, whose float rounding grows with it (a camera
// far from the origin still has a usable volume).
template <class... Points> double toleranceAt(const Points &...points) {
    double largest = 1;
    for (const D3 *p : {&points...})
        for (int c = 0; c < 3; ++c)
            largest = std::fmax(largest, std::fabs((*p)[c]));
    return kEps * largest;
}

// X, in the plane of the convex polygon (unit normal n), inside it: on the
// same side of every edge line, within a distance that grows with X's
// coordinates only. (A tolerance on X's share of the polygon grows with the
// polygon: the side faces of a view volume without a far limit reach 1e8
// away, and a box 10 m beside the eye would lie in them.)
bool inConvexPolygon(const D3 &x, const QeMFVec3f &poly, const D3 &n) {
    const double tol = toleranceAt(x);
    bool left = true, right = true;
    for (int k = 0; k < poly.count; ++k) {
        const D3 a = vertex(poly, k), e = vertex(poly, (k + 1) % poly.count) - a;
        const double length = std::sqrt(e.dot(e));
        if (length < kEps) continue; // a vertex given twice
        const double side = n.dot(e.cross(x - a)) / length;
        left = left && side > -tol;
        right = right && side < tol;
    }
    return left || right;
}

// The crossing of the line from a through p (up to p) with the polygon's
// plane, inside the polygon.
bool segmentCrosses(const D3 &a, const D3 &p, const QeMFVec3f &poly, const D3 &n, D3 *out) {
    const double den = n.dot(p - a);
    const double gap = n.dot(vertex(poly, 0)) - n.dot(a);
    D3 x;
    if (std::fabs(den) < kEps) {
        if (std::fabs(gap) >= kEps) return false;
        x = a; // the line lies in the plane: its start is taken
    } else {
        const double t = gap / den;
        if (!(t < kUnitEnd)) return false;
        x = a + (p - a) * t;
    }
    if (!inConvexPolygon(x, poly, n)) return false;
    if (out) *out = x;
    return true;
}

bool linesMeet(const D3 &a0, const D3 &a1, const D3 &b0, const D3 &b1, double tol, D3 *out) {
    const D3 da = a1 - a0, db = b1 - b0;
    if (nearZero(da) || nearZero(db)) return false;
    static const int kPairs[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
    for (const auto &p : kPairs) {
        const int x = p[0], y = p[1], rest = p[2];
        const double det = da[y] * db[x] - da[x] * db[y];
        if (std::fabs(det) < kEps) continue;
        // a0 + s da = b0 + u db on the axes x and y.
        const double rx = b0[x] - a0[x], ry = b0[y] - a0[y];
        const double s = (ry * db[x] - rx * db[y]) / det;
        const double u = (da[x] * ry - da[y] * rx) / det;
        if (std::fabs((a0[rest] + s * da[rest]) - (b0[rest] + u * db[rest])) >= tol) return false;
        *out = a0 + da * s;
        return true;
    }
    return false;
}

bool onLine(const D3 &p, const D3 &a0, const D3 &a1, double tol) {
    const D3 d = a1 - a0;
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(d[c]) < kEps) continue;
        const double s = (p[c] - a0[c]) / d[c];
        const D3 off = a0 + d * s - p;
        return std::fabs(off.x()) < tol && std::fabs(off.y()) < tol && std::fabs(off.z()) < tol;
    }
    return false;
}

// A view volume ready for point tests: its polygons, their normals and its
// apex; usable = false when it holds nothing.
struct Volume {
    const QeMFVec3f *nearPoly, *farPoly;
    D3 nearNormal, farNormal;
    D3 apex;
    bool usable = false;

    Volume(const QeMFVec3f *n, const QeMFVec3f *f) : nearPoly(n), farPoly(f) {
        if (!n || !f || n->count != f->count || n->count < 3) return;
        double nearTol, farTol;
        if (!planeNormal(*n, &nearNormal, &nearTol) || !planeNormal(*f, &farNormal, &farTol))
            return;
        const double dirTol = std::fmax(nearTol, farTol);
        if (!sameDirection(nearNormal, farNormal, dirTol) &&
            !sameDirection(nearNormal, farNormal * -1, dirTol))
            return;
        double tol = kEps;
        for (int k = 0; k < n->count; ++k)
            tol = std::fmax(tol, toleranceAt(vertex(*n, k), vertex(*f, k)));
        if (!linesMeet(vertex(*n, 0), vertex(*f, 0), vertex(*n, 1), vertex(*f, 1), tol, &apex))
            return;
        for (int k = 2; k < n->count; ++k)
            if (!onLine(apex, vertex(*n, k), vertex(*f, k), tol)) return;
        usable = true;
    }
    bool holds(const D3 &p) const {
        return usable && segmentCrosses(apex, p, *nearPoly, nearNormal, nullptr) !=
                             segmentCrosses(apex, p, *farPoly, farNormal, nullptr);
    }
};

// The sensor's box in its object's world frame.
struct SensorBox {
    QeRotateTrans wrt, inv; // object to world and back
    QeSFVec3f min, max;     // in the object's frame
    D3 corners[8];          // in world coordinates
};

bool sensorBoxOf(QeObj *obj, SensorBox *box) {
    if (!obj || !obj->leaf || obj->leaf->type != QE_LEAF_VISIBILITY_SENSOR) return false;
    const auto *leaf = static_cast<const QeVisibilitySensor *>(obj->leaf);
    getQeObjWRT(&box->wrt, obj);
    if (qeRTinvert(&box->wrt, &box->inv) != 0) return false;
    box->min = leaf->boxMin;
    box->max = leaf->boxMax;
    QeSFVec3f local[8];
    qeGetBoxCorners(&box->min, &box->max, local);
    for (int k = 0; k < 8; ++k) {
        QeSFVec3f w;
        qeRTtransformPoint(&box->wrt, &local[k], &w);
        box->corners[k] = D3::of(w);
    }
    return true;
}

// A segment from a to b crossing a face of the volume (convex, planar).
bool segmentMeetsFace(const D3 &a, const D3 &b, const QeMFVec3f &face) {
    D3 n;
    if (!planeNormal(face, &n)) return false;
    const double den = n.dot(b - a);
    if (std::fabs(den) < kEps) return false; // along the face: other edges tell
    const double t = (n.dot(vertex(face, 0)) - n.dot(a)) / den;
    return inUnitRange(t) && inConvexPolygon(a + (b - a) * t, face, n);
}

// The faces of the volume: near, far, and the side between edges k and k+1.
bool boxEdgeMeetsVolume(const SensorBox &box, const Volume &v) {
    const int n = v.nearPoly->count;
    QeSFVec3f side[4];
    const QeMFVec3f sideFace{4, side};
    for (const auto &e : qeBoxEdges) {
        const D3 &a = box.corners[e[0]], &b = box.corners[e[1]];
        if (segmentMeetsFace(a, b, *v.nearPoly) || segmentMeetsFace(a, b, *v.farPoly)) return true;
        for (int k = 0; k < n; ++k) {
            const int k1 = (k + 1) % n;
            side[0] = v.nearPoly->values[k];
            side[1] = v.nearPoly->values[k1];
            side[2] = v.farPoly->values[k1];
            side[3] = v.farPoly->values[k];
            if (segmentMeetsFace(a, b, sideFace)) return true;
        }
    }
    return false;
}

// A corner of the volume in the box, or an edge of the volume crossing a
// face of the box, in the box's frame.
bool volumeMeetsBox(const SensorBox &box, const Volume &v) {
    const int n = v.nearPoly->count;
    auto local = [&](const QeMFVec3f &poly, int k) {
        QeSFVec3f p;
        qeRTtransformPoint(&box.inv, &poly.values[k], &p);
        return p;
    };
    auto inside = [&](const QeSFVec3f &p) {
        return box.min.x - kEps < p.x && p.x < box.max.x + kEps && box.min.y - kEps < p.y &&
               p.y < box.max.y + kEps && box.min.z - kEps < p.z && p.z < box.max.z + kEps;
    };
    // The ray test allows a share of its length before a: of an edge 1e8
    // long, that is a thousand metres behind the eye. A start in the box is
    // told by `inside`.
    auto crosses = [&](const QeSFVec3f &a, const QeSFVec3f &b) {
        float best = 1.0f;
        return qeIntersectLineAndBoxFaces(&a, &b, &best, &box.min, &box.max, nullptr) != 0 &&
               best >= 0;
    };
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        const QeSFVec3f nk = local(*v.nearPoly, k), fk = local(*v.farPoly, k);
        if (inside(nk) || inside(fk)) return true;
        if (crosses(nk, fk) || crosses(nk, local(*v.nearPoly, k1)) ||
            crosses(fk, local(*v.farPoly, k1)))
            return true;
    }
    return false;
}

} // namespace

int qeCalcPolygonNormal(const QeMFVec3f *polygon, QeSFVec3f *normal) {
    D3 n;
    if (!polygon || !planeNormal(*polygon, &n)) return 0;
    *normal = n.toF();
    return 1;
}

int qeIntersectLines(const QeSFVec3f *a0, const QeSFVec3f *a1, const QeSFVec3f *b0,
                     const QeSFVec3f *b1, QeSFVec3f *out) {
    const D3 p0 = D3::of(*a0), p1 = D3::of(*a1), q0 = D3::of(*b0), q1 = D3::of(*b1);
    D3 x;
    if (!linesMeet(p0, p1, q0, q1, toleranceAt(p0, p1, q0, q1), &x)) return 0;
    *out = x.toF();
    return 1;
}

int qeIsPointOnLine(const QeSFVec3f *p, const QeSFVec3f *a0, const QeSFVec3f *a1) {
    const D3 q = D3::of(*p), q0 = D3::of(*a0), q1 = D3::of(*a1);
    return onLine(q, q0, q1, toleranceAt(q, q0, q1)) ? 1 : 0;
}

int qeIntersectSegmentAndConvexPolygon(const QeSFVec3f *a, const QeSFVec3f *p,
                                       const QeMFVec3f *polygon, QeSFVec3f *out) {
    D3 n, x;
    if (!polygon || !planeNormal(*polygon, &n)) return 0;
    if (!segmentCrosses(D3::of(*a), D3::of(*p), *polygon, n, &x)) return 0;
    if (out) *out = x.toF();
    return 1;
}

int qeIsPointInViewVolume(const QeSFVec3f *point, const QeMFVec3f *nearPolygon,
                          const QeMFVec3f *farPolygon) {
    return Volume(nearPolygon, farPolygon).holds(D3::of(*point)) ? 1 : 0;
}

int qeIntersectBoxAndViewVolume(QeObj *sensor, const QeMFVec3f *nearPolygon,
                                const QeMFVec3f *farPolygon) {
    SensorBox box;
    if (!sensorBoxOf(sensor, &box)) return 0;
    const Volume v(nearPolygon, farPolygon);
    if (!v.usable) return 0;
    for (const D3 &c : box.corners)
        if (v.holds(c)) return 1;
    if (volumeMeetsBox(box, v)) return 1;
    return boxEdgeMeetsVolume(box, v) ? 1 : 0;
}

float qeCalcDistanceToQeObj(QeObj *a, QeObj *b) {
    auto centre = [](QeObj *obj) {
        QeSFVec3f local{0, 0, 0}, world;
        if (QeBoundingCube *c = qeGetBoundingCube(obj))
            local = {(c->local_min.x + c->local_max.x) / 2, (c->local_min.y + c->local_max.y) / 2,
                     (c->local_min.z + c->local_max.z) / 2};
        QeRotateTrans wrt;
        getQeObjWRT(&wrt, obj);
        qeRTtransformPoint(&wrt, &local, &world);
        return D3::of(world);
    };
    const D3 d = centre(a) - centre(b);
    return float(std::sqrt(d.dot(d)));
}
