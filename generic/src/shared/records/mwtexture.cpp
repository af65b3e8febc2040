// mwtexture.cpp: the ImageTexture and PixelTexture records.
#include "mwtexture.h"

#include "message.h"
#include "objseam.h"
#include "qeassert.h"
#include "qeleaf.h"
#include "vrml.h"
#include "world.h"

#include <cstring>
#include <iterator>

namespace {

// Stores new field values of the two still-image texture records and passes each change on to the
// shapes that own the record. Setting a URL list goes through storeUrl, which first compares old
// and new list and then swaps them, and through notifyImageTexture, which writes the picture into
// the owners' leaves and has the renderer map them again if the comparison found a change. A pixel
// image has no such comparison: each notification maps the owners again. The two QeAttrKind tables
// tie these hooks to the common attribute-node operations.
const char *textOf(const char *url) {
    return url ? url : "";
}

} // namespace

// Going from {a, b} to {a, c} gives true, since just the first URL is compared; going from {a} to
// {a, b} gives false, since the counts differ.
bool qeGFsamePicture(const MFUrlHash &old, const QeMFString &urls) {
    if (urls.count != old.count) return false;
    if (urls.count < 1) return true;
    // A missing entry array or a first entry without a URL counts as a changed picture, so the
    // owners are mapped again.
    const char *first = qeGetUrlOfUrlHash(old.entries ? old.entries[0] : nullptr);
    return first && std::strcmp(first, textOf(urls.values[0])) == 0;
}

