// rftexcoord.cpp: texture coordinates for cones, cylinders, spheres, text,
// face sets, elevation grids and extrusions.
#include "rftexcoord.h"

#include "boundcube.h"
#include "message.h"
#include "mwshap.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rftransfer.h"
#include "rw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxVertices = 16384; // the default projection's limit
constexpr int kColumns = 16;        // segments of a side or sphere
constexpr int kBands = 8;           // sphere bands

const QeRT2 &transformOf(const QeLeaf *leaf) {
    return static_cast<const QeShapeLeaf *>(leaf)->texture->transform;
}

QeSFVec2f transformed(const QeRT2 &rt, float s, float t) {
    const QeSFVec2f p{s, t};
    QeSFVec2f out;
    qeRT2transformPoint(&rt, &p, &out);
    return out;
}

// A size ratio; a flat box gives 1 instead of a division by zero.
float ratio(float a, float b) {
    return b == 0 ? 1.0f : a / b;
}

float flipped(float p, float lo, float hi) {
    return qeRwScaleToRange(p, lo, hi, -1) + 1;
}

// The renderer's (u, v) of a transformed (s, t); its v runs down the image.
// The file's coordinates stand as they are, shifted by no whole period: an
// axis the file clamps stops at the image's edges exactly where the file's
// coordinate leaves [0, 1], and a repeating one wraps alike anywhere.
RwUV rendererUV(QeSFVec2f st) {
    return {st.x, 1 - st.y};
}

// Writes the already transformed pairs of vertices first, first + 1, ...
bool writeUV(RwClump *clump, int first, const std::vector<QeSFVec2f> &st) {
    for (size_t i = 0; i < st.size(); ++i) {
        const RwUV uv = rendererUV(st[i]);
        if (!RwSetClumpVertexUV(clump, first + int(i), uv.u, uv.v)) return false;
    }
    return true;
}

// ---- default projection ----

struct Box {
    float lo[3], hi[3], d[3];
};

// One vertex of a projected clump: where it lies in the top clump's frame.
struct Placed {
    RwClump *clump; // the clump holding it: the top one or one hung under it
    int number;     // its number there
    float xyz[3];   // position in the top clump's frame
};

// The walk gives a clump's polygons together, the top clump's first, so a
// clump is new when it differs from the last one noted (a text may hold
// thousands of glyphs: no search).
RwPolygon *noteClump(RwPolygon *polygon, void *data) {
    auto *clumps = static_cast<std::vector<RwClump *> *>(data);
    RwClump *c = RwGetPolygonClump(polygon);
    if (clumps->back() != c) clumps->push_back(c);
    return polygon;
}

// The vertices of the clump and of the clumps hung under it (a text's glyph
// copies), each carried into the top clump's frame, so one picture lies over
// the whole shape.
std::vector<Placed> placedVertices(RwClump *top) {
    std::vector<RwClump *> clumps{top};
    RwForAllPolygonsInClump(top, noteClump, &clumps);
    std::vector<Placed> out;
    RwMatrix m{};
    for (RwClump *c : clumps)
        for (int v = 1, n = RwGetClumpNumVertices(c); v <= n; ++v) {
            RwV3d p{};
            RwGetClumpVertex(c, v, &p);
            for (RwClump *up = c; up != top && up; up = RwGetClumpParent(up)) {
                RwGetClumpMatrix(up, &m);
                const RwV3d in = p;
                RwTransformPoint(&p, &in, &m);
            }
            out.push_back({c, v, {p.x, p.y, p.z}});
        }
    return out;
}

Box boxOf(const std::vector<Placed> &vertices) {
    Box b{};
    for (int i = 0; i < 3; ++i) {
        b.lo[i] = vertices.empty() ? 0 : vertices[0].xyz[i];
        b.hi[i] = b.lo[i];
    }
    for (const Placed &v : vertices)
        for (int i = 0; i < 3; ++i)
            b.lo[i] = std::min(b.lo[i], v.xyz[i]), b.hi[i] = std::max(b.hi[i], v.xyz[i]);
    for (int i = 0; i < 3; ++i)
        b.d[i] = std::fabs(b.hi[i] - b.lo[i]);
    return b;
}

float S(const Box &b, const float p[3], int axis, float k = 1) {
    return qeRwScaleToRange(p[axis], b.lo[axis], b.hi[axis], k);
}

float F(const Box &b, const float p[3], int axis) {
    return flipped(p[axis], b.lo[axis], b.hi[axis]);
}

