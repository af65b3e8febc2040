// pcube.cpp: the Cube node module.
#include "pcube.h"

#include "pbinding.h"
#include "pbox.h"
#include "pnode.h"
#include "qeleaf.h"
#include "qematerial.h"
#include "vrml.h"

#include <algorithm>
#include <cstddef>

namespace {

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindField10, qeGEsfFloat, qeGEfieldWidth, "width"),
    qePFfieldRow(qePEkindField10, qeGEsfFloat, qeGEfieldHeight, "height"),
    qePFfieldRow(qePEkindField10, qeGEsfFloat, qeGEfieldDepth, "depth"),
    qePFfieldTableEnd,
};
const VpValueField kFields[] = {
    {qeGEfieldWidth, offsetof(VpCube, width), sizeof(float)},
    {qeGEfieldHeight, offsetof(VpCube, height), sizeof(float)},
    {qeGEfieldDepth, offsetof(VpCube, depth), sizeof(float)},
};

// A Cube has no IS list: its record is not tied to the parse node's.
void *qePFnewCube() {
    auto *r = qeNew<VpCube>();
    if (!r) {
        qePFprintError("qePFnewCube", "cannot allocate memory for %s.", "VpCube");
        return nullptr;
    }
    *r = VpCube{2.0f, 2.0f, 2.0f};
    return r;
}

void qePFdeleteCube(void *record) {
    qeFree(record);
}

int qePFsetFieldCube(VpNodeList *node, VpFieldList *field) {
    return qePFstoreValueField(kFields, node->vpRecord, field);
}

// Built wherever it stands, under the VRML 1.0 state.
int qePFtrvCube(VpNodeList *node) {
    int dialect = node->dialect;
    node->dialect = qePEversion10;
    int status = qePFtrvGeometry(node, VpGeometryTrv{nullptr, "qePFtrvCube"});
    node->dialect = dialect;
    return status;
}

// The material entry a face takes: under a binding per part or per face the
// faces take the materials in chain order (front, back, left, right, top,
// bottom), wrapping round a shorter list as the renderer reads one; under
// any other (a cube has no vertices of its own to bind to) all take the first.
int faceEntry(int binding, int face, const QeMaterial &m) {
    switch (binding) {
    case qePEbindPerPart:
    case qePEbindPerPartIndexed:
    case qePEbindPerFace:
    case qePEbindPerFaceIndexed:
        return m.numMaterials > 0 ? face % m.numMaterials : 0;
    default:
        return 0;
    }
}

// A list keeps its entry e alone; a shorter list its last, as it is read.
template <class MF> void keepEntry(MF *list, int e) {
    if (list->count < 1 || !list->values) return;
    list->values[0] = list->values[std::min(e, list->count - 1)];
    list->count = 1;
}

// The face's block (its own, made from the Material in force) holds only the
// material the face takes.
void keepFaceMaterial(QeMaterial *m, int e) {
    keepEntry(&m->ambient_color, e);
    keepEntry(&m->diffuse_color, e);
    keepEntry(&m->specular_color, e);
    keepEntry(&m->emmisive_color, e);
    keepEntry(&m->shininess, e);
    keepEntry(&m->transparency, e);
    keepEntry(&m->specularpower, e);
    m->numMaterials = std::min(m->numMaterials, 1);
}

// Each face keeps the MaterialBinding in force and the one material it takes
// by it.
int qePFnewLeafCube(VpNodeList *node) {
    int status = qePFnewBoxFaces(node, "qePFnewLeafCube", "cannot allocate memory for QeFace.");
    const int binding = qePFgetMaterialBinding();
    int number = 0;
    for (QeLeaf *leaf = node->leafChain; leaf; leaf = leaf->next) {
        if (leaf->type != QE_LEAF_FACE) continue;
        auto *face = static_cast<QeFace *>(leaf);
        face->faceWord0 = binding;
        if (face->material)
            keepFaceMaterial(face->material, faceEntry(binding, number, *face->material));
        ++number;
    }
    return status;
}

int qePFtrvRestCube(VpNodeList *node) {
    auto *r = static_cast<VpCube *>(node->vpRecord);
    if (!r || !node->qeObj) return 0;
    return qePFsetBoxCorners(node, QeSFVec3f{r->width, r->height, r->depth}, "qePFtrvRestCube",
                             "cannot allocate memory for QeExtIndexedFaceSet.");
}

} // namespace

const VpNodeClass qePFnodeClassCube = {
    qePFnewCube,     qePFdeleteCube, qePFsetFieldCube, qePFsearchTable<kTable>, qePFtrvCube,
    qePFnewLeafCube, nullptr,        qePFtrvRestCube,  qePFtableOf<kTable>,
};
