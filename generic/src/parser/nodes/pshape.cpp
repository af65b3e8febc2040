// pshape.cpp: the Shape node module.
#include "pshape.h"

#include "mwappear.h"
#include "mwmvtx.h"
#include "mwshap.h"
#include "nodename.h"
#include "objseam.h"
#include "pfnodelist.h"
#include "pftrav.h"
#include "pfunnode.h"
#include "pfurl.h"
#include "pfutil.h"
#include "pnode.h"
#include "qealloc.h"
#include "qeobj.h"
#include "texmovie.h"
#include "vrml.h"

namespace {

constexpr const char *kName = "qePFtrvShape";
constexpr int kShapeSourceCode = 33;
constexpr int kMessageNoField = 224;

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldAppearance, "appearance"),
    qePFfieldRow(qePEkindExposedField, qeGEsfNode, qeGEfieldGeometry, "geometry"),
    qePFfieldTableEnd,
};

VpSFNode *member(VpShape *r, uint32_t id) {
    if (id == qeGEfieldAppearance) return &r->appearance;
    if (id == qeGEfieldGeometry) return &r->geometry;
    return nullptr;
}

int initShape(VpShape *r) {
    qePFinitSFNode(&r->appearance);
    qePFinitSFNode(&r->geometry);
    return 0;
}

void *qePFnewShape() {
    return qePFnewModuleRecord<VpShape, initShape>("qePFnewShape", "VpShape");
}

void qePFdeleteShape(void *record) {
    auto *r = static_cast<VpShape *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qePFfreeSFNode(&r->geometry);
    qePFfreeSFNode(&r->appearance);
    qeFree(r);
}

bool realParent(const VpNodeList *node) {
    return node->parent && node->parent != qePFuncheckedParent();
}

// The record with its head, its name registered and in the world's list;
// null (its status in *status) when a step fails, leaving nothing behind.
QeMwShape *newShapeRecord(VpNodeList *node, int *status) {
    QeMwShape *shape = qeGFnewQeMwShape();
    if (!shape) {
        *status = -1;
        return nullptr;
    }
    QeNode *head = &shape->base.node;
    qePFsetNodeSource(shape, kShapeSourceCode, node->line, qePFgetQeUrlHash());
    if ((*status = qePFstrdupDEF(&head->comment[1], node->defName)) != 0) {
        qePFprintError(kName, "Can not allocate memory for DEF name.");
        qeGFdeleteQeMwShape(shape);
        return nullptr;
    }
    if ((*status = qeGFregisterNodeName(head)) != 0 && *status != -1) {
        qePFprintError(kName, "qeGFregisterNodeName( ) failed.");
        qeGFdeleteQeMwShape(shape);
        return nullptr;
    }
    if ((*status = qeGFaddShapeToWorld(qePFgetCurrentQeWorld(), shape)) != 0) {
        qePFprintError(kName, "qeGFaddShapeToWorld( ) failed.");
        // The name table must not find the record once it is freed.
        qeGFunregisterNodeName(head);
        qeGFdeleteQeMwShape(shape);
        return nullptr;
    }
    *status = 0;
    return shape;
}

