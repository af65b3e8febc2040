// pcube.cpp: the Cube node module.
#include "pcube.h"

#include "pbinding.h"
#include "pbox.h"
#include "pnode.h"
#include "qeleaf.h"
#include "vrml.h"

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

// Each face keeps the MaterialBinding in force, which says how the renderer
// takes its materials.
int qePFnewLeafCube(VpNodeList *node) {
    int status = qePFnewBoxFaces(node, "qePFnewLeafCube", "cannot allocate memory for QeFace.");
    const int binding = qePFgetMaterialBinding();
    for (QeLeaf *leaf = node->leafChain; leaf; leaf = leaf->next)
        if (leaf->type == QE_LEAF_FACE) static_cast<QeFace *>(leaf)->faceWord0 = binding;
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
