// pshdvtx.h: the shared vertex info of an indexed face or line set (the
// points its leaves index, with the set's shape hints), hung on the set's
// object for the renderer, and the coordIndex hash that gives a VRML 1.0 set
// its compact point numbers.
//
// A VRML 1.0 set takes its points from the traversal state, which may hold
// many points the set never uses. Its builder enters every coordinate index
// its leaves use; the indices are numbered in order of first use, and the
// record made afterwards holds exactly those points in that order, so leaf
// number i names point i of the record. The hash serves one set at a time,
// on the thread that traverses the world.
#pragma once

#include <cstdint>

struct QeSharedVertexInfo;
struct QeMFVec3f;

// Bucket of a coordinate index in the hash of 499 buckets: k * k mod 499,
// computed on the unsigned 32-bit value so that every index lands inside.
uint32_t qePFhashCoordIndex(const void *key);

// A new, empty hash (an old one is released first). A hash that cannot be
// made is logged; the check-ins then fail.
void qePFinitHashTableForSubCoord3();
// Releases the hash and the list of entered indices.
void qePFfreeHashTableForSubCoord3();
// The compact number of coordinate index k: its number when entered before,
// else the next number. -1 (logged) when it cannot be entered.
int qePFcheckInCoordIndex(int32_t k);
// Indices entered so far.
int qePFcountCoordIndices();

// VRML 1.0: a record holding, in order of first use, the points of the
// entered indices; hints cleared, creaseAngle 0.5. Null when nothing was
// entered, an entered index lies outside points, or memory runs out.
QeSharedVertexInfo *qePFcreateSharedVertexInfo(const QeMFVec3f *points);
// VRML 2.0: a record holding a copy of the whole point list; null when
// memory runs out. With borrow, the record reads the list's array itself
// (marked borrowed): the list must be the world's Coordinate record's, which
// keeps the array in step with its owners (mwvertex.h).
QeSharedVertexInfo *qePFcreateSharedVertexInfoMW(const QeMFVec3f *points, bool borrow = false);
// Frees a record that no object took; null is ignored.
void qePFdeleteSharedVertexInfo(QeSharedVertexInfo *info);
