// mwworldrec.cpp: the Dazu WorldInfo, NavigationInfo, Background and fog
// records.
#include "mwworldrec.h"

#include "message.h"
#include "qealloc.h"
#include "qeassert.h"
#include "vrml.h"
#include "world.h"

#include <iterator>

namespace {

// Manages the storage of world-level records, where the main question is who owns the arrays and
// strings. A full copy duplicates them, while a shallow copy borrows the source's pointers and a
// shared flag keeps a later clear from freeing them, so the source must outlive the borrower's use
// of that data. WorldInfo, NavigationInfo and fog handle their members by hand here, and their
// deletes clear the record before freeing it. Background instead passes its work to the
// attribute-record frame, described by a field table.
template <class R> R *allocate(const char *name) {
    auto *record = static_cast<R *>(qeMalloc(sizeof(R)));
    if (!record) qeLogWarning("%s : can not allocate memory.", name);
    return record;
}

// A new record inited by init; null when either fails.
template <class R> R *newRecord(int (*init)(R *), const char *name) {
    R *record = allocate<R>(name);
    // A failed init leaves nothing for a delete function to release, so the bare storage is freed.
    if (record && init(record) != 0) {
        qeFree(record);
        return nullptr;
    }
    return record;
}

// A new record copied from src by copy (into a zeroed record); null on failure.
template <class R>
R *newCopy(const R *src, int (*copy)(R *, const R *), int (*del)(R *), const char *name) {
    QE_ASSERT(src != nullptr);
    R *record = allocate<R>(name);
    // The copy functions release or test what the target already holds, so they need zeroed
    // storage, not leftover bytes. On failure del also frees the parts copied so far.
    if (record && copy(record, src) != 0) {
        del(record);
        return nullptr;
    }
    return record;
}

// dst's text becomes its own copy of src's (null stays null). 0 or -5.
int copyText(char **dst, const char *src) {
    // The old text goes first, so src must not point into *dst.
    qeFree(*dst);
    *dst = src ? qeStrdup(src) : nullptr;
    // Null is an error only when there was text to copy: a null src gives 0, a non-null src with a
    // null result gives -5.
    return src && !*dst ? -5 : 0;
}

// ---- WorldInfo ----

void releaseWorldInfo(QeDazuWorldInfo *info) {
    // The early return leaves the borrowed pointers in place, so each caller must overwrite them
    // afterwards, by a reset or a struct copy. Call this while the shared flag still describes the
    // pointers, before the node base is cleared.
    if (info->base.node.shared) return; // the source's to free
    qeGFclearMFString(&info->archive);
    qeFree(info->tzDranel);
    qeFree(info->tzDranelWLS);
    info->tzDranel = info->tzDranelWLS = nullptr;
}

// ---- Background ----

// The Background's arrays and URL lists are frame fields (mwattr.h), copied
// and freed by their storage; events never reach them here (the world
// runtime's setter does), so they carry no field id.
constexpr QeAttrField kBackgroundFields[] = {
    QE_ATTR_FIELD(QeBackground, 0, qeGEmfColor, mf, groundColor, nullptr),
    QE_ATTR_FIELD(QeBackground, 0, qeGEmfFloat, mf, groundAngle, nullptr),
    QE_ATTR_FIELD(QeBackground, 0, qeGEmfColor, mf, skyColor, nullptr),
    QE_ATTR_FIELD(QeBackground, 0, qeGEmfFloat, mf, skyAngle, nullptr),
    QE_ATTR_FIELD(QeBackground, 0, qeGEmfString, urlList, rightUrl, nullptr),
    QE_ATTR_FIELD(QeBackground, 0, qeGEmfString, urlList, topUrl, nullptr),
    QE_ATTR_FIELD(QeBackground, 0, qeGEmfString, urlList, backUrl, nullptr),
    QE_ATTR_FIELD(QeBackground, 0, qeGEmfString, urlList, leftUrl, nullptr),
    QE_ATTR_FIELD(QeBackground, 0, qeGEmfString, urlList, bottomUrl, nullptr),
    QE_ATTR_FIELD(QeBackground, 0, qeGEmfString, urlList, frontUrl, nullptr),
    QE_ATTR_FIELD(QeBackground, 0, 0, value, bgWord, nullptr),
};

// With notify and attached both null, this kind supplies no hooks to the frame; the table gives it
// only the layout, the world list and the message texts.
const QeAttrKind kBackground = {
    .vrmlType = qeGEvrmlBackground,
    .size = sizeof(QeBackground),
    // A Background is never attached, so it has no owners whose slot the
    // frame would empty; the slot is never reached.
    .slot = QE_SLOT_SHAPE,
    .list = &QeWorld::backgroundNodes,
    .fields = kBackgroundFields,
    .fieldCount = std::size(kBackgroundFields),
    .names = {"qeGFnewQeBackground", "qeGFaddBackgroundToWorld", "qeGFremoveBackgroundFromWorld",
              "qeGFsetBackgroundField", "qeGFgetBackgroundField"},
    .addFailed = "%s : fail to add a Background to world.",
    .noWorld = "%s : cannot remove the Background from no world.",
    .setInvalid = "%s : invalid field kind. '%s'",
    .getInvalid = "%s : invalid field kind. '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = false,
    .store = nullptr,
    .notify = nullptr,
    .attached = nullptr,
};

// ---- fog ----

int deleteFogLeaf(QeLeaf *leaf) {
    return qeGFdeleteQeFog(static_cast<QeFog *>(leaf));
}

} // namespace

