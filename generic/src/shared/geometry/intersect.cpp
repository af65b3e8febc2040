// intersect.cpp: points and rays against boxes, spheres, polygons and the
// face, line, point-set and sphere leaves of shape objects.
//
// Arithmetic is in double precision; points, parameters and normals are
// stored as floats. The polygon tests read a face's vertices through its
// indices in place, so testing a face allocates nothing.
#include "intersect.h"

#include "boundcube.h"
#include "facerays.h"
#include "frontend.h"
#include "instance.h"
#include "intersectray.h"
#include "message.h"
#include "objtrans.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"
#include "world.h"

#include <cmath>
#include <cstdarg>
#include <limits>
#include <vector>

using qeray::D3;
using qeray::LocalRay;
using qeray::Nearest;
using qeray::Plane2;

namespace {

constexpr double kEps = QE_HIT_EPS;
constexpr double kEdgeEnd = 1.00001; // edge parameter limit of in-plane hits

bool inBox(const QeSFVec3f &p, const QeSFVec3f &min, const QeSFVec3f &max) {
    return min.x - kEps < p.x && p.x < max.x + kEps && min.y - kEps < p.y && p.y < max.y + kEps &&
           min.z - kEps < p.z && p.z < max.z + kEps;
}

// The point carried into the frame rt by its inverse; false when rt cannot be
// inverted.
bool intoFrame(const QeRotateTrans *rt, const QeSFVec3f *p, QeSFVec3f *out) {
    QeRotateTrans inv;
    if (qeRTinvert(rt, &inv) != 0) return false;
    qeRTtransformPoint(&inv, p, out);
    return true;
}

// ---- boxes ----

// One face of a box: the plane w = c over the rectangle u in [ulo, uhi], v in
// [vlo, vhi].
struct BoxFace {
    int w, u, v; // axes
    bool high;   // the face at the box's maximum along w
};

const BoxFace kBoxFaces[6] = {
    {2, 0, 1, false}, {2, 0, 1, true},  {0, 1, 2, false},
    {0, 1, 2, true},  {1, 2, 0, false}, {1, 2, 0, true},
};

// A ray in the plane of a box face against the face's two edges across axis
// `cross` (cross = min and cross = max): a hit where the ray meets one within
// the face's range along the other axis, `along`.
bool faceEdges(const LocalRay &r, const BoxFace &f, double c, int cross, int along, const D3 &min,
               const D3 &max, Nearest *near, bool wantPoint) {
    if (std::fabs(r.d[cross]) < kEps) return false;
    bool any = false;
    for (double edge : {min[cross], max[cross]}) {
        const double t = (edge - r.q0[cross]) / r.d[cross];
        const double a = r.q0[along] + t * r.d[along];
        if (!(min[along] - kEps < a && a < max[along] + kEps) || !near->accepts(t)) continue;
        D3 p;
        p[f.w] = c;
        p[cross] = edge;
        p[along] = a;
        near->take(t, p);
        any = true;
        if (!wantPoint) return true;
    }
    return any;
}

bool boxFace(const LocalRay &r, const BoxFace &f, const D3 &min, const D3 &max, Nearest *near,
             bool wantPoint) {
    const double c = f.high ? max[f.w] : min[f.w];
    auto within = [&](const D3 &p) {
        return min[f.u] - kEps < p[f.u] && p[f.u] < max[f.u] + kEps && min[f.v] - kEps < p[f.v] &&
               p[f.v] < max[f.v] + kEps;
    };
    if (std::fabs(r.d[f.w]) < kEps) {
        if (std::fabs(r.q0[f.w] - c) >= kEps) return false; // parallel, off the plane
        if (within(r.q0)) {
            if (!near->accepts(0)) return false;
            near->take(0, r.q0);
            return true;
        }
        const bool v = faceEdges(r, f, c, f.v, f.u, min, max, near, wantPoint);
        if (v && !wantPoint) return true;
        return faceEdges(r, f, c, f.u, f.v, min, max, near, wantPoint) || v;
    }
    const double t = (c - r.q0[f.w]) / r.d[f.w];
    if (!near->accepts(t)) return false;
    const D3 p = r.at(t);
    if (!within(p)) return false;
    near->take(t, p);
    return true;
}

// ---- spheres ----

// The unit sphere about the origin.
bool unitSphere(const LocalRay &r, Nearest *near) {
    const double a = r.d.dot(r.d), c = r.q0.dot(r.q0) - 1;
    if (std::fabs(a) < kEps) {
        if (std::fabs(c) >= kEps || !near->accepts(0)) return false;
        near->take(0, r.q0);
        return true;
    }
    const double b = 2 * r.d.dot(r.q0);
    const double disc = b * b - 4 * a * c;
    if (disc <= -kEps) return false;
    double t;
    if (std::fabs(disc) < kEps) {
        t = -b / (2 * a);
    } else {
        t = (-b - std::sqrt(disc)) / (2 * a);
        if (near->best != -1.0f && t >= near->best + kEps) return false;
        if (t <= -kEps) t = (-b + std::sqrt(disc)) / (2 * a); // p0 is inside: where it leaves
    }
    if (!near->accepts(t)) return false;
    near->take(t, r.at(t));
    return true;
}

// A ray against the unit sphere after the map p -> (p - centre) / radius; the
// hit point mapped back.
int scaledSphere(const QeSFVec3f &p0, const QeSFVec3f &p1, float *best, const D3 &centre,
                 double radius, D3 *hit) {
    if (!(radius > 0)) return 0;
    LocalRay r = LocalRay::of(p0, p1);
    r.q0 = (r.q0 - centre) * (1 / radius);
    r.q1 = (r.q1 - centre) * (1 / radius);
    r.d = r.q1 - r.q0;
    Nearest near(best);
    if (!unitSphere(r, &near)) return 0;
    near.commit(best);
    *hit = near.point * radius + centre;
    return 1;
}

// ---- warnings once per chain ----

void reportOnce(QeLeaf *chain, const char *format, ...) QE_PRINTF(2, 3);
void reportOnce(QeLeaf *chain, const char *format, ...) {
    auto *shape = static_cast<QeShapeLeaf *>(chain);
    if (shape->flags & QE_LEAF_RAY_REPORTED) return;
    shape->flags |= QE_LEAF_RAY_REPORTED;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qeLogWarning("%s", text);
}

// 1 when every index lies within the coordinates.
bool indicesValid(const QeMFInt32 &index, const QeMFVec3f *coord) {
    if (!coord) return false;
    for (int k = 0; k < index.count; ++k)
        if (uint32_t(index.values[k]) >= uint32_t(coord->count)) return false;
    return true;
}

// A polygon's own points.
struct ArrayVertices {
    const QeSFVec3f *values;
    int n;
    D3 at(int k) const { return D3::of(values[k]); }
};

// ---- faces ----

// The vertices of a face in index order, read in place.
struct FaceVertices {
    const int32_t *index; // the face's coordinate indices
    const QeSFVec3f *coord;
    int n; // vertex count
    D3 at(int k) const { return D3::of(coord[index[k]]); }
};

FaceVertices verticesOf(const QeFace *face) {
    const QeMFInt32 coords = qeFaceIndex(face, QE_FACE_COORD_INDEX);
    return {coords.values, face->coord->values, coords.count};
}

// The first cross product with a component of at least 1e-5; false when every
// one is near zero.
bool planeNormal(const FaceVertices &v, D3 *n) {
    for (int i = 0; i < v.n; ++i) {
        const D3 a = v.at(i);
        const D3 c = (v.at((i + 1) % v.n) - a).cross(v.at((i + 2) % v.n) - a);
        if (std::fabs(c.x()) >= kEps || std::fabs(c.y()) >= kEps || std::fabs(c.z()) >= kEps) {
            *n = c;
            return true;
        }
    }
    return false;
}

// The face's cached normal, computed first when not cached.
bool cachedNormal(QeFace *face, const FaceVertices &v, D3 *n) {
    if (face->orthogonal_normal_valid == 1) {
        *n = D3::of(face->faceNormal);
        return true;
    }
    if (!planeNormal(v, n)) return false;
    face->faceNormal = n->toF();
    face->orthogonal_normal_valid = 1;
    *n = D3::of(face->faceNormal);
    return true;
}

// Why a face of a chain takes no part in the test.
enum class FaceCheck { Test, Skip, Abort };

FaceCheck checkFace(QeLeaf *leaf, QeLeaf *first) {
    static const char *const kName = "qeIntersectLineAndFaceLeaf";
    if (leaf->type != QE_LEAF_FACE) {
        qeLogWarning("%s: QeFace is linked to another type of leaf", kName);
        return FaceCheck::Abort;
    }
    const auto *face = static_cast<QeFace *>(leaf);
    if (qeFaceIndex(face, QE_FACE_COORD_INDEX).count < 3) return FaceCheck::Skip;
    if (face->faceWord1 < 0 || face->faceWord1 > 7) {
        qeLogWarning("%s: wrong normal binding", kName);
        return FaceCheck::Abort;
    }
    if (!indicesValid(qeFaceIndex(face, QE_FACE_COORD_INDEX), face->coord)) {
        reportOnce(first,
                   "%s: a face's coordinate index is outside its %d coordinates; the face "
                   "is skipped",
                   kName, face->coord ? face->coord->count : 0);
        return FaceCheck::Skip;
    }
    return FaceCheck::Test;
}

// Whether the ray crosses the face (or, lying in its plane, meets it) where
// the acceptance rule takes it; taken into near.
bool crossFace(QeFace *face, const LocalRay &r, Nearest *near, bool wantPoint) {
    const FaceVertices v = verticesOf(face);
    D3 n;
    if (!cachedNormal(face, v, &n)) return false; // degenerate
    const D3 v0 = v.at(0);
    const double den = n.dot(r.d);
    if (std::fabs(den) < kEps)
        return std::fabs(n.dot(r.q0 - v0)) < kEps && qeray::inPlaneHit(r, v, n, near, wantPoint);
    const double t = n.dot(v0 - r.q0) / den;
    if (!near->accepts(t) || !qeray::inPolygon(r.at(t), v, n)) return false;
    near->take(t, r.at(t));
    return true;
}

// A leaf of a chain as the tree of boxes sees it (facerays.h), with the box
// of the points where the test may take it. A face of normal n is taken
// where the ray crosses its plane (through its first three vertices, which
// the fourth may lie off) inside its polygon as seen along n's dominant axis,
// give or take the margin: within the box of its vertices and of their
// images in that plane along that axis, widened by the margin and by the
// plane's slope over the margin. A ray lying in its plane is taken from a
// start up to margin / |n| off the plane, which is up to about 1.8 times
// that along the dominant axis.
QeFaceRayRole admitFace(QeLeaf *leaf, QeLeaf *first, double box[6]) {
    const FaceCheck check = checkFace(leaf, first);
    if (check == FaceCheck::Abort) return QeFaceRayRole::kRefuse;
    if (check == FaceCheck::Skip) return QeFaceRayRole::kSkip;
    const auto *face = static_cast<const QeFace *>(leaf);
    const FaceVertices v = verticesOf(face);
    D3 n;
    if (face->orthogonal_normal_valid == 1)
        n = D3::of(face->faceNormal);
    else if (!planeNormal(v, &n))
        return QeFaceRayRole::kSkip; // degenerate: never taken
    Plane2 seen;
    if (!qeray::project(n, &seen)) return QeFaceRayRole::kSkip; // no polygon test passes
    const int w = 3 - seen.u - seen.v;                           // the dominant axis
    const D3 v0 = v.at(0);
    for (int a = 0; a < 3; ++a) {
        box[a] = std::numeric_limits<double>::infinity();
        box[3 + a] = -box[a];
    }
    for (int k = 0; k < v.n; ++k) {
        D3 p = v.at(k);
        for (int pass = 0; pass < 2; ++pass) {
            for (int a = 0; a < 3; ++a) {
                box[a] = std::min(box[a], p[a]);
                box[3 + a] = std::max(box[3 + a], p[a]);
            }
            p[w] -= n.dot(p - v0) / n[w]; // onto the plane
        }
    }
    const double pad = 4 * kEps + 1.8 * kEps / std::sqrt(n.dot(n));
    for (int a = 0; a < 3; ++a) {
        box[a] -= pad;
        box[3 + a] += pad;
    }
    return QeFaceRayRole::kTake;
}

void setLastHitFaceNormal(const QeSFVec3f &n) {
    if (QeInstance *inst = qeGetCurrentInstance()) {
        inst->lastHitFaceNormal = n;
        inst->lastHitFaceNormalSet = 1;
    }
}

// ---- lines and points ----

// The segments of one line leaf; false when a segment was hit and no hit point
// is wanted (the test is over).
bool lineSegments(const LocalRay &r, QeLine *line, QeLeaf *first, Nearest *near, bool wantPoint,
                  QeLeaf **hitLeaf, int *hitIndex) {
    const QeMFInt32 &index = line->coordIndex;
    const QeMFVec3f *coord = line->coord;
    for (int k = 0; k + 1 < index.count; ++k) {
        const uint32_t ia = uint32_t(index.values[k]), ib = uint32_t(index.values[k + 1]);
        if (!coord || ia >= uint32_t(coord->count) || ib >= uint32_t(coord->count)) {
            reportOnce(first,
                       "qeIntersectLineAndLineLeaf: a coordinate index is outside the %d "
                       "coordinates; the segment is skipped",
                       coord ? coord->count : 0);
            continue;
        }
        const D3 a = D3::of(coord->values[ia]), b = D3::of(coord->values[ib]);
        const D3 m = r.d.cross(a - r.q0);
        if (std::fabs((b - r.q0).dot(m)) >= QE_PICK_TOLERANCE) continue;
        if (!qeray::edgeHit(r, a, b, m, near)) continue;
        *hitLeaf = line;
        *hitIndex = k;
        if (!wantPoint) return false;
    }
    return true;
}

// One point of a point set: its parameter along the ray, false when it is
// not within the pick tolerance.
bool pointParameter(const LocalRay &r, const D3 &p, double *t) {
    bool moves[3];
    double tc[3];
    int axis = -1;
    for (int c = 0; c < 3; ++c) {
        moves[c] = std::fabs(r.d[c]) >= kEps;
        if (moves[c]) {
            tc[c] = (p[c] - r.q0[c]) / r.d[c];
            axis = c; // z when it moves, else y, else x
        }
    }
    if (axis < 0) {
        *t = 0;
        for (int c = 0; c < 3; ++c)
            if (std::fabs(p[c] - r.q0[c]) >= QE_PICK_TOLERANCE) return false;
        return true;
    }
    *t = tc[axis];
    for (int c = 0; c < 3; ++c) {
        // An axis along which the ray does not move: the point must lie by it.
        const double off = moves[c] ? tc[c] - *t : p[c] - r.q0[c];
        if (std::fabs(off) >= QE_PICK_TOLERANCE) return false;
    }
    return true;
}

} // namespace

