// qetexture.h: the texture record of a geometry leaf: which picture (and mask)
// is mapped onto the leaf, its 2-D texture transform, the leaf's own texture
// coordinates, the wrap words and, for a movie texture, the movie record.
//
// The picture and mask are entries of the world's URL cache, which owns them:
// a texture only releases them. The texture coordinates and the movie belong
// to the record, except that a shallow copy borrows its source's coordinates
// (uvShared): clearing or deleting the copy drops the borrowed array without
// freeing it, so the source keeps using it and frees it once. A copy never
// has a movie.
//
// A geometry leaf points at its texture part (QeShapeLeaf::texture). The
// faces of a set mostly agree on every word of it, so a run of equal faces
// holds one part, which counts its holders: a leaf that writes its part
// alone takes a copy first (qeOwnLeafTexture, qeleaf.h), and the last holder
// to let go empties and frees it. A part holding a movie has one holder.
#pragma once

#include "funmf.h"
#include "qevec.h"

#include <cstdint>

struct QeUrlHash;
struct QeTextureMovie;

struct QeTexture {
    QeUrlHash *picture;    // cache entry of the picture; null without texture; not owned
    QeUrlHash *mask;       // cache entry of the mask picture (VRML 1.0 transparency); not owned
    QeRT2 transform;       // texture transform applied to the coordinates; identity at init
    QeMFVec2f uv;          // the leaf's texture coordinates; empty at init
    uint32_t wrapS;        // wrap word for s, from a VRML 1.0 transparent texture; 0 at init
    uint32_t wrapT;        // wrap word for t; 0 at init
    QeTextureMovie *movie; // the movie of a movie texture, owned; null otherwise
    int32_t uvShared; // 1 when uv's array is borrowed from the record this was shallow-copied
                      // from (or a face set's store); 2 when other faces of the store use it
                      // too, so that a writer copies it first
    int32_t holders;  // the leaves whose texture part this is; 0 for a record no leaf holds
    const QeSFImage *image; // a picture given inline (a VRML 1.0 Texture2 naming no file): the
                            // pixels of a record the world owns; null otherwise
};

// Whether the part shows a picture: a file's, or one given inline.
inline bool qeTextureHasPicture(const QeTexture &tex) {
    return tex.picture || tex.image;
}

// A new record, initialised; null after "qeGFnewQeTexture: can not allocate
// memory.".
QeTexture *qeGFnewQeTexture();
// No entries, identity transform, no coordinates, wrap words 0, no movie; the
// holders stay. 0.
int qeGFinitQeTexture(QeTexture *tex);
// The same initial state, for a leaf being made.
void qeInitTexture(QeTexture *tex);
// Clears and frees the record; the clear's result; null gives 0.
int qeGFdeleteQeTexture(QeTexture *tex);
// Releases both entries, forgets an inline picture, empties the coordinates
// (a borrowed array is only dropped) and deletes the movie; the transform and
// the wrap words stay. 0.
int qeGFclearQeTexture(QeTexture *tex);
// A new record holding a copy of src; null after "qeGFnewCopyQeTexture: can
// not allocate memory." or when the copy fails.
QeTexture *qeGFnewCopyQeTexture(const QeTexture *src);
// dst gets its own copy of src's coordinates (dst's array is reused and grown;
// an empty src leaves dst empty), the same entries and inline picture,
// transform and wrap words, and no movie (a movie dst owned is deleted). 0, or
// -1 when the coordinates cannot be copied (nothing else is copied then).
int qeGFcopyQeTexture(QeTexture *dst, const QeTexture *src);
// dst becomes src word for word, borrowing src's coordinate array, without a
// movie; what dst owned before (coordinates, movie) is freed first. 0.
int qeGFshallowCopyQeTexture(QeTexture *dst, const QeTexture *src);
// Empties the texture part of a leaf being deleted: deletes the movie, releases
// the entries, empties the coordinates. A null record logs "qeDeleteTexture:
// NULL specified\n"; coordinates counted but missing log "qeDeleteTexture: uv
// data invalid\n".
void qeDeleteTexture(QeTexture *tex);