namespace {

// The entry of the list that holds url, the first one; null for none.
QeUrlHash *findEntry(const MFUrlHash &list, const char *url) {
    for (int i = 0; i < list.count && list.entries; ++i) {
        const char *own = qeGetUrlOfUrlHash(list.entries[i]);
        if (own && std::strcmp(own, url) == 0) return list.entries[i];
    }
    return nullptr;
}

int storeUrl(QeMwAttrNode *base, const QeAttrField &field, const void *value, int *same) {
    // The cast holds because base is the first member of the record; the comparison must precede
    // the replacement, which clears the old list it reads.
    auto *node = reinterpret_cast<QeMwImageTexture *>(base);
    *same = qeGFsamePicture(node->url, *static_cast<const QeMFString *>(value)) ? 1 : 0;
    return qeGFsetImageTextureUrl(node, field.dataType, value);
}

// Callback for qeWriteChainTextures. It stores the pointer itself, so the leaf's part refers to
// the cache's entry and not to a copy.
void setPicture(QeTexture *part, const void *picture) {
    part->picture = static_cast<QeUrlHash *>(const_cast<void *>(picture));
}

int notifyImageTexture(QeMwAttrNode *base, int same) {
    auto *node = reinterpret_cast<QeMwImageTexture *>(base);
    // Stays null for an empty list. The leaves then keep their old picture, yet going from one URL
    // to none still maps the owners again, because the counts differ.
    QeUrlHash *picture = node->url.count >= 1 && node->url.entries ? node->url.entries[0] : nullptr;
    int result = 0;
    for (slist *c = nullptr; (c = qeNextSlist(base->owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        // Out of memory a leaf keeps the picture it had.
        if (picture && qeWriteChainTextures(obj->leaf, setPicture, picture) != 0) result = -1;
        // With an unchanged picture the renderer is not called, although the leaves have been
        // given the picture again above.
        if (!same) result = qeObjSeam().setObjTextureMap(obj);
    }
    return result;
}

int notifyPixelTexture(QeMwAttrNode *base, int) {
    // The unnamed parameter is the sameness flag, which has no effect here: every owner is mapped
    // again on each call, and the last owner's status is returned.
    const int mode = static_cast<int>(reinterpret_cast<QeMwPixelTexture *>(base)->image.second);
    int result = 0;
    for (slist *c = nullptr; (c = qeNextSlist(base->owners, c));)
        result = qeObjSeam().setObjTextureMapEx(static_cast<QeObj *>(c->data), mode);
    return result;
}

// Rows with id 0 describe members that events cannot name. baseEntry is listed as a plain value,
// as the record does not own that entry.
constexpr QeAttrField kImageTextureFields[] = {
    QE_ATTR_FIELD(QeMwImageTexture, qeGEfieldUrl, qeGEmfString, urlList, url, nullptr),
    QE_ATTR_FIELD(QeMwImageTexture, 0, qeGEsfBool, value, repeatS, nullptr),
    QE_ATTR_FIELD(QeMwImageTexture, 0, qeGEsfBool, value, repeatT, nullptr),
    QE_ATTR_FIELD(QeMwImageTexture, 0, qeGEtypeNone, value, baseEntry, nullptr),
};
constexpr QeAttrField kPixelTextureFields[] = {
    QE_ATTR_FIELD(QeMwPixelTexture, qeGEfieldImage, qeGEsfImage, image, image, nullptr),
    QE_ATTR_FIELD(QeMwPixelTexture, 0, qeGEsfBool, value, repeatS, nullptr),
    QE_ATTR_FIELD(QeMwPixelTexture, 0, qeGEsfBool, value, repeatT, nullptr),
};

// The store hook is needed because a new URL list must be turned into cache entries and compared
// with the old one before notifyImageTexture runs.
const QeAttrKind kImageTexture = {
    .vrmlType = qeGEvrmlImageTexture,
    .size = sizeof(QeMwImageTexture),
    .slot = QE_SLOT_IMAGE_TEXTURE,
    .list = &QeWorld::imageTextureNodes,
    .fields = kImageTextureFields,
    .fieldCount = std::size(kImageTextureFields),
    .names = QE_ATTR_KIND_NAMES(ImageTexture),
    .addFailed = "%s : fail to add a ImageTexture to world.",
    .noWorld = "%s : cannot remove the ImageTexture from no world.",
    .setInvalid = "%s : invalid field kind. '%s'",
    .getInvalid = "%s : invalid field kind. '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = false,
    .store = storeUrl,
    .notify = notifyImageTexture,
    .attached = nullptr,
};

const QeAttrKind kPixelTexture = {
    .vrmlType = qeGEvrmlPixelTexture,
    .size = sizeof(QeMwPixelTexture),
    .slot = QE_SLOT_PIXEL_TEXTURE,
    .list = &QeWorld::pixelTextureNodes,
    .fields = kPixelTextureFields,
    .fieldCount = std::size(kPixelTextureFields),
    .names = QE_ATTR_KIND_NAMES(PixelTexture),
    .addFailed = "%s : fail to add a PixelTexture to world.",
    .noWorld = "%s : cannot remove the PixelTexture from no world.",
    .setInvalid = "%s : invalid field kind. '%s'",
    .getInvalid = "%s : invalid field kind. '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = false,
    .store = nullptr,
    .notify = notifyPixelTexture,
    .attached = nullptr,
};

} // namespace

QE_ATTR_DEFINE_NEW_INIT(ImageTexture, kImageTexture)
QE_ATTR_DEFINE_OPS(ImageTexture, kImageTexture)
QE_ATTR_DEFINE_NEW_INIT(PixelTexture, kPixelTexture)
QE_ATTR_DEFINE_OPS(PixelTexture, kPixelTexture)

int qeGFsetImageTextureUrl(QeMwImageTexture *node, int dataType, const void *value) {
    QE_ASSERT(node != nullptr && value != nullptr);
    // Checked before value is cast, since any other type would be read as a QeMFString it is not.
    if (dataType != qeGEmfString) {
        qeLogWarning("%s : invalid data type %d for the url.", "qeGFsetImageTextureUrl", dataType);
        return -1;
    }
    // Refused before any URL is registered, so the list stays as it was.
    if (node->base.node.shared) {
        qeLogWarning("%s : the record shares its values with another; it cannot be changed.",
                     "qeGFsetImageTextureUrl");
        return -1;
    }
    return qeGFreplaceUrlList(&node->url, node->baseEntry, static_cast<const QeMFString *>(value),
                              "qeGFsetImageTextureUrl: qeWwwLoadFile( ) failed.");
}

// Builds the whole new list beside the old one and swaps at the end, so each failure return leaves
// *url as it was.
int qeGFreplaceUrlList(MFUrlHash *url, QeUrlHash *base, const QeMFString *urls,
                       const char *failed) {
    MFUrlHash list;
    if (qeGFinitMFUrlHash(&list, urls->count) != 0) return -5;
    for (int i = 0; i < list.count; ++i) {
        const char *text = textOf(urls->values[i]);
        // The search runs in the old list, which is why that list must live until the loop is
        // done. From {a, b} to {a, c}, a is found here and only c is loaded.
        QeUrlHash *entry = findEntry(*url, text);
        if (!entry) entry = qeWwwLoadFile(text, base);
        if (!entry) {
            qeGFclearMFUrlHash(&list);
            qeLogWarning("%s", failed);
            return -1;
        }
        list.entries[i] = entry;
        // The text is the cache's own, which the list never frees.
        list.urls.values[i] = const_cast<char *>(qeGetUrlOfUrlHash(entry));
    }
    // Clearing comes first, or the old arrays would be lost by the assignment. The assignment
    // hands the new arrays to *url, so list is not cleared on this path.
    qeGFclearMFUrlHash(url);
    *url = list;
    return 0;
}