// ---- Dazu WorldInfo ----

QeDazuWorldInfo *qeGFnewQeDazuWorldInfo() {
    return newRecord(qeGFinitQeDazuWorldInfo, "qeGFnewQeDazuWorldInfo");
}

int qeGFinitQeDazuWorldInfo(QeDazuWorldInfo *info) {
    QE_ASSERT(info != nullptr);
    if (qeGFinitQeMwAttrNode(&info->base, qeGEvrmlDazu_WorldInfo) != 0) return -1;
    // The base must be set up first, because the reset carries it over unchanged.
    qeGFresetQeDazuWorldInfo(info, 0);
    return 0;
}

// Sets the members to their start values without freeing anything, so owned arrays and texts must
// be released beforehand or they leak.
void qeGFresetQeDazuWorldInfo(QeDazuWorldInfo *info, int32_t avatarRoom) {
    QE_ASSERT(info != nullptr);
    // The struct assignment below would wipe the node base too, so it is set aside and put back.
    const QeMwAttrNode base = info->base;
    *info = QeDazuWorldInfo{};
    info->base = base;
    info->armLength = -1;
    info->avatarRoom = avatarRoom;
}

int qeGFdeleteQeDazuWorldInfo(QeDazuWorldInfo *info) {
    if (!info) return 0;
    const int status = qeGFclearQeDazuWorldInfo(info);
    qeFree(info);
    return status;
}

int qeGFclearQeDazuWorldInfo(QeDazuWorldInfo *info) {
    QE_ASSERT(info != nullptr);
    releaseWorldInfo(info);
    // avatarRoom is passed by value before the record is zeroed, so a clear keeps the room while
    // armLength returns to -1.
    qeGFresetQeDazuWorldInfo(info, info->avatarRoom);
    return qeGFclearQeMwAttrNode(&info->base);
}

int qeGFcopyQeDazuWorldInfo(QeDazuWorldInfo *dst, const QeDazuWorldInfo *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    // What dst held is its own: it goes before the copy replaces it.
    releaseWorldInfo(dst);
    qeGFclearQeMwAttrNode(&dst->base);
    if (qeGFcopyQeMwAttrNode(&dst->base, &src->base) != 0) return -1;
    // Assigning the whole struct brings over the plain members at once, but also the source's base
    // and pointers. The base already copied is kept here and restored.
    const QeMwAttrNode base = dst->base;
    *dst = *src;
    dst->base = base;
    // These still point at the source's data after the assignment. Emptying them before the real
    // copies means that a failure cleanup cannot free what src owns.
    dst->archive = QeMFString{};
    dst->tzDranel = dst->tzDranelWLS = nullptr;
    if (src->archive.count > 0 && qeGFcopyMFString(&dst->archive, &src->archive) != 0) return -1;
    if (copyText(&dst->tzDranel, src->tzDranel) != 0 ||
        copyText(&dst->tzDranelWLS, src->tzDranelWLS) != 0) {
        qeLogWarning("%s : can not allocate memory.", "qeGFcopyQeDazuWorldInfo");
        // One text may have been copied before the other failed; the clear frees it and leaves dst
        // without half of the pair. The -5 of copyText becomes -1 for the caller.
        qeGFclearQeDazuWorldInfo(dst);
        return -1;
    }
    return 0;
}

QeDazuWorldInfo *qeGFnewCopyQeDazuWorldInfo(const QeDazuWorldInfo *src) {
    return newCopy(src, qeGFcopyQeDazuWorldInfo, qeGFdeleteQeDazuWorldInfo,
                   "qeGFnewCopyQeDazuWorldInfo");
}