// The appearance, then the geometry under it. With a real parent the
// geometry's object joins the parent's object, borrowed for the traverse; a
// parent without an object yet (a Collision building its proxy) gets the
// geometry's object as the Shape's own, which it then takes in its place.
int trvMembers(VpNodeList *node, VpShape *r) {
    // A broken appearance value (a word where its node belongs) can leave the
    // geometry's node in both slots: built as an appearance it would make an
    // object that nothing holds.
    if (qePFholdsNode(r->appearance) && qePFholdsNode(r->geometry) &&
        r->appearance.node == r->geometry.node) {
        qePFprintError(kName,
                       "Line %lu: the appearance has no node of its own; the default is used.",
                       static_cast<unsigned long>(node->line));
        if (r->appearance.owned == 1) r->geometry.owned = 1; // the node is freed once
        r->appearance = VpSFNode{};
    }
    if (!qePFholdsNode(r->appearance)) {
        qePFfreeSFNode(&r->appearance);
        if (int status = qePFsetDefaultSFNode(&r->appearance, qeGEvrmlAppearance, qePEversion20);
            status != 0)
            return status;
        r->appearance.node->parent = node;
    }
    // Nothing the appearance holds builds an object: one handed up (a
    // Transform given as the appearance or its material) is dropped, or the
    // object borrowed for the geometry would take its place.
    QeObj *own = node->qeObj;
    int status = qePFtrvStackingSFNodeMW(node, &r->appearance);
    qePFdropValueObjects(node, own);
    if (status != 0) return status;
    if (!qePFholdsNode(r->geometry)) return 0;
    bool borrow = realParent(node) && node->parent->qeObj;
    if (borrow) node->qeObj = node->parent->qeObj;
    status = qePFtrvStackingSFNodeMW(node, &r->geometry);
    if (borrow) node->qeObj = nullptr;
    return status;
}

// The shape record names the owner's Appearance; the first movie of its
// MovieTexture plays on the first Shape's object once the world runs.
void setShapeMovieTexture(QeMwShape *shape, QeObj *owner) {
    auto *appearance =
        static_cast<QeMwAppearance *>(static_cast<void *>(owner->attrNodes[QE_SLOT_APPEARANCE]));
    if (!appearance) return;
    shape->appearance = appearance;
    QeTextureMovie *movie = appearance->movieTexture ? appearance->movieTexture->movie : nullptr;
    if (!movie) return;
    if (!movie->object) movie->object = owner;
    qeObjSeam().setObjTextureMovie(movie->object);
}

// The steps after the frame is pushed; the caller pops it on every exit.
int trvInFrame(VpNodeList *node, VpShape *r) {
    int status = 0;
    QeMwShape *shape = newShapeRecord(node, &status);
    if (!shape) return status;
    if ((status = trvMembers(node, r)) != 0) {
        if (!realParent(node)) qePFdeleteQeObj(kName, node);
        return status;
    }
    QeObj *owner = realParent(node)
                       ? (qePFholdsNode(r->geometry) ? r->geometry.node->qeObj : nullptr)
                       : node->qeObj;
    if (!owner) {
        qePFprintVerboseMessage(kName, kMessageNoField, static_cast<unsigned long>(node->line),
                                "geometry", "Shape");
        return 0;
    }
    if ((status = qeGFattachShapeToOwner(owner, shape)) != 0) {
        qePFprintError(kName, "qeGFattachShapeToOwner() failed.");
        return status;
    }
    if ((status = qePFaddMappingForProto(&shape->base.node, node)) != 0) {
        qePFprintError(kName, "qePFaddMappingForProto( ) failed.");
        return status;
    }
    setShapeMovieTexture(shape, owner);
    node->mwNode = shape;
    return 0;
}

int qePFtrvShape(VpNodeList *node) {
    auto *r = static_cast<VpShape *>(node->vpRecord);
    if (!r) {
        qePFprintError(kName, "Shape has no data, so it ignored.");
        return 0;
    }
    qePFsetSFNodeISValues<VpShape, member>(r, kTable);
    if (int status = qePFpushStackVpElement(0); status != 0) {
        if (!realParent(node)) qePFdeleteQeObj(kName, node);
        return status;
    }
    // The frame goes on every exit, so siblings never see this appearance.
    int status = trvInFrame(node, r);
    int popped = qePFpopStackVpElement();
    return status != 0 ? status : popped;
}

} // namespace

const VpNodeClass qePFnodeClassShape = {
    qePFnewShape,
    qePFdeleteShape,
    qePFsetSFNodeField<VpShape, member>,
    qePFsearchTable<kTable>,
    qePFtrvShape,
    nullptr,
    nullptr,
    nullptr,
    qePFtableOf<kTable>,
};
