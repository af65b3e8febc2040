// intersectshape.cpp: a ray against a shape object by its first leaf's type,
// with the cone, cylinder, ElevationGrid and Extrusion tests.
//
// Cones and cylinders are tested in their scaled frame, where the shape runs
// from y -1 to y 1: the ray's y is divided by half the height on the way in
// and the hit's multiplied on the way out. One of no height, which the
// renderer draws as its flat caps, is tested as those caps.
#include "intersectshape.h"

#include "intersect.h"
#include "intersectray.h"
#include "message.h"
#include "mwshap.h"
#include "objtrans.h"
#include "qeleaf.h"
#include "qeobj.h"

#include <algorithm>
#include <cmath>

using qeray::D3;
using qeray::LocalRay;
using qeray::Nearest;

namespace {

constexpr double kEps = QE_HIT_EPS;
constexpr double kUnitHigh = 1.00001; // the unit height range, widened
constexpr double kUnitLow = 0.99999;  // and narrowed

QeShapeTriangles gTriangles{};

// ---- disks and sides in the scaled frame ----

// A ray lying in a horizontal plane against the circle of the radius about
// the y axis: its start when inside, else where it reaches the rim.
bool circleInPlane(const LocalRay &r, double radius, Nearest *near) {
    const double x0 = r.q0.x(), z0 = r.q0.z(), dx = r.d.x(), dz = r.d.z();
    const double a = dx * dx + dz * dz, c = x0 * x0 + z0 * z0 - radius * radius;
    auto start = [&] {
        if (!near->accepts(0)) return false;
        near->take(0, r.q0);
        return true;
    };
    if (a < kEps) return c < kEps && start();
    const double b = 2 * (dx * x0 + dz * z0);
    const double disc = b * b - 4 * a * c;
    if (disc <= -kEps) return false;
    double t;
    if (std::fabs(disc) < kEps) {
        t = -b / (2 * a); // tangent
    } else {
        t = (-b - std::sqrt(disc)) / (2 * a);
        if (t <= -kEps) return (-b + std::sqrt(disc)) / (2 * a) > -kEps && start();
    }
    if (!near->accepts(t)) return false;
    near->take(t, r.at(t));
    return true;
}

bool diskHit(const LocalRay &r, double radius, double c, Nearest *near) {
    if (std::fabs(r.d.y()) < kEps)
        return std::fabs(r.q0.y() - c) < kEps && circleInPlane(r, radius, near);
    const double t = (c - r.q0.y()) / r.d.y();
    if (!near->accepts(t)) return false;
    D3 p = r.at(t);
    if (p.x() * p.x() + p.z() * p.z() >= radius * radius + kEps) return false;
    p[1] = c;
    near->take(t, p);
    return true;
}

// The side between y -1 and 1 whose radius runs linearly from rb to rt.
struct Side {
    const LocalRay &r;
    double rb, rt;
    Nearest *near;

    double radiusAt(double y) const { return (y + 1) * (rt - rb) / 2 + rb; }

    // A root of the side's quadratic, x and z linear in y along the ray.
    bool root(double y, double ax, double bx, double az, double bz) const {
        const double y0 = r.q0.y(), dy = r.q1.y() - y0;
        if (!(-kUnitHigh < y && y < kUnitHigh)) return false;
        const double t = (y - y0) / dy;
        if (t < -kEps || !near->accepts(t)) return false;
        near->take(t, D3{{ax * y + bx, y, az * y + bz}});
        return true;
    }