// (s, t) of a point by the projection axis; false for an unknown axis.
bool project(const Box &b, const float p[3], int axis, QeSFVec2f *st) {
    enum { X, Y, Z };
    switch (axis) {
    case 1:
        *st = {F(b, p, Z), 1 - (1 - S(b, p, Y)) * ratio(b.d[Y], b.d[Z])};
        return true;
    case -1:
        *st = {S(b, p, Z), 1 - (1 - S(b, p, Y)) * ratio(b.d[Y], b.d[Z])};
        return true;
    case 2:
        *st = {S(b, p, X), 1 - S(b, p, Z) * ratio(b.d[Z], b.d[X])};
        return true;
    case -2:
        *st = {S(b, p, X), 1 - F(b, p, Z) * ratio(b.d[Z], b.d[X])};
        return true;
    case 3:
        *st = {S(b, p, X), 1 - (1 - S(b, p, Y)) * ratio(b.d[Y], b.d[X])};
        return true;
    case -3:
        *st = {F(b, p, X), 1 - (1 - S(b, p, Y)) * ratio(b.d[Y], b.d[X])};
        return true;
    default:
        return false;
    }
}

// ---- cone and cylinder chains ----

// How one leaf type of a chain gets its coordinates.
struct ChainPart {
    int type;              // leaf type
    int (*side)(QeLeaf *); // the side rule, or null
    int axis;              // the default projection's axis otherwise
};

int chainCoords(QeLeaf *first, const ChainPart *parts, int count, const char *invalid) {
    for (QeLeaf *l = first; l; l = l->next) {
        const ChainPart *part = std::find_if(parts, parts + count,
                                             [&](const ChainPart &p) { return p.type == l->type; });
        if (part == parts + count) {
            qeLogWarning("%s", invalid);
            return -1;
        }
        // A part that fails keeps its old coordinates; the others still get theirs.
        if (part->side)
            part->side(l);
        else
            qeRwDefaultTexturizeClump(l, part->axis);
    }
    return 0;
}

// Both sides: 17 columns of two vertices, top first.
int sideTexturize(QeLeaf *leaf) {
    RwClump *clump = qeRwGetLeafClump(leaf);
    if (!clump) return -1;
    const QeRT2 &rt = transformOf(leaf);
    std::vector<QeSFVec2f> st;
    for (int i = 0; i <= kColumns; ++i) {
        const float s = float(i) / kColumns;
        st.push_back(transformed(rt, s, 1));
        st.push_back(transformed(rt, s, 0));
    }
    return writeUV(clump, 1, st) ? 0 : -1;
}

// ---- face sets ----

QeFace *asFace(QeLeaf *leaf) {
    return leaf && leaf->type == QE_LEAF_FACE ? static_cast<QeFace *>(leaf) : nullptr;
}

QeSFVec3f faceNormal(const QeFace *face) {
    if (face->orthogonal_normal_valid) return face->faceNormal;
    if (face->normalCount > 0 && face->lists) return qeFaceNormal(face, 0);
    return {0, 0, 0};
}

// One row of the face projection table: the sizes in falling order decide;
// s comes from axis s, t from axis t scaled by d[t] / d[s]; the normal's dot
// product with axis n above 0 flips s when flipPositive, else flips it when not.
struct FaceRow {
    int a, b, c;       // the condition d[a] >= d[b] >= d[c]; a < 0 for the last row
    int s, t, n;       // axes
    bool flipPositive; // s is flipped when the dot product is above 0
};

const FaceRow kFaceRows[] = {
    {0, 1, 2, 0, 1, 2, false}, {2, 1, 0, 2, 1, 0, true},  {0, 2, 1, 0, 2, 1, true},
    {1, 0, 2, 1, 0, 2, true},  {1, 2, 0, 1, 2, 0, false}, {-1, 0, 0, 2, 0, 1, false},
};

const FaceRow &faceRowOf(const float d[3]) {
    for (const FaceRow &r : kFaceRows)
        if (r.a < 0 || (d[r.a] >= d[r.b] && d[r.b] >= d[r.c])) return r;
    return kFaceRows[5];
}

float axisOf(const QeSFVec3f &v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

} // namespace

float qeRwScaleToRange(float p, float lo, float hi, float k) {
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) return 0.5f;
    return (p - lo) / (hi - lo) * k;
}

