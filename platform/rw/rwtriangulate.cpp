// rwtriangulate.cpp: fan for convex polygons, ear clipping for concave ones, with a work
// budget so that a huge or self-crossing polygon still ends quickly.
#include "rwtriangulate.h"

#include <cmath>

namespace {

struct P2 {
    double x; // first kept axis
    double y; // second kept axis
};

double cross(const P2 &o, const P2 &a, const P2 &b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Projects onto the plane of the largest normal component, turned counter-clockwise.
// Returns false for a polygon without area.
bool project(const RwV3d *p, int n, std::vector<P2> &out, double &scale) {
    double nx = 0, ny = 0, nz = 0, extent = 0;
    for (int i = 0; i < n; i++) {
        const RwV3d &a = p[i], &b = p[(i + 1) % n];
        nx += (double(a.y) - b.y) * (double(a.z) + b.z);
        ny += (double(a.z) - b.z) * (double(a.x) + b.x);
        nz += (double(a.x) - b.x) * (double(a.y) + b.y);
        extent =
            std::fmax(extent, std::fabs(double(a.x) - p[0].x) + std::fabs(double(a.y) - p[0].y) +
                                  std::fabs(double(a.z) - p[0].z));
    }
    double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    double area = std::fmax(ax, std::fmax(ay, az));
    scale = extent * extent;
    if (!(area > 1e-12 * scale) || !std::isfinite(area)) return false;
    out.resize(n);
    for (int i = 0; i < n; i++) {
        if (az >= ax && az >= ay)
            out[i] = {p[i].x, nz > 0 ? p[i].y : -double(p[i].y)};
        else if (ax >= ay)
            out[i] = {p[i].y, nx > 0 ? p[i].z : -double(p[i].z)};
        else
            out[i] = {p[i].z, ny > 0 ? p[i].x : -double(p[i].x)};
    }
    return true;
}

bool convex(const std::vector<P2> &q, double eps) {
    int n = static_cast<int>(q.size());
    for (int i = 0; i < n; i++)
        if (cross(q[i], q[(i + 1) % n], q[(i + 2) % n]) < -eps) return false;
    return true;
}

void fan(const std::vector<int> &ring, std::vector<std::array<int, 3>> &out) {
    for (size_t i = 1; i + 1 < ring.size(); i++)
        out.push_back({ring[0], ring[i], ring[i + 1]});
}

bool inside(const P2 &p, const P2 &a, const P2 &b, const P2 &c, double eps) {
    return cross(a, b, p) >= -eps && cross(b, c, p) >= -eps && cross(c, a, p) >= -eps;
}

// Whether corner k of the ring is an ear: convex, and no other corner within it.
bool isEar(const std::vector<P2> &q, const std::vector<int> &ring, size_t k, double eps,
           long &budget) {
    size_t n = ring.size();
    const P2 &a = q[ring[(k + n - 1) % n]], &b = q[ring[k]], &c = q[ring[(k + 1) % n]];
    if (cross(a, b, c) <= eps) return false;
    for (size_t j = 0; j < n; j++, budget--) {
        if (j == k || j == (k + 1) % n || j == (k + n - 1) % n) continue;
        const P2 &p = q[ring[j]];
        bool corner =
            (p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y) || (p.x == c.x && p.y == c.y);
        if (!corner && inside(p, a, b, c, eps)) return false;
    }
    return true;
}

void clipEars(const std::vector<P2> &q, double eps, std::vector<std::array<int, 3>> &out) {
    std::vector<int> ring(q.size());
    for (size_t i = 0; i < ring.size(); i++)
        ring[i] = static_cast<int>(i);
    long budget = 20000000; // corner tests before giving up on a pathological polygon
    size_t k = 0;
    while (ring.size() > 3) {
        size_t n = ring.size(), tried = 0;
        const P2 &a = q[ring[(k + n - 1) % n]], &b = q[ring[k % n]], &c = q[ring[(k + 1) % n]];
        if (std::fabs(cross(a, b, c)) <= eps) { // a straight or doubled-back corner adds no area
            ring.erase(ring.begin() + static_cast<long>(k % n));
            continue;
        }
        while (tried < n && budget > 0 && !isEar(q, ring, k % n, eps, budget)) {
            k++;
            tried++;
        }
        if (tried == n || budget <= 0) break; // crossing itself: no ear left
        k %= n;
        out.push_back({ring[(k + n - 1) % n], ring[k], ring[(k + 1) % n]});
        ring.erase(ring.begin() + static_cast<long>(k));
        if (k >= ring.size()) k = 0;
    }
    if (ring.size() == 3) {
        if (std::fabs(cross(q[ring[0]], q[ring[1]], q[ring[2]])) > eps)
            out.push_back({ring[0], ring[1], ring[2]});
    } else {
        fan(ring, out);
    }
}

// Cuts the polygon with q as the room for its corners in its own plane.
void cut(const RwV3d *points, int count, std::vector<P2> &q, std::vector<std::array<int, 3>> &out) {
    double scale = 0;
    if (!project(points, count, q, scale)) return;
    double eps = 1e-12 * scale;
    if (count == 3 || convex(q, eps)) {
        for (int i = 1; i + 1 < count; i++)
            out.push_back({0, i, i + 1});
        return;
    }
    clipEars(q, eps, out);
}

} // namespace

void rwTriangulate(const RwV3d *points, int count, std::vector<std::array<int, 3>> &out) {
    if (count < 3 || !points) return;
    // Reused: a clump's polygons are cut one after another. A huge polygon's room is not kept.
    thread_local std::vector<P2> q;
    cut(points, count, q, out);
    if (q.capacity() > 1024) std::vector<P2>().swap(q);
}