// ---- shared with the shape tests ----

namespace qeray {

LocalRay LocalRay::of(const QeSFVec3f &p0, const QeSFVec3f &p1) {
    LocalRay r;
    r.q0 = D3::of(p0);
    r.q1 = D3::of(p1);
    r.d = r.q1 - r.q0;
    return r;
}

bool LocalRay::into(const QeRotateTrans *wrt, const QeSFVec3f *p0, const QeSFVec3f *p1,
                    LocalRay *r) {
    QeRotateTrans inv;
    if (qeRTinvert(wrt, &inv) != 0) return false;
    QeSFVec3f q0, q1;
    qeRTtransformPoint(&inv, p0, &q0);
    qeRTtransformPoint(&inv, p1, &q1);
    *r = of(q0, q1);
    return true;
}

void Nearest::commitOut(float *outBest, const QeRotateTrans *wrt, QeSFVec3f *hit) const {
    commit(outBest);
    if (!hit) return;
    const QeSFVec3f local = point.toF();
    qeRTtransformPoint(wrt, &local, hit);
}

bool project(const D3 &n, Plane2 *pl) {
    const double ax = std::fabs(n.x()), ay = std::fabs(n.y()), az = std::fabs(n.z());
    if (az >= ax && az >= ay) {
        *pl = {0, 1};
        return az >= kEps;
    }
    if (ax < ay) {
        *pl = {0, 2};
        return ay >= kEps;
    }
    *pl = {2, 1};
    return ax >= kEps;
}

bool edgeHit(const LocalRay &r, const D3 &a3, const D3 &b3, const D3 &n, Nearest *near) {
    Plane2 pl;
    if (!project(n, &pl)) return false;
    const double ax = a3[pl.u], ay = a3[pl.v];
    const double ex = b3[pl.u] - ax, ey = b3[pl.v] - ay;
    const double dx = r.d[pl.u], dy = r.d[pl.v];
    const double ox = ax - r.q0[pl.u], oy = ay - r.q0[pl.v]; // a - q0
    const double den = ex * dy - dx * ey;
    if (std::fabs(den) < kEps) {
        if (std::fabs(ox * dy - dx * oy) >= kEps) return false; // parallel, apart
        // The edge lies on the ray's line: where its ends fall along the ray.
        double ta, tb;
        if (std::fabs(dx) >= kEps) {
            ta = ox / dx;
            tb = (b3[pl.u] - r.q0[pl.u]) / dx;
        } else if (std::fabs(dy) >= kEps) {
            ta = oy / dy;
            tb = (b3[pl.v] - r.q0[pl.v]) / dy;
        } else {
            return false;
        }
        const double lo = std::min(ta, tb), hi = std::max(ta, tb);
        if (hi > -kEps && lo < kEps) { // the start lies on the edge
            if (!near->accepts(0)) return false;
            near->take(0, r.q0);
            return true;
        }
        if (!near->accepts(lo)) return false;
        near->take(lo, ta < tb ? a3 : b3);
        return true;
    }
    const double t = (ex * oy - ox * ey) / den;
    if (!near->accepts(t)) return false;
    double s;
    if (std::fabs(ex) >= kEps)
        s = (dx * t - ox) / ex;
    else if (std::fabs(ey) >= kEps)
        s = (dy * t - oy) / ey;
    else
        return false;
    if (!(-kEps < s && s < kEdgeEnd)) return false;
    near->take(t, r.at(t));
    return true;
}

bool triangleHit(const LocalRay &r, const QeSFVec3f corners[3], Nearest *near, bool wantPoint) {
    // The normal of the normalised edges from the middle corner.
    QeSFVec3f e1, e2, normal;
    qeVectorSub(&corners[2], &corners[1], &e1);
    qeVectorSub(&corners[0], &corners[1], &e2);
    qeVectorNormalize(&e1, &e1);
    qeVectorNormalize(&e2, &e2);
    qeVectorCross(&e1, &e2, &normal);
    qeVectorNormalize(&normal, &normal);
    const D3 n = D3::of(normal), v0 = D3::of(corners[0]);
    const ArrayVertices tri{corners, 3};
    const double den = n.dot(r.d);
    if (std::fabs(den) < kEps)
        return std::fabs(n.dot(r.q0 - v0)) < kEps && inPlaneHit(r, tri, n, near, wantPoint);
    const double t = n.dot(v0 - r.q0) / den;
    if (!near->accepts(t)) return false;
    const D3 x = r.at(t);
    if (!inPolygon(x, tri, n)) return false;
    near->take(t, x);
    return true;
}

} // namespace qeray

