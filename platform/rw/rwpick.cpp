// rwpick.cpp: picking by a ray from the camera through a pixel, tested on the CPU against
// each clump's box and then its triangles in the clump's own coordinates.
#include "rwpick.h"

#include "rwinternal.h"

#include <algorithm>
#include <cmath>

namespace {

// The ray in world coordinates; the parameter t is the distance along the camera's axis.
struct Ray {
    RwV3d origin;    // start
    RwV3d direction; // one unit along the camera's axis per unit of t
};

// The best hit so far.
struct Hit {
    float t;            // ray parameter, starts at the far clipping distance
    float nearest;      // smallest t allowed (near clipping distance)
    RwClump *top;       // top clump of the family being searched
    RwClump *clump;     // top clump of the hit
    RwPolygon *polygon; // polygon hit
    RwMatrix camera;    // camera to world, for billboards
    RwPickBoxTest test; // which clumps' pick boxes count; null: all
};

RwV3d sub(RwV3d a, RwV3d b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot(RwV3d a, RwV3d b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A vector in double precision, for the triangle test.
struct D3 {
    double x, y, z; // components

    static D3 of(RwV3d v) { return {v.x, v.y, v.z}; }
    D3 operator-(const D3 &b) const { return {x - b.x, y - b.y, z - b.z}; }
    double dot(const D3 &b) const { return x * b.x + y * b.y + z * b.z; }
    D3 cross(const D3 &b) const {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
};

Ray rayThrough(const RwCamera &c, int x, int y) {
    float sx = (x + 0.5f - c.viewport[0]) / c.viewport[2] * 2 - 1;
    float sy = 1 - (y + 0.5f - c.viewport[1]) / c.viewport[3] * 2;
    // The camera looks along +z with +y up, so the image's right is the camera's -x.
    RwV3d across{-sx * c.viewWindow[0], sy * c.viewWindow[1], 0};
    bool parallel = c.projection == RW_PARALLEL;
    RwV3d origin = parallel ? across : RwV3d{0, 0, 0};
    RwV3d direction = parallel ? RwV3d{0, 0, 1} : RwV3d{across.x, across.y, 1};
    return {rwTransformPoint(origin, c.matrix), rwTransformVector(direction, c.matrix)};
}

// Whether the ray meets the box for some t in [lo, hi]; entry (when given) takes the
// first such t.
bool meetsBox(const Ray &r, const RwV3d &min, const RwV3d &max, float lo, float hi,
              float *entry = nullptr) {
    const float o[3] = {r.origin.x, r.origin.y, r.origin.z},
                d[3] = {r.direction.x, r.direction.y, r.direction.z};
    const float a[3] = {min.x, min.y, min.z}, b[3] = {max.x, max.y, max.z};
    for (int i = 0; i < 3; i++) {
        float slack = 1e-5f * (1 + std::fabs(a[i]) + std::fabs(b[i]));
        if (std::fabs(d[i]) < 1e-30f) {
            if (o[i] < a[i] - slack || o[i] > b[i] + slack) return false;
            continue;
        }
        float t0 = (a[i] - slack - o[i]) / d[i], t1 = (b[i] + slack - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    if (entry) *entry = lo;
    return true;
}

// Ray against triangle (both faces); the parameter t of the hit, or -1. Worked in double
// precision, with a sliver of slack at the edges: a ray that runs along the seam of two
// triangles (a level ray at the eye's height across a sphere's equator) would otherwise
// fall between them, each rounding it to the other's side.
float meetsTriangle(const Ray &r, RwV3d a, RwV3d b, RwV3d c) {
    constexpr double kSlack = 1e-9; // in barycentric units
    const D3 o = D3::of(r.origin), d = D3::of(r.direction), pa = D3::of(a);
    const D3 e1 = D3::of(b) - pa, e2 = D3::of(c) - pa, p = d.cross(e2);
    const double det = e1.dot(p);
    if (std::fabs(det) < 1e-20) return -1;
    const double inv = 1 / det;
    const D3 s = o - pa;
    const double u = s.dot(p) * inv;
    if (u < -kSlack || u > 1 + kSlack) return -1;
    const D3 q = s.cross(e1);
    const double v = d.dot(q) * inv;
    if (v < -kSlack || u + v > 1 + kSlack) return -1;
    return float(e2.dot(q) * inv);
}

// The first polygon of the clump or of its children, or null.
RwPolygon *firstPolygon(RwClump &clump) {
    if (!clump.polygons.empty()) return &clump.polygons[0];
    for (RwClump *child : clump.children)
        if (RwPolygon *p = firstPolygon(*child)) return p;
    return nullptr;
}

// A clump met on its pick box is reported with its first polygon, which gives the normal.
void searchPickBox(RwClump &clump, const Ray &local, Hit &hit) {
    float t = 0;
    if (!clump.pickBox || !meetsBox(local, clump.pickMin, clump.pickMax, hit.nearest, hit.t, &t))
        return;
    RwPolygon *polygon = firstPolygon(clump);
    if (polygon && t < hit.t && (!hit.test || hit.test(&clump))) {
        hit.t = t;
        hit.clump = hit.top;
        hit.polygon = polygon;
    }
}

void searchClump(RwClump &clump, const RwMatrix &parentLTM, const Ray &world, Hit &hit) {
    RwMatrix ltm = rwMultiply(clump.matrix, parentLTM), inverse;
    if (clump.hints & RW_HINT_BILLBOARD) ltm = rwBillboard(ltm, hit.camera);
    if (!rwInvert(ltm, inverse)) return; // flattened to nothing: cannot be hit
    Ray local{rwTransformPoint(world.origin, inverse), rwTransformVector(world.direction, inverse)};
    searchPickBox(clump, local, hit);
    rwUpdateGeometry(&clump);
    if (clump.triangleCount > 0 &&
        meetsBox(local, clump.boxMin, clump.boxMax, hit.nearest, hit.t)) {
        for (RwPolygon &polygon : clump.polygons) {
            auto corner = [&](int k) {
                return clump.vertices[clump.corners[polygon.first + k]].position;
            };
            rwEachTriangle(clump, polygon, [&](int a, int b, int c) {
                float t = meetsTriangle(local, corner(a), corner(b), corner(c));
                if (t >= hit.nearest && t < hit.t) {
                    hit.t = t;
                    hit.clump = hit.top;
                    hit.polygon = &polygon;
                }
            });
        }
    }
    for (RwClump *child : clump.children)
        searchClump(*child, ltm, world, hit);
}

} // namespace

RwScene *RwPickScene(RwScene *scene, int x, int y, RwCamera *camera, RwPickRecord *record,
                     RwPickBoxTest boxTest) {
    if (!rwOpenLibrary()) return nullptr;
    if (!scene || !camera || !record) return rwFail(RW_ERR_BAD_ARGUMENT);
    *record = RwPickRecord{RW_PICK_NOTHING, nullptr, nullptr, 0, {0, 0, 0}};
    const int *v = camera->viewport;
    if (x < v[0] || x >= v[0] + v[2] || y < v[1] || y >= v[1] + v[3]) return scene;
    Ray ray = rayThrough(*camera, x, y);
    Hit hit{camera->farClip, camera->nearClip, nullptr, nullptr, nullptr, camera->matrix, boxTest};
    RwMatrix world = rwIdentity();
    for (RwClump *clump : scene->clumps) {
        if (!clump || clump->hints & RW_HINT_BACKGROUND) continue; // null where a clump left
        hit.top = clump;
        searchClump(*clump, world, ray, hit);
    }
    if (!hit.polygon) return scene;
    RwV3d point{ray.origin.x + hit.t * ray.direction.x, ray.origin.y + hit.t * ray.direction.y,
                ray.origin.z + hit.t * ray.direction.z};
    RwV3d eye{camera->matrix.m[3][0], camera->matrix.m[3][1], camera->matrix.m[3][2]};
    RwV3d gap = sub(point, eye);
    *record = {RW_PICK_POLYGON, hit.clump, hit.polygon, std::sqrt(dot(gap, gap)), point};
    return scene;
}
