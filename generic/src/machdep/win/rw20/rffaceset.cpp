// rffaceset.cpp: the face-set builder and its smooth vertex normals.
#include "rffaceset.h"

#include "boundcube.h"
#include "message.h"
#include "objext.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfmaterial.h"
#include "rfshape.h"
#include "rftexture.h"
#include "rftransfer.h"

#include <vector>

namespace {

constexpr const char *kName = "qeRwSetIndexedFaceSet()";
constexpr uint32_t kLeafSmooth = 0x40;
constexpr int kV2 = 1;             // dialect word of a VRML 2.0 object
constexpr float kTinyNormal = 1e-5f; // squared length at or below which a normal is no normal

QeFace *asFace(QeLeaf *leaf) {
    return leaf && leaf->type == QE_LEAF_FACE ? static_cast<QeFace *>(leaf) : nullptr;
}

float squared(const QeSFVec3f &v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// Distinct corners going round the face: repeats next to each other and a
// closing repeat of the first index do not count.
int distinctCorners(const int32_t *idx, int n) {
    int count = 1;
    for (int i = 1; i < n; ++i)
        if (idx[i] != idx[i - 1]) ++count;
    if (idx[n - 1] == idx[0]) --count;
    return count;
}

// The first index outside the coordinates, or -1 when every index is inside.
int outsideIndex(const int32_t *idx, int n, int coordCount) {
    for (int i = 0; i < n; ++i)
        if (idx[i] < 0 || idx[i] >= coordCount) return i;
    return -1;
}

// Whether the face can become a polygon; a warning says why not.
bool usableFace(const QeFace *face, int faceNo, int coordCount) {
    const QeMFInt32 coords = qeFaceIndex(face, QE_FACE_COORD_INDEX);
    const int n = coords.count;
    const int32_t *idx = coords.values;
    if (n < 3 || !idx) {
        qeLogWarning("%s : %s (%d)", kName, "this face has less than three vertices", n);
        return false;
    }
    if (distinctCorners(idx, n) < 3) {
        qeLogWarning("%s : %s (%d,%d,%d,...)", kName, "invalid face", idx[0], idx[1], idx[2]);
        return false;
    }
    // An index beyond the coordinates would name a vertex the clump does not have.
    if (const int at = outsideIndex(idx, n, coordCount); at >= 0) {
        qeLogWarning("%s : %s (face %d, index %d)", kName, "face index outside the coordinates",
                     faceNo, idx[at]);
        return false;
    }
    return true;
}

bool setNormal(RwClump *clump, int vertex, const QeSFVec3f &n) {
    if (squared(n) <= kTinyNormal) return true;
    if (RwSetClumpVertexNormal(clump, vertex, n.x, n.y, n.z)) return true;
    qeRwBuildRefused(kName, "cannot set normal to vertex");
    return false;
}

// The face's own normals on its vertices, by its normal binding.
int setFaceNormals(RwClump *clump, QeFace *face, bool computed) {
    const QeMFInt32 coords = qeFaceIndex(face, QE_FACE_COORD_INDEX);
    const int n = coords.count;
    const int32_t *idx = coords.values;
    const int binding = face->faceWord1; // the face's normal binding
    if (binding >= 0 && binding <= 5) {
        if (face->normalCount < 1) return 0;
        const QeSFVec3f one = qeFaceNormal(face, 0); // may be computed from the plane
        for (int i = 0; i < n; ++i)
            if (!setNormal(clump, idx[i] + 1, one)) return -1;
        return 0;
    }
    if (binding != 6 && binding != 7) {
        qeFatalError("%s : %s", kName, "wrong normal binding type");
        return -1;
    }
    if (computed) return 0;
    if (face->normalCount != n) {
        qeFatalError("%s : %s", kName, "number of normal vectors isn't equal to number of vertices");
        return -1;
    }
    for (int i = 0; i < n; ++i)
        if (!setNormal(clump, idx[i] + 1, qeFaceNormal(face, i))) return -1;
    return 0;
}

int buildFace(RwClump *clump, QeObj *obj, QeFace *face, bool computed, std::vector<int> &numbers) {
    const QeMFInt32 coords = qeFaceIndex(face, QE_FACE_COORD_INDEX);
    const int n = coords.count;
    numbers.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        numbers[static_cast<size_t>(i)] = coords.values[i] + 1;
    RwPolygon *polygon = RwAddPolygonToClump(clump, n, numbers.data());
    if (!polygon) {
        qeRwBuildRefused(kName, "cannot add polygon to clump");
        return -1;
    }
    if (obj->node.versionType == kV2) {
        if (face->normalPerVertex == 1)
            face->flags |= kLeafSmooth;
        else
            face->flags &= ~kLeafSmooth;
    }
    if ((face->flags & kLeafSmooth) && setFaceNormals(clump, face, computed) != 0) return -1;
    face->rendering = polygon;
    if (!RwSetPolygonData(polygon, face)) {
        qeFatalError("%s : %s", kName, "cannot set data to polygon");
        return -1;
    }
    return 0;
}

// A refused point (a coordinate out of range) stops the set: going on would
// give every later point the number of the one before it.
RwClump *clumpOfPoints(const QeMFVec3f &points, int faces) {
    RwClump *clump = RwCreateClump(points.count, faces);
    if (!clump) {
        qeFatalError("%s : %s", kName, "cannot create clump");
        return nullptr;
    }
    for (int i = 0; i < points.count; ++i) {
        const QeSFVec3f &p = points.values[i];
        if (!RwAddVertexToClump(clump, p.x, p.y, p.z)) {
            qeRwBuildRefused(kName, "cannot create vertex");
            RwDestroyClump(clump);
            return nullptr;
        }
    }
    return clump;
}

// A clump that never reached the scene is destroyed with its polygons, so no
// face keeps a handle into it.
int abandon(QeObj *obj, RwClump *clump) {
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        if (asFace(l)) l->rendering = nullptr;
    RwDestroyClump(clump);
    return -1;
}

int finishFaceSet(QeObj *obj, RwClump *clump) {
    QeLeaf *first = obj->leaf;
    if (qeRwTagClump(clump, first, obj, kName) != 0) return -1;
    QeLeaf *placed = first;
    while (placed && !placed->rendering)
        placed = placed->next;
    if (placed && qeRenderTransformQeShape(placed) != 0) return -1;
    qeRwTextureShape(obj);
    for (QeLeaf *l = first; l; l = l->next)
        if (asFace(l) && qeRenderSetMaterial(l) != 0) return -1;
    return qeRwShowClump(clump, obj, "qeRwAddClumpToScene()", "cannot add the clump to the scene");
}

} // namespace

namespace {

// The faces of the chain that have vertex indices, in chain order, each
// marked shaded with vertex normals.
std::vector<QeFace *> smoothFaces(QeObj *obj) {
    std::vector<QeFace *> faces;
    for (QeLeaf *l = obj->leaf; l; l = l->next) {
        QeFace *face = asFace(l);
        if (!face || !qeFaceIndex(face, QE_FACE_COORD_INDEX).values) continue;
        faces.push_back(face);
        face->flags |= kLeafSmooth;
    }
    return faces;
}

// Per coordinate, the sum of the first normals of the faces around it and
// whether any face with a normal touches it. The sums are added from the
// last face's last index back to the first face's first: float addition is
// not associative, and this order keeps every normal, and so every picture,
// as it has always been.
struct NormalSums {
    std::vector<QeSFVec3f> sum;     // one per coordinate
    std::vector<unsigned char> any; // 1 when a face with a normal uses the coordinate
};

NormalSums sumFaceNormals(const std::vector<QeFace *> &faces, int count) {
    NormalSums s{std::vector<QeSFVec3f>(static_cast<size_t>(count), QeSFVec3f{0, 0, 0}),
                 std::vector<unsigned char>(static_cast<size_t>(count), 0)};
    for (auto it = faces.rbegin(); it != faces.rend(); ++it) {
        const QeFace *face = *it;
        if (face->normalCount < 1) continue;
        const QeSFVec3f &n = qeFaceNormal(face, 0);
        const QeMFInt32 coords = qeFaceIndex(face, QE_FACE_COORD_INDEX);
        for (int i = coords.count - 1; i >= 0; --i) {
            const int c = coords.values[i];
            if (c < 0 || c >= count) continue;
            QeSFVec3f &sum = s.sum[static_cast<size_t>(c)];
            sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
            s.any[static_cast<size_t>(c)] = 1;
        }
    }
    return s;
}

} // namespace

int qeRFsetNVFromCreaseAngle(QeObj *obj, QeSharedVertexInfo *info, RwClump *clump) {
    static const char *const name = "qeRFsetNVFromCreaseAngle()";
    if (!obj || !obj->leaf || !qeIsShapeLeaf(obj->leaf) || !info) return -1;
    const int count = std::max(info->points.count, 0);
    const NormalSums s = sumFaceNormals(smoothFaces(obj), count);
    for (int i = 0; i < count; ++i) {
        const QeSFVec3f &sum = s.sum[static_cast<size_t>(i)];
        if (sum.x == 0 && sum.y == 0 && sum.z == 0) {
            if (s.any[static_cast<size_t>(i)]) qeLogWarning("%s : %s", name, "normal vector is (0,0,0)");
            continue;
        }
        QeSFVec3f unit;
        qeVectorNormalize(&sum, &unit);
        if (!RwSetClumpVertexNormal(clump, i + 1, unit.x, unit.y, unit.z)) {
            qeLogWarning("%s : %s", name, "cannot set normal to vertex");
            return -1;
        }
    }
    return 0;
}

int qeRwSetIndexedFaceSet(QeObj *obj) {
    auto *info = static_cast<QeSharedVertexInfo *>(qeGetObjExtension(obj, QE_EXT_INDEXED_FACE_SET));
    if (!info) {
        qeLogWarning("%s : %s", kName, "cannot get extension field of indexed face set");
        return -1;
    }
    int faces = 0;
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        faces += asFace(l) ? 1 : 0;
    RwClump *clump = clumpOfPoints(info->points, faces);
    if (!clump) return -1;
    QeFace *first = asFace(obj->leaf);
    const bool computed = !info->normalsGiven && first && first->normalPerVertex == 1;
    if (computed) qeRFsetNVFromCreaseAngle(obj, info, clump);
    std::vector<int> numbers; // one face's vertex numbers, reused face after face
    int faceNo = 0;
    for (QeLeaf *l = obj->leaf; l; l = l->next, ++faceNo) {
        QeFace *face = asFace(l);
        if (!face || !usableFace(face, faceNo, info->points.count)) continue;
        if (buildFace(clump, obj, face, computed, numbers) != 0) return abandon(obj, clump);
    }
    return finishFaceSet(obj, clump);
}
