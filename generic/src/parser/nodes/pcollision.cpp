// pcollision.cpp: the Collision node module.
#include "pcollision.h"

#include "objext.h"
#include "pftrav.h"
#include "pgroup.h"
#include "pnode.h"
#include "qealloc.h"
#include "qeobj.h"
#include "vrml.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

constexpr const char *kName = "qePFtrvCollision";

const VpFieldTable kTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfNode, qeGEfieldChildren, "children"),
    qePFfieldRow(qePEkindExposedField, qeGEsfBool, qeGEfieldCollide, "collide"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxCenter, "bboxCenter"),
    qePFfieldRow(qePEkindField, qeGEsfVec3f, qeGEfieldBboxSize, "bboxSize"),
    qePFfieldRow(qePEkindField, qeGEsfNode, qeGEfieldProxy, "proxy"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldAddChildren, "addChildren"),
    qePFfieldRow(qePEkindEventIn, qeGEmfNode, qeGEfieldRemoveChildren, "removeChildren"),
    qePFfieldRow(qePEkindEventOut, qeGEsfTime, qeGEfieldCollideTime, "collideTime"),
    qePFfieldTableEnd,
};
// proxy has no row because a node reference cannot be stored as plain bytes; setCollisionField
// handles it. The event rows fill the value words, so collideTime lands in collideValue.
const VpValueField kFields[] = {
    {qeGEfieldCollide, offsetof(VpCollision, collide), sizeof(QeSFBool)},
    {qeGEfieldBboxCenter, offsetof(VpCollision, bboxCenter), sizeof(QeSFVec3f)},
    {qeGEfieldBboxSize, offsetof(VpCollision, bboxSize), sizeof(QeSFVec3f)},
    {qeGEfieldAddChildren, offsetof(VpCollision, addValue), sizeof(uint32_t)},
    {qeGEfieldRemoveChildren, offsetof(VpCollision, removeValue), sizeof(uint32_t)},
    {qeGEfieldCollideTime, offsetof(VpCollision, collideValue), sizeof(uint32_t)},
};

// The proxy through IS: the instance's node, never owned by the record.
int takeISProxy(void *record, const char *name, const void *value) {
    // Other names are answered with 0, not an error.
    if (!qeStreq(name, "proxy")) return 0;
    const auto *v = static_cast<const VpSFNode *>(value);
    // The count and node pointer are taken from the instance's value, while the last member is set
    // to 0 whatever that value holds there.
    qePFstoreSFNode(&static_cast<VpCollision *>(record)->proxy, VpSFNode{v->count, v->node, 0});
    return 0;
}
const VpISValueField kISFields[] = {
    {"collide", offsetof(VpCollision, collide), sizeof(QeSFBool)},
    {"bboxCenter", offsetof(VpCollision, bboxCenter), sizeof(QeSFVec3f)},
    {"bboxSize", offsetof(VpCollision, bboxSize), sizeof(QeSFVec3f)},
};
const VpGroupingIS kIS{"children", kISFields, std::size(kISFields), takeISProxy};

VpCollision *rec(VpNodeList *node) {
    return static_cast<VpCollision *>(node->vpRecord);
}

// Leaves proxyObj alone: qePFtrvCollision frees it, or the extension has taken it over.
void clearCollision(VpCollision *r) {
    qePFclearGroupingRecord(r);
    qePFfreeSFEvent(&r->collideTime);
    qePFfreeSFNode(&r->proxy);
}

// collide starts as TRUE, so a Collision without the field gets the flag. If either event setup
// fails, the parts already made are released before -5 is returned.
int initCollision(VpCollision *r) {
    r->collide = 1;
    r->bboxSize = QeSFVec3f{-1, -1, -1};
    if (qePFsetSFEvent(&r->collideTime, qeGEsfTime, "collideTime", 0) == 0 &&
        qePFinitChildEvents(r) == 0)
        return 0;
    clearCollision(r);
    return -5;
}

void *qePFnewCollision() {
    return qePFnewModuleRecord<VpCollision, initCollision>("qePFnewCollision", "VpCollision");
}

void qePFdeleteCollision(void *record) {
    qePFdeleteModuleRecord<VpCollision, clearCollision>(record);
}

int setCollisionField(VpCollision *r, VpFieldList *field) {
    switch (field->fieldId) {
    // The proxy goes through the node store, which takes the whole VpSFNode; the remaining fields
    // are copied by the kFields table.
    case qeGEfieldProxy:
        qePFstoreSFNode(&r->proxy, *static_cast<VpSFNode *>(field->value));
        return 0;
    default:
        return qePFstoreValueField(kFields, r, field);
    }
}

