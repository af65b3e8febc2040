// spheretest.cpp: spheres against points, lines, faces, spheres, cones and
// cylinders, and against boxes.
#include "spheretest.h"

#include "collide.h"
#include "intersect.h"
#include "intersectray.h"
#include "message.h"
#include "objtrans.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qert.h"

#include <cmath>
#include <utility>

using qeray::D3;

namespace {

// One tolerance serves both squared distances (pointWithin, sphereLeaf) and plain lengths (planes,
// profiles, caps), so a shape that is just touched counts as met.
constexpr double kEps = QE_HIT_EPS;

// The sphere in some frame.
struct Ball {
    D3 c;     // centre
    double r; // radius
};

D3 toWorld(const QeRotateTrans &wrt, const QeSFVec3f &p) {
    QeSFVec3f w;
    qeRTtransformPoint(&wrt, &p, &w);
    return D3::of(w);
}

// The length of the transform's first row: its scale along x.
double xScale(const QeRotateTrans &rt) {
    // The first row stands for the whole scale only while that is uniform, which
    // qeIntersectSphereAndQeObj checks before any leaf test that comes here.
    const float *m = rt.r.m;
    return std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1] + double(m[2]) * m[2]);
}

bool pointWithin(const D3 &p, const Ball &b) {
    const D3 d = p - b.c;
    return d.dot(d) < b.r * b.r + kEps;
}

// A segment crossing the sphere's surface within its length.
bool segmentCrosses(const D3 &a, const D3 &e, const Ball &b) {
    // Moving the centre to the origin and dividing by the radius, which must not be zero, turns
    // the ball into the unit sphere: with centre (10, 0, 0) and radius 2, the ends x = 13 and x =
    // 11 become 1.5 and 0.5, on either side of the surface.
    const D3 p0 = (a - b.c) * (1 / b.r), p1 = (e - b.c) * (1 / b.r);
    const QeSFVec3f q0 = p0.toF(), q1 = p1.toF();
    float best = 1.0f;
    return qeIntersectLineAndUnitSphere(&q0, &q1, &best, nullptr) != 0;
}

// An open polyline of n points, at(k) in world coordinates.
template <class At> bool polylineMeets(int n, At at, const Ball &b) {
    // A lone point has no segment, so it is tested as a point; an empty list falls through the
    // loop to false.
    if (n == 1) return pointWithin(at(0), b);
    for (int k = 0; k + 1 < n; ++k)
        if (segmentCrosses(at(k), at(k + 1), b)) return true;
    return false;
}

int pointSet(QeLeaf *leaf, const QeRotateTrans &wrt, const Ball &b) {
    auto *set = static_cast<QePointSet *>(leaf);
    const QeMFVec3f &points = set->coord ? *set->coord : set->firstArray;
    for (int k = 0; k < points.count; ++k)
        if (pointWithin(toWorld(wrt, points.values[k]), b)) return 1;
    return 0;
}

// Whether every index lies within the coordinates (a leaf with one outside
// is left out).
bool indicesValid(const QeMFInt32 &index, const QeMFVec3f *coord) {
    if (!coord) return false;
    // Cast to unsigned, a negative index such as -1 becomes 4294967295, so one comparison rejects
    // both ends of the range.
    for (int k = 0; k < index.count; ++k)
        if (uint32_t(index.values[k]) >= uint32_t(coord->count)) return false;
    return true;
}

// A vertex of an indexed leaf, world coordinates; false for an index outside.
bool indexedVertex(const QeMFInt32 &index, const QeMFVec3f *coord, int k, const QeRotateTrans &wrt,
                   D3 *out) {
    const uint32_t i = uint32_t(index.values[k]);
    if (!coord || i >= uint32_t(coord->count)) return false;
    *out = toWorld(wrt, coord->values[i]);
    return true;
}

int lines(QeLeaf *first, const QeRotateTrans &wrt, const Ball &b) {
    for (QeLeaf *leaf = first; leaf; leaf = leaf->next) {
        if (leaf->type != QE_LEAF_LINE) {
            qeLogWarning("intersectSphereAndLineObj: invalid leaf type");
            return 0;
        }
        const auto *line = static_cast<QeLine *>(leaf);
        // The whole line is checked first because the lambda below indexes the coordinates
        // unchecked; a rejected line is skipped and the walk goes on.
        if (!indicesValid(line->coordIndex, line->coord)) continue;
        auto at = [&](int k) {
            return toWorld(wrt, line->coord->values[line->coordIndex.values[k]]);
        };
        if (polylineMeets(line->coordIndex.count, at, b)) return 1;
    }
    return 0;
}

