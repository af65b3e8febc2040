// objext.cpp: the extension list of scene objects and the table of what each
// kind's data needs when its object is copied, deleted or the kind dropped.
#include "objext.h"

#include "gfobj.h"
#include "message.h"
#include "objseam.h"
#include "objvalue.h"
#include "qealloc.h"
#include "qeobj.h"
#include "vrml.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// ---- data shared between an object and its copies ----

// The kinematic body and position belong to the kinematic code, which frees
// them with the object; copies share them. Holders beyond the first are
// counted here, so that only the last object to go lets them be freed.
std::mutex sharedLock;
std::unordered_map<void *, int> extraHolders;

void holdShared(void *data) {
    std::lock_guard<std::mutex> hold(sharedLock);
    ++extraHolders[data];
}

// Drops one holder; true when another object still holds the data.
bool releaseShared(void *data) {
    std::lock_guard<std::mutex> hold(sharedLock);
    auto it = extraHolders.find(data);
    if (it == extraHolders.end()) return false;
    if (--it->second == 0) extraHolders.erase(it);
    return true;
}

bool isCounted(uint32_t kind) {
    return kind == QE_EXT_KIN_BODY || kind == QE_EXT_KIN_POSITION;
}

// ---- copies ----

// Registers a copy on dst, freeing it when dst refuses (the kind is there).
template <class T> int attach(QeObj *dst, uint32_t kind, T *copy, void (*drop)(T *)) {
    const int status = qeRegisterObjExtension(dst, kind, copy);
    if (status != 0) drop(copy);
    return status == 0 ? 0 : -1;
}

// Copies src's elements into the empty mf; false out of memory.
template <class MF> bool copyElements(MF *mf, const MF &src) {
    if (src.count < 1 || !src.values) return true;
    mf->values =
        static_cast<typename MF::Element *>(qeMalloc(src.count * sizeof(typename MF::Element)));
    if (!mf->values) return false;
    std::memcpy(mf->values, src.values, src.count * sizeof(typename MF::Element));
    mf->count = src.count;
    return true;
}

void freeBlock(void *data) {
    qeFree(data);
}
template <class T> void freeRecord(T *p) {
    qeFree(p);
}

void freeScript(QeExtScript *s) {
    if (!s) return;
    qeFree(s->script);
    qeFree(s);
}
void freeLOD(QeLOD *lod) {
    if (!lod) return;
    qeGFclearMFFloat(&lod->range);
    qeFree(lod);
}
// The proxy hangs beside the children and goes with the Collision's object.
void freeCollision(QeExtCollision *c) {
    if (!c) return;
    if (c->proxy) qeFreeQeObjTree(c->proxy);
    qeFree(c);
}

int shareKin(QeObj *dst, const QeObjExtension *src, const char *what) {
    qeLogWarning("allocAndCopyQeObjExtensions: simply copying %s. OK?", what);
    if (qeRegisterObjExtension(dst, src->kind, src->data) != 0) return -1;
    if (isCounted(src->kind)) holdShared(src->data);
    return 0;
}

int copyWhichChild(QeObj *dst, const QeObjExtension *src) {
    auto *copy = qeNew<int32_t>();
    if (!copy) return -5;
    *copy = *static_cast<const int32_t *>(src->data);
    return attach(dst, src->kind, copy, freeRecord<int32_t>);
}

int copyScript(QeObj *dst, const QeObjExtension *src) {
    const auto *s = static_cast<const QeExtScript *>(src->data);
    auto *copy = qeNew<QeExtScript>();
    if (copy && s->script) copy->script = qeStrdup(s->script);
    if (!copy || (s->script && !copy->script)) {
        freeScript(copy);
        qeLogWarning("allocAndCopyQeObjExtensionForScript : cannot allocate memory.");
        return -5;
    }
    copy->word = s->word;
    return attach(dst, src->kind, copy, freeScript);
}

int copyValues(QeObj *dst, const QeObjExtension *src) {
    QeObjValue *head = nullptr;
    for (auto *v = static_cast<const QeObjValue *>(src->data); v; v = v->next) {
        if (v->type == QE_OBJVAL_DELETED) continue;
        QeObjValue *copy = qeNewObjectValue(head, v->type, v->name, v->writable);
        if (copy && v->data) copy->data = qeCopyObjectValueData(v->type, v->data);
        if (!copy || (v->data && !copy->data)) {
            qeDeleteObjectValues(copy);
            qeDeleteObjectValues(head);
            return -1;
        }
        if (head)
            qeAppendObjectValue(head, copy);
        else
            head = copy;
    }
    if (!head) return 0;
    return attach(dst, src->kind, head, qeDeleteObjectValues);
}

int copyLOD(QeObj *dst, const QeObjExtension *src) {
    const auto *lod = static_cast<const QeLOD *>(src->data);
    auto *copy = qeNew<QeLOD>();
    if (!copy || !copyElements(&copy->range, lod->range)) {
        freeLOD(copy);
        qeLogWarning("allocAndCopyQeObjExtensionForLOD : cannot allocate memory.");
        return -5;
    }
    copy->center = lod->center;
    return attach(dst, src->kind, copy, freeLOD);
}

