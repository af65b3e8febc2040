// qetexture.cpp: the texture record of geometry leaves.
#include "qetexture.h"

#include "facestore.h"
#include "message.h"
#include "objseam.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qert.h"
#include "urlhash.h"

#include <algorithm>

namespace {

// Lets go of the coordinates: frees the array only when the record owns it
// (a shallow copy's array is its source's, which frees it).
void dropUv(QeTexture *tex) {
    if (!tex->uvShared) qeFree(tex->uv.values);
    tex->uv.values = nullptr;
    tex->uv.count = 0;
    tex->uvShared = 0;
}

void releaseEntries(QeTexture *tex) {
    if (tex->picture) qeReleaseUrlHashEntry(tex->picture);
    tex->picture = nullptr;
    if (tex->mask) qeReleaseUrlHashEntry(tex->mask);
    tex->mask = nullptr;
    tex->image = nullptr;
}

void deleteMovie(QeTexture *tex) {
    if (!tex->movie) return;
    qeObjSeam().deleteTextureMovie(tex->movie);
    tex->movie = nullptr;
}

} // namespace

QeTexture *qeGFnewQeTexture() {
    auto *tex = qeNew<QeTexture>();
    if (!tex) {
        qeLogWarning("qeGFnewQeTexture: can not allocate memory.");
        return nullptr;
    }
    qeGFinitQeTexture(tex);
    return tex;
}

int qeGFinitQeTexture(QeTexture *tex) {
    tex->picture = nullptr;
    tex->mask = nullptr;
    tex->image = nullptr;
    qeRT2identity(&tex->transform);
    tex->uv.count = 0;
    tex->uv.values = nullptr;
    tex->uvShared = 0;
    tex->wrapS = 0;
    tex->wrapT = 0;
    tex->movie = nullptr;
    return 0;
}

void qeInitTexture(QeTexture *tex) {
    qeGFinitQeTexture(tex);
}

int qeGFdeleteQeTexture(QeTexture *tex) {
    if (!tex) return 0;
    const int status = qeGFclearQeTexture(tex);
    qeFree(tex);
    return status;
}

int qeGFclearQeTexture(QeTexture *tex) {
    releaseEntries(tex);
    dropUv(tex);
    deleteMovie(tex);
    return 0;
}

QeTexture *qeGFnewCopyQeTexture(const QeTexture *src) {
    QeTexture *copy = qeGFnewQeTexture();
    if (!copy) {
        qeLogWarning("qeGFnewCopyQeTexture: can not allocate memory.");
        return nullptr;
    }
    if (qeGFcopyQeTexture(copy, src) != 0) {
        qeGFdeleteQeTexture(copy);
        return nullptr;
    }
    return copy;
}

int qeGFcopyQeTexture(QeTexture *dst, const QeTexture *src) {
    if (dst == src) return 0;
    // A borrowed array must not be written into: it is the source's.
    if (dst->uvShared) dropUv(dst);
    if (src->uv.count < 1 || !src->uv.values)
        dropUv(dst);
    else if (qeGFcopyMFVec2f(&dst->uv, &src->uv) != 0)
        return -1;
    dst->picture = src->picture;
    dst->mask = src->mask;
    dst->image = src->image;
    dst->transform = src->transform;
    dst->wrapS = src->wrapS;
    dst->wrapT = src->wrapT;
    deleteMovie(dst);
    return 0;
}

int qeGFshallowCopyQeTexture(QeTexture *dst, const QeTexture *src) {
    if (dst == src) return 0;
    dropUv(dst);
    deleteMovie(dst);
    const int32_t holders = dst->holders;
    *dst = *src;
    dst->movie = nullptr;
    dst->uvShared = 1;
    dst->holders = holders;
    return 0;
}

void qeDeleteTexture(QeTexture *tex) {
    if (!tex) {
        qeLogWarning("qeDeleteTexture: NULL specified\n");
        return;
    }
    // The picture of a movie texture is an entry of the movie node's URL list;
    // entries are only released (the cache owns them), so it goes the same way.
    deleteMovie(tex);
    releaseEntries(tex);
    if (tex->uv.count > 0 && !tex->uv.values) qeLogWarning("qeDeleteTexture: uv data invalid\n");
    dropUv(tex);
}

// ---- the part a leaf holds ----

namespace {

// A new part for one holder: src's words, or the initial ones without src.
QeTexture *newPart(QeTexture *src) {
    auto *part = qeNew<QeTexture>();
    if (!part) return nullptr;
    qeGFinitQeTexture(part);
    part->holders = 1;
    if (!src) return part;
    // An array of a face set's store outlives every part of its faces, so
    // the copy borrows it, and both copy it before writing it (2); an
    // array a part owns goes with that part, so the copy takes its own.
    if (src->uvShared != 0 && src->uv.values) {
        *part = *src;
        part->movie = nullptr;
        part->holders = 1;
        part->uvShared = src->uvShared = 2;
        return part;
    }
    if (qeGFcopyQeTexture(part, src) != 0) {
        qeFree(part);
        return nullptr;
    }
    return part;
}

} // namespace

QeTexture *qeOwnLeafTexture(QeShapeLeaf *leaf) {
    QeTexture *part = leaf->texture;
    if (part && part->holders <= 1) {
        part->holders = 1;
        return part;
    }
    QeTexture *own = newPart(part);
    if (!own) return nullptr;
    if (part) --part->holders;
    leaf->texture = own;
    return own;
}

QeSFVec2f *qeOwnLeafUv(QeShapeLeaf *leaf, int n) {
    QeTexture *part = qeOwnLeafTexture(leaf);
    if (!part || n < 1) return nullptr;
    QeMFVec2f &uv = part->uv;
    if (part->uvShared != 2 && uv.count == n && uv.values) return uv.values;
    auto *own = qeNew<QeSFVec2f>(static_cast<size_t>(n));
    if (!own) return nullptr;
    if (uv.values) std::copy(uv.values, uv.values + std::min(uv.count, n), own);
    dropUv(part);
    uv = QeMFVec2f{n, own};
    return own;
}

void qeShareLeafTexture(QeShapeLeaf *leaf, QeTexture *part) {
    if (leaf->texture == part) return;
    qeDropLeafTexture(leaf);
    leaf->texture = part;
    if (part) ++part->holders;
}

void qeDropLeafTexture(QeShapeLeaf *leaf) {
    QeTexture *part = leaf->texture;
    leaf->texture = nullptr;
    if (!part || --part->holders > 0) return;
    qeDeleteTexture(part);
    // A face set's store frees its own bytes with its last face.
    if (!qeFaceStoreOf(part)) qeFree(part);
}

int qeWriteChainTextures(QeLeaf *first, void (*write)(QeTexture *part, const void *value),
                         const void *value) {
    const QeTexture *before = nullptr; // the part the leaf before held until it was written
    QeTexture *written = nullptr;      // the part that leaf holds now
    for (QeLeaf *leaf = first; leaf; leaf = leaf->next) {
        if (!qeIsShapeLeaf(leaf)) continue;
        auto *shape = static_cast<QeShapeLeaf *>(leaf);
        if (written && shape->texture == before) {
            qeShareLeafTexture(shape, written);
            continue;
        }
        before = shape->texture;
        if (!(written = qeOwnLeafTexture(shape))) return -1;
        write(written, value);
    }
    return 0;
}
