// rfleaf_fake.cpp: shape objects for the builder tests.
#include "rfleaf_fake.h"

#include "mwshap.h"
#include "objext.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <algorithm>

namespace {

// Sets count and values together, so an empty list gives count 0 and a null pointer. The old
// pointer is overwritten without being released, so the field must not still own an array.
template <class MF, class E> void fill(MF *mf, const std::vector<E> &values) {
    mf->count = static_cast<int32_t>(values.size());
    mf->values = values.empty() ? nullptr : qeNew<E>(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        mf->values[i] = values[i];
}

QeObj *shapeObject(FakeRenderWorld &r, QeObj *parent = nullptr, int vrmlType = qeGEvrmlShape) {
    QeObj *obj = r.w.add(vrmlType, parent);
    obj->node.versionType = 1;
    obj->obj_flags |= QE_OBJ_VISIBLE | QE_OBJ_SOLID;
    return obj;
}

} // namespace

void fakeMaterial(QeMaterial *block, QeSFColor diffuse, QeSFColor ambient, QeSFColor emissive,
                  QeSFColor specular, float transparency) {
    // The lists are emptied first because fill overwrites their pointers.
    qeDeleteMaterial(block);
    // Must agree with the one-element lists filled below.
    block->numMaterials = 1;
    fill(&block->diffuse_color, std::vector<QeSFColor>{diffuse});
    fill(&block->ambient_color, std::vector<QeSFColor>{ambient});
    fill(&block->emmisive_color, std::vector<QeSFColor>{emissive});
    fill(&block->specular_color, std::vector<QeSFColor>{specular});
    fill(&block->transparency, std::vector<float>{transparency});
}

// The points are stored once, in an extension registered on the object, and the faces refer to
// them by index. A face {0, 2, 3} therefore uses the first, third and fourth point.
QeObj *fakeFaceSet(FakeRenderWorld &r, const std::vector<QeSFVec3f> &points,
                   const std::vector<std::vector<int>> &faces, QeObj *parent) {
    QeObj *obj = shapeObject(r, parent);
    auto *info = qeNew<QeSharedVertexInfo>();
    fill(&info->points, points);
    info->normalsGiven = 1;
    qeRegisterObjExtension(obj, QE_EXT_INDEXED_FACE_SET, info);
    for (const std::vector<int> &f : faces) {
        auto *face = static_cast<QeFace *>(qeNewShape(QE_LEAF_FACE));
        // The indices are copied as given, with no range check against the points and no end
        // marker added.
        std::copy(f.begin(), f.end(), qeSetFaceIndex(face, QE_FACE_COORD_INDEX, int(f.size())));
        *qeSetFaceNormals(face, 1) = {0, 0, 1};
        // Each face borrows the shared list instead of copying it, so info has to outlive the
        // leaves.
        face->coord = &info->points;
        fakeMaterial(face->material, {1, 0, 0});
        qeAddLeaf(obj, 0, face);
    }
    return obj;
}

// Heights run row by row: in a 3 by 2 grid the fourth value belongs to row 1, column 0. A list
// that isn't empty is stored at its own length, so a short one gives the grid builder fewer
// heights than points, which it refuses.
QeObj *fakeGrid(FakeRenderWorld &r, int x, int z, std::vector<float> heights) {
    QeObj *obj = shapeObject(r);
    QeMwElevationGrid *g = qeGFnewQeMwElevationGrid();
    g->xDimension = x;
    g->zDimension = z;
    g->xSpacing = g->zSpacing = 1;
    if (heights.empty()) heights.assign(static_cast<size_t>(x * z), 0.0f);
    fill(&g->height, heights);
    fakeMaterial(g->material, {1, 1, 1});
    qeAddLeaf(obj, 0, g);
    return obj;
}

// The cast is unchecked: the object's first leaf must be a grid.
QeMwElevationGrid *gridOf(QeObj *obj) {
    return static_cast<QeMwElevationGrid *>(obj->leaf);
}

QeObj *fakeExtrusion(FakeRenderWorld &r, const std::vector<QeSFVec2f> &section,
                     const std::vector<QeSFVec3f> &spine) {
    QeObj *obj = shapeObject(r);
    // Fields not filled below, the caps among them, keep the values this call gives them.
    QeMwExtrusion *e = qeGFnewQeMwExtrusion();
    fill(&e->crossSection, section);
    fill(&e->spine, spine);
    fakeMaterial(e->material, {1, 1, 1});
    qeAddLeaf(obj, 0, e);
    return obj;
}

QeMwExtrusion *extrusionOf(QeObj *obj) {
    return static_cast<QeMwExtrusion *>(obj->leaf);
}

QeObj *fakeShape(FakeRenderWorld &r, std::initializer_list<QeLeaf *> leaves, int vrmlType,
                 QeObj *parent) {
    // A type of 0 stands for the plain shape node.
    QeObj *obj = shapeObject(r, parent, vrmlType ? vrmlType : int(qeGEvrmlShape));
    for (QeLeaf *leaf : leaves) {
        // Unchecked cast: each leaf passed in must be a QeShapeLeaf, since its material block is
        // written here.
        fakeMaterial(static_cast<QeShapeLeaf *>(leaf)->material, {1, 1, 1});
        qeAddLeaf(obj, 0, leaf);
    }
    return obj;
}

QeLeaf *fakeConeSide(float radius, float height) {
    auto *leaf = static_cast<QeConeSide *>(qeNewShape(QE_LEAF_CONE_SIDE));
    leaf->bottom_radius = radius;
    leaf->height = height;
    return leaf;
}

// The type must be one that qeNewShape creates as a QeCircle.
QeLeaf *fakeDisc(int type, float radius, float height) {
    auto *leaf = static_cast<QeCircle *>(qeNewShape(type));
    leaf->radius = radius;
    leaf->height = height;
    return leaf;
}

QeLeaf *fakeCylinderSide(float radius, float height) {
    auto *leaf = static_cast<QeCylinderSide *>(qeNewShape(QE_LEAF_CYLINDER_SIDE));
    // Equal radii give straight sides.
    leaf->top_radius = leaf->bottom_radius = radius;
    leaf->height = height;
    return leaf;
}

QeLeaf *fakeSphere(float radius) {
    auto *leaf = static_cast<QeSphere *>(qeNewShape(QE_LEAF_SPHERE));
    leaf->radius = radius;
    return leaf;
}

// Matches any part of an entry, case included.
bool rwReported(const FakeRenderWorld &r, const char *text) {
    for (const auto &box : r.w.fe.boxes)
        if (box.text.find(text) != std::string::npos) return true;
    for (const auto &line : r.w.fe.log)
        if (line.find(text) != std::string::npos) return true;
    return false;
}
