// pdazuapp.cpp: the Dazu_Appearance node.
#include "pdazuapp.h"

#include "mwappear.h"
#include "pappear.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfnodesvc.h"
#include "pftrav.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <cstddef>

namespace {

constexpr auto row = qePFfieldRow;
const VpFieldTable kFields[] = {
    row(qePEkindField, qeGEsfBool, qeGEfieldBackface, "backface"),
    row(qePEkindExposedField, qeGEsfString, qeGEfieldDescription, "description"),
    row(qePEkindExposedField, qeGEsfNode, qeGEfieldMaterial, "material"),
    row(qePEkindExposedField, qeGEsfNode, qeGEfieldTexture, "texture"),
    row(qePEkindExposedField, qeGEsfNode, qeGEfieldTextureTransform, "textureTransform"),
    qePFfieldTableEnd,
};
// The build stops if one of these field ids is renumbered.
static_assert(qeGEfieldBackface == 184 && qeGEfieldDescription == 36 &&
              qeGEfieldMaterial == 79 && qeGEfieldTexture == 129 &&
              qeGEfieldTextureTransform == 130);

constexpr const char *kTrv = "qePFtrvDazu_Appearance";
constexpr const char *kAttach = "qePFattachDazu_AppearanceToShape";

// Reads the record of exactly this node. For a USE, qePFrecordNodeOf must first lead to the node
// that holds the record.
VpDazu_Appearance *recordOf(VpNodeList *node) {
    return static_cast<VpDazu_Appearance *>(node->vpRecord);
}

// The parse node of the appearance in force, null when none.
VpNodeList *currentNode() {
    return static_cast<VpNodeList *>(qePFgetVpElement(qePEelementDazuAppearance));
}
VpDazu_Appearance *currentRecord() {
    // The node in force may be a USE, whose record is that of its DEF, so the lookup goes through
    // qePFrecordNodeOf. Null means no appearance is in force or it has no record.
    VpNodeList *node = currentNode();
    return node ? recordOf(qePFrecordNodeOf(node)) : nullptr;
}

int buildValueNodes(VpNodeList *node, VpDazu_Appearance *r) {
    // The material is built without a test because the traversal has just made sure there is one.
    // Texture and textureTransform are optional. The first failure stops the rest and its status
    // is returned.
    int status = qePFtrvStackingSFNodeMW(node, &r->material);
    if (status == 0 && r->texture.node) status = qePFtrvStackingSFNodeMW(node, &r->texture);
    if (status == 0 && r->textureTransform.node)
        status = qePFtrvStackingSFNodeMW(node, &r->textureTransform);
    return status;
}

} // namespace

void *qePFnewDazu_Appearance() {
    return qePFnewClassRecord(sizeof(VpDazu_Appearance), offsetof(VpDazu_Appearance, isList),
                              "VpDazu_Appearance", "qePFnewDazu_Appearance");
}

void qePFfreeDazu_Appearance(void *record) {
    auto *r = static_cast<VpDazu_Appearance *>(record);
    if (!r) return;
    // The lists, nodes and text belong to the record and go before it. The description may be null
    // here because qePFsetDazu_AppearanceToQeObj has passed it on to an object.
    qePFfreeMFIS(&r->isList);
    qePFfreeSFNode(&r->material);
    qePFfreeSFNode(&r->texture);
    qePFfreeSFNode(&r->textureTransform);
    qeFree(r->description);
    qeFree(r);
}

int qePFsetFieldDazu_Appearance(VpNodeList *node, VpFieldList *field) {
    VpDazu_Appearance *r = recordOf(node);
    void *v = field->value;
    if (!qePFcanTakeFieldValue(r, field)) return -1;
    switch (field->fieldId) {
    case qeGEfieldDescription:
        // The record takes over the string itself, not a copy, so the previous one is freed first
        // and a repeated field keeps the last text.
        qeFree(r->description);
        r->description = static_cast<char *>(v);
        return 0;
    case qeGEfieldMaterial: qePFreplaceSFNode(&r->material, v); return 0;
    case qeGEfieldTexture: qePFreplaceSFNode(&r->texture, v); return 0;
    case qeGEfieldTextureTransform: qePFreplaceSFNode(&r->textureTransform, v); return 0;
    // The flag is copied out of the value, unlike the description, whose pointer is kept.
    case qeGEfieldBackface: r->backface = *static_cast<QeSFBool *>(v); return 0;
    case qeGEfieldIS: return qePFaddMFIS(&r->isList, field);
    default: return -1;
    }
}

int qePFsrhDazu_Appearance(VpFieldList *field) {
    return qePFsrhFieldTable(kFields, field);
}

const VpFieldTable *qePFgetDazu_AppearanceFieldTable() {
    return kFields;
}

