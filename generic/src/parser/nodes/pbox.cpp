// pbox.cpp: the Box node module and the corner list of box faces.
#include "pbox.h"

#include "leafnew.h"
#include "objext.h"
#include "pnode.h"
#include "pvertex.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <cstddef>

namespace {

constexpr const char *kRest = "qePFtrvRestBox";

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldSize, "size"),
    qePFfieldTableEnd,
};
// The size is stored as one block of three floats; IS has no row here, so qePFsetFieldBox must
// deal with it first.
const VpValueField kFields[] = {{qeGEfieldSize, offsetof(VpBox, size), sizeof(QeSFVec3f)}};

// Corner signs in the order the faces index them.
constexpr float kCornerSigns[8][3] = {
    {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1},
};

// Edge lengths of 2 put the default corners at -1 and 1 on each axis.
int initBox(VpBox *r) {
    r->size = QeSFVec3f{2, 2, 2};
    return 0;
}

void *qePFnewBox() {
    return qePFnewModuleRecord<VpBox, initBox>("qePFnewBox", "VpBox");
}

void qePFdeleteBox(void *record) {
    auto *r = static_cast<VpBox *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qeFree(r);
}

int qePFsetFieldBox(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpBox *>(node->vpRecord);
    if (r && field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    return qePFstoreValueField(kFields, r, field);
}

// The Box's traverse does not look at the dialect: always the VRML 2.0 road.
int qePFtrvBox(VpNodeList *node) {
    // The node's own dialect is put aside for the length of the traverse and restored whatever the
    // status, so later readers of the node see what the file gave.
    int dialect = node->dialect;
    node->dialect = qePEversion20;
    int status = qePFtrvGeometry(node, VpGeometryTrv{nullptr, "qePFtrvBox"});
    node->dialect = dialect;
    return status;
}

int qePFnewLeafBox(VpNodeList *node) {
    return qePFnewBoxFaces(node, "qePFnewLeafBox", "Can not allocate memory for QeFace.");
}

// Adds the corner list first, then the size as a second extension, and ends with the steps shared
// by geometry nodes. Without a record or an object there is nothing to finish, and it returns 0
// silently.
int qePFtrvRestBox(VpNodeList *node) {
    auto *r = static_cast<VpBox *>(node->vpRecord);
    if (!r || !node->qeObj) return 0;
    if (int status = qePFsetBoxCorners(node, r->size, kRest,
                                       "Can not allocate memory for QeExtIndexedFaceSet.");
        status != 0)
        return status;
    auto *box = qeNew<QeExtBox>();
    if (!box) {
        qePFprintError(kRest, "Can not allocate memory for QeExtBox.");
        return -5;
    }
    box->size = r->size;
    // A refused registration frees the extension and is reported, but the traverse still goes on;
    // running out of memory above ends it with -5.
    if (qeRegisterObjExtension(node->qeObj, QE_EXT_BOX, box) != 0) {
        qeFree(box);
        qePFprintError(kRest, "qeRegisterObjExtension( ) failed.");
    }
    return qePFtrvRestGeometry(node, kRest);
}

} // namespace

const VpNodeClass qePFnodeClassBox = {
    qePFnewBox,     qePFdeleteBox, qePFsetFieldBox, qePFsearchTable<kTable>, qePFtrvBox,
    qePFnewLeafBox, nullptr,       qePFtrvRestBox,  qePFtableOf<kTable>,
};

int qePFnewBoxFaces(VpNodeList *node, const char *name, const char *noMemory) {
    QeLeaf *chain = qeNewCubeFaces();
    if (!chain) {
        qePFprintError(name, "%s", noMemory);
        return -5;
    }
    // The call gets the address of the chain and so can change it, which is why chain is tested
    // again before it is deleted below.
    int status = qePFsetLeafParts(node, &chain);
    // The loop stops at the first failure, and that status is the one returned. It reads
    // leaf->texture directly, so each leaf must have its texture part by now.
    for (QeLeaf *leaf = chain; leaf && status == 0; leaf = leaf->next)
        status = qePFsetDefaultTextureCoordinate4(&static_cast<QeShapeLeaf *>(leaf)->texture->uv);
    if (status != 0 && chain) {
        qeDeleteAllLeaf(chain);
        chain = nullptr;
    }
    // After a failure chain is null here, so the node never keeps a pointer to deleted leaves.
    node->leafChain = chain;
    return status;
}

// The node must already have its object: qeObj is used without a test, and qePFtrvRestBox checks
// it before calling.
int qePFsetBoxCorners(VpNodeList *node, const QeSFVec3f &size, const char *name,
                      const char *noMemory) {
    auto *info = qeNew<QeSharedVertexInfo>();
    if (!info) {
        qePFprintError(name, "%s", noMemory);
        return -5;
    }
    // The list has room for exactly the eight rows of kCornerSigns; if it cannot be made, info is
    // freed and no leaf has been touched yet.
    if (int status = qeGFinitMFVec3f(&info->points, 8); status != 0) {
        qeFree(info);
        return status;
    }
    // The box is centred on the origin, so a corner is its signs times half the size. For size 2 4
    // 6 the halves are 1 2 3: corner 0 becomes -1 2 3 and corner 6 becomes -1 -2 -3.
    const float half[3] = {size.x / 2.0f, size.y / 2.0f, size.z / 2.0f};
    for (int i = 0; i < 8; ++i)
        info->points.values[i] = QeSFVec3f{kCornerSigns[i][0] * half[0],
                                           kCornerSigns[i][1] * half[1],
                                           kCornerSigns[i][2] * half[2]};
    // The faces share one list instead of holding copies, and leaves of other types are passed
    // over. Called with null it undoes the sharing.
    auto pointLeaves = [&](QeMFVec3f *to) {
        for (QeLeaf *leaf = node->qeObj->leaf; leaf; leaf = leaf->next)
            if (leaf->type == QE_LEAF_FACE) static_cast<QeFace *>(leaf)->coord = to;
    };
    pointLeaves(&info->points);
    if (qeRegisterObjExtension(node->qeObj, QE_EXT_INDEXED_FACE_SET, info) != 0) {
        // No face may keep the list that is about to be freed.
        pointLeaves(nullptr);
        qeGFclearMFVec3f(&info->points);
        qeFree(info);
        qePFprintError(name, "qeRegisterObjExtension( ) failed.");
    }
    return 0;
}