int qeGFshallowCopyQeDazuWorldInfo(QeDazuWorldInfo *dst, const QeDazuWorldInfo *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    // dst's own data has to go before the assignment overwrites the only pointers to it.
    releaseWorldInfo(dst);
    qeGFclearQeMwAttrNode(&dst->base);
    *dst = *src;
    return qeGFshallowCopyQeMwAttrNode(&dst->base, &src->base);
}

int qeGFdefaultQeDazuWorldInfo(QeDazuWorldInfo *info) {
    QE_ASSERT(info != nullptr);
    // Unlike a plain clear, this also loses avatarRoom: the init that follows resets it to 0.
    // Since the clear releases old data, the record must already be inited.
    qeGFclearQeDazuWorldInfo(info);
    if (qeGFinitQeDazuWorldInfo(info) != 0) return -1;
    info->collisionSound = info->collisionDisplay = 1;
    info->turnButtonAvailable = info->floatButtonAvailable = info->homeButtonAvailable = 1;
    info->soundDeviceRate = 22050;
    info->soundDeviceBits = 8;
    return 0;
}

// ---- NavigationInfo ----

QeNavigationInfo *qeGFnewQeNavigationInfo() {
    return newRecord(qeGFinitQeNavigationInfo, "qeGFnewQeNavigationInfo");
}

int qeGFinitQeNavigationInfo(QeNavigationInfo *nav) {
    QE_ASSERT(nav != nullptr);
    *nav = QeNavigationInfo{};
    // The same start value is restored by the clear, so a cleared record matches a new one here.
    nav->navWord0 = -1;
    return qeGFinitQeNode(&nav->node, qeGEvrmlNavigationInfo, nullptr) != 0 ? -1 : 0;
}

int qeGFdeleteQeNavigationInfo(QeNavigationInfo *nav) {
    if (!nav) return 0;
    const int status = qeGFclearQeNavigationInfo(nav);
    qeFree(nav);
    return status;
}

int qeGFclearQeNavigationInfo(QeNavigationInfo *nav) {
    QE_ASSERT(nav != nullptr);
    // The flag is read before the node is cleared at the end. Borrowed lists are only dropped by
    // the assignments below, not freed.
    if (!nav->node.shared) {
        qeGFclearMFFloat(&nav->avatarSize);
        qeGFclearMFString(&nav->type);
    }
    nav->avatarSize = QeMFFloat{};
    nav->type = QeMFString{};
    nav->navWord0 = -1;
    nav->navCount = 0;
    return qeGFclearQeNode(&nav->node);
}

int qeGFcopyQeNavigationInfo(QeNavigationInfo *dst, const QeNavigationInfo *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (qeGFcopyQeNode(&dst->node, &src->node) != 0) return -1;
    if (src->avatarSize.count > 0)
        if (int status = qeGFreplaceMFValue(qeGEmfFloat, &dst->avatarSize, &src->avatarSize))
            return status;
    if (src->type.count > 0)
        if (int status = qeGFreplaceMFValue(qeGEmfString, &dst->type, &src->type)) return status;
    // The plain members come last, so a failed list copy returns with dst's earlier values of
    // these still in place.
    dst->headlight = src->headlight;
    dst->speed = src->speed;
    dst->visibilityLimit = src->visibilityLimit;
    dst->navWord0 = src->navWord0;
    dst->navCount = src->navCount;
    return 0;
}

QeNavigationInfo *qeGFnewCopyQeNavigationInfo(const QeNavigationInfo *src) {
    return newCopy(src, qeGFcopyQeNavigationInfo, qeGFdeleteQeNavigationInfo,
                   "qeGFnewCopyQeNavigationInfo");
}

int qeGFshallowCopyQeNavigationInfo(QeNavigationInfo *dst, const QeNavigationInfo *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    // Frees dst's own lists before the assignment replaces them with the source's pointers.
    qeGFclearQeNavigationInfo(dst);
    *dst = *src;
    return qeGFshallowCopyQeNode(&dst->node, &src->node);
}

// ---- Background ----

