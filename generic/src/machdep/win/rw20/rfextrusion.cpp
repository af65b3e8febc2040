// rfextrusion.cpp: the extrusion builder.
#include "rfextrusion.h"

#include "message.h"
#include "mwshap.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfmaterial.h"
#include "rfshape.h"
#include "rftexture.h"
#include "rftransfer.h"
#include "rwtriangulate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Turns a spine and a cross-section into one clump of triangles and hangs it on the object's leaf.
// The input is checked first, then the rings of vertices go in, then copies of the end rings for
// the caps, then the triangles, and last the normals. Two numberings tie the steps together:
// vertices count from 1, ring after ring, and triangle tags count from 0, sides before caps. Later
// steps find vertices and triangles by computing these numbers, so a change in the order of adding
// must be matched in every formula.
constexpr const char *kName = "qeRwSetExtrusion()";
constexpr uint32_t kLeafSmooth = 0x40;

RwV3d v3(const QeSFVec3f &p) {
    return {p.x, p.y, p.z};
}
RwV3d sub(RwV3d a, RwV3d b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
RwV3d cross(RwV3d a, RwV3d b) {
    RwV3d out;
    RwCrossProduct(&out, &a, &b);
    return out;
}
bool isZero(RwV3d v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// The Y and Z axes of the cross-section plane at spine point i, before the
// fallbacks; d is the second vector of Z's cross product.
void planeAxes(const QeSFVec3f *s, int n, int i, bool closed, RwV3d *y, RwV3d *z, RwV3d *d) {
    // On a closed spine the last point repeats the first, so both ends take their neighbours from
    // across the seam and get the same frame. With 5 points these are s[1] and s[3].
    if (closed && (i == 0 || i == n - 1)) {
        *y = sub(v3(s[1]), v3(s[n - 2]));
        *d = sub(v3(s[n - 2]), v3(s[0]));
        *z = cross(sub(v3(s[1]), v3(s[0])), *d);
    } else if (i == 0) {
        *y = sub(v3(s[1]), v3(s[0]));
        *d = sub(v3(s[n - 1]), v3(s[0]));
        *z = cross(sub(v3(s[1]), v3(s[0])), *d);
    } else if (i == n - 1) {
        *y = sub(v3(s[n - 1]), v3(s[n - 2]));
        *d = sub(v3(s[n - 2]), v3(s[n - 1]));
        *z = cross(sub(v3(s[0]), v3(s[n - 1])), *d);
    } else {
        *y = sub(v3(s[i + 1]), v3(s[i - 1]));
        *d = sub(v3(s[i - 1]), v3(s[i]));
        *z = cross(sub(v3(s[i + 1]), v3(s[i])), *d);
    }
}

// The spine-aligned frame at point i as a matrix with rows X, Y, Z.
void frameAt(const QeMwExtrusion *e, int i, bool closed, RwMatrix *m) {
    RwV3d y, z, d;
    planeAxes(e->spine.values, e->spine.count, i, closed, &y, &z, &d);
    // Z is zero where the neighbouring segments are parallel, so it is taken across the X axis
    // instead, or across the Z axis when d itself runs along X. On a straight spine up Y, an inner
    // point has d = (0,-1,0), which gives Z = (0,0,-1).
    if (isZero(z)) z = cross({1, 0, 0}, d);
    if (isZero(z)) z = cross({0, 0, 1}, d);
    // The largest component of Z is made positive, so a bend to the other side does not by itself
    // turn the section half round. The (0,0,-1) of the straight spine becomes (0,0,1), and with Y
    // up X comes out as (1,0,0): the section stays unrotated.
    const float ax = std::fabs(z.x), ay = std::fabs(z.y), az = std::fabs(z.z);
    const float big = ax >= ay && ax >= az ? z.x : (ay >= az ? z.y : z.z);
    if (big < 0) z = {-z.x, -z.y, -z.z};
    RwV3d x = cross(y, z);
    RwNormalize(&x);
    RwNormalize(&y);
    RwNormalize(&z);
    RwIdentityMatrix(m);
    const RwV3d rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        RwSetMatrixElement(m, r, 0, rows[r].x);
        RwSetMatrixElement(m, r, 1, rows[r].y);
        RwSetMatrixElement(m, r, 2, rows[r].z);
    }
    const int nO = e->orientation.count;
    if (nO > 0 && e->orientation.values) {
        // Fewer orientations than spine points means the first one serves every point: 3
        // orientations on a spine of 5 use entry 0 throughout. Surplus entries are ignored.
        const QeSFRotation &o = e->orientation.values[nO < e->spine.count ? 0 : i];
        // The orientation turns the cross-section within its own plane.
        RwRotateMatrix(m, o.x, o.y, o.z, o.angle * 180.0f / 3.14159f, RW_COMBINE_BEFORE);
    }
}

// Follows the same rule as the orientations: too few entries means the first for all points, and
// none at all means the section keeps its size.
QeSFVec2f scaleAt(const QeMwExtrusion *e, int i) {
    const int n = e->scale.count;
    if (n < 1 || !e->scale.values) return {1, 1};
    return e->scale.values[n < e->spine.count ? 0 : i];
}

struct Box {
    // The box starts inside out, so the first point widened sets both corners. It means nothing
    // until then.
    RwV3d min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
    void widen(const RwV3d &p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
};

// Point c of ring i becomes vertex nC * i + c + 1, the number that the sides, caps and normals all
// rely on.
bool addRings(RwClump *clump, const QeMwExtrusion *e, Box *box) {
    const int nS = e->spine.count, nC = e->crossSection.count;
    const QeSFVec3f *s = e->spine.values;
    // The ends must match exactly; a spine whose ends nearly meet is treated as open.
    const bool closed = s[0].x == s[nS - 1].x && s[0].y == s[nS - 1].y && s[0].z == s[nS - 1].z;
    RwMatrix *m = RwCreateMatrix();
    if (!m) return false;
    for (int i = 0; i < nS; ++i) {
        frameAt(e, i, closed, m);
        const QeSFVec2f sc = scaleAt(e, i);
        for (int c = 0; c < nC; ++c) {
            const QeSFVec2f &cs = e->crossSection.values[c];
            // The section lies in the frame's XZ plane, with Y running along the spine, so its
            // second coordinate goes to Z. Scaling comes before the turn into the frame.
            const RwV3d in = {cs.x * sc.x, 0, cs.y * sc.y};
            RwV3d p;
            RwTransformVector(&p, &in, m);
            // The frame holds only a rotation, so the spine point is added here.
            p = {p.x + s[i].x, p.y + s[i].y, p.z + s[i].z};
            // A refused point (out of range) stops the extrusion: going on
            // would give every later point the number of the one before it.
            if (!RwAddVertexToClump(clump, p.x, p.y, p.z)) {
                qeRwBuildRefused(kName, "cannot create vertex");
                RwDestroyMatrix(m);
                return false;
            }
            box->widen(p);
        }
    }
    RwDestroyMatrix(m);
    return true;
}

// A vertex carries one normal, so a cap needs its own copies of the ring to be shaded flat while
// the side vertices keep their blended normals.
bool copyRing(RwClump *clump, int first, int count) {
    for (int v = first; v < first + count; ++v) {
        RwV3d p{};
        RwGetClumpVertex(clump, v, &p);
        if (!RwAddVertexToClump(clump, p.x, p.y, p.z)) {
            qeRwBuildRefused(kName, "cannot create vertex");
            return false;
        }
    }
    return true;
}

RwPolygon *addTriangle(RwClump *clump, int a, int b, int c, int tag) {
    const int v[3] = {a, b, c};
    RwPolygon *p = RwAddPolygonToClump(clump, 3, v);
    if (!p) {
        qeRwBuildRefused(kName, "cannot add polygon to clump");
        return nullptr;
    }
    if (!RwSetPolygonTag(p, tag)) {
        qeFatalError("%s : %s", kName, "cannot set polygon tag");
        return nullptr;
    }
    return p;
}

bool addSides(RwClump *clump, int nC, int nS) {
    for (int i = 0; i < nS - 1; ++i)
        for (int j = 0; j < nC - 1; ++j) {
            // With 4 section points, i = 1 and j = 2 give a = 7 and t = 10: triangles 7, 12, 11
            // with tag 10 and 7, 8, 12 with tag 11. The last section point is not joined to the
            // first, so a closed outline has to repeat its first point.
            const int a = nC * i + j + 1, t = 2 * ((nC - 1) * i + j);
            if (!addTriangle(clump, a, a + nC + 1, a + nC, t) ||
                !addTriangle(clump, a, a + 1, a + nC + 1, t + 1))
                return false;
        }
    return true;
}

// The cap over the ring of nC vertices from b, cut into triangles as a face
// set's polygon is (a concave cross-section, an L, keeps its notch open); the
// begin cap faces the other way. Its first tag is *tag, which moves past it.
bool addCap(RwClump *clump, int b, int nC, int *tag, bool reversed) {
    std::vector<RwV3d> ring(static_cast<size_t>(nC));
    for (int v = 0; v < nC; ++v)
        RwGetClumpVertex(clump, b + v, &ring[static_cast<size_t>(v)]);
    std::vector<std::array<int, 3>> triangles;
    rwTriangulate(ring.data(), nC, triangles);
    for (const std::array<int, 3> &t : triangles) {
        // The triangulation counts ring corners from 0, so adding b gives the clump's vertex
        // number.
        RwPolygon *p = addTriangle(clump, b + t[0], b + t[1], b + t[2], (*tag)++);
        if (!p) return false;
        if (reversed && !RwReversePolygonFace(p)) {
            qeFatalError("%s : %s", kName, "cannot reverse polygon face in clump");
            return false;
        }
    }
    return true;
}

void setUnitNormal(RwClump *clump, int vertex, RwV3d n) {
    // A zero vector has no direction to normalise, so the vertex is left as it is. Neither this
    // nor a refused normal fails the build.
    if (isZero(n)) {
        qeLogWarning("%s : %s", kName, "normal vector is (0,0,0)");
        return;
    }
    RwNormalize(&n);
    if (!RwSetClumpVertexNormal(clump, vertex, n.x, n.y, n.z))
        qeRwBuildRefused(kName, "cannot set normal to vertex");
}

// Each side vertex gets the mean of its side triangles' normals, each cap
// vertex the normal of its cap's first triangle (capTag; -1 for no cap or
// one of no area).
void setNormals(RwClump *clump, int nC, int nS, const int capFirst[2], const int capTag[2]) {
    const int sideTags = 2 * (nC - 1) * (nS - 1);
    std::vector<RwV3d> sums(static_cast<size_t>(nC * nS), RwV3d{0, 0, 0});
    int vertices[3];
    for (int t = 0; t < sideTags; ++t) {
        RwPolygon *p = RwFindTaggedPolygon(clump, t);
        RwV3d n{};
        if (!p || !RwGetPolygonNormal(p, &n) || RwGetPolygonVertices(p, vertices, 3) != 3) continue;
        for (int v : vertices) {
            // Side triangles use only vertices 1 to nC * nS, so v - 1 stays inside sums. The sum
            // needs no division, since normalising it gives the direction of the mean.
            RwV3d &s = sums[static_cast<size_t>(v - 1)];
            s = {s.x + n.x, s.y + n.y, s.z + n.z};
        }
    }
    for (int v = 0; v < nC * nS; ++v)
        setUnitNormal(clump, v + 1, sums[static_cast<size_t>(v)]);
    for (int k = 0; k < 2; ++k) {
        // Vertex numbers start at 1, so 0 can stand for a cap that is not there.
        if (!capFirst[k]) continue;
        RwV3d n{};
        if (RwPolygon *p = capTag[k] < 0 ? nullptr : RwFindTaggedPolygon(clump, capTag[k]))
            RwGetPolygonNormal(p, &n);
        for (int v = capFirst[k]; v < capFirst[k] + nC; ++v)
            setUnitNormal(clump, v, n);
    }
}

RwClump *buildClump(QeMwExtrusion *e, Box *box) {
    const int nS = e->spine.count, nC = e->crossSection.count;
    RwClump *clump = RwCreateClump(nC * nS, 2 * (nC - 1) * (nS - 1) + std::max(2 * nC - 4, 0));
    if (!clump) {
        qeFatalError("%s : %s", kName, "cannot create clump");
        return nullptr;
    }
    int capFirst[2] = {0, 0};
    // With 4 section and 3 spine points the rings take vertices 1 to 12, the begin cap 13 to 16
    // and the end cap 17 to 20, or 13 to 16 when there is no begin cap.
    int next = nC * nS + 1;
    bool ok = addRings(clump, e, box);
    if (ok && e->beginCap == 1) {
        capFirst[0] = next;
        ok = copyRing(clump, 1, nC);
        next += nC;
    }
    if (ok && e->endCap == 1) {
        capFirst[1] = next;
        ok = copyRing(clump, nC * (nS - 1) + 1, nC);
    }
    // Cap tags follow the side tags: in the same example the sides use 0 to 11 and the first cap
    // starts at 12.
    int tag = 2 * (nC - 1) * (nS - 1);
    int capTag[2] = {-1, -1};
    ok = ok && addSides(clump, nC, nS);
    for (int k = 0; k < 2 && ok; ++k) {
        if (!capFirst[k]) continue;
        const int first = tag;
        ok = addCap(clump, capFirst[k], nC, &tag, k == 0);
        // A cap cut into no triangles leaves the tag unmoved, and its entry stays -1 so that
        // setNormals does not take another triangle's normal for it.
        if (tag > first) capTag[k] = first;
    }
    // The reversal covers sides and caps together and must come before setNormals, which reads the
    // normals of the finished faces.
    if (ok && e->ccw == 0 && !RwReverseClumpFaces(clump)) {
        qeFatalError("%s : %s", kName, "cannot reverse polygon face in clump");
        ok = false;
    }
    if (ok) {
        setNormals(clump, nC, nS, capFirst, capTag);
        return clump;
    }
    RwDestroyClump(clump);
    return nullptr;
}

bool acceptable(const QeMwExtrusion *e) {
    // A missing array counts as no points. The minimum of two also keeps s[1] and s[n - 2] in
    // planeAxes inside the spine.
    const int nS = e->spine.values ? e->spine.count : 0;
    const int nC = e->crossSection.values ? e->crossSection.count : 0;
    if (nS == 0 || nC == 0) {
        qeLogWarning("%s : %s", "qeRwSetExtrusion", "'spine' or 'crossSection' has no data, so it ignored.");
        return false;
    }
    if (nS < 2 || nC < 2) {
        qeLogWarning("%s : %s (%d spine, %d crossSection)", "qeRwSetExtrusion",
                     "too few points to extrude, so it ignored.", nS, nC);
        return false;
    }
    return true;
}

} // namespace

int qeRwSetExtrusion(QeObj *obj) {
    auto *e = static_cast<QeMwExtrusion *>(obj->leaf);
    if (!acceptable(e)) return 0;
    Box box;
    RwClump *clump = buildClump(e, &box);
    if (!clump) return -1;
    // The object is changed only once the clump is complete. Cap vertices repeat ring points, so
    // the box already covers them.
    obj->boundingCube.local_min = {box.min.x, box.min.y, box.min.z};
    obj->boundingCube.local_max = {box.max.x, box.max.y, box.max.z};
    e->rendering = clump;
    if (qeRwTagClump(clump, e, obj, kName) != 0) return -1;
    e->flags |= kLeafSmooth;
    if (qeRenderTransformQeShape(e) != 0 || qeRenderSetMaterial(e) != 0) return -1;
    qeRwTextureShape(obj);
    return qeRwShowClump(clump, obj, kName, "cannot add extrusion to the world");
}

// Extrusion tags run from 0 without gaps, so tags below this count reach every triangle of the
// clump.
int qeRwLeafPolygonCount(QeLeaf *leaf) {
    RwClump *clump = qeRwGetLeafClump(leaf);
    return clump ? RwGetClumpNumPolygons(clump) : 0;
}

int qeRwGetTaggedTriangleCorners(QeLeaf *leaf, int tag, QeSFVec3f corners[3]) {
    RwClump *clump = qeRwGetLeafClump(leaf);
    RwPolygon *p = clump ? RwFindTaggedPolygon(clump, tag) : nullptr;
    int v[3];
    // On -1 the corners are left unwritten.
    if (!p || RwGetPolygonVertices(p, v, 3) != 3) return -1;
    for (int i = 0; i < 3; ++i) {
        RwV3d q{};
        RwGetClumpVertex(clump, v[i], &q);
        corners[i] = {q.x, q.y, q.z};
    }
    return 0;
}