int qePFtrvDazu_Appearance(VpNodeList *node) {
    // Set before anything can fail, so the early returns also leave the traversal pointing past
    // the subtree. It is set again at the end, after the value nodes have been built.
    node->nextTraverse = qePFafterSubtree(node);
    // For a USE this is its DEF node, otherwise the node itself. The record and its value nodes
    // belong to the owner.
    VpNodeList *owner = qePFrecordNodeOf(node);
    VpDazu_Appearance *r = recordOf(owner);
    if (!r) {
        qePFprintError(kTrv, "Dazu_Appearance doesn't exists.");
        // A missing record is reported but is no failure: the traversal goes on and the appearance
        // in force before stays.
        return 0;
    }
    if (int status = qePFsetDefaultSFNode(&r->material, qeGEvrmlMaterial, 1); status != 0) {
        qePFprintError(kTrv, "qePFcreateSFNode( ) failed.");
        return status;
    }
    // The material hangs below the owner, even when a USE caused it to be made.
    r->material.node->parent = owner;
    if (int status = buildValueNodes(owner, r); status != 0) return status;
    // The new record is created in owner->mwNode. For a USE the DEF's earlier record would be
    // replaced there, so it is kept aside and put back below.
    void *defRecord = owner->mwNode;
    if (int status = qePFnodeServices().createQeMwNode(owner); status != 0) {
        qePFprintError(kTrv, "qePFcreateQeMwNode( ) failed.");
        return status;
    }
    if (owner != node) { // a USE has the fresh record, the DEF keeps its own
        node->mwNode = owner->mwNode;
        owner->mwNode = defRecord;
    }
    // The record is a QeMwAppearance; this type marks it as coming from a Dazu_Appearance.
    if (node->mwNode) static_cast<QeNode *>(node->mwNode)->vrmlType = qeGEvrmlDazu_Appearance;
    // The node itself is pushed, not its owner, so that a USE puts its own fresh record in force.
    int status = qePFpushVpElement(qePEelementDazuAppearance, node);
    node->nextTraverse = qePFafterSubtree(node);
    return status;
}

int qePFsetDazu_AppearanceToQeObj(VpNodeList *node) {
    VpDazu_Appearance *r = currentRecord();
    if (!r) return 0;
    // Without an object the description stays in the record and waits for the next one.
    if (r->description && node->qeObj) {
        // Only the first object built after the node is described.
        char *&slot = node->qeObj->node.comment[3];
        qeFree(slot);
        slot = r->description;
        // The object now owns the text. Clearing the pointer keeps the record from freeing it
        // again, and since a DEF and its USEs share one record, later objects get no description.
        r->description = nullptr;
    }
    for (QeLeaf *leaf = node->leafChain; leaf; leaf = leaf->next) {
        // Only leaves of types 1 to 13 can be treated as QeShapeLeaf. In other leaves the flags
        // word would fall on unrelated data.
        if (leaf->type < 1 || leaf->type > 13) continue; // lights and cameras keep theirs
        auto *shape = static_cast<QeShapeLeaf *>(leaf);
        // The bit is cleared as well as set, so a leaf always ends up with the current setting.
        // Its other flags are kept.
        if (r->backface == 1)
            shape->flags |= 0x20u;
        else
            shape->flags &= ~0x20u;
    }
    return 0;
}

int qePFisNotBackfaceDazu_Appearance() {
    VpDazu_Appearance *r = currentRecord();
    // The sense is inverted: 1 means backfaces are not wanted, which is also the answer when no
    // appearance is in force.
    return r && r->backface == 1 ? 0 : 1;
}

int qePFattachDazu_AppearanceToShape(QeObj *obj) {
    QE_ASSERT(obj != nullptr);
    VpNodeList *node = currentNode();
    // The appearance record comes from the node in force itself, so a USE gives its own and not
    // its DEF's. No node and a node without a record both give -1.
    auto *a = node ? static_cast<QeMwAppearance *>(node->mwNode) : nullptr;
    if (!a) return -1;
    return qePFattachAppearanceRecord(obj, a, kAttach);
}

void qePFregisterDazu_AppearanceClass() {
    // Entries not assigned here stay null; the class has no function for making leaves, since the
    // node builds none.
    VpNodeClass ops{};
    ops.newRecord = qePFnewDazu_Appearance;
    ops.deleteRecord = qePFfreeDazu_Appearance;
    ops.setField = qePFsetFieldDazu_Appearance;
    ops.srhField = qePFsrhDazu_Appearance;
    ops.traverse = qePFtrvDazu_Appearance;
    ops.getFieldTable = qePFgetDazu_AppearanceFieldTable;
    qePFregisterNodeClass(qeGEvrmlDazu_Appearance, &ops);
}
