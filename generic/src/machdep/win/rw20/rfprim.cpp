// rfprim.cpp: cones, cylinders, spheres and the faces of textured boxes.
#include "rfprim.h"

#include "boundcube.h"
#include "message.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "rfcamera.h"
#include "rfmaterial.h"
#include "rfshape.h"
#include "rftexture.h"
#include "rftransfer.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kSegments = 16;          // around the axis
constexpr int kBands = 8;              // sphere, pole to pole
constexpr float kStep = 0.39269909f;   // pi / 8, one segment
constexpr int kV2 = 1;                 // dialect word of a VRML 2.0 object
constexpr uint32_t kLeafSmooth = 0x40; // face shaded with its vertex normals
constexpr float kTinyNormal = 1e-5f;   // squared length at or below which a normal is none

QeSFVec3f unit(QeSFVec3f v) {
    QeSFVec3f out;
    qeVectorNormalize(&v, &out);
    return out;
}

QeSFVec3f cross(QeSFVec3f a, QeSFVec3f b) {
    QeSFVec3f out;
    qeVectorCross(&a, &b, &out);
    return out;
}

// The outward normal of a side whose radial direction is radial and whose
// slant runs up the side along slant.
QeSFVec3f sideNormal(QeSFVec3f radial, QeSFVec3f slant) {
    const QeSFVec3f tangent = cross({0, 1, 0}, unit(radial));
    return cross(tangent, unit(slant));
}

// Adds a vertex with its normal; false after a report under name.
bool addVertex(RwClump *clump, QeSFVec3f p, QeSFVec3f n, const char *name) {
    const int v = RwAddVertexToClump(clump, p.x, p.y, p.z);
    if (!v) {
        qeRwBuildRefused(name, "cannot create vertex");
        return false;
    }
    if (!RwSetClumpVertexNormal(clump, v, n.x, n.y, n.z)) {
        qeRwBuildRefused(name, "cannot set normal to vertex");
        return false;
    }
    return true;
}

bool addPolygon(RwClump *clump, std::initializer_list<int> corners, const char *name) {
    const std::vector<int> v(corners);
    if (RwAddPolygonToClump(clump, int(v.size()), v.data())) return true;
    qeRwBuildRefused(name, "cannot add polygon to clump");
    return false;
}

RwClump *failMesh(RwClump *clump) {
    RwDestroyClump(clump);
    return nullptr;
}

RwClump *newMesh(int vertices, int polygons, const char *name) {
    RwClump *clump = RwCreateClump(vertices, polygons);
    if (!clump) qeFatalError("%s : %s", name, "cannot create clump");
    return clump;
}

// ---- cones and cylinders ----

// The mesh of a side between a top circle of radius rt and a bottom circle of
// radius rb, h apart; a cone's top is its apex (rt = 0). Two vertices per
// column, top first; the 17th column closes the seam.
RwClump *sideMesh(float rt, float rb, float h, bool cone, const char *name, const char *vname) {
    RwClump *clump = newMesh(2 * (kSegments + 1), kSegments, name);
    if (!clump) return nullptr;
    for (int k = 0; k <= kSegments; ++k) {
        const float a = float(k) * kStep, s = std::sin(a), c = std::cos(a);
        const QeSFVec3f n = sideNormal({-rb * s, 0, -rb * c}, {(rb - rt) * s, h, (rb - rt) * c});
        if (!addVertex(clump, {-rt * s, h / 2, -rt * c}, n, vname) ||
            !addVertex(clump, {-rb * s, -h / 2, -rb * c}, n, vname))
            return failMesh(clump);
    }
    for (int k = 0; k < kSegments; ++k) {
        const int t = 2 * k + 1;
        const bool ok = cone ? addPolygon(clump, {t, t + 1, t + 3}, name)
                             : addPolygon(clump, {t, t + 1, t + 3, t + 2}, name);
        if (!ok) return failMesh(clump);
    }
    return clump;
}

// A disc in the plane y = offset, facing +y for a positive radius and -y for
// a negative one, made in a modelling block.
RwClump *discMesh(float offset, float radius, const char *name) {
    const char *failure = nullptr;
    RwClump *clump = nullptr;
    if (!RwModelBegin()) {
        qeFatalError("%s : %s", name, "cannot begin modeling");
        return nullptr;
    }
    if (!RwClumpBegin())
        failure = "cannot begin clump definition";
    else if (!RwCreateDisc(offset, radius, kSegments))
        failure = "cannot create disc";
    else if (!RwClumpEnd(&clump) || !clump)
        failure = "cannot end clump definition";
    if (failure) qeRwBuildRefused(name, failure); // a size out of range makes no disc
    if (!RwModelEnd()) {
        qeFatalError("%s : %s", name, "cannot end modeling");
        if (clump) RwDestroyClump(clump);
        return nullptr;
    }
    if (failure && clump) {
        RwDestroyClump(clump);
        clump = nullptr;
    }
    return clump;
}