int copyVertexInfo(QeObj *dst, const QeObjExtension *src) {
    const auto *info = static_cast<const QeSharedVertexInfo *>(src->data);
    auto *copy = qeNew<QeSharedVertexInfo>();
    if (!copy || !copyElements(&copy->points, info->points)) {
        qeFreeSharedVertexInfo(copy);
        qeLogWarning("allocAndCopyQeObjExtensionForIndexedFaceSet: cannot allocate memory");
        return -5;
    }
    copy->creaseAngle = info->creaseAngle;
    return attach(dst, src->kind, copy, qeFreeSharedVertexInfo);
}

// A plain record copied as it is.
template <class T> int copyRecord(QeObj *dst, const QeObjExtension *src, const char *noMemory) {
    auto *copy = qeNew<T>();
    if (!copy) {
        qeLogWarning("%s", noMemory);
        return -5;
    }
    *copy = *static_cast<const T *>(src->data);
    return attach(dst, src->kind, copy, freeRecord<T>);
}

// The copy gets a proxy of its own, or each Collision would free the other's.
int copyCollision(QeObj *dst, const QeObjExtension *src) {
    const auto *c = static_cast<const QeExtCollision *>(src->data);
    auto *copy = qeNew<QeExtCollision>();
    if (copy) *copy = {c->bboxCenter, c->bboxSize, nullptr};
    if (copy && c->proxy) copy->proxy = qeGFnewCopyQeObjWithChildrenAndLeaves(c->proxy);
    if (!copy || (c->proxy && !copy->proxy)) {
        qeFree(copy);
        qeLogWarning("allocAndCopyQeObjExtensionForCollision : cannot allocate memory.");
        return -5;
    }
    if (copy->proxy) copy->proxy->parent = dst;
    return attach(
        dst, src->kind, copy, +[](QeExtCollision *p) {
            if (p->proxy) qeGFdeleteQeObjWithChildrenAndLeaves(p->proxy);
            qeFree(p);
        });
}

int copyKinBody(QeObj *dst, const QeObjExtension *src) {
    return shareKin(dst, src, "qeZodevozuzuBody");
}
int copyKinSegment(QeObj *dst, const QeObjExtension *src) {
    return shareKin(dst, src, "qeZodevozuzuSegment");
}
int copyKinPosition(QeObj *dst, const QeObjExtension *src) {
    return shareKin(dst, src, "qeZodevozuzuPosition");
}
int copyBillboard(QeObj *dst, const QeObjExtension *src) {
    return copyRecord<QeExtBillboard>(
        dst, src, "allocAndCopyQeObjExtensionForBillboard : cannot allocate memory.");
}
int copyBox(QeObj *dst, const QeObjExtension *src) {
    return copyRecord<QeExtBox>(dst, src,
                                "allocAndCopyQeObjExtensionForBox : cannot allocate memory.");
}

// ---- the table ----

struct KindOps {
    // Gives dst its own hold of the data: 0, -1 refused, -5 out of memory.
    // Null: not copied.
    int (*copy)(QeObj *dst, const QeObjExtension *src);
    bool undefinedCopy; // a copy logs "undefined extension type found."
    // Frees the data with its object; null: freed elsewhere or not at all.
    void (*free)(void *data);
    int owners[2];      // node types whose objects own the data; none listed: any type
    bool ownedOutright; // dropping the kind frees the data too
};

template <class T, void (*F)(T *)> void erased(void *p) {
    F(static_cast<T *>(p));
}
void freeInline(void *p) {
    qeObjSeam().deleteWWWInline(p);
}
void freeAnchor(void *p) {
    qeObjSeam().deleteWWWAnchor(p);
}
void freeActionPanel(void *p) {
    qeObjSeam().deleteCustomActionPanelList(p);
}

constexpr int kMaxKind = QE_EXT_ACTION_PANEL;