// ---- the acceptance rule ----

int qeAcceptHitParameter(double t, float best) {
    return t > -kEps && (best == -1.0f || t < double(best) + kEps) ? 1 : 0;
}

// ---- points and transforms ----

int qeIntersectPointAndBox(const QeSFVec3f *point, const QeRotateTrans *rt, const QeSFVec3f *min,
                           const QeSFVec3f *max) {
    QeSFVec3f p;
    return intoFrame(rt, point, &p) && inBox(p, *min, *max) ? 1 : 0;
}

int qeIntersectPointAndQeObj(const QeSFVec3f *point, QeObj *obj) {
    QeBoundingCube *c = qeGetBoundingCube(obj);
    if (!c) return 0;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    return qeIntersectPointAndBox(point, &wrt, &c->local_min, &c->local_max);
}

int qeIntersectRTAndBox(const QeRotateTrans *a, const QeRotateTrans *b, const QeSFVec3f *min,
                        const QeSFVec3f *max, QeRotateTrans *out) {
    QeRotateTrans inv;
    if (qeRTinvert(b, &inv) != 0) return 0;
    QeSFVec3f origin;
    qeRTtransformPoint(&inv, &a->t, &origin);
    if (!inBox(origin, *min, *max)) return 0;
    if (out) qeRTcompose(&inv, a, out); // a, then into b's frame
    return 1;
}

