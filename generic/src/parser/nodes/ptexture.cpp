// ptexture.cpp: the ImageTexture and PixelTexture node modules.
#include "ptexture.h"

#include "pfurl.h"
#include "pmovie.h"
#include "pmwnode.h"
#include "pnode.h"
#include "ptxtf.h"
#include "pvertex.h"
#include "qealloc.h"
#include "qetexture.h"
#include "vrml.h"

#include <cstring>

namespace {

// Turns ImageTexture and PixelTexture nodes into records, makes them current during traversal and
// feeds the current texture state to geometry leaves. The setters fill the records, and the shared
// property traversal is told by an element number which kind it handles. A shape later attaches
// the current world records, while a leaf builder asks for coordinates, matrix and picture. The
// leaf's picture comes from a movie or an ImageTexture; the PixelTexture record is not consulted
// for it here.
constexpr int kImageElement = 27;
constexpr int kPixelElement = 29;

const VpFieldTable kImageTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEmfString, qeGEfieldUrl, "url"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldRepeatS, "repeatS"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldRepeatT, "repeatT"),
    qePFfieldTableEnd,
};
const VpFieldTable kPixelTable[] = {
    qePFfieldRow(qePEkindExposedField, qeGEsfImage, qeGEfieldImage, "image"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldRepeatS, "repeatS"),
    qePFfieldRow(qePEkindField, qeGEsfBool, qeGEfieldRepeatT, "repeatT"),
    qePFfieldTableEnd,
};

// Both flags start at 1, so a texture that names neither repeats in both directions. One template
// serves both record types because their flags have the same names.
template <class R> int initRepeat(R *r) {
    r->repeatS = 1;
    r->repeatT = 1;
    return 0;
}

void *qePFnewImageTexture() {
    return qePFnewModuleRecord<VpImageTexture, initRepeat<VpImageTexture>>("qePFnewImageTexture",
                                                                           "VpImageTexture");
}
void *qePFnewPixelTexture() {
    return qePFnewModuleRecord<VpPixelTexture, initRepeat<VpPixelTexture>>("qePFnewPixelTexture",
                                                                           "VpPixelTexture");
}

void qePFdeleteImageTexture(void *record) {
    auto *r = static_cast<VpImageTexture *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    // The strings belong to the record and must go before it, as nothing else here refers to them.
    qeGFclearMFString(&r->url);
    qeFree(r);
}
void qePFdeletePixelTexture(void *record) {
    auto *r = static_cast<VpPixelTexture *>(record);
    if (!r) return;
    qePFfreeMFIS(&r->isList);
    qeGFclearSFImage(&r->image);
    qeFree(r);
}

// The repeat flags are shared by both records; 0 when the id is not one.
template <class R> uint32_t *repeatWord(R *r, uint32_t id) {
    if (id == qeGEfieldRepeatS) return &r->repeatS;
    if (id == qeGEfieldRepeatT) return &r->repeatT;
    return nullptr;
}

int qePFsetFieldImageTexture(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpImageTexture *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    if (!field->value) return -1;
    if (field->fieldId == qeGEfieldUrl) {
        // The old list is cleared before the assignment replaces it; a second url in the same node
        // thus wins without leaking the first.
        qeGFclearMFString(&r->url);
        r->url = *static_cast<QeMFString *>(field->value);
        return 0;
    }
    // An id that is neither url nor a repeat flag yields a null word and is refused with -1.
    uint32_t *word = repeatWord(r, field->fieldId);
    if (!word) return -1;
    // The flag is copied as a whole 32-bit word, so value must point to at least four bytes.
    std::memcpy(word, field->value, sizeof *word);
    return 0;
}

int qePFsetFieldPixelTexture(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<VpPixelTexture *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    if (!field->value) return -1;
    if (field->fieldId == qeGEfieldImage) {
        const auto *image = static_cast<const QeSFImage *>(field->value);
        // The old pixels are released before the new members overwrite them. The record owns what
        // it takes over here, and its delete function clears it.
        qeGFclearSFImage(&r->image);
        r->image.width = image->width;
        r->image.height = image->height;
        r->image.components = image->components;
        r->image.pixels = image->pixels;
        return 0;
    }
    uint32_t *word = repeatWord(r, field->fieldId);
    if (!word) return -1;
    std::memcpy(word, field->value, sizeof *word);
    return 0;
}