// A copy goes without kinds 5, 9, 10, 11, 15 and 17, saying so in the log,
// and without the renderer's box clump (3), which the renderer makes anew.
const KindOps kinds[kMaxKind + 1] = {
    // copy, undefinedCopy, free, owners, ownedOutright
    /* 0 */ {copyKinBody, false, nullptr, {}, false},
    /* 1 */ {copyKinSegment, false, nullptr, {}, false},
    /* 2 */ {copyKinPosition, false, nullptr, {}, false},
    /* 3 */ {nullptr, false, nullptr, {}, false},
    /* 4 */ {copyWhichChild, false, freeBlock, {qeGEvrmlSwitch, qeGEvrmlLOD}, true},
    /* 5 */ {nullptr, true, nullptr, {}, false},
    /* 6 */ {copyScript, false, erased<QeExtScript, freeScript>, {}, false},
    /* 7 */ {copyValues, false, erased<QeObjValue, qeDeleteObjectValues>, {}, false},
    /* 8 */ {copyLOD, false, erased<QeLOD, freeLOD>, {qeGEvrmlLOD}, true},
    /* 9 */ {nullptr, true, freeInline, {qeGEvrmlInline}, true},
    /* 10 */ {nullptr, true, freeAnchor, {qeGEvrmlAnchor}, true},
    /* 11 */ {nullptr, true, nullptr, {}, false},
    /* 12 */ {copyVertexInfo, false, erased<QeSharedVertexInfo, qeFreeSharedVertexInfo>, {}, true},
    /* 13 */ {copyBillboard, false, freeBlock, {qeGEvrmlBillboard}, false},
    /* 14 */
    {copyCollision, false, erased<QeExtCollision, freeCollision>, {qeGEvrmlCollision}, false},
    /* 15 */ {nullptr, true, freeBlock, {qeGEvrmlGroup, qeGEvrmlTransform}, false},
    /* 16 */ {copyBox, false, freeBlock, {qeGEvrmlBox}, false},
    /* 17 */ {nullptr, true, freeActionPanel, {qeGEvrmlTransform}, true},
};

const KindOps unknownKind = {nullptr, true, nullptr, {}, false};

const KindOps &opsOf(uint32_t kind) {
    return kind <= kMaxKind ? kinds[kind] : unknownKind;
}

bool ownedBy(const KindOps &ops, int vrmlType) {
    if (ops.owners[0] == 0) return true;
    return ops.owners[0] == vrmlType || ops.owners[1] == vrmlType;
}

QeObjExtension *find(const QeObj *obj, uint32_t kind) {
    for (QeObjExtension *e = obj->extensions; e; e = e->next)
        if (e->kind == kind) return e;
    return nullptr;
}

// The kinematic code frees kinds 0 and 2 of the object; data that a copy
// still holds is kept from it.
int deleteKinematic(QeObj *obj) {
    for (QeObjExtension *e = obj->extensions; e; e = e->next)
        if (isCounted(e->kind) && e->data && releaseShared(e->data)) e->data = nullptr;
    return qeObjSeam().kinDelete(obj) == 0 ? 0 : -1;
}

} // namespace

void qeFreeSharedVertexInfo(QeSharedVertexInfo *info) {
    if (!info) return;
    if (!info->borrowed) qeGFclearMFVec3f(&info->points);
    qeFree(info);
}

int qeRegisterObjExtension(QeObj *obj, uint32_t kind, void *data) {
    if (!obj || find(obj, kind)) return -1;
    auto *entry = qeNew<QeObjExtension>();
    if (!entry) {
        qeLogWarning("newObjExtension: cannot allocate memory.");
        return -5;
    }
    entry->kind = kind;
    entry->data = data;
    QeObjExtension **link = &obj->extensions;
    while (*link)
        link = &(*link)->next;
    *link = entry;
    return 0;
}

void *qeGetObjExtension(const QeObj *obj, uint32_t kind) {
    const QeObjExtension *e = obj ? find(obj, kind) : nullptr;
    return e ? e->data : nullptr;
}

int qeUnregisterObjExtension(QeObj *obj, uint32_t kind) {
    if (!obj) return -1;
    for (QeObjExtension **link = &obj->extensions; *link; link = &(*link)->next) {
        QeObjExtension *e = *link;
        if (e->kind != kind) continue;
        *link = e->next;
        const KindOps &ops = opsOf(kind);
        if (ops.ownedOutright && ops.free && e->data) ops.free(e->data);
        // The caller takes this object's hold of shared data.
        if (isCounted(kind) && e->data) releaseShared(e->data);
        qeFree(e);
        return 0;
    }
    return -1;
}

int deleteQeObjExtensions(QeObj *obj) {
    if (QeObjExtension *values = find(obj, QE_EXT_OBJ_VALUES)) {
        qeDeleteObjectValues(static_cast<QeObjValue *>(values->data));
        values->data = nullptr;
    }
    if (deleteKinematic(obj) != 0) return -1;
    for (QeObjExtension *e = obj->extensions; e; e = e->next) {
        const KindOps &ops = opsOf(e->kind);
        if (!e->data || !ops.free || !ownedBy(ops, obj->node.vrmlType)) continue;
        ops.free(e->data);
        e->data = nullptr;
    }
    if (qeObjSeam().deleteBoundingBoxInViewer(obj) != 0) return -1;
    while (QeObjExtension *e = obj->extensions) {
        obj->extensions = e->next;
        qeFree(e);
    }
    return 0;
}

int allocAndCopyQeObjExtensions(QeObj *dst, const QeObj *src) {
    for (const QeObjExtension *e = src->extensions; e; e = e->next) {
        const KindOps &ops = opsOf(e->kind);
        if (ops.copy && e->data)
            ops.copy(dst, e);
        else if (ops.undefinedCopy)
            qeLogWarning("allocAndCopyQeObjExtensions: undefined extension type found.");
    }
    return 0;
}