// Shared steps for a clump of a cone or cylinder part: handle, tag and data,
// the object's matrix, the leaf's material, into the scene.
int finishPart(RwClump *clump, QeLeaf *leaf, QeObj *obj, RwMatrix *m, const char *name) {
    leaf->rendering = clump;
    if (qeRwTagClump(clump, leaf, obj, name) != 0) return -1;
    if (!RwTransformClump(clump, m, RW_COMBINE_REPLACE)) {
        qeRwBuildRefused(name, "cannot transform clump");
        return -1;
    }
    if (qeRenderSetMaterial(leaf) != 0) return -1;
    return qeRwShowClump(clump, obj, "qeRwAddClumpToScene()", "cannot add the clump to the scene");
}

// How one leaf type of a cone or cylinder is built.
enum PartKind { PART_SIDE, PART_DISC_DOWN, PART_DISC_UP };

struct RoundPart {
    int type;      // leaf type
    PartKind kind; // side mesh, or a disc at -h/2 facing down or +h/2 facing up
};

struct RoundShape {
    const char *name;     // the builder's name in messages
    const char *meshFail; // text when the side mesh is not made
    bool meshFailFatal;   // whether that failure is fatal
    RoundPart parts[3];   // the leaf types it builds
};

const RoundShape kCone = {
    "qeRwSetCone()",
    "cannot create cone",
    false,
    {{QE_LEAF_CONE_SIDE, PART_SIDE}, {QE_LEAF_CONE_BOTTOM, PART_DISC_DOWN}, {0, PART_SIDE}}};
const RoundShape kCylinder = {"qeRwSetCylinder()",
                              "cannot create cylinder",
                              true,
                              {{QE_LEAF_CYLINDER_SIDE, PART_SIDE},
                               {QE_LEAF_CYLINDER_BOTTOM, PART_DISC_DOWN},
                               {QE_LEAF_CYLINDER_TOP, PART_DISC_UP}}};

const RoundPart *partOf(const RoundShape &shape, int type) {
    for (const RoundPart &p : shape.parts)
        if (p.type == type && type != 0) return &p;
    return nullptr;
}

bool sideHasSize(const QeLeaf *leaf) {
    if (leaf->type == QE_LEAF_CONE_SIDE) {
        const auto *c = static_cast<const QeConeSide *>(leaf);
        return c->height > 0 && c->bottom_radius > 0;
    }
    const auto *c = static_cast<const QeCylinderSide *>(leaf);
    return c->height > 0 && c->top_radius > 0 && c->bottom_radius > 0;
}

RwClump *sideOf(QeLeaf *leaf) {
    if (leaf->type == QE_LEAF_CONE_SIDE) return qeRwCone(static_cast<QeConeSide *>(leaf));
    return qeRwCylinder(static_cast<QeCylinderSide *>(leaf));
}

// Builds one leaf's clump: 0 (also for a skipped leaf), or -1.
int buildPart(const RoundShape &shape, const RoundPart &part, QeLeaf *leaf, QeObj *obj,
              RwMatrix *m) {
    RwClump *clump = nullptr;
    if (part.kind == PART_SIDE) {
        if (!sideHasSize(leaf)) {
            qeLogWarning("%s : %s", shape.name, "height or radius is 0");
            return 0;
        }
        clump = sideOf(leaf);
        if (!clump) {
            if (shape.meshFailFatal)
                qeRwBuildRefused(shape.name, shape.meshFail);
            else
                qeLogWarning("%s : %s", shape.name, shape.meshFail);
            return -1;
        }
    } else {
        const auto *disc = static_cast<const QeCircle *>(leaf);
        if (disc->radius <= 0) {
            qeLogWarning("%s : %s", shape.name, "radius is 0");
            return 0;
        }
        const float sign = part.kind == PART_DISC_UP ? 1.0f : -1.0f;
        clump = discMesh(sign * disc->height / 2, sign * disc->radius, shape.name);
        if (!clump) return -1;
    }
    return finishPart(clump, leaf, obj, m, shape.name);
}

