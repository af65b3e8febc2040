// mwattr.cpp: the attribute-node base and the frame of the record kinds.
#include "mwattr.h"

#include "message.h"
#include "mwshap.h"
#include "qealloc.h"
#include "qeassert.h"
#include "urlhash.h"
#include "vrml.h"
#include "world.h"

#include <cstring>
#include <type_traits>

namespace {

void *fieldAt(QeMwAttrNode *node, const QeAttrField &f) {
    return reinterpret_cast<char *>(node) + f.offset;
}
const void *fieldAt(const QeMwAttrNode *node, const QeAttrField &f) {
    return reinterpret_cast<const char *>(node) + f.offset;
}

// The field the kind has under that id; null for none (id 0 is no field's).
const QeAttrField *findField(const QeAttrKind &kind, int fieldId) {
    if (fieldId == 0) return nullptr;
    for (int i = 0; i < kind.fieldCount; ++i)
        if (kind.fields[i].fieldId == fieldId) return &kind.fields[i];
    return nullptr;
}

// Puts the field at its empty value without freeing what it held and without
// making anything: a value field at its initial value, storage empty.
void emptyField(void *p, const QeAttrField &f) {
    switch (f.store) {
    case QeAttrStore::value:
        if (f.init)
            std::memcpy(p, f.init, f.size);
        else
            std::memset(p, 0, f.size);
        return;
    case QeAttrStore::mf:
    case QeAttrStore::text:
        std::memset(p, 0, f.size);
        return;
    case QeAttrStore::image:
        qeGFinitSFImage(static_cast<QeSFImage *>(p), 0, 0, 0, nullptr);
        return;
    case QeAttrStore::urlList:
        qeGFinitMFUrlHash(static_cast<MFUrlHash *>(p), 0);
        return;
    }
}

// A new copy of a text (null stays null) in *dst, the old one freed; dst
// keeps its text when the copy fails. 0 or -1.
int replaceText(char **dst, const char *src) {
    char *copy = src ? qeStrdup(src) : nullptr;
    if (src && !copy) return -1;
    qeFree(*dst);
    *dst = copy;
    return 0;
}

// Puts the field at its initial value without freeing what it held: empty,
// then the initial MF value or text copied in. 0, or -5 (the field empty).
int initField(void *p, const QeAttrField &f) {
    emptyField(p, f);
    if (!f.init) return 0;
    if (f.store == QeAttrStore::mf && qeGFreplaceMFValue(f.dataType, p, f.init) != 0) {
        clearQeMwEventValue(f.dataType, p);
        std::memset(p, 0, f.size);
        return -5;
    }
    if (f.store == QeAttrStore::text && replaceText(static_cast<char **>(p),
                                                    static_cast<const char *>(f.init)) != 0)
        return -5;
    return 0;
}

// Frees what the field owns and empties it.
void clearField(void *p, const QeAttrField &f) {
    switch (f.store) {
    case QeAttrStore::value:
        break;
    case QeAttrStore::mf:
        clearQeMwEventValue(f.dataType, p);
        break;
    case QeAttrStore::image:
        qeGFclearSFImage(static_cast<QeSFImage *>(p));
        break;
    case QeAttrStore::urlList:
        qeGFclearMFUrlHash(static_cast<MFUrlHash *>(p));
        break;
    case QeAttrStore::text:
        qeFree(*static_cast<char **>(p));
        break;
    }
    emptyField(p, f);
}

// dst (owning its storage) becomes a copy of src with storage of its own.
int copyField(void *dst, const void *src, const QeAttrField &f) {
    switch (f.store) {
    case QeAttrStore::value:
        std::memcpy(dst, src, f.size);
        return 0;
    case QeAttrStore::mf:
        return qeGFreplaceMFValue(f.dataType, dst, src);
    case QeAttrStore::image:
        qeGFclearSFImage(static_cast<QeSFImage *>(dst));
        return qeGFcopySFImage(static_cast<QeSFImage *>(dst), static_cast<const QeSFImage *>(src));
    case QeAttrStore::urlList:
        // An empty source would leave the destination as it was.
        qeGFclearMFUrlHash(static_cast<MFUrlHash *>(dst));
        return qeGFcopyMFUrlHash(static_cast<MFUrlHash *>(dst),
                                 static_cast<const MFUrlHash *>(src));
    case QeAttrStore::text:
        return replaceText(static_cast<char **>(dst), *static_cast<char *const *>(src));
    }
    return -1;
}

// A shallow copy's fields and owner cells are its source's: forget them
// without freeing, so that the record owns nothing.
void dropBorrowed(const QeAttrKind &kind, QeMwAttrNode *node) {
    for (int i = 0; i < kind.fieldCount; ++i)
        emptyField(fieldAt(node, kind.fields[i]), kind.fields[i]);
    node->owners = nullptr;
}

// Lets go of the owners: an owner whose slot names the record must not keep
// pointing at it once the record is cleared, deleted or copied over.
void releaseOwners(const QeAttrKind &kind, QeMwAttrNode *node) {
    for (slist *c = nullptr; (c = qeNextSlist(node->owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        if (obj->attrNodes[kind.slot] == &node->node) obj->attrNodes[kind.slot] = nullptr;
    }
    qeFreeSlist(&node->owners, nullptr);
}

// Takes obj out of the record's owners, where it stands (a shallow copy's
// cells are its source's, whose list head it cannot move).
void forgetOwner(QeMwAttrNode *node, const QeObj *obj) {
    slist *cell;
    if (!node->node.shared && qeFindSlist(node->owners, obj, nullptr, &cell))
        qeRemoveSlist(&node->owners, &cell);
}

void clearOwnedFields(const QeAttrKind &kind, QeMwAttrNode *node) {
    for (int i = 0; i < kind.fieldCount; ++i)
        clearField(fieldAt(node, kind.fields[i]), kind.fields[i]);
}

// dst's owner list (empty) becomes a list of its own of src's owners.
void copyOwners(QeMwAttrNode *dst, const QeMwAttrNode *src) {
    for (slist *c = nullptr; (c = qeNextSlist(src->owners, c));)
        qeAppendSlist(&dst->owners, c->data);
}

int storeField(QeMwAttrNode *node, const QeAttrField &f, const void *value) {
    void *p = fieldAt(node, f);
    switch (f.store) {
    case QeAttrStore::value:
        std::memcpy(p, value, f.size);
        return 0;
    case QeAttrStore::mf:
        return qeGFreplaceMFValue(f.dataType, p, value);
    case QeAttrStore::image:
        qeGFclearSFImage(static_cast<QeSFImage *>(p));
        return qeGFcopySFImage(static_cast<QeSFImage *>(p), static_cast<const QeSFImage *>(value));
    case QeAttrStore::urlList:
        break; // a kind with a URL list stores it through its own hook
    case QeAttrStore::text:
        // An SFString travels as the text itself.
        return replaceText(static_cast<char **>(p), static_cast<const char *>(value));
    }
    QE_ASSERT(!"a URL list needs the kind's store hook");
    return -1;
}

template <class MF>
int replaceMF(MF *dst, const MF *src, int (*copy)(MF *, const MF *), void (*clear)(MF *)) {
    // Texts are copied into a new array, so the old texts go first.
    if (src->count < 1 || !src->values || std::is_same_v<MF, QeMFString>) clear(dst);
    return src->count < 1 || !src->values ? 0 : copy(dst, src);
}

} // namespace

int qeGFstoreAttrField(QeMwAttrNode *node, const QeAttrField &field, const void *value) {
    return storeField(node, field, value);
}

// ---- the base ----

int qeGFinitQeMwAttrNode(QeMwAttrNode *node, int vrmlType) {
    QE_ASSERT(node != nullptr);
    node->owners = nullptr;
    return qeGFinitQeNode(&node->node, vrmlType, nullptr) == 0 ? 0 : -1;
}

int qeGFclearQeMwAttrNode(QeMwAttrNode *node) {
    QE_ASSERT(node != nullptr);
    if (!node->node.shared) qeFreeSlist(&node->owners, nullptr);
    node->owners = nullptr;
    return qeGFclearQeNode(&node->node) == 0 ? 0 : -1;
}

int qeGFcopyQeMwAttrNode(QeMwAttrNode *dst, const QeMwAttrNode *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (dst == src) return 0;
    if (dst->node.shared) dst->owners = nullptr;
    if (qeGFcopyQeNode(&dst->node, &src->node) != 0) return -1;
    qeFreeSlist(&dst->owners, nullptr);
    copyOwners(dst, src);
    return 0;
}

int qeGFshallowCopyQeMwAttrNode(QeMwAttrNode *dst, const QeMwAttrNode *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (dst == src) return 0;
    if (!dst->node.shared) qeFreeSlist(&dst->owners, nullptr);
    qeGFshallowCopyQeNode(&dst->node, &src->node);
    dst->owners = src->owners;
    return 0;
}

int qeGFattachAttrNodeToShape(QeObj *obj, QeMwAttrNode *node) {
    QE_ASSERT(obj != nullptr && node != nullptr);
    slist *cell;
    if (qeFindSlist(node->owners, obj, nullptr, &cell)) return 0;
    if (qeAppendSlist(&node->owners, obj)) return 0;
    qeLogWarning("%s : fail to add the owner.", "qeGFattachAttrNodeToShape");
    return -1;
}

int qeGFdetachAttrNodeFromShape(QeObj *obj, QeMwAttrNode *node) {
    QE_ASSERT(obj != nullptr && node != nullptr);
    slist *cell;
    if (!qeFindSlist(node->owners, obj, nullptr, &cell)) {
        qeLogWarning("%s : fail to find the owner.", "qeGFdetachAttrNodeFromShape");
        return -1;
    }
    if (!qeRemoveSlist(&node->owners, &cell)) {
        qeLogWarning("%s : fail to remove the owner in the owner list.",
                     "qeGFdetachAttrNodeFromShape");
        return -1;
    }
    return 0;
}

// ---- the frame ----

QeMwAttrNode *qeGFnewAttrRecord(const QeAttrKind &kind) {
    auto *node = static_cast<QeMwAttrNode *>(qeMalloc(kind.size));
    if (!node) {
        qeLogWarning("%s : can not allocate memory.", kind.names.newName);
        return nullptr;
    }
    if (qeGFinitAttrRecord(kind, node) != 0) {
        qeGFdeleteAttrRecord(kind, node);
        return nullptr;
    }
    return node;
}

int qeGFinitAttrRecord(const QeAttrKind &kind, QeMwAttrNode *node) {
    QE_ASSERT(node != nullptr);
    if (qeGFinitQeMwAttrNode(node, kind.vrmlType) != 0) return -1;
    for (int i = 0; i < kind.fieldCount; ++i)
        if (int status = initField(fieldAt(node, kind.fields[i]), kind.fields[i]); status != 0) {
            // Nothing made so far stays behind for a caller that only inits.
            for (int j = 0; j < i; ++j)
                clearField(fieldAt(node, kind.fields[j]), kind.fields[j]);
            return status;
        }
    return 0;
}

int qeGFdeleteAttrRecord(const QeAttrKind &kind, QeMwAttrNode *node) {
    if (!node) return 0;
    const int status = qeGFclearAttrRecord(kind, node);
    qeFree(node);
    return status;
}

int qeGFclearAttrRecord(const QeAttrKind &kind, QeMwAttrNode *node) {
    QE_ASSERT(node != nullptr);
    if (node->node.shared) {
        dropBorrowed(kind, node);
    } else {
        if (kind.cleared) kind.cleared(node);
        releaseOwners(kind, node);
        clearOwnedFields(kind, node);
    }
    return qeGFclearQeMwAttrNode(node);
}

QeMwAttrNode *qeGFnewCopyAttrRecord(const QeAttrKind &kind, const QeMwAttrNode *src) {
    QE_ASSERT(src != nullptr);
    auto *node = static_cast<QeMwAttrNode *>(qeMalloc(kind.size));
    if (!node) {
        if (kind.newCopyFailed)
            qeLogWarning("%s", kind.newCopyFailed);
        else
            qeLogWarning("%s : can not allocate memory.", kind.names.newName);
        return nullptr;
    }
    if (qeGFinitAttrRecord(kind, node) != 0 || qeGFcopyAttrRecord(kind, node, src) != 0) {
        qeGFdeleteAttrRecord(kind, node);
        return nullptr;
    }
    return node;
}

int qeGFcopyAttrRecord(const QeAttrKind &kind, QeMwAttrNode *dst, const QeMwAttrNode *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (dst == src) return 0;
    // Borrowed storage is forgotten first, so that nothing of src is written
    // into or freed through dst.
    if (dst->node.shared) dropBorrowed(kind, dst);
    if (qeGFcopyQeNode(&dst->node, &src->node) != 0) return -1;
    releaseOwners(kind, dst);
    copyOwners(dst, src);
    for (int i = 0; i < kind.fieldCount; ++i) {
        const QeAttrField &f = kind.fields[i];
        if (int status = copyField(fieldAt(dst, f), fieldAt(src, f), f); status != 0) return status;
    }
    return 0;
}

int qeGFshallowCopyAttrRecord(const QeAttrKind &kind, QeMwAttrNode *dst, const QeMwAttrNode *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (dst == src) return 0;
    if (!dst->node.shared) {
        releaseOwners(kind, dst);
        clearOwnedFields(kind, dst);
    }
    qeGFshallowCopyQeMwAttrNode(dst, src);
    for (int i = 0; i < kind.fieldCount; ++i) {
        const QeAttrField &f = kind.fields[i];
        std::memcpy(fieldAt(dst, f), fieldAt(src, f), f.size);
    }
    return 0;
}

int qeGFattachAttrRecord(const QeAttrKind &kind, QeObj *obj, QeMwAttrNode *node) {
    if (qeGFattachAttrNodeToShape(obj, node) != 0) return -1;
    // An object stands among the owners of the one record its slot names:
    // the record it held before lets it go, or it would name the object
    // after the object's delete (which lets go of its slots' records only).
    if (QeNode *held = obj->attrNodes[kind.slot]; held && held != &node->node)
        forgetOwner(reinterpret_cast<QeMwAttrNode *>(held), obj);
    obj->attrNodes[kind.slot] = &node->node;
    return kind.attached ? kind.attached(obj, node) : 0;
}

int qeGFdetachAttrRecord(const QeAttrKind &kind, QeObj *obj, QeMwAttrNode *node) {
    if (qeGFdetachAttrNodeFromShape(obj, node) != 0) return -1;
    if (obj->attrNodes[kind.slot] == &node->node) obj->attrNodes[kind.slot] = nullptr;
    return 0;
}

int qeGFaddAttrRecordToWorld(const QeAttrKind &kind, QeWorld *world, QeMwAttrNode *node) {
    QE_ASSERT(world != nullptr && node != nullptr);
    slist **list = &(world->*kind.list);
    node->node.world = world;
    if (qeAppendSlist(list, node)) return 0;
    qeLogWarning(kind.addFailed, kind.names.addName);
    node->node.world = nullptr;
    slist *cell;
    if (qeFindSlist(*list, node, nullptr, &cell)) qeRemoveSlist(list, &cell);
    return -1;
}

int qeGFremoveAttrRecordFromWorld(const QeAttrKind &kind, QeMwAttrNode *node) {
    QE_ASSERT(node != nullptr);
    QeWorld *world = node->node.world;
    if (!world) {
        qeLogWarning(kind.noWorld, kind.names.removeName);
        return -1;
    }
    slist **list = &(world->*kind.list);
    slist *cell;
    if (!qeFindSlist(*list, node, nullptr, &cell) || !qeRemoveSlist(list, &cell)) return -1;
    node->node.world = nullptr;
    return 0;
}

int qeGFsetAttrRecordField(const QeAttrKind &kind, QeMwAttrNode *node, int fieldId, int dataType,
                           const void *value) {
    QE_ASSERT(node != nullptr);
    const QeAttrField *f = findField(kind, fieldId);
    // Settings by name and from Java reach here too, so a wrong data type is
    // refused, never stored as if it were the field's.
    if (!f || f->dataType != dataType) {
        qeLogWarning(kind.setInvalid, kind.names.setName, qeGFattrFieldName(fieldId));
        if (f || !kind.notifyAfterInvalid) return -1;
        return kind.notify ? kind.notify(node, 0) : 0;
    }
    if (node->node.shared) {
        qeLogWarning("%s : the record shares its values with another; it cannot be changed.",
                     kind.names.setName);
        return -1;
    }
    QE_ASSERT(value != nullptr);
    int hint = 0;
    const int status =
        kind.store ? kind.store(node, *f, value, &hint) : storeField(node, *f, value);
    if (status != 0) return status;
    return kind.notify ? kind.notify(node, hint) : 0;
}

int qeGFgetAttrRecordField(const QeAttrKind &kind, QeMwAttrNode *node, int fieldId, int *dataType,
                           void **value) {
    QE_ASSERT(node != nullptr && dataType != nullptr && value != nullptr);
    const QeAttrField *f = findField(kind, fieldId);
    if (!f) {
        qeLogWarning(kind.getInvalid, kind.names.getName, qeGFattrFieldName(fieldId));
        *dataType = qeGEtypeNone;
        *value = nullptr;
        return -1;
    }
    void *p = fieldAt(node, *f);
    *dataType = f->dataType;
    if (f->store == QeAttrStore::urlList)
        *value = &static_cast<MFUrlHash *>(p)->urls;
    else if (f->store == QeAttrStore::text)
        *value = *static_cast<char **>(p);
    else
        *value = p;
    return 0;
}

// ---- helpers ----

int qeGFreplaceMFValue(int type, void *dst, const void *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    switch (type) {
#define QE_REPLACE_CASE(T, code)                                                                   \
    case code:                                                                                     \
        return replaceMF<QeMF##T>(static_cast<QeMF##T *>(dst), static_cast<const QeMF##T *>(src),  \
                                  qeGFcopyMF##T, qeGFclearMF##T);
        QE_MF_TYPES(QE_REPLACE_CASE)
#undef QE_REPLACE_CASE
    }
    QE_ASSERT(!"not an MF data type");
    return -1;
}

const char *qeGFattrFieldName(int fieldId) {
    const char *name = qeGFgetFieldName(fieldId);
    return name ? name : "";
}

const char *qeGFattrOwnerTypeName(const QeObj *obj) {
    const char *name = qeGFgetVrmlTypeName(obj->node.vrmlType);
    return name ? name : "";
}

void qeGFdetachAttrNodeInSlot(QeObj *obj, int slot) {
    QE_ASSERT(obj != nullptr && slot >= 0 && slot < QE_OBJ_ATTR_SLOTS);
    QeNode *node = obj->attrNodes[slot];
    if (!node) return;
    qeGFdetachAttrNodeFromShape(obj, reinterpret_cast<QeMwAttrNode *>(node));
    // Only an object's delete empties its slots this way: a Shape must not
    // keep naming the object that goes.
    if (slot == QE_SLOT_SHAPE) qeGFforgetShapeOwner(obj, reinterpret_cast<QeMwShape *>(node));
}