int qeIntersectRTAndQeObj(const QeRotateTrans *a, QeObj *obj, QeRotateTrans *out) {
    QeBoundingCube *c = qeGetBoundingCube(obj);
    if (!c) return 0;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    return qeIntersectRTAndBox(a, &wrt, &c->local_min, &c->local_max, out);
}

// ---- rays against boxes and spheres ----

int qeIntersectLineAndBox(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                          const QeRotateTrans *rt, const QeSFVec3f *min, const QeSFVec3f *max,
                          QeSFVec3f *hit) {
    QeRotateTrans inv;
    if (qeRTinvert(rt, &inv) != 0) return 0;
    QeSFVec3f q0, q1, local;
    qeRTtransformPoint(&inv, p0, &q0);
    if (inBox(q0, *min, *max)) {
        if (best) *best = 0;
        if (hit) *hit = *p0;
        return 1;
    }
    qeRTtransformPoint(&inv, p1, &q1);
    if (!qeIntersectLineAndBoxFaces(&q0, &q1, best, min, max, hit ? &local : nullptr)) return 0;
    if (hit) qeRTtransformPoint(rt, &local, hit);
    return 1;
}

int qeIntersectLineAndBoxFaces(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                               const QeSFVec3f *min, const QeSFVec3f *max, QeSFVec3f *hit) {
    const LocalRay r = LocalRay::of(*p0, *p1);
    const D3 lo = D3::of(*min), hi = D3::of(*max);
    Nearest near(best);
    for (const BoxFace &f : kBoxFaces)
        if (boxFace(r, f, lo, hi, &near, hit != nullptr) && !hit) break;
    if (!near.found) return 0;
    near.commit(best);
    if (hit) *hit = near.point.toF();
    return 1;
}