int qeRwDefaultTexturizeClump(QeLeaf *leaf, int axis) {
    RwClump *clump = qeRwGetLeafClump(leaf);
    if (!clump) return -1;
    const std::vector<Placed> vertices = placedVertices(clump);
    const int n = int(vertices.size());
    if (n > kMaxVertices) {
        qeLogWarning("%s : %s (%d)", "qeRwDefaultTexturizeClump()", "too many vertices", n);
        return -1;
    }
    const Box box = boxOf(vertices);
    const QeRT2 &rt = transformOf(leaf);
    std::vector<RwUV> uv(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        QeSFVec2f plain;
        if (!project(box, vertices[i].xyz, axis, &plain)) return -1;
        uv[i] = rendererUV(transformed(rt, plain.x, plain.y));
    }
    for (size_t i = 0; i < vertices.size(); ++i)
        if (!RwSetClumpVertexUV(vertices[i].clump, vertices[i].number, uv[i].u, uv[i].v)) return -1;
    return 0;
}

int qeRwSetAsciiTextTextureCoord(QeLeaf *leaf) {
    return qeRwDefaultTexturizeClump(leaf, 3);
}

int qeRwSetConeTextureCoord(QeLeaf *first) {
    static const ChainPart parts[] = {{QE_LEAF_CONE_SIDE, qeRwSetConeSideTextureCoord, 0},
                                      {QE_LEAF_CONE_BOTTOM, nullptr, -2}};
    return chainCoords(first, parts, 2, "qeRwSetConeTextureCoord: invalid leafType.");
}

int qeRwSetCylinderTextureCoord(QeLeaf *first) {
    static const ChainPart parts[] = {{QE_LEAF_CYLINDER_SIDE, qeRwSetCylinderSideTextureCoord, 0},
                                      {QE_LEAF_CYLINDER_BOTTOM, nullptr, -2},
                                      {QE_LEAF_CYLINDER_TOP, nullptr, 2}};
    return chainCoords(first, parts, 3, "qeRwSetCylinderTextureCoord: invalid leafType.");
}

int qeRwSetConeSideTextureCoord(QeLeaf *leaf) {
    if (qeRwConeTexturizeClump(leaf) == 0) return 0;
    qeLogWarning("qeRwSetConeSideTextureCoord : cannot map texture.");
    return -1;
}

int qeRwSetCylinderSideTextureCoord(QeLeaf *leaf) {
    if (qeRwCylinderTexturizeClump(leaf) == 0) return 0;
    qeLogWarning("qeRwSetCylinderSideTextureCoord : cannot map texture.");
    return -1;
}

int qeRwConeTexturizeClump(QeLeaf *leaf) {
    return sideTexturize(leaf);
}

int qeRwCylinderTexturizeClump(QeLeaf *leaf) {
    return sideTexturize(leaf);
}

int qeRwSetSphereTextureCoord(QeLeaf *leaf) {
    return qeRwSphereTexturizeClump(leaf);
}

int qeRwSphereTexturizeClump(QeLeaf *leaf) {
    RwClump *clump = qeRwGetLeafClump(leaf);
    if (!clump) return -1;
    auto *tagged = reinterpret_cast<QeLeaf *>(RwGetClumpTag(clump));
    if (!tagged) {
        qeFatalError("%s : %s", "qeRwSphereTexturizeClump()", "cannot get clump tag");
        return -1;
    }
    const QeRT2 &rt = transformOf(tagged);
    std::vector<QeSFVec2f> st;
    for (int i = 0; i <= kColumns; ++i)
        for (int j = 0; j <= kBands; ++j)
            st.push_back(transformed(rt, float(i) / kColumns, float(kBands - j) / kBands));
    return writeUV(clump, 1, st) ? 0 : -1;
}

int qeRwSetElevationGridTextureCoord(QeLeaf *leaf) {
    RwClump *clump = qeRwGetLeafClump(leaf);
    if (!clump) return -1;
    const auto *g = static_cast<const QeMwElevationGrid *>(leaf);
    const int nx = g->xDimension, nz = g->zDimension;
    if (nx < 2 || nz < 2) return -1; // no grid was built for it
    const int n = nx * nz;
    const bool given = g->texCoord.count == n && g->texCoord.values;
    const QeRT2 &rt = transformOf(leaf);
    std::vector<QeSFVec2f> st(static_cast<size_t>(n));
    for (int z = 0, k = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x, ++k) {
            const QeSFVec2f p = given
                                    ? g->texCoord.values[k]
                                    : QeSFVec2f{float(x) / float(nx - 1), float(z) / float(nz - 1)};
            st[size_t(k)] = transformed(rt, p.x, p.y);
        }
    return writeUV(clump, 1, st) ? 0 : -1;
}

