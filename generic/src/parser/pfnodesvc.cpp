// pfnodesvc.cpp: the node-parser services of the extension nodes, their
// defaults, and the chores the extension classes share.
#include "pfnodesvc.h"

#include "mwappear.h"
#include "pdazuapp.h"
#include "pfinterface.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfread.h"
#include "pfsfnode.h"
#include "pmat.h"
#include "pmovie.h"
#include "pmwnode.h"
#include "ptexture.h"
#include "ptxtf.h"
#include "pftrav.h"
#include "qealloc.h"
#include "vrml.h"

namespace {

// The record a value node built, when it is of the type wanted.
void *recordOfType(const VpSFNode &value, int type) {
    // A null node or another type gives null, so the caller can try several types on one value.
    return value.node && value.node->type == type ? value.node->mwNode : nullptr;
}

// A Dazu_Appearance's record is an Appearance record of kind 84 that refers
// to what its material, texture and textureTransform nodes built.
int createDazuAppearanceRecord(VpNodeList *node) {
    auto *r = static_cast<VpDazu_Appearance *>(node->vpRecord);
    QeMwAppearance *a = qeGFnewQeMwDazuAppearance();
    if (!a) return -5;
    a->material = static_cast<QeMwMaterial *>(recordOfType(r->material, qeGEvrmlMaterial));
    // The three texture lookups read the same value, and a node has one type, so at most one
    // pointer is set: a MovieTexture leaves imageTexture and pixelTexture null.
    a->imageTexture =
        static_cast<QeMwImageTexture *>(recordOfType(r->texture, qeGEvrmlImageTexture));
    a->movieTexture =
        static_cast<QeMwMovieTexture *>(recordOfType(r->texture, qeGEvrmlMovieTexture));
    a->pixelTexture =
        static_cast<QeMwPixelTexture *>(recordOfType(r->texture, qeGEvrmlPixelTexture));
    a->textureTransform = static_cast<QeMwTextureTransform *>(
        recordOfType(r->textureTransform, qeGEvrmlTextureTransform));
    QeWorld *world = qePFgetCurrentQeWorld();
    if (world && qeGFaddAppearanceToWorld(world, a) != 0) {
        // The record is freed before mwNode is assigned, so the node never points at a deleted
        // appearance.
        qeGFdeleteQeMwAppearance(a);
        return -1;
    }
    node->mwNode = a; // without a world the node keeps it alone (a test's stand-alone parse)
    return 0;
}

int createQeMwNodeDefault(VpNodeList *node) {
    if (node->type == qeGEvrmlDazu_Appearance)
        return node->vpRecord ? createDazuAppearanceRecord(node) : 0;
    return qePFcreateQeMwNode(node);
}

const VpNodeServices kDefaults = {createQeMwNodeDefault,         qePFattachMaterialToShape,
                                  qePFattachImageTextureToShape, qePFattachMovieTextureToShape,
                                  qePFattachPixelTextureToShape, qePFattachTextureTransformToShape};
VpNodeServices current = kDefaults;

} // namespace

void qePFsetNodeServices(const VpNodeServices *services) {
    // Starting from the defaults makes a null member mean the default service, not the one an
    // earlier call installed. A null argument restores them all.
    current = kDefaults;
    if (!services) return;
    if (services->createQeMwNode) current.createQeMwNode = services->createQeMwNode;
    if (services->attachMaterialToShape)
        current.attachMaterialToShape = services->attachMaterialToShape;
    if (services->attachImageTextureToShape)
        current.attachImageTextureToShape = services->attachImageTextureToShape;
    if (services->attachMovieTextureToShape)
        current.attachMovieTextureToShape = services->attachMovieTextureToShape;
    if (services->attachPixelTextureToShape)
        current.attachPixelTextureToShape = services->attachPixelTextureToShape;
    if (services->attachTextureTransformToShape)
        current.attachTextureTransformToShape = services->attachTextureTransformToShape;
}

const VpNodeServices &qePFnodeServices() {
    return current;
}

void *qePFnewClassRecord(std::size_t size, std::size_t isListOffset, const char *recordName,
                         const char *caller) {
    VpNodeList *cur = qePFgetCurrentVpNodeList();
    // Cleared before the allocation, so a failure leaves the node with no IS list instead of a
    // pointer to an earlier one.
    if (cur) cur->isList = nullptr;
    void *record = qeMalloc(size);
    if (!record) {
        qePFprintError(caller, "cannot allocate memory for %s.", recordName);
        return nullptr;
    }
    // isListOffset is the byte offset of the VpMFIS member inside the record, which lets classes
    // with different layouts share this function.
    auto *isList = reinterpret_cast<VpMFIS *>(static_cast<char *>(record) + isListOffset);
    qePFinitMFIS(isList);
    if (cur) cur->isList = isList;
    return record;
}

void qePFdropFieldValue(uint32_t type, void *value) {
    const VpValueOps *ops = value ? qePFgetValueOps(static_cast<int>(type)) : nullptr;
    if (!ops) return; // plain values belong to the reader
    // ops->free takes a holder such as ops->copy returns, so the value goes through copy first; a
    // null holder ends the work.
    if (void *holder = ops->copy(value)) ops->free(holder);
}

bool qePFcanTakeFieldValue(const void *record, VpFieldList *field) {
    if (record && field->value) return true;
    // On false the value has already been dropped, so the caller must not touch it again. A null
    // value passes through harmlessly.
    qePFdropFieldValue(field->type, field->value);
    return false;
}

void qePFreplaceSFNode(VpSFNode *slot, void *value) {
    // The old node is released before the overwrite, so value must not be the slot itself.
    qePFfreeSFNode(slot);
    *slot = *static_cast<VpSFNode *>(value);
}

VpNodeList *qePFrecordNodeOf(VpNodeList *node) {
    // A USE with a known definition resolves to the DEF node; a USE without one yields the node
    // itself, so the result is null only for a null defNode's absence of a node, never for a valid
    // argument.
    return node->kind == qePEnodeUSE && node->defNode ? node->defNode : node;
}

VpNodeList *qePFafterSubtree(VpNodeList *node) {
    // For A with children B and C followed by D, A's subtreeLast is C, so the result is D. A leaf
    // has no subtreeLast and gives its own next.
    return node->subtreeLast ? node->subtreeLast->next : node->next;
}
