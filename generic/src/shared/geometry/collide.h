// collide.h: box overlap tests and the collision of a moving object with the
// rest of its world, told to the objects' event handlers.
//
// The search culls other top objects by their outer boxes, descends into a
// subtree only where its box overlaps the moving object's, and tests in
// detail only face geometry (IndexedFaceSet, Box and the like), by the
// moving box's twelve edges: a shape with another kind of leaf never
// collides, and a box moving inside a solid box without crossing its faces
// does not touch it. A collision counts, and is told, only between two solid
// objects (QE_OBJ_SOLID); the event has kind QE_EVENT_COLLISION and names the
// other object in its first argument word.
//
// What takes part: the moving object tests itself when it has
// QE_OBJ_COLLISION, and its children; an object of the world without the
// flag is not tested itself, but its children are (a childless one never
// collides). A Collision object's given box must overlap first; its proxy,
// when it has one, decides for it.
//
// The stop flag: each pair evaluated clears it and sets it to 1 when both
// are solid; the search ends at the first such pair, so afterwards it tells
// whether a solid pair was met. Callers hold the render lock; since a
// handler may move objects (and so take that lock), a caller can gather the
// collisions while it holds the lock and tell them once it let go.
#pragma once

#include "funsf.h"
#include "qevec.h"

#include <cstdint>
#include <vector>

struct QeObj;

// The event kind of a collision.
enum : uint32_t { QE_EVENT_COLLISION = 4 };

// ---- boxes ----

// 1 when the two objects' outer boxes (in their parents' frames, so for
// objects of one parent, or top objects) overlap within 1e-5; 0 when either
// has no box.
int qeIntersectOuterBoxes(QeObj *a, QeObj *b);
// 1 when the box (minA, maxA) in frame a overlaps the box (minB, maxB) in
// frame b: a corner of one lies in the other (margin 1e-5), or an edge of
// one crosses a face of the other.
int qeIntersectBoxAndBox(const QeRotateTrans *a, const QeSFVec3f *minA, const QeSFVec3f *maxA,
                         const QeRotateTrans *b, const QeSFVec3f *minB, const QeSFVec3f *maxB);
// One direction of that: box A carried by rel into B's frame against box B.
int qeIntersectBoxInFrame(const QeRotateTrans *rel, const QeSFVec3f *minA, const QeSFVec3f *maxA,
                          const QeSFVec3f *minB, const QeSFVec3f *maxB);
// The two objects' local boxes in their world frames; 0 when either has none.
int qeIntersectQeObjBoxes(QeObj *a, QeObj *b);
// A box in frame rt against the object's local box in its world frame.
int qeIntersectBoxAndQeObj(const QeRotateTrans *rt, const QeSFVec3f *min, const QeSFVec3f *max,
                           QeObj *obj);

// The eight corners of a box: corner k takes x from max when bit 0 of k is
// set, y when bit 1 is, z when bit 2 is, else from min.
void qeGetBoxCorners(const QeSFVec3f *min, const QeSFVec3f *max, QeSFVec3f corners[8]);
// The twelve edges as corner pairs.
extern const int qeBoxEdges[12][2];

// ---- collision ----

// The moving object me against the rest of its world. notifySelf and
// notifyOther (1 = yes) say whose handlers hear of a collision. 0, or the
// first non-zero result of a handler call, which ends the search; a sub-
// object is tested against every top object but its own top ancestor.
int qeCollideObjWithWorld(QeObj *me, int notifySelf, int notifyOther, int *stop);
// One pair: unless both are solid, 0 with the stop flag clear; else the flag
// set and the handlers told (me's first, when notifySelf; you's when
// notifyOther); a non-zero handler result is returned.
int qeEvalCollisionObjs(QeObj *me, QeObj *you, int notifySelf, int notifyOther, int *stop);
// Two top objects: 0 for me = you; -1 with "sub object is specified as me" /
// "... as you" when either has a parent, and -1 when their outer boxes do not
// overlap; else the pair searched as qeCollideObjWithWorld does.
int qeCollideTopObjs(QeObj *me, QeObj *you, int notifySelf, int notifyOther, int *stop);
// me against the subtree of you: 0 for me = you or when me lacks
// QE_OBJ_COLLISION.
int qeIntersectQeObjAndTree(QeObj *me, QeObj *you, int notifySelf, int notifyOther, int *stop);

// One collision to tell: the object whose handlers hear of it, and the other.
struct QeCollisionNotice {
    QeObj *obj;   // told of the collision
    QeObj *other; // what it collided with, the event's first argument
};
// While a list is given (null ends it), the calling thread's collisions are
// appended to it instead of told; each counts as told with result 0.
void qeGatherCollisions(std::vector<QeCollisionNotice> *list);
// Tells the gathered collisions in order: 0, or the first non-zero result of
// a handler call, which ends the telling.
int qeTellCollisions(const std::vector<QeCollisionNotice> &list);
