// pfnodesvc.cpp: the node-parser services of the extension nodes, their
// defaults, and the chores the extension classes share.
#include "pfnodesvc.h"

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

// Holds the table of functions that create node records and attach materials, textures and texture
// transforms to shapes, plus helpers for class records, parsed values and the node list. The table
// starts as the defaults, and qePFsetNodeServices rebuilds it in place. Since qePFnodeServices
// returns a reference to that one shared table, a later install shows through references already
// held.
const VpNodeServices kDefaults = {qePFcreateQeMwNode,
                                  qePFattachMaterialToShape,
                                  qePFattachImageTextureToShape,
                                  qePFattachMovieTextureToShape,
                                  qePFattachPixelTextureToShape,
                                  qePFattachTextureTransformToShape};
VpNodeServices current = kDefaults;

} // namespace

void qePFsetNodeServices(const VpNodeServices *services) {
    // Starting from the defaults means installs don't accumulate: a function set by an earlier
    // call is lost unless this call passes it again.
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
    if (cur) cur->isList = nullptr;
    void *record = qeMalloc(size);
    if (!record) {
        qePFprintError(caller, "cannot allocate memory for %s.", recordName);
        return nullptr;
    }
    // The list lives inside the record, so the node's pointer to it is valid only as long as the
    // record is.
    auto *isList = reinterpret_cast<VpMFIS *>(static_cast<char *>(record) + isListOffset);
    qePFinitMFIS(isList);
    if (cur) cur->isList = isList;
    return record;
}

void qePFdropFieldValue(uint32_t type, void *value) {
    const VpValueOps *ops = value ? qePFgetValueOps(static_cast<int>(type)) : nullptr;
    if (!ops) return; // plain values belong to the reader
    // The release goes through whatever copy returns, not through value itself; if copy yields
    // null, nothing is freed.
    if (void *holder = ops->copy(value)) ops->free(holder);
}

bool qePFcanTakeFieldValue(const void *record, VpFieldList *field) {
    if (record && field->value) return true;
    qePFdropFieldValue(field->type, field->value);
    return false;
}

// The old content is freed before a shallow struct copy, so value must be non-null and must not be
// the slot itself.
void qePFreplaceSFNode(VpSFNode *slot, void *value) {
    qePFfreeSFNode(slot);
    *slot = *static_cast<VpSFNode *>(value);
}

VpNodeList *qePFrecordNodeOf(VpNodeList *node) {
    return node->kind == qePEnodeUSE && node->defNode ? node->defNode : node;
}

// With nodes A, B, C, D in list order and A's subtreeLast at C, the result for A is D; a node
// without subtreeLast simply gives its next.
VpNodeList *qePFafterSubtree(VpNodeList *node) {
    return node->subtreeLast ? node->subtreeLast->next : node->next;
}