int qeIntersectLineAndQeObjBox(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best, QeObj *obj,
                               QeSFVec3f *hit) {
    QeBoundingCube *c = qeGetBoundingCube(obj);
    if (!c) return 0;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    return qeIntersectLineAndBox(p0, p1, best, &wrt, &c->local_min, &c->local_max, hit);
}

int qeIntersectLineAndUnitSphere(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                 QeSFVec3f *hit) {
    Nearest near(best);
    if (!unitSphere(LocalRay::of(*p0, *p1), &near)) return 0;
    near.commit(best);
    if (hit) *hit = near.point.toF();
    return 1;
}

int qeIntersectLineAndBoundingSphere(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                     QeObj *obj, float scale, QeSFVec3f *hit) {
    QeSFVec3f centre;
    float radius;
    if (!qeGetBoundingSphere(obj, &centre, &radius)) return 0;
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    QeSFVec3f q0, q1;
    if (!intoFrame(&wrt, p0, &q0) || !intoFrame(&wrt, p1, &q1)) return 0;
    D3 local;
    if (!scaledSphere(q0, q1, best, D3::of(centre), double(radius) * scale, &local)) return 0;
    if (hit) {
        const QeSFVec3f l = local.toF();
        qeRTtransformPoint(&wrt, &l, hit);
    }
    return 1;
}