namespace {

const char *const kExtrusion = "qeRwSetExtrusionTexturizeClump()";

// Writes the pairs from vertex first on; a vertex refused is told and the
// others still get theirs.
void writeEach(RwClump *clump, int first, const std::vector<QeSFVec2f> &st) {
    for (size_t i = 0; i < st.size(); ++i) {
        const RwUV uv = rendererUV(st[i]);
        if (!RwSetClumpVertexUV(clump, first + int(i), uv.u, uv.v))
            qeFatalError("%s : %s", kExtrusion, "cannot create vertex");
    }
}

// The untransformed (s, t) of a cap of nc vertices from vertex first: x and
// z over the cap's larger extent.
std::vector<QeSFVec2f> capCoords(RwClump *clump, int first, int nc, bool end) {
    std::vector<RwV3d> p(static_cast<size_t>(nc));
    for (int i = 0; i < nc; ++i)
        if (!RwGetClumpVertex(clump, first + i, &p[size_t(i)]))
            qeFatalError("%s : %s", kExtrusion, "cannot get clump vertex");
    float x0 = p[0].x, x1 = p[0].x, z0 = p[0].z, z1 = p[0].z;
    for (const RwV3d &v : p)
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), z0 = std::min(z0, v.z),
        z1 = std::max(z1, v.z);
    const float l = std::max(x1 - x0, z1 - z0);
    const float scale = l == 0 ? 1.0f : l; // a cap of one point would divide by zero
    std::vector<QeSFVec2f> st;
    for (const RwV3d &v : p)
        st.push_back({(v.x - x0) / scale, (end ? z1 - v.z : v.z - z0) / scale});
    return st;
}