int qePFtrvImageTexture(VpNodeList *node) {
    return qePFtrvProperty(node, VpPropertyTrv{kImageElement, "qePFtrvImageTexture", "texture"});
}
int qePFtrvPixelTexture(VpNodeList *node) {
    // The element number is what separates this from the ImageTexture traversal; the property name
    // is the same for both.
    return qePFtrvProperty(node, VpPropertyTrv{kPixelElement, "qePFtrvPixelTexture", "texture"});
}

} // namespace

// The null entries are the hooks with which other classes build a leaf or finish an object. A
// texture has no object of its own, so it goes through traversal alone.
const VpNodeClass qePFnodeClassImageTexture = {
    qePFnewImageTexture, qePFdeleteImageTexture, qePFsetFieldImageTexture,
    qePFsearchTable<kImageTable>, qePFtrvImageTexture, nullptr, nullptr, nullptr,
    qePFtableOf<kImageTable>,
};
const VpNodeClass qePFnodeClassPixelTexture = {
    qePFnewPixelTexture, qePFdeletePixelTexture, qePFsetFieldPixelTexture,
    qePFsearchTable<kPixelTable>, qePFtrvPixelTexture, nullptr, nullptr, nullptr,
    qePFtableOf<kPixelTable>,
};

int qePFattachImageTextureToShape(QeObj *obj) {
    return qePFattachCurrentQeMwNode(obj, qeGEvrmlImageTexture, "qePFattachImageTextureToShape");
}
int qePFattachPixelTextureToShape(QeObj *obj) {
    return qePFattachCurrentQeMwNode(obj, qeGEvrmlPixelTexture, "qePFattachPixelTextureToShape");
}

int qePFsetLeafTextureMW(QeTexture *texture) {
    // Coordinates come first, and a nonzero status ends the work before the matrix or picture is
    // touched.
    if (int status = qePFsetLeafTextureCoordinate(&texture->uv); status != 0) return status;
    return qePFsetLeafPictureMW(texture);
}

int qePFsetLeafPictureMW(QeTexture *texture) {
    // The matrix is set before the returns below, so a leaf has it whether or not a picture is
    // found.
    qePFsetLeafTextureMatrix(texture);
    // A usable MovieTexture wins over an ImageTexture.
    int movie = qePFsetQeMwMovieTexture(texture);
    // 0 means the movie was taken and -5 that it could not be made; both end the search. With
    // other results the ImageTexture gets its turn.
    if (movie == 0 || movie == -5) return movie;
    VpNodeList *element = qePFgetCurrentElementOfType(qeGEvrmlImageTexture);
    // The current element is resolved first, because the record is read from the node it leads to.
    // No element or no record is no error: the leaf simply has no image.
    VpNodeList *resolved = qePFresolveNode(element);
    auto *r = resolved ? static_cast<VpImageTexture *>(resolved->vpRecord) : nullptr;
    if (!r) return 0;
    // The sense is reversed: repeatS 1 gives wrapS 0, and repeatS 0 gives wrapS 1. A flag with
    // another value than 1 counts as not repeating.
    texture->wrapS = r->repeatS != 1 ? 1 : 0;
    texture->wrapT = r->repeatT != 1 ? 1 : 0;
    texture->mask = nullptr;
    // The first url alone is tried: with [ "a.png" "b.png" ] the second is not a fallback. An
    // empty list or a null first entry becomes an empty string, so both the loader and the message
    // below get a valid pointer.
    const char *url = r->url.count > 0 && r->url.values[0] ? r->url.values[0] : "";
    texture->picture = qePFwwwLoadFile(url);
    // A picture that cannot be had leaves the leaf untextured, not dropped.
    if (!texture->picture)
        qePFprintError("qePFsetLeafTextureMW", "fail to load '%s' file.", url);
    return 0;
}