    bool hit() const {
        const double y0 = r.q0.y(), y1 = r.q1.y();
        if (std::fabs(y0 - y1) < kEps)
            return -kUnitHigh < y0 && y0 < kUnitHigh && circleInPlane(r, radiusAt(y0), near);
        const bool down = y1 < y0;
        if (down ? y0 <= -kUnitHigh : y0 >= kUnitHigh) return false;
        if (near->best != -1.0f) { // the ray up to the best hit must reach the side's heights
            const double yb = y0 + near->best * (y1 - y0);
            if ((y0 <= -kUnitHigh && yb <= -kUnitHigh) || (y0 >= kUnitHigh && yb >= kUnitHigh))
                return false;
        }
        const double dy = y1 - y0;
        const double ax = r.d.x() / dy, bx = r.q0.x() - ax * y0;
        const double az = r.d.z() / dy, bz = r.q0.z() - az * y0;
        const double k = (rt - rb) / 2, m = (rt + rb) / 2; // radius = k y + m
        const double a2 = ax * ax + az * az - k * k;
        const double a1 = 2 * (ax * bx + az * bz - k * m);
        const double a0 = bx * bx + bz * bz - m * m;
        if (-kEps <= a2 && a2 < kEps) {
            if (std::fabs(a1) >= kEps) return root(-a0 / a1, ax, bx, az, bz);
            if (std::fabs(a0) >= kEps) return false;
            // Along the surface: where the ray enters the side's heights.
            double y = std::clamp(y0, -1.0, 1.0);
            if (down && y0 > kUnitLow) y = 1;
            if (!down && y0 < -kUnitLow) y = -1;
            return root(y, ax, bx, az, bz);
        }
        const double disc = a1 * a1 - 4 * a2 * a0;
        if (disc <= -kEps) return false;
        if (std::fabs(disc) < kEps) return root(-a1 / (2 * a2), ax, bx, az, bz);
        const double s = std::sqrt(disc);
        const double ya = (-a1 - s) / (2 * a2), yb = (-a1 + s) / (2 * a2);
        const double first = down ? std::max(ya, yb) : std::min(ya, yb);
        const double second = down ? std::min(ya, yb) : std::max(ya, yb);
        return root(first, ax, bx, az, bz) || root(second, ax, bx, az, bz);
    }
};

// ---- cones and cylinders ----

// The parts of a cone or cylinder chain and the sizes the test uses.
struct Round {
    QeLeaf *side = nullptr;   // the side leaf, if any
    QeLeaf *bottom = nullptr; // the bottom cap, if any
    QeLeaf *top = nullptr;    // the top cap (cylinders), if any
    double rb = 0;            // radius at y -1
    double rt = 0;            // radius at y 1
    double h = 0;             // height
};

// A test of one part in the scaled frame.
enum class Part { Side, Bottom, Top };

QeLeaf *partLeaf(const Round &s, Part p) {
    return p == Part::Side ? s.side : p == Part::Bottom ? s.bottom : s.top;
}

bool partHit(const LocalRay &r, const Round &s, Part p, Nearest *near) {
    switch (p) {
    case Part::Side:
        return Side{r, s.rb, s.rt, near}.hit();
    case Part::Bottom:
        return diskHit(r, s.rb, -1, near);
    case Part::Top:
        return diskHit(r, s.rt, 1, near);
    }
    return false;
}

// A cone or cylinder of no height is its caps, both in the plane y 0 (the
// side has no surface and is not drawn): the cap that faces the ray is met
// first, the top by a ray going down, the bottom by any other.
int flatRoundHit(const LocalRay &r, float *best, const QeRotateTrans *wrt, const Round &s,
                 QeLeaf **outLeaf, QeSFVec3f *hit) {
    const bool down = r.d.y() < 0;
    const Part caps[] = {down ? Part::Top : Part::Bottom, down ? Part::Bottom : Part::Top};
    Nearest near(best);
    for (const Part cap : caps) {
        QeLeaf *leaf = partLeaf(s, cap);
        if (!leaf || !diskHit(r, cap == Part::Top ? s.rt : s.rb, 0, &near)) continue;
        if (outLeaf) *outLeaf = leaf;
        near.commitOut(best, wrt, hit);
        return 1;
    }
    return 0;
}

// Runs the parts in order; the first hit decides.
int roundHit(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best, const QeRotateTrans *wrt,
             const Round &s, Part const *(*order)(const Round &, const LocalRay &, int *),
             QeLeaf **outLeaf, QeSFVec3f *hit) {
    const double half = s.h / 2;
    LocalRay r;
    if (!LocalRay::into(wrt, p0, p1, &r)) return 0;
    if (half == 0) return flatRoundHit(r, best, wrt, s, outLeaf, hit);
    if (!(std::fabs(half) > 0)) return 0; // no height to scale by
    r.q0[1] /= half;
    r.q1[1] /= half;
    r.d = r.q1 - r.q0;
    int count = 0;
    const Part *parts = order(s, r, &count);
    Nearest near(best);
    for (int i = 0; i < count; ++i) {
        if (!partLeaf(s, parts[i]) || !partHit(r, s, parts[i], &near)) continue;
        if (outLeaf) *outLeaf = partLeaf(s, parts[i]);
        near.point[1] *= half;
        near.commitOut(best, wrt, hit);
        return 1;
    }
    return 0;
}

const Part kDownCone[] = {Part::Side, Part::Bottom};
const Part kUpCone[] = {Part::Bottom, Part::Side};
const Part kDownCylinder[] = {Part::Top, Part::Side, Part::Bottom};
const Part kUpCylinder[] = {Part::Bottom, Part::Side, Part::Top};
const Part kBottom[] = {Part::Bottom};
const Part kSide[] = {Part::Side};
const Part kTop[] = {Part::Top};

template <size_t N> const Part *parts(const Part (&list)[N], int *count) {
    *count = int(N);
    return list;
}

const Part *coneOrder(const Round &s, const LocalRay &r, int *count) {
    const double y0 = r.q0.y(), y1 = r.q1.y();
    if (std::fabs(y1 - y0) < kEps) { // a level ray
        if (std::fabs(y0 + 1) < kEps && s.bottom) return parts(kBottom, count);
        if (-kUnitLow <= y0 && y0 < kUnitHigh) return parts(kSide, count);
        *count = 0;
        return nullptr;
    }
    return y1 < y0 ? parts(kDownCone, count) : parts(kUpCone, count);
}

const Part *cylinderOrder(const Round &, const LocalRay &r, int *count) {
    const double y0 = r.q0.y(), y1 = r.q1.y();
    if (std::fabs(y1 - y0) < kEps) {
        if (std::fabs(y0 + 1) < kEps) return parts(kBottom, count);
        if (-kUnitLow <= y0 && y0 <= kUnitLow) return parts(kSide, count);
        if (std::fabs(y0 - 1) < kEps) return parts(kTop, count);
        *count = 0;
        return nullptr;
    }
    return y1 < y0 ? parts(kDownCylinder, count) : parts(kUpCylinder, count);
}

// ---- grids ----

// The grid's sizes can be walked: as the grid builder, which refuses the same.
bool gridUsable(QeMwElevationGrid *grid) {
    const long long points = (long long)grid->xDimension * grid->zDimension;
    if (grid->xDimension >= 2 && grid->zDimension >= 2 && grid->height.values &&
        grid->height.count >= points && grid->xSpacing != 0 && grid->zSpacing != 0 &&
        std::isfinite(grid->xSpacing) && std::isfinite(grid->zSpacing))
        return true;
    if (!(grid->flags & QE_LEAF_RAY_REPORTED)) {
        grid->flags |= QE_LEAF_RAY_REPORTED;
        qeLogWarning("qeIntersectLineAndElevationGrid: the grid has too few points or heights, or "
                     "a spacing of 0 (%d x %d, %d heights)",
                     grid->xDimension, grid->zDimension, grid->height.count);
    }
    return false;
}

// The cells (0 to cells - 1) under the coordinates a and b, in cell units:
// from the smaller truncated to the larger plus 0.5 truncated. Clamped while
// still floating, so no conversion overflows. False when none.
bool cellRange(double a, double b, int cells, int *first, int *last) {
    const double lo = std::trunc(std::min(a, b)), hi = std::trunc(std::max(a, b) + 0.5);
    if (!(hi >= 0) || !(lo <= cells - 1)) return false; // also refuses NaN
    *first = lo <= 0 ? 0 : int(lo);
    *last = hi >= cells - 1 ? cells - 1 : int(hi);
    return true;
}

// The two triangles of a cell: split along SE-NW when row and column are both
// even or both odd, else along SW-NE.
void cellTriangles(const QeMwElevationGrid *grid, int row, int col, QeSFVec3f tri[2][3]) {
    const int sw = row * grid->xDimension + col, se = sw + 1;
    const int nw = sw + grid->xDimension, ne = nw + 1;
    const bool same = (row & 1) == (col & 1);
    const int corners[2][3] = {{same ? se : ne, sw, nw},
                               {same ? se : ne, same ? nw : se, same ? ne : sw}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            qeGetElevationGridVertex(grid, corners[i][j], &tri[i][j]);
}

} // namespace

// ---- the entry ----

int qeIntersectLineAndLeafObj(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best, QeObj *obj,
                              QeLeaf **outLeaf, int *outIndex, QeSFVec3f *hit) {
    QeLeaf *leaf = obj ? obj->leaf : nullptr;
    if (!leaf) {
        qeLogWarning("qeIntersectLineAndLeafObj: not a shape object");
        return 0;
    }
    float b = best ? *best : -1.0f;
    QeLeaf *hitLeaf = leaf;
    int index = 0;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    int got = 0;
    switch (leaf->type) {
    case QE_LEAF_ASCII_TEXT:
        got = qeIntersectLineAndQeObjBox(p0, p1, &b, obj, hit);
        break;
    case QE_LEAF_CONE_SIDE:
    case QE_LEAF_CONE_BOTTOM:
        got = qeIntersectLineAndConeLeaf(p0, p1, &b, leaf, &wrt, &hitLeaf, hit);
        break;
    case QE_LEAF_CYLINDER_SIDE:
    case QE_LEAF_CYLINDER_BOTTOM:
    case QE_LEAF_CYLINDER_TOP:
        got = qeIntersectLineAndCylinderLeaf(p0, p1, &b, leaf, &wrt, &hitLeaf, hit);
        break;
    case QE_LEAF_FACE:
        got = qeIntersectLineAndFaceLeaf(p0, p1, &b, leaf, &wrt, &hitLeaf, hit);
        break;
    case QE_LEAF_LINE:
        got = qeIntersectLineAndLineLeaf(p0, p1, &b, leaf, &wrt, &hitLeaf, &index, hit);
        break;
    case QE_LEAF_POINT_SET:
        got = qeIntersectLineAndPointSetLeaf(p0, p1, &b, leaf, &wrt, &index, hit);
        break;
    case QE_LEAF_SPHERE:
        got = qeIntersectLineAndSphereLeaf(p0, p1, &b, leaf, &wrt, hit);
        break;
    case QE_LEAF_ELEVATION_GRID:
        got = qeIntersectLineAndElevationGrid(p0, p1, &b, static_cast<QeMwElevationGrid *>(leaf),
                                              &wrt, hit);
        break;
    case QE_LEAF_EXTRUSION:
        got =
            qeIntersectLineAndExtrusion(p0, p1, &b, static_cast<QeMwExtrusion *>(leaf), &wrt, hit);
        break;
    case QE_LEAF_POINT_LIGHT:
    case QE_LEAF_SPOT_LIGHT:
    case QE_LEAF_DIRECTIONAL_LIGHT:
    case QE_LEAF_ORTHOGRAPHIC_CAMERA:
    case QE_LEAF_PERSPECTIVE_CAMERA:
    case QE_LEAF_SOUND_SOURCE:
    case QE_LEAF_SOUND:
        return 0; // nothing to hit
    default:
        qeLogWarning("qeIntersectLineAndLeafObj: unknown leaf type: %d", leaf->type);
        return 0;
    }
    if (!got) return 0;
    if (best) *best = std::max(b, 0.0f);
    if (outLeaf) *outLeaf = hitLeaf;
    if (outIndex) *outIndex = index;
    return 1;
}

// ---- cones and cylinders ----

int qeIntersectLineAndConeLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best, QeLeaf *first,
                               const QeRotateTrans *wrt, QeLeaf **outLeaf, QeSFVec3f *hit) {
    Round s;
    for (QeLeaf *leaf = first; leaf; leaf = leaf->next) {
        if (leaf->type == QE_LEAF_CONE_SIDE) {
            const auto *side = static_cast<QeConeSide *>(leaf);
            s.side = leaf;
            s.rb = side->bottom_radius;
            s.h = side->height;
        } else if (leaf->type == QE_LEAF_CONE_BOTTOM) {
            const auto *cap = static_cast<QeCircle *>(leaf);
            s.bottom = leaf;
            s.rb = cap->radius;
            s.h = cap->height;
        } else {
            qeLogWarning("qeIntersectLineAndConeLeaf: wrong leaf type");
            return 0;
        }
    }
    s.rt = 0; // the side narrows to its tip
    return roundHit(p0, p1, best, wrt, s, coneOrder, outLeaf, hit);
}

int qeIntersectLineAndCylinderLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                   QeLeaf *first, const QeRotateTrans *wrt, QeLeaf **outLeaf,
                                   QeSFVec3f *hit) {
    Round s;
    const QeCylinderSide *side = nullptr;
    for (QeLeaf *leaf = first; leaf; leaf = leaf->next) {
        switch (leaf->type) {
        case QE_LEAF_CYLINDER_SIDE:
            side = static_cast<QeCylinderSide *>(leaf);
            s.side = leaf;
            s.h = side->height;
            break;
        case QE_LEAF_CYLINDER_BOTTOM:
            s.bottom = leaf;
            s.rb = static_cast<QeCircle *>(leaf)->radius;
            s.h = static_cast<QeCircle *>(leaf)->height;
            break;
        case QE_LEAF_CYLINDER_TOP:
            s.top = leaf;
            s.rt = static_cast<QeCircle *>(leaf)->radius;
            s.h = static_cast<QeCircle *>(leaf)->height;
            break;
        default:
            qeLogWarning("qeIntersectLineAndCylinderLeaf: wrong leaf type");
            return 0;
        }
    }
    if (side) { // the side's radii shape the caps too
        s.rb = side->bottom_radius;
        s.rt = side->top_radius;
    }
    return roundHit(p0, p1, best, wrt, s, cylinderOrder, outLeaf, hit);
}