int qePFsetFieldCollision(VpNodeList *node, VpFieldList *field) {
    return qePFsetGroupingField<VpCollision, setCollisionField>(node, field);
}

// Collide flag and the object's own transform.
int setUpObject(VpNodeList *node) {
    // Just the value 1 sets the flag. The other branch clears it explicitly, so a bit set earlier
    // does not survive collide FALSE.
    if (rec(node)->collide == 1)
        node->qeObj->obj_flags |= QE_OBJ_COLLISION;
    else
        node->qeObj->obj_flags &= ~QE_OBJ_COLLISION;
    qePFsetQeObjMatrix(node);
    return 0;
}

// The proxy is traversed while the Collision's slot is empty, so that its
// object lands there instead of among the children; it then hangs beside them.
int buildProxy(VpNodeList *node) {
    VpCollision *r = rec(node);
    // Without a proxy, proxyObj keeps the null that qePFtrvCollision gave it, and the extension
    // gets a null proxy.
    if (!qePFholdsNode(r->proxy)) return 0;
    QeObj *own = node->qeObj;
    node->qeObj = nullptr;
    int status = qePFtrvStackingSFNodeMW(node, &r->proxy);
    QeObj *proxy = node->qeObj;
    // The Collision's object is put back before the status is looked at, so the node has it again
    // on both paths.
    node->qeObj = own;
    if (status != 0) {
        // Not yet anyone's: it goes here.
        if (proxy) qeFreeQeObjTree(proxy);
        return status;
    }
    if (proxy) {
        // Only the upward link is made. The Collision's child list is not touched, so a walk over
        // the children does not meet the proxy.
        proxy->parent = own;
        r->proxy.node->qeObj = proxy;
    }
    // Parked here until qePFtrvRestCollision hands it to the extension.
    r->proxyObj = proxy;
    return 0;
}

// The grouping call runs setUpObject and buildProxy as hooks. qePFtrvRestCollision has to take the
// proxy before that call returns, because whatever is still in proxyObj afterwards is freed.
int qePFtrvCollision(VpNodeList *node) {
    // Cleared first, since a pointer left from an earlier traverse would otherwise be freed below.
    if (VpCollision *r = rec(node)) r->proxyObj = nullptr;
    VpGroupingTrv how{kName, true, nullptr, nullptr};
    how.withObject = setUpObject;
    how.afterChildren = buildProxy;
    int status = qePFtrvGroupingRecord<VpCollision>(node, "Collision", kIS, how);
    // A proxy that never reached the extension goes with the failed object.
    if (VpCollision *r = rec(node); r && r->proxyObj) {
        qeFreeQeObjTree(r->proxyObj);
        r->proxyObj = nullptr;
    }
    return status;
}

// Unlike the Billboard, a missing record or object is an error here and returns -1.
int qePFtrvRestCollision(VpNodeList *node) {
    static const char *const name = "qePFtrvRestCollision";
    VpCollision *r = rec(node);
    if (!r || !node->qeObj) {
        qePFprintError2(name, "has no VpCollision or QeObj.");
        return -1;
    }
    auto *ext = qeNew<QeExtCollision>();
    if (!ext) {
        qePFprintError2(name, "cannot allocate memory for QeExtCollision.");
        return -5;
    }
    *ext = QeExtCollision{r->bboxCenter, r->bboxSize, r->proxyObj};
    // If this is refused, just the extension's memory is freed. proxyObj stays set, so
    // qePFtrvCollision still finds the proxy and frees its tree. After success proxyObj is
    // cleared, which keeps that same code from freeing an object the extension now owns.
    int status = qeRegisterObjExtension(node->qeObj, QE_EXT_COLLISION, ext);
    if (status != 0) {
        qeFree(ext);
        qePFprintError2(name, "qeRegisterObjExtension( ) failed.");
        return status;
    }
    r->proxyObj = nullptr; // the extension owns it now
    return 0;
}

} // namespace

// The leaf maker's slot is null: the shapes come from the children and the proxy, not from the
// Collision itself.
const VpNodeClass qePFnodeClassCollision = {
    qePFnewCollision,
    qePFdeleteCollision,
    qePFsetFieldCollision,
    qePFsearchTable<kTable>,
    qePFtrvCollision,
    nullptr,
    nullptr,
    qePFtrvRestCollision,
    qePFtableOf<kTable>,
};
