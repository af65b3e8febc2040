// facestore.h: the storage the faces of one face set share. A large set has
// hundreds of thousands of faces; giving each its record and a dozen small
// arrays (indices, normals, texture coordinates, material lists) as heap
// blocks of their own made reading such a world mostly allocation and first
// touch of memory. Instead the set's builder cuts the records and arrays
// from a few large blocks of one store, in the order the faces are made.
//
// A face record is known to be in a store by its address (qeFaceStoreOf),
// so the record needs no field for it and its layout stays as it is for
// every reader. Its arrays there are its own to read and write in place, but
// never to free or grow: its material block is marked shared and its
// texture coordinates uvShared, so the generic deletes only drop them, and
// the face deleter frees only what does not lie in the store. Every face
// record in the store holds the store, as does its builder while building;
// the last to let go frees it.
#pragma once

#include <cstddef>
#include <cstdint>

struct QeFace;
struct QeFaceRays;
struct QeFaceStore;
struct QeTexture;

// A new empty store whose first block will take about bytes (more blocks
// come as needed); null out of memory. The caller holds it.
QeFaceStore *qeNewFaceStore(size_t bytes);
// bytes zeroed bytes aligned to align (a power of two, at most 16), cut from
// the store; null for 0 bytes, or out of memory.
void *qeFaceStoreTake(QeFaceStore *store, size_t bytes, size_t align);
// n zeroed elements of E; null for n < 1 or out of memory.
template <class E> E *qeFaceStoreArray(QeFaceStore *store, int n) {
    if (n < 1) return nullptr;
    return static_cast<E *>(qeFaceStoreTake(store, sizeof(E) * static_cast<size_t>(n), alignof(E)));
}
// Whether p lies in one of the store's blocks (an array a face may not free).
bool qeFaceStoreHolds(const QeFaceStore *store, const void *p);
// One more holder; each record cut from the store counts as one.
void qeHoldFaceStore(QeFaceStore *store);
// One holder fewer; the last frees the store with every record and array in
// it. Null is ignored.
void qeReleaseFaceStore(QeFaceStore *store);
// The caller reads the bytes [from, to) of the store no more: the whole
// pages of a large block among them go back to the system and read as zeros
// after (the bytes of a small block stay). A builder that walks a large
// table once lets its front go while what it builds takes the room.
void qeFaceStoreForget(QeFaceStore *store, const void *from, const void *to);
// The bytes of the store's blocks, for the leaf dump and the tests.
size_t qeFaceStoreBytes(const QeFaceStore *store);
// The store whose blocks hold p (a face record), or null.
QeFaceStore *qeFaceStoreOf(const void *p);
// What the ray tests keep for the set whose faces the store holds
// (facerays.h), null until they set it; the store frees it with itself.
QeFaceRays *qeFaceStoreRays(const QeFaceStore *store);
void qeSetFaceStoreRays(QeFaceStore *store, QeFaceRays *rays);
// A face record cut from the store, as qeNewFace makes one, holding the
// store, with no texture part yet; null when the store has no room. Its
// builder gives it the part the face before holds, or one of
// qeNewStoredTexture.
QeFace *qeNewStoredFace(QeFaceStore *store);
// An initial texture part for one holder, cut from the store (a part whose
// bytes lie in a store is emptied by its last holder, never freed); null
// when the store has no room.
QeTexture *qeNewStoredTexture(QeFaceStore *store);