bool allFinite(const std::vector<QeSFVec2f> &st) {
    return std::all_of(st.begin(), st.end(),
                       [](const QeSFVec2f &p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

} // namespace

int qeRwSetExtrusionTexturizeClump(QeLeaf *leaf) {
    RwClump *clump = qeRwGetLeafClump(leaf);
    if (!clump) return -1;
    const auto *e = static_cast<const QeMwExtrusion *>(leaf);
    const int nc = e->crossSection.count, ns = e->spine.count;
    if (nc < 2 || ns < 2) return -1; // no extrusion was built for it
    // The side's coordinates, then each cap's, untransformed.
    std::vector<QeSFVec2f> st;
    for (int j = 0; j < ns; ++j)
        for (int i = 0; i < nc; ++i)
            st.push_back({float(i) / float(nc - 1), float(j) / float(ns - 1)});
    int next = ns * nc + 1;
    for (const bool end : {false, true})
        if ((end ? e->endCap : e->beginCap) == 1 && RwGetClumpNumVertices(clump) >= next + nc - 1) {
            const std::vector<QeSFVec2f> cap = capCoords(clump, next, nc, end);
            st.insert(st.end(), cap.begin(), cap.end());
            next += nc;
        }
    // A texture transform that takes a coordinate beyond a float (a scale,
    // translation, rotation or centre of 1e39) is left out: the extrusion
    // shows its picture as without it, as no coordinate can stand there.
    const QeRT2 &rt = transformOf(leaf);
    std::vector<QeSFVec2f> moved;
    moved.reserve(st.size());
    for (const QeSFVec2f &p : st)
        moved.push_back(transformed(rt, p.x, p.y));
    writeEach(clump, 1, allFinite(moved) ? moved : st);
    return 0;
}

int qeFaceHasTextureCoords(const QeFace *face) {
    const QeMFVec2f &uv = face->texture->uv;
    for (int i = 0; uv.values && i < uv.count; ++i)
        if (uv.values[i].x != 0 || uv.values[i].y != 0) return 1;
    return 0;
}

int qeSetDefaultUVFace(QeFace *face) {
    const QeMFInt32 coords = qeFaceIndex(face, QE_FACE_COORD_INDEX);
    const int n = coords.count;
    if (face->texture->uv.count != n || !face->texture->uv.values) {
        qeLogWarning("qeSetDefaultUVFace : number of vetex and uv are different.");
        return -1;
    }
    const QeBoundingCube *cube = face->owner ? qeGetBoundingCube(face->owner) : nullptr;
    if (!cube) {
        qeLogWarning("qeSetDefaultUVFace : cannot get bounding cube.");
        return -1;
    }
    // Other faces of the set may hold the same part, or read the same
    // array: the face takes its own of both.
    QeSFVec2f *uv = qeOwnLeafUv(face, n);
    if (!uv) {
        qeLogWarning("qeSetDefaultUVFace : cannot allocate memory.");
        return -1;
    }
    const float lo[3] = {cube->local_min.x, cube->local_min.y, cube->local_min.z};
    const float hi[3] = {cube->local_max.x, cube->local_max.y, cube->local_max.z};
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = std::fabs(hi[i] - lo[i]);
    const FaceRow &row = faceRowOf(d);
    const QeSFVec3f normal = faceNormal(face);
    const bool positive = axisOf(normal, row.n) > 0; // the dot product with that axis
    const bool flip = positive == row.flipPositive;
    const float k = ratio(d[row.t], d[row.s]);
    const int count = face->coord ? face->coord->count : 0;
    for (int i = 0; i < n; ++i) {
        const int c = coords.values[i];
        if (c < 0 || c >= count) continue; // no vertex to project
        const QeSFVec3f &p = face->coord->values[c];
        const float s = axisOf(p, row.s), t = axisOf(p, row.t);
        uv[i] = {flip ? flipped(s, lo[row.s], hi[row.s])
                      : qeRwScaleToRange(s, lo[row.s], hi[row.s], 1),
                 qeRwScaleToRange(t, lo[row.t], hi[row.t], k)};
    }
    return 0;
}

int qeSetUVRTFaceSet(QeLeaf *first, float range[4]) {
    range[0] = range[1] = 9999.0f;
    range[2] = range[3] = -9999.0f;
    bool any = false;
    for (QeLeaf *l = first; l; l = l->next) {
        const QeFace *face = asFace(l);
        if (!face || !face->texture->uv.values) continue;
        const QeRT2 &rt = transformOf(face);
        const QeMFVec2f &uv = face->texture->uv;
        for (int i = 0; i < uv.count; ++i) {
            const QeSFVec2f p = transformed(rt, uv.values[i].x, uv.values[i].y);
            range[0] = std::min(range[0], p.x), range[1] = std::min(range[1], p.y);
            range[2] = std::max(range[2], p.x), range[3] = std::max(range[3], p.y);
            any = true;
        }
    }
    return any ? 0 : -1;
}

int qeRwTexturizePolygon(QeFace *face, float uShift, float vShift) {
    auto *polygon = static_cast<RwPolygon *>(face->rendering);
    if (!polygon) {
        qeLogWarning("qeRwTexturizePolygon : cannot get polygon");
        return -1;
    }
    const QeRT2 &rt = transformOf(face);
    // Room for every pair of the face, however many it has.
    const QeMFVec2f &uv = face->texture->uv;
    std::vector<RwUV> uvs(size_t(std::max(uv.count, 0)));
    for (size_t i = 0; i < uvs.size(); ++i) {
        const QeSFVec2f p = transformed(rt, uv.values[i].x, uv.values[i].y);
        uvs[i] = {p.x - uShift, vShift - p.y};
    }
    if (uvs.empty() || !RwSetPolygonUV(polygon, int(uvs.size()), uvs.data())) {
        qeLogWarning("qeRwTexturizePolygon : cannot map texture");
        return -1;
    }
    return 0;
}

int qeRwSetFaceSetTextureCoord(QeLeaf *first) {
    static const char *const kName = "qeRwSetFaceSetTextureCoord()";
    for (QeLeaf *l = first; l; l = l->next)
        if (QeFace *face = asFace(l);
            face && !qeFaceHasTextureCoords(face) && qeSetDefaultUVFace(face) != 0)
            qeLogWarning("%s : %s", kName, "cannot set default uv");
    float range[4];
    if (qeSetUVRTFaceSet(first, range) != 0) {
        qeLogWarning("%s : %s", kName, "cannot set uv from UVRT");
        return -1;
    }
    // No whole periods taken off, as for the other shapes: (u, v) = (s, 1 - t).
    for (QeLeaf *l = first; l; l = l->next)
        if (QeFace *face = asFace(l);
            face && face->rendering && qeRwTexturizePolygon(face, 0, 1) != 0)
            qeLogWarning("%s : %s", kName, "cannot set uv to polygon");
    return 0;
}