int qeIntersectLineAndWorldSphere(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                  QeWorld *world, float scale, QeSFVec3f *hit) {
    float centre[3], radius = 0;
    qeGetWorldCenterAndRadius(world, centre, &radius);
    D3 point;
    if (!scaledSphere(*p0, *p1, best, D3{centre[0], centre[1], centre[2]}, double(radius) * scale,
                      &point))
        return 0;
    if (hit) *hit = point.toF();
    return 1;
}

// ---- polygons ----

int qeIsPointInPolygon(const QeSFVec3f *point, const QeMFVec3f *polygon, const QeSFVec3f *normal) {
    const ArrayVertices v{polygon->values, polygon->count};
    return qeray::inPolygon(D3::of(*point), v, D3::of(*normal)) ? 1 : 0;
}

int qeIntersectLineInPolygonPlane(const QeSFVec3f *q0, const QeSFVec3f *q1, float *best,
                                  const QeMFVec3f *polygon, const QeSFVec3f *normal,
                                  QeSFVec3f *hit) {
    const ArrayVertices v{polygon->values, polygon->count};
    Nearest near(best);
    if (!qeray::inPlaneHit(LocalRay::of(*q0, *q1), v, D3::of(*normal), &near, hit != nullptr))
        return 0;
    near.commit(best);
    if (hit) *hit = near.point.toF();
    return 1;
}

// ---- leaves ----

int qeGetFacePlaneNormal(QeFace *face, QeSFVec3f *normal) {
    const QeMFInt32 coords = qeFaceIndex(face, QE_FACE_COORD_INDEX);
    if (coords.count < 3 || !indicesValid(coords, face->coord)) return 0;
    D3 n;
    if (!cachedNormal(face, verticesOf(face), &n)) return 0;
    *normal = face->faceNormal;
    return 1;
}

int qeIntersectLineAndFaceLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best, QeLeaf *first,
                               const QeRotateTrans *wrt, QeLeaf **outLeaf, QeSFVec3f *hit) {
    LocalRay r;
    if (!first || !LocalRay::into(wrt, p0, p1, &r)) return 0;
    const bool wantPoint = hit != nullptr;
    Nearest near(best);
    QeFace *hitFace = nullptr;
    // A large set's faces that the ray may cross, else every face: in chain
    // order either way, so that of equal hits the same one is taken.
    thread_local std::vector<QeFace *> candidates;
    if (qeFaceRayCandidates(first, r, near.best, admitFace, &candidates)) {
        for (QeFace *face : candidates) {
            const FaceCheck check = checkFace(face, first);
            if (check == FaceCheck::Abort) return 0;
            if (check == FaceCheck::Skip || !crossFace(face, r, &near, wantPoint)) continue;
            hitFace = face;
            if (!wantPoint) break;
        }
    } else {
        for (QeLeaf *leaf = first; leaf; leaf = leaf->next) {
            const FaceCheck check = checkFace(leaf, first);
            if (check == FaceCheck::Abort) return 0;
            auto *face = static_cast<QeFace *>(leaf);
            if (check == FaceCheck::Skip || !crossFace(face, r, &near, wantPoint)) continue;
            hitFace = face;
            if (!wantPoint) break;
        }
    }
    if (!hitFace) return 0;
    if (outLeaf) *outLeaf = hitFace;
    near.commitOut(best, wrt, hit);
    if (wantPoint) setLastHitFaceNormal(hitFace->faceNormal);
    return 1;
}

int qeIntersectLineAndLineLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best, QeLeaf *first,
                               const QeRotateTrans *wrt, QeLeaf **outLeaf, int *outIndex,
                               QeSFVec3f *hit) {
    LocalRay r;
    if (!first || !LocalRay::into(wrt, p0, p1, &r)) return 0;
    Nearest near(best);
    QeLeaf *hitLeaf = nullptr;
    int hitIndex = 0;
    for (QeLeaf *leaf = first; leaf; leaf = leaf->next) {
        if (leaf->type != QE_LEAF_LINE) {
            qeLogWarning("qeIntersectLineAndLineLeaf: QeLine is linked to another type of leaf");
            return 0;
        }
        if (!lineSegments(r, static_cast<QeLine *>(leaf), first, &near, hit != nullptr, &hitLeaf,
                          &hitIndex))
            break;
    }
    if (!hitLeaf) return 0;
    if (outLeaf) *outLeaf = hitLeaf;
    if (outIndex) *outIndex = hitIndex;
    near.commitOut(best, wrt, hit);
    return 1;
}

int qeIntersectLineAndPointSetLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                   QeLeaf *leaf, const QeRotateTrans *wrt, int *outIndex,
                                   QeSFVec3f *hit) {
    LocalRay r;
    if (!leaf || !LocalRay::into(wrt, p0, p1, &r)) return 0;
    auto *set = static_cast<QePointSet *>(leaf);
    const QeMFVec3f &points = set->coord ? *set->coord : set->firstArray;
    Nearest near(best);
    int hitIndex = -1;
    for (int i = 0; i < points.count; ++i) {
        const D3 p = D3::of(points.values[i]);
        double t;
        if (!pointParameter(r, p, &t) || !near.accepts(t)) continue;
        near.take(t, p);
        hitIndex = i;
        if (!hit) break;
    }
    if (hitIndex < 0) return 0;
    if (outIndex) *outIndex = hitIndex;
    near.commitOut(best, wrt, hit);
    return 1;
}

int qeIntersectLineAndSphereLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                 QeLeaf *leaf, const QeRotateTrans *wrt, QeSFVec3f *hit) {
    QeSFVec3f q0, q1;
    if (!leaf || !intoFrame(wrt, p0, &q0) || !intoFrame(wrt, p1, &q1)) return 0;
    D3 local;
    if (!scaledSphere(q0, q1, best, D3{0, 0, 0}, static_cast<QeSphere *>(leaf)->radius, &local))
        return 0;
    if (hit) {
        const QeSFVec3f l = local.toF();
        qeRTtransformPoint(wrt, &l, hit);
    }
    return 1;
}

// ---- the last hit face ----

int qeGetLastHitFaceNormal(QeSFVec3f *normal) {
    QeInstance *inst = qeGetCurrentInstance();
    if (!inst || !inst->lastHitFaceNormalSet) return 0;
    *normal = inst->lastHitFaceNormal;
    return 1;
}

void qeClearLastHitFaceNormal() {
    if (QeInstance *inst = qeGetCurrentInstance()) inst->lastHitFaceNormalSet = 0;
}