int buildRound(QeObj *obj, const RoundShape &shape) {
    const int status = qeRwWithObjectMatrix(obj, "qeRwSetCone()", [&](RwMatrix *m) {
        for (QeLeaf *l = obj->leaf; l; l = l->next)
            if (const RoundPart *part = partOf(shape, l->type))
                if (buildPart(shape, *part, l, obj, m) != 0) return -1;
        return 0;
    });
    if (status != 0) return -1;
    qeRwTextureShape(obj);
    return 0;
}

// ---- faces of textured boxes ----

QeFace *asFace(QeLeaf *leaf) {
    return leaf && leaf->type == QE_LEAF_FACE ? static_cast<QeFace *>(leaf) : nullptr;
}

float squared(const QeSFVec3f &v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

bool setNormal(RwClump *clump, int vertex, const QeSFVec3f &n, const char *name) {
    if (squared(n) <= kTinyNormal) return true;
    if (RwSetClumpVertexNormal(clump, vertex, n.x, n.y, n.z)) return true;
    qeRwBuildRefused(name, "cannot set normal to vertex");
    return false;
}

// The face's own normals on its new vertices, by its normal binding.
int setFaceNormals(RwClump *clump, const QeFace *face, const std::vector<int> &v,
                   const char *name) {
    const int n = int(v.size());
    const int binding = face->faceWord1;
    if (binding >= 0 && binding <= 5) {
        if (face->normalCount < 1) return 0;
        const QeSFVec3f one = qeFaceNormal(face, 0); // may be computed from the plane
        for (int i = 0; i < n; ++i)
            if (!setNormal(clump, v[size_t(i)], one, name)) return -1;
        return 0;
    }
    if (binding != 6 && binding != 7) {
        qeFatalError("%s : %s", name, "wrong normal binding type");
        return -1;
    }
    if (face->normalCount != n) {
        qeFatalError("%s : %s", name, "number of normal vectors isn't equal to number of vertices");
        return -1;
    }
    for (int i = 0; i < n; ++i)
        if (!setNormal(clump, v[size_t(i)], qeFaceNormal(face, i), name)) return -1;
    return 0;
}

// Whether every index of the face names one of its coordinates.
bool indicesInside(const QeFace *face) {
    const int count = face->coord ? face->coord->count : 0;
    const QeMFInt32 coords = qeFaceIndex(face, QE_FACE_COORD_INDEX);
    for (int i = 0; i < coords.count; ++i)
        if (coords.values[i] < 0 || coords.values[i] >= count) return false;
    return true;
}

// A clump that never reached the scene goes with its polygons, so no face
// keeps a handle into it: -1.
int abandonFaces(QeObj *obj, RwClump *clump) {
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        if (asFace(l)) l->rendering = nullptr;
    RwDestroyClump(clump);
    return -1;
}

// One face: its own vertices, normals and polygon. 0 (also for a skipped
// face) or -1.
int buildOwnFace(RwClump *clump, QeObj *obj, QeFace *face, const char *name) {
    const QeMFInt32 coords = qeFaceIndex(face, QE_FACE_COORD_INDEX);
    const int n = coords.count;
    if (n < 3) {
        qeLogWarning("%s : %s (%d)", name, "this face has less than three vertices", n);
        return 0;
    }
    // An index beyond the coordinates would read outside them.
    if (!indicesInside(face)) {
        qeLogWarning("%s : %s", name, "face index outside the coordinates");
        return 0;
    }
    std::vector<int> v(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const QeSFVec3f &p = face->coord->values[coords.values[i]];
        v[size_t(i)] = RwAddVertexToClump(clump, p.x, p.y, p.z);
        if (!v[size_t(i)]) {
            qeRwBuildRefused(name, "cannot create vertex");
            return -1;
        }
    }
    if (obj->node.versionType == kV2) {
        if (face->normalPerVertex == 1)
            face->flags |= kLeafSmooth;
        else
            face->flags &= ~kLeafSmooth;
    }
    if ((face->flags & kLeafSmooth) && setFaceNormals(clump, face, v, name) != 0) return -1;
    RwPolygon *polygon = RwAddPolygonToClump(clump, n, v.data());
    if (!polygon) {
        qeRwBuildRefused(name, "cannot add polygon to clump");
        return -1;
    }
    face->rendering = polygon;
    if (!RwSetPolygonData(polygon, face)) {
        qeFatalError("%s : %s", name, "cannot set data to polygon");
        return -1;
    }
    return 0;
}

} // namespace

RwClump *qeRwCone(QeConeSide *leaf) {
    return sideMesh(0, leaf->bottom_radius, leaf->height, true, "qeRwCone()", "qeRwSetCone()");
}

