// pappear.cpp: the Appearance node module.
#include "pappear.h"

#include "mwappear.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "pfutil.h"
#include "pdazuapp.h"
#include "pfnodesvc.h"
#include "pmwnode.h"
#include "pnode.h"
#include "qealloc.h"
#include "qeobj.h"
#include "usecopy.h"
#include "vrml.h"

namespace {

constexpr int kAppearanceElement = 31;

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldMaterial, "material"),
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldTexture, "texture"),
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldTextureTransform, "textureTransform"),
    qePFfieldTableEnd,
};

// The member value of a field id or name; null for another.
VpSFNode *member(VpAppearance *r, uint32_t id) {
    switch (id) {
    case qeGEfieldMaterial:
        return &r->material;
    case qeGEfieldTexture:
        return &r->texture;
    case qeGEfieldTextureTransform:
        return &r->textureTransform;
    default:
        return nullptr;
    }
}
int initAppearance(VpAppearance *r) {
    qePFinitSFNode(&r->material);
    qePFinitSFNode(&r->texture);
    qePFinitSFNode(&r->textureTransform);
    return 0;
}

void *qePFnewAppearance() {
    return qePFnewModuleRecord<VpAppearance, initAppearance>("qePFnewAppearance", "VpAppearance");
}

void qePFdeleteAppearance(void *record) {
    auto *r = static_cast<VpAppearance *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qePFfreeSFNode(&r->textureTransform);
    qePFfreeSFNode(&r->texture);
    qePFfreeSFNode(&r->material);
    qeFree(r);
}

// A texture given by USE traverses with its DEF node's record, lent for the
// traverse only: the USE node keeps none of its own.
int trvTexture(VpNodeList *node, VpSFNode *texture) {
    VpNodeList *t = texture->node;
    bool lend = t->kind == qePEnodeUSE && !t->vpRecord && t->defNode && t->defNode->vpRecord;
    if (lend) t->vpRecord = t->defNode->vpRecord;
    int status = qePFtrvStackingSFNodeMW(node, texture);
    if (lend) t->vpRecord = nullptr;
    return status;
}

// The members, a default Material first when there is none.
int trvMembers(VpNodeList *node, VpAppearance *r) {
    if (!qePFholdsNode(r->material)) {
        qePFfreeSFNode(&r->material);
        if (int status = qePFsetDefaultSFNode(&r->material, qeGEvrmlMaterial, qePEversion20);
            status != 0) {
            qePFprintError2("trvAppearanceMW", "qePFcreateSFNode( ) failed.");
            return status;
        }
        r->material.node->parent = node;
    }
    if (int status = qePFtrvStackingSFNodeMW(node, &r->material); status != 0) return status;
    if (qePFholdsNode(r->texture))
        if (int status = trvTexture(node, &r->texture); status != 0) return status;
    if (qePFholdsNode(r->textureTransform))
        return qePFtrvStackingSFNodeMW(node, &r->textureTransform);
    return 0;
}

int trvAppearanceMW(VpNodeList *node) {
    VpNodeList *worked = qePFresolveNode(node);
    auto *r = static_cast<VpAppearance *>(worked->vpRecord);
    if (!r) {
        qePFprintError2("trvAppearanceMW", "Appearance has no data, so it ignored.");
        return 0;
    }
    qePFsetSFNodeISValues<VpAppearance, member>(r, kTable);
    // A USE builds the members again, a copy of the DEF node's linked to them.
    const bool copy = worked != node;
    if (copy) qePFbeginUseCopy(worked);
    int status = trvMembers(worked, r);
    if (status == 0 && (status = qePFcreateQeMwNode(worked)) != 0)
        qePFprintError2("trvAppearanceMW", "qePFcreateQeMwNode( ) failed.");
    // Each USE has its own record; the DEF node keeps the one it had.
    if (copy) {
        node->mwNode = status == 0 ? worked->mwNode : nullptr;
        qePFendUseCopy(worked, nullptr, node->mwNode);
    }
    if (status != 0) return status;
    return qePFpushVpElement(kAppearanceElement, node);
}

int qePFtrvAppearance(VpNodeList *node) {
    if (node->dialect != qePEversion20) return -1;
    if (qePFjudgeTravNode(node, "Shape", "appearance"))
        if (int status = trvAppearanceMW(node); status != 0) return status;
    qePFskipSubtree(node);
    return 0;
}

int qePFtrvRestAppearance(VpNodeList *) {
    return 0;
}

// The member attach steps, in the order they run, and how a refusal is told.
struct MemberAttach {
    int (*VpNodeServices::*attach)(QeObj *obj); // the member module's attach
    const char *failed;                         // the message of a refusal
};
constexpr MemberAttach kMembers[] = {
    {&VpNodeServices::attachMaterialToShape, "qeGFattachMaterialToShape( ) failed."},
    {&VpNodeServices::attachImageTextureToShape, "qeGFattachImageTextureToShape( ) failed."},
    {&VpNodeServices::attachMovieTextureToShape, "qeGFattachMovieTextureToShape( ) failed."},
    {&VpNodeServices::attachPixelTextureToShape, "qeGFattachPixelTextureToShape( ) failed."},
    {&VpNodeServices::attachTextureTransformToShape,
     "qeGFattachTextureTransformToShape( ) failed."},
};

// Slots still empty take the Appearance's members, without becoming owners.
void fillEmptySlots(QeObj *obj, const QeMwAppearance *a) {
    const std::pair<int, void *> members[] = {
        {QE_SLOT_MATERIAL, a->material},
        {QE_SLOT_IMAGE_TEXTURE, a->imageTexture},
        {QE_SLOT_MOVIE_TEXTURE, a->movieTexture},
        {QE_SLOT_PIXEL_TEXTURE, a->pixelTexture},
        {QE_SLOT_TEXTURE_TRANSFORM, a->textureTransform},
    };
    for (const auto &[slot, record] : members)
        if (record && !obj->attrNodes[slot]) obj->attrNodes[slot] = static_cast<QeNode *>(record);
}

} // namespace

const VpNodeClass qePFnodeClassAppearance = {
    qePFnewAppearance,
    qePFdeleteAppearance,
    qePFsetSFNodeField<VpAppearance, member>,
    qePFsearchTable<kTable>,
    qePFtrvAppearance,
    nullptr,
    nullptr,
    qePFtrvRestAppearance,
    qePFtableOf<kTable>,
};

int qePFattachAppearanceRecord(QeObj *obj, QeMwAppearance *record, const char *name) {
    if (int status = qeGFattachAppearanceToShape(obj, record); status != 0) {
        qePFprintError2(name, "qeGFattachAppearanceToShape( ) failed.");
        return status;
    }
    const VpNodeServices &services = qePFnodeServices();
    for (const MemberAttach &m : kMembers) {
        if (int status = (services.*m.attach)(obj); status != 0) {
            qePFprintError2(name, "%s", m.failed);
            return status;
        }
    }
    fillEmptySlots(obj, record);
    return 0;
}

int qePFattachAppearanceToShape(QeObj *obj) {
    // A Dazu_Appearance in force stands for the shape's own Appearance.
    if (qePFattachDazu_AppearanceToShape(obj) == 0) return 0;
    auto *element = static_cast<VpNodeList *>(qePFgetVpElement(kAppearanceElement));
    auto *record = element ? static_cast<QeMwAppearance *>(element->mwNode) : nullptr;
    if (!record) return 0;
    return qePFattachAppearanceRecord(obj, record, "qePFattachAppearanceToShape");
}
