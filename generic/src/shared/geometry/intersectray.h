// intersectray.h: the ray arithmetic the intersection modules share (not for
// other callers): double-precision vectors, a ray carried into an object's
// frame, the nearest hit kept under the acceptance rule, and the polygon
// tests, written over any vertex source with n and at(k) so that a face is
// read through its indices in place and a triangle from three corners.
#pragma once

#include "funsf.h"
#include "intersect.h"
#include "qevec.h"

#include <cmath>

namespace qeray {

// A 3-vector in double precision.
struct D3 {
    double v[3]; // x, y, z

    static D3 of(const QeSFVec3f &p) { return {{p.x, p.y, p.z}}; }
    QeSFVec3f toF() const { return {float(v[0]), float(v[1]), float(v[2])}; }
    double x() const { return v[0]; }
    double y() const { return v[1]; }
    double z() const { return v[2]; }
    double operator[](int i) const { return v[i]; }
    double &operator[](int i) { return v[i]; }
    D3 operator+(const D3 &b) const { return {{v[0] + b.v[0], v[1] + b.v[1], v[2] + b.v[2]}}; }
    D3 operator-(const D3 &b) const { return {{v[0] - b.v[0], v[1] - b.v[1], v[2] - b.v[2]}}; }
    D3 operator*(double s) const { return {{v[0] * s, v[1] * s, v[2] * s}}; }
    double dot(const D3 &b) const { return v[0] * b.v[0] + v[1] * b.v[1] + v[2] * b.v[2]; }
    D3 cross(const D3 &b) const {
        return {{v[1] * b.v[2] - v[2] * b.v[1], v[2] * b.v[0] - v[0] * b.v[2],
                 v[0] * b.v[1] - v[1] * b.v[0]}};
    }
};

// A ray in some frame: from q0 through q1, d = q1 - q0.
struct LocalRay {
    D3 q0; // start
    D3 q1; // second point
    D3 d;  // direction, q1 - q0

    D3 at(double t) const { return q0 + d * t; }
    static LocalRay of(const QeSFVec3f &p0, const QeSFVec3f &p1);
    // p0 and p1 carried into the frame of wrt; false when it cannot be inverted.
    static bool into(const QeRotateTrans *wrt, const QeSFVec3f *p0, const QeSFVec3f *p1,
                     LocalRay *r);
};

// The nearest hit of one test, started from the caller's best and handed back
// only when the test reports a hit.
struct Nearest {
    float best;         // the best parameter so far, -1.0 for none
    bool found = false; // a hit was taken
    D3 point{};         // the taken hit, in the test's frame

    explicit Nearest(const float *callerBest) : best(callerBest ? *callerBest : -1.0f) {}
    bool accepts(double t) const { return qeAcceptHitParameter(t, best) != 0; }
    void take(double t, const D3 &p) {
        best = float(t);
        point = p;
        found = true;
    }
    void commit(float *callerBest) const {
        if (callerBest) *callerBest = best;
    }
    // The best handed back and the point carried out by wrt into hit (if any).
    void commitOut(float *callerBest, const QeRotateTrans *wrt, QeSFVec3f *hit) const;
    // Whether a search goes on: always for the nearest hit, else until one.
    bool goesOn(bool wantPoint) const { return wantPoint || !found; }
    // 1 and commitOut after a hit, else 0 with nothing handed back.
    int report(float *callerBest, const QeRotateTrans *wrt, QeSFVec3f *hit) const {
        if (!found) return 0;
        commitOut(callerBest, wrt, hit);
        return 1;
    }
};

// The two axes a polygon of normal n is projected on: along n's dominant axis.
struct Plane2 {
    int u, v; // the axes kept, as the 2-D x and y
};
// False when n's dominant component is below 1e-5.
bool project(const D3 &n, Plane2 *pl);

// The in-plane edge test: a ray lying in the plane of normal n against the
// edge (a, b); takes the hit into near.
bool edgeHit(const LocalRay &r, const D3 &a, const D3 &b, const D3 &n, Nearest *near);

// Point in polygon for a point in the polygon's plane; boundary counts inside.
template <class Vertices> bool inPolygon(const D3 &p, const Vertices &poly, const D3 &n) {
    constexpr double eps = QE_HIT_EPS;
    Plane2 pl;
    if (!project(n, &pl)) return false;
    const double px = p[pl.u], py = p[pl.v];
    int crossings = 0;
    D3 a = poly.at(0);
    for (int k = 0; k < poly.n; ++k) {
        const D3 b = poly.at(k + 1 < poly.n ? k + 1 : 0);
        const double ax = a[pl.u], ay = a[pl.v], bx = b[pl.u], by = b[pl.v];
        a = b;
        if (std::fabs(bx - ax) < eps) { // a vertical edge
            if (std::fabs(ax - px) < eps && std::fmin(ay, by) - eps < py &&
                py < std::fmax(ay, by) + eps)
                return true;
            continue;
        }
        if (!(std::fmin(ax, bx) - eps < px && px <= std::fmax(ax, bx) - eps)) continue;
        const double y = ay + (px - ax) * (by - ay) / (bx - ax);
        if (std::fabs(y - py) < eps) return true; // on the edge
        if (y >= py + eps) ++crossings;
    }
    return (crossings & 1) != 0;
}

// A ray lying in the plane of the polygon: its start when inside, else the
// edges it crosses (the nearest with a hit point wanted, else the first).
template <class Vertices>
bool inPlaneHit(const LocalRay &r, const Vertices &poly, const D3 &n, Nearest *near,
                bool wantPoint) {
    constexpr double eps = QE_HIT_EPS;
    if (inPolygon(r.q0, poly, n)) {
        if (!near->accepts(0)) return false;
        near->take(0, r.q0);
        return true;
    }
    if (std::fabs(r.d.x()) < eps && std::fabs(r.d.y()) < eps && std::fabs(r.d.z()) < eps)
        return false;
    bool any = false;
    D3 a = poly.at(0);
    for (int k = 0; k < poly.n; ++k) {
        const D3 b = poly.at(k + 1 < poly.n ? k + 1 : 0);
        const D3 e = b - a;
        const bool edge =
            std::fabs(e.x()) >= eps || std::fabs(e.y()) >= eps || std::fabs(e.z()) >= eps;
        if (edge && edgeHit(r, a, b, n, near)) {
            if (!wantPoint) return true;
            any = true;
        }
        a = b;
    }
    return any;
}

// A triangle of an ElevationGrid or an Extrusion: its plane crossed inside it,
// or, for a ray lying in its plane, the in-plane test.
bool triangleHit(const LocalRay &r, const QeSFVec3f corners[3], Nearest *near, bool wantPoint);

} // namespace qeray