// One face in world coordinates: its plane within the radius, then its
// outline or the centre's foot inside it.
int oneFace(const QeFace *face, const QeRotateTrans &wrt, const Ball &b) {
    const QeMFInt32 coords = qeFaceIndex(face, QE_FACE_COORD_INDEX);
    const int n = coords.count;
    // This function owns the world-space copy. Past the allocation check there is no early return:
    // a bad index only clears valid, so control still reaches the qeFree below.
    QeMFVec3f poly{n, qeNew<QeSFVec3f>(size_t(n))};
    if (!poly.values) {
        qeLogWarning("intersectSphereAndFaceObj: cannot allocate memory");
        return -1;
    }
    int met = 0;
    bool valid = true;
    for (int k = 0; k < n && valid; ++k) {
        D3 p{{0, 0, 0}};
        valid = indexedVertex(coords, face->coord, k, wrt, &p);
        poly.values[k] = p.toF();
    }
    D3 normal{{0, 0, 0}};
    // Repeated or collinear corners give a zero cross product, so the search moves on to the first
    // three that span a plane: for (0,0,0), (1,0,0), (2,0,0), (2,1,0), i = 0 gives nothing and i =
    // 1 gives (0,0,1).
    for (int i = 0; valid && i < n && std::sqrt(normal.dot(normal)) < kEps; ++i) {
        const D3 a = D3::of(poly.values[i]);
        normal = (D3::of(poly.values[(i + 1) % n]) - a).cross(D3::of(poly.values[(i + 2) % n]) - a);
    }
    const double len = std::sqrt(normal.dot(normal));
    if (valid && len >= kEps) {
        const D3 v0 = D3::of(poly.values[0]);
        // The normal is not of unit length, hence the division here and again for the foot: with
        // normal (0, 0, 4) and the centre 3 above the plane, the dot product 12 gives dist 3, and
        // the foot lies 4 * 3/4 = 3 below the centre.
        const double dist = normal.dot(b.c - v0) / len;
        if (std::fabs(dist) < b.r + kEps) {
            auto at = [&](int k) { return D3::of(poly.values[k]); };
            const QeSFVec3f foot = (b.c - normal * (dist / len)).toF(), nf = normal.toF();
            // The outline catches a ball over an edge whose foot falls outside the face; the foot
            // catches one over the middle of a face, out of reach of the outline.
            met = polylineMeets(n, at, b) || qeIsPointInPolygon(&foot, &poly, &nf);
        }
    }
    qeFree(poly.values);
    return met;
}

int faces(QeLeaf *first, const QeRotateTrans &wrt, const Ball &b) {
    for (QeLeaf *leaf = first; leaf; leaf = leaf->next) {
        if (leaf->type != QE_LEAF_FACE) {
            qeLogWarning("intersectSphereAndFaceObj: invalid leaf type");
            return 0;
        }
        const auto *face = static_cast<QeFace *>(leaf);
        if (qeFaceIndex(face, QE_FACE_COORD_INDEX).count <= 2) continue;
        const int met = oneFace(face, wrt, b);
        // A failed allocation ends the walk and reads as a miss to the caller.
        if (met < 0) return 0;
        if (met) return 1;
    }
    return 0;
}

int sphereLeaf(QeLeaf *leaf, const QeRotateTrans &wrt, const Ball &b) {
    const double big = static_cast<QeSphere *>(leaf)->radius * xScale(wrt);
    const D3 d = D3::of(wrt.t) - b.c;
    const double d2 = d.dot(d);
    // Two surfaces meet while the centre distance lies between the difference and the sum of the
    // radii. Squaring makes the difference's sign irrelevant: radii 0.5 and 2 meet for d2 from
    // 2.25 to 6.25.
    return (b.r - big) * (b.r - big) - kEps < d2 && d2 < (b.r + big) * (b.r + big) + kEps;
}