RwClump *qeRwCylinder(QeCylinderSide *leaf) {
    return sideMesh(leaf->top_radius, leaf->bottom_radius, leaf->height, false, "qeRwCylinder()",
                    "qeRwSetCylinder()");
}

RwClump *qeRwSphere(QeSphere *leaf) {
    static const char *const kName = "qeRwSphere()";
    const float r = leaf->radius;
    if (r <= 0) {
        qeLogWarning("%s : %s", kName, "radius is 0");
        return nullptr;
    }
    RwClump *clump = newMesh((kSegments + 1) * (kBands + 1), kSegments * kBands, kName);
    if (!clump) return nullptr;
    for (int m = 0; m <= kSegments; ++m) {
        const float b = float(m) * kStep;
        if (!addVertex(clump, {0, r, 0}, {0, 1, 0}, "qeRwSetSphere()")) return failMesh(clump);
        for (int k = 1; k < kBands; ++k) {
            const float t = float(k) * kStep;
            const QeSFVec3f p = {-r * std::sin(t) * std::sin(b), r * std::cos(t),
                                 -r * std::sin(t) * std::cos(b)};
            if (!addVertex(clump, p, unit(p), "qeRwSetSphere()")) return failMesh(clump);
        }
        if (!addVertex(clump, {0, -r, 0}, {0, -1, 0}, "qeRwSetSphere()")) return failMesh(clump);
    }
    for (int m = 0; m < kSegments; ++m) {
        const int a = (kBands + 1) * m + 1, c = (kBands + 1) * (m + 1) + 1;
        bool ok = addPolygon(clump, {a, a + 1, c + 1}, kName);
        for (int k = 1; ok && k < kBands - 1; ++k)
            ok = addPolygon(clump, {a + k, a + k + 1, c + k + 1, c + k}, kName);
        if (!ok || !addPolygon(clump, {a + 7, a + 8, c + 7}, kName)) return failMesh(clump);
    }
    return clump;
}

int qeRwSetCone(QeObj *obj) {
    return buildRound(obj, kCone);
}

int qeRwSetCylinder(QeObj *obj) {
    return buildRound(obj, kCylinder);
}

int qeRwSetSphere(QeObj *obj) {
    static const char *const kName = "qeRwSetSphere()";
    QeLeaf *leaf = obj->leaf;
    if (!leaf || leaf->type != QE_LEAF_SPHERE) return -1;
    RwClump *clump = qeRwSphere(static_cast<QeSphere *>(leaf));
    if (!clump) {
        qeLogWarning("%s : %s", kName, "cannot create sphere");
        // A sphere of no size is nothing to draw; one the layer refused
        // (a radius out of range) is a shape that could not be built.
        return static_cast<QeSphere *>(leaf)->radius > 0 ? -1 : 0;
    }
    leaf->rendering = clump;
    if (qeRwTagClump(clump, leaf, obj, kName) != 0 || qeRenderTransformQeShape(leaf) != 0 ||
        qeRenderSetMaterial(leaf) != 0)
        return -1;
    qeRwTextureShape(obj);
    return qeRwShowClump(clump, obj, "qeRwAddClumpToScene()", "cannot add the clump to the scene");
}

int qeRwSetFace(QeObj *obj) {
    static const char *const kName = "qeRwSetFace()";
    int faces = 0, vertices = 0;
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        if (const QeFace *f = asFace(l))
            ++faces, vertices += qeFaceIndex(f, QE_FACE_COORD_INDEX).count;
    RwClump *clump = newMesh(vertices, faces, kName);
    if (!clump) return -1;
    for (QeLeaf *l = obj->leaf; l; l = l->next)
        if (QeFace *f = asFace(l); f && buildOwnFace(clump, obj, f, kName) != 0)
            return abandonFaces(obj, clump);
    QeLeaf *first = obj->leaf;
    if (qeRwTagClump(clump, first, obj, kName) != 0) return -1;
    // The clump is placed through a face that has a polygon in it.
    QeLeaf *placed = first;
    while (placed && !placed->rendering)
        placed = placed->next;
    if (!placed) {
        RwDestroyClump(clump); // no face made it: nothing holds the clump
        return 0;
    }
    if (qeRenderTransformQeShape(placed) != 0) return -1;
    qeRwTextureShape(obj);
    for (QeLeaf *l = first; l; l = l->next)
        if (asFace(l) && l->rendering && qeRenderSetMaterial(l) != 0) return -1;
    return qeRwShowClump(clump, obj, "qeRwAddClumpToScene()", "cannot add the clump to the scene");
}