QeBackground *qeGFnewQeBackground() {
    return reinterpret_cast<QeBackground *>(qeGFnewAttrRecord(kBackground));
}
int qeGFinitQeBackground(QeBackground *bg) {
    QE_ASSERT(bg != nullptr);
    return qeGFinitAttrRecord(kBackground, &bg->base);
}
int qeGFdeleteQeBackground(QeBackground *bg) {
    return bg ? qeGFdeleteAttrRecord(kBackground, &bg->base) : 0;
}
int qeGFclearQeBackground(QeBackground *bg) {
    QE_ASSERT(bg != nullptr);
    return qeGFclearAttrRecord(kBackground, &bg->base);
}
int qeGFcopyQeBackground(QeBackground *dst, const QeBackground *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    const int status = qeGFcopyAttrRecord(kBackground, &dst->base, &src->base);
    // The second word is not carried over by a full copy and starts at 0 in the copy; the shallow
    // copy below has no such step.
    if (status == 0) dst->bgWord[1] = 0;
    return status;
}
QeBackground *qeGFnewCopyQeBackground(const QeBackground *src) {
    return newCopy(src, qeGFcopyQeBackground, qeGFdeleteQeBackground, "qeGFnewCopyQeBackground");
}
int qeGFshallowCopyQeBackground(QeBackground *dst, const QeBackground *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    return qeGFshallowCopyAttrRecord(kBackground, &dst->base, &src->base);
}
int qeGFaddBackgroundToWorld(QeWorld *world, QeBackground *bg) {
    QE_ASSERT(world != nullptr && bg != nullptr);
    return qeGFaddAttrRecordToWorld(kBackground, world, &bg->base);
}
int qeGFremoveBackgroundFromWorld(QeBackground *bg) {
    QE_ASSERT(bg != nullptr);
    return qeGFremoveAttrRecordFromWorld(kBackground, &bg->base);
}

// ---- the fog leaf ----

QeFog *qeGFnewQeFog() {
    auto *fog = static_cast<QeFog *>(qeMalloc(sizeof(QeFog)));
    if (!fog) {
        qeLogWarning("qeGFnewQeFog: can not allocate memory.");
        return nullptr;
    }
    // The result can be ignored because this init has no failing path and returns 0.
    qeGFinitQeFog(fog);
    return fog;
}

int qeGFinitQeFog(QeFog *fog) {
    QE_ASSERT(fog != nullptr);
    // Whoever makes a fog leaf may free it through qeDeleteLeaf.
    qeRegisterLeafDeleter(QE_LEAF_FOG, deleteFogLeaf, sizeof(QeFog));
    *fog = QeFog{};
    // Must follow the zeroing above, which would otherwise wipe the leaf's type and links.
    qeInitLeaf(fog, QE_LEAF_FOG);
    fog->color = {1, 1, 1};
    fog->visibilityRange = 1000.0f;
    return 0;
}

int qeGFdeleteQeFog(QeFog *fog) {
    if (!fog) return 0;
    const int status = qeGFclearQeFog(fog);
    qeFree(fog);
    return status;
}

int qeGFclearQeFog(QeFog *fog) {
    QE_ASSERT(fog != nullptr);
    qeClearLeaf(fog);
    // Only the text depends on ownership. Colour and visibility range keep their values through a
    // clear.
    if (!fog->shared) qeFree(fog->fogType);
    fog->fogType = nullptr;
    fog->shared = 0;
    return 0;
}

int qeGFcopyQeFog(QeFog *dst, const QeFog *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    qeCopyLeaf(dst, src);
    // A borrowed text is the source's to free.
    if (dst->shared) dst->fogType = nullptr;
    // The flag drops only after a borrowed pointer has been nulled above; otherwise copyText would
    // free the source's text as if it were dst's. From here dst owns its text.
    dst->shared = 0;
    // On failure the old text is already gone and fogType is null, while colour and range are
    // still dst's earlier ones.
    if (copyText(&dst->fogType, src->fogType) != 0) {
        qeLogWarning("%s : can not allocate memory.", "qeGFcopyQeFog");
        return -5;
    }
    dst->color = src->color;
    dst->visibilityRange = src->visibilityRange;
    return 0;
}

QeFog *qeGFnewCopyQeFog(const QeFog *src) {
    QE_ASSERT(src != nullptr);
    auto *fog = static_cast<QeFog *>(qeMalloc(sizeof(QeFog)));
    if (!fog) {
        qeLogWarning("qeGFnewCopyQeFog: can not allocate memory.");
        return nullptr;
    }
    // The copy reads dst's shared flag and frees its old text, so it relies on the new storage
    // starting out zeroed.
    if (qeGFcopyQeFog(fog, src) != 0) {
        qeGFdeleteQeFog(fog);
        return nullptr;
    }
    return fog;
}

int qeGFshallowCopyQeFog(QeFog *dst, const QeFog *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    // Without this check a fog copied onto itself would free its text and then go on pointing at
    // it.
    if (dst == src) return 0;
    if (!dst->shared) qeFree(dst->fogType);
    dst->color = src->color;
    dst->fogType = src->fogType;
    dst->visibilityRange = src->visibilityRange;
    // Marks the text as borrowed, so clearing or deleting dst leaves it to src. Leaf data is not
    // copied here, unlike in the full copy.
    dst->shared = 1;
    return 0;
}