// ---- cones and cylinders, in the shape's frame ----

// The circle of radius r about (cx, cy) against the segment (x0, y0)-(x1, y1)
// of the plane of the distance from the axis and the height.
bool circleMeetsProfile(double cx, double cy, double r, double x0, double y0, double x1,
                        double y1) {
    if (std::fabs(x1 - x0) < kEps) { // vertical: the chord on x = x0 against the height range
        const double dx = x0 - cx;
        if (dx * dx > r * r) return false;
        // Half the chord's length: at dx 0.4 with r 0.5 it is 0.3. The check above keeps the root
        // real.
        const double half = std::sqrt(r * r - dx * dx);
        return cy - half < std::fmax(y0, y1) + kEps && std::fmin(y0, y1) - kEps < cy + half;
    }
    // y = y0 + m (x - x0): the chord's x range against the profile's.
    const double m = (y1 - y0) / (x1 - x0), k = y0 - m * x0 - cy;
    // Putting y - cy = m x + k into the circle's equation leaves qa x^2 + qb x + qc = 0. For a
    // cone of radius 1 and height 2, with the ball's centre at (0, 1.3) and r 0.5, m is -2 and k
    // is -0.3; the roots, about -0.34 and 0.10, overlap the profile's range 0 to 1.
    const double qa = 1 + m * m, qb = 2 * (m * k - cx), qc = cx * cx + k * k - r * r;
    const double disc = qb * qb - 4 * qa * qc;
    if (disc < 0) return false;
    const double root = std::sqrt(disc);
    const double xa = (-qb - root) / (2 * qa), xb = (-qb + root) / (2 * qa);
    // Since ranges are compared, a profile wholly inside the circle counts too.
    return xa < std::fmax(x0, x1) + kEps && std::fmin(x0, x1) - kEps < xb;
}

bool sideMeets(double rho, double y, double r, double bottom, double top, double h) {
    // The plane through the axis and the ball's centre cuts the side in two mirrored lines, and
    // both are tried. The shape is centred on its origin, so heights run from -h/2 to h/2.
    return circleMeetsProfile(rho, y, r, bottom, -h / 2, top, h / 2) ||
           circleMeetsProfile(rho, y, r, -bottom, -h / 2, -top, h / 2);
}

bool capMeets(double rho, double y, double r, double y0, double rc) {
    const double dy = std::fabs(y - y0);
    if (!(dy < r + kEps)) return false;
    // The ball cuts the cap's plane in a circle that must reach the cap's disc: r 0.5 at dy 0.3
    // gives a circle of radius 0.4. The fmax keeps the root real when dy exceeds r within the
    // tolerance.
    return rho < std::sqrt(std::fmax(0.0, r * r - dy * dy)) + rc + kEps;
}

// The sphere in the shape's frame: false when the frame cannot be inverted.
bool localBall(const QeRotateTrans &wrt, const Ball &world, Ball *local) {
    // The radius takes the inverse's scale: under a scale of 2, a world radius of 1 becomes 0.5.
    // On failure local is left unset, so callers must check the result.
    QeRotateTrans inv;
    if (qeRTinvert(&wrt, &inv) != 0) return false;
    const QeSFVec3f c = world.c.toF();
    QeSFVec3f lc;
    qeRTtransformPoint(&inv, &c, &lc);
    *local = {D3::of(lc), world.r * xScale(inv)};
    return true;
}

int cylinder(QeLeaf *first, const QeRotateTrans &wrt, const Ball &world) {
    Ball b;
    if (!localBall(wrt, world, &b)) return 0;
    // The shape is round about its y axis, so the distance from that axis and the height are all
    // the tests need.
    const double rho = std::hypot(b.c.x(), b.c.z()), y = b.c.y();
    for (QeLeaf *leaf = first; leaf; leaf = leaf->next) {
        if (leaf->type == QE_LEAF_CYLINDER_SIDE) {
            const auto *s = static_cast<QeCylinderSide *>(leaf);
            if (sideMeets(rho, y, b.r, s->bottom_radius, s->top_radius, s->height)) return 1;
        } else if (leaf->type == QE_LEAF_CYLINDER_TOP || leaf->type == QE_LEAF_CYLINDER_BOTTOM) {
            const auto *c = static_cast<QeCircle *>(leaf);
            const double y0 = (leaf->type == QE_LEAF_CYLINDER_TOP ? 0.5 : -0.5) * c->height;
            if (capMeets(rho, y, b.r, y0, c->radius)) return 1;
        } else {
            qeLogWarning("qeIntersectSphereAndCylinderObj: wrong leaf type");
            return 0;
        }
    }
    return 0;
}