int qeIntersectLineAndDisk(const QeSFVec3f *q0, const QeSFVec3f *q1, float *best, float radius,
                           float c, QeSFVec3f *hit) {
    Nearest near(best);
    if (!diskHit(LocalRay::of(*q0, *q1), radius, c, &near)) return 0;
    near.commit(best);
    if (hit) *hit = near.point.toF();
    return 1;
}

int qeIntersectLineAndConeSide(const QeSFVec3f *q0, const QeSFVec3f *q1, float *best,
                               float bottomRadius, float topRadius, QeSFVec3f *hit) {
    Nearest near(best);
    const LocalRay r = LocalRay::of(*q0, *q1);
    if (!Side{r, bottomRadius, topRadius, &near}.hit()) return 0;
    near.commit(best);
    if (hit) *hit = near.point.toF();
    return 1;
}

// ---- grids and extrusions ----

int qeGetElevationGridVertex(const QeMwElevationGrid *grid, int k, QeSFVec3f *out) {
    if (k < 0 || k >= grid->height.count || grid->xDimension < 1) return -1;
    *out = {grid->xSpacing * float(k % grid->xDimension), grid->height.values[k],
            grid->zSpacing * float(k / grid->xDimension)};
    return 0;
}

int qeIntersectLineAndElevationGrid(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                    QeMwElevationGrid *grid, const QeRotateTrans *wrt,
                                    QeSFVec3f *hit) {
    LocalRay r;
    if (!gridUsable(grid) || !LocalRay::into(wrt, p0, p1, &r)) return 0;
    int col0, col1, row0, row1;
    if (!cellRange(r.q0.x() / grid->xSpacing, r.q1.x() / grid->xSpacing, grid->xDimension - 1,
                   &col0, &col1) ||
        !cellRange(r.q0.z() / grid->zSpacing, r.q1.z() / grid->zSpacing, grid->zDimension - 1,
                   &row0, &row1))
        return 0;
    Nearest near(best);
    const bool wantPoint = hit != nullptr;
    for (int col = col0; col <= col1 && near.goesOn(wantPoint); ++col)
        for (int row = row0; row <= row1 && near.goesOn(wantPoint); ++row) {
            QeSFVec3f tri[2][3];
            cellTriangles(grid, row, col, tri);
            for (const auto &t : tri)
                if (near.goesOn(wantPoint)) qeray::triangleHit(r, t, &near, wantPoint);
        }
    return near.report(best, wrt, hit);
}

int qeIntersectLineAndExtrusion(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                QeMwExtrusion *extrusion, const QeRotateTrans *wrt,
                                QeSFVec3f *hit) {
    LocalRay r;
    if (!gTriangles.polygonCount || !gTriangles.triangleCorners || !LocalRay::into(wrt, p0, p1, &r))
        return 0;
    const int count = gTriangles.polygonCount(extrusion);
    Nearest near(best);
    const bool wantPoint = hit != nullptr;
    for (int tag = 0; tag < count && near.goesOn(wantPoint); ++tag) {
        QeSFVec3f corners[3];
        if (gTriangles.triangleCorners(extrusion, tag, corners) == 0)
            qeray::triangleHit(r, corners, &near, wantPoint);
    }
    return near.report(best, wrt, hit);
}

QeShapeTriangles qeExtrusionTrianglesInForce() {
    return gTriangles;
}

void qeSetExtrusionTriangles(const QeShapeTriangles *triangles) {
    gTriangles = triangles ? *triangles : QeShapeTriangles{};
}