int cone(QeLeaf *first, const QeRotateTrans &wrt, const Ball &world) {
    Ball b;
    if (!localBall(wrt, world, &b)) return 0;
    const double rho = std::hypot(b.c.x(), b.c.z()), y = b.c.y();
    for (QeLeaf *leaf = first; leaf; leaf = leaf->next) {
        if (leaf->type == QE_LEAF_CONE_SIDE) {
            const auto *s = static_cast<QeConeSide *>(leaf);
            // The cone's side is tested as a cylinder's with top radius 0, its tip at half the
            // height.
            if (sideMeets(rho, y, b.r, s->bottom_radius, 0, s->height)) return 1;
        } else if (leaf->type == QE_LEAF_CONE_BOTTOM) {
            const auto *c = static_cast<QeCircle *>(leaf);
            if (capMeets(rho, y, b.r, -0.5 * c->height, c->radius)) return 1;
        } else {
            qeLogWarning("qeIntersectSphereAndConeObj: wrong leaf type");
            return 0;
        }
    }
    return 0;
}

} // namespace

int qeIntersectSphereAndQeObj(const QeSFVec3f *centre, float radius, QeObj *obj) {
    QeLeaf *leaf = obj ? obj->leaf : nullptr;
    if (!leaf) {
        qeLogWarning("qeIntersectSphereAndQeObj: no leaf");
        return 0;
    }
    const Ball b{D3::of(*centre), radius};
    QeRotateTrans wrt;
    getQeObjWRT(&wrt, obj);
    // The flag is refreshed before it is read. Only the round leaves ask; the others are tested by
    // their vertices in world coordinates, which works under any scale.
    auto uniform = [&] {
        qeUpdateUniformScaleFlag(obj);
        return (obj->obj_flags & QE_OBJ_UNIFORM_SCALE) != 0;
    };
    switch (leaf->type) {
    case QE_LEAF_POINT_SET:
        return pointSet(leaf, wrt, b);
    case QE_LEAF_LINE:
        return lines(leaf, wrt, b);
    case QE_LEAF_FACE:
        return faces(leaf, wrt, b);
    case QE_LEAF_SPHERE:
        return uniform() ? sphereLeaf(leaf, wrt, b) : 1;
    case QE_LEAF_CYLINDER_SIDE:
    case QE_LEAF_CYLINDER_BOTTOM:
    case QE_LEAF_CYLINDER_TOP:
        return uniform() ? cylinder(leaf, wrt, b) : 1;
    case QE_LEAF_CONE_SIDE:
    case QE_LEAF_CONE_BOTTOM:
        return uniform() ? cone(leaf, wrt, b) : 1;
    case QE_LEAF_SPOT_LIGHT:
    case QE_LEAF_POINT_LIGHT:
    case QE_LEAF_DIRECTIONAL_LIGHT:
    case QE_LEAF_ORTHOGRAPHIC_CAMERA:
    case QE_LEAF_PERSPECTIVE_CAMERA:
    case QE_LEAF_SOUND_SOURCE:
        return 0;
    default:
        qeLogWarning("qeIntersectSphereAndQeObj: unknown leaf type: %d", leaf->type);
        return 0;
    }
}

int qeIntersectSphereAndQeObjBox(const QeSFVec3f *centre, float radius, QeObj *obj) {
    // The cube lies along the world axes and encloses the ball, so its corners can overlap a box
    // that the ball itself does not reach.
    const QeSFVec3f min{centre->x - radius, centre->y - radius, centre->z - radius};
    const QeSFVec3f max{centre->x + radius, centre->y + radius, centre->z + radius};
    QeRotateTrans id;
    qeRTidentity(&id);
    return qeIntersectBoxAndQeObj(&id, &min, &max, obj);
}
