// objtrans.h: object transforms: the five Transform fields of a scene object,
// the local transform they make, the lazily cached world transform, and the
// moves in the object's own, its parent's or world coordinates through which
// events, navigation, Java and the shared world place objects.
//
// Local RT = translate(-center), scaleOrientation^-1, scale, scaleOrientation,
// rotation, translate(center), translate(translation), applied in that order
// to row vectors. World RT = local RT then the parent's world RT. The world RT
// is cached per object (QE_OBJ_WRT_VALID) and a change clears the flag below
// the object only, so a lookup recomputes just the stale part of the chain.
// Every change is queued for the renderer, which flushes before it draws.
//
// Moves that cannot be done are refused with -1 and a warning, leaving the
// object as it was: an unknown coordinate system, a rotation about a zero
// axis, a missing bounding box, or a world-coordinate move under a parent
// whose world transform cannot be inverted (a scale of 0).
#pragma once

#include "qevec.h"

struct QeObj;

// The coordinate systems of a move.
enum : int {
    QE_COORD_OWN = 0,    // the object's own coordinates: before its transform
    QE_COORD_WORLD = 1,  // world coordinates
    QE_COORD_PARENT = 2, // the parent's coordinates: after the object's transform
};

// ---- fields; each setter stores, rebuilds the transforms and queues the
// object: 0, or -1 when the renderer's queue refuses it ----

QeSFVec3f *getQeObjTranslation(QeSFVec3f *out, const QeObj *obj);
int setQeObjTranslation(QeObj *obj, const QeSFVec3f *translation);
QeSFRotation *getQeObjRotation(QeSFRotation *out, const QeObj *obj);
// Normalises the axis; an axis of length at most 1e-6 gives -1, nothing changed.
int setQeObjRotation(QeObj *obj, const QeSFRotation *rotation);
QeSFVec3f *getQeObjScale(QeSFVec3f *out, const QeObj *obj);
int setQeObjScale(QeObj *obj, const QeSFVec3f *scale);
QeSFRotation *getQeObjScaleOrientation(QeSFRotation *out, const QeObj *obj);
int setQeObjScaleOrientation(QeObj *obj, const QeSFRotation *scaleOrientation);
QeSFVec3f *getQeObjCenter(QeSFVec3f *out, const QeObj *obj);
int setQeObjCenter(QeObj *obj, const QeSFVec3f *center);

// ---- transforms ----

// A copy of the local RT.
QeRotateTrans *getQeObjRT(QeRotateTrans *out, const QeObj *obj);
// Stores rt as the local RT and derives translation, rotation and scale from
// it (center and scaleOrientation stay). An rt those fields cannot express
// logs "setQeObjTransRotateScale: Invalid RT ?\n" with its numbers and keeps
// the fields. The world cache, the flag and the renderer are left alone.
void setQeObjRT(QeObj *obj, const QeRotateTrans *rt);
// The fields from rt, as setQeObjRT does.
void setQeObjTransRotateScale(QeObj *obj, const QeRotateTrans *rt);
// The world RT, recomputed (with every stale ancestor) when not current.
QeRotateTrans *getQeObjWRT(QeRotateTrans *out, QeObj *obj);
// Writes the cached world RT; the flag stays (the reader sets it itself).
void setQeObjWRT(QeObj *obj, const QeRotateTrans *rt);
// Local RT from the fields, world RT from it and the parent's, and every
// descendant's cache marked stale. The flag stays; nothing is queued. 0.
int rebuildQeObjRT(QeObj *obj);

// ---- moves ----

// The general move by m in a coordinate system: combine 0 replaces the
// object's transform there, non-zero applies m after it (own coordinates:
// before it). 0; -1 with "qeObjectRotateTrans() : invalid coordinate system",
// when the rotation part cannot be taken over, under a singular parent, or
// when the renderer's queue refuses it (the move is done then).
int qeObjectRotateTrans(QeObj *obj, const QeRotateTrans *m, int coordsys, int combine);
// Rotation by r / translation by v: without combine the other part of the
// object's present transform in that system stays.
int qeObjectRotate(QeObj *obj, const QeMat3 *r, int coordsys, int combine);
int qeObjectTranslate(QeObj *obj, const QeSFVec3f *v, int coordsys, int combine);
// Rotation about the line through point along the rotation's axis; a zero
// axis gives -1 with "qeGFrotateAroundLine: rotation around zero vector".
int qeGFrotateAroundLine(QeObj *obj, const QeSFRotation *rotation, const QeSFVec3f *point,
                         int coordsys, int combine);
// About the origin.
int qeGFrotate(QeObj *obj, const QeSFRotation *rotation, int coordsys, int combine);
// About the centre of the object's bounding box; -1 with
// "qeGFrotateAroundBBoxCenter: no bounding box" when it has none.
int qeGFrotateAroundBBoxCenter(QeObj *obj, const QeSFRotation *rotation, int coordsys, int combine);

// ---- the cache ----

// Makes the world RT of obj and every descendant current. 0, or -3 with
// "qeValidateChildWRT: child list contains NULL entry.".
int qeValidateChildWRT(QeObj *obj);
// Marks every descendant's world RT stale (and a Collision proxy's). 0, or -3
// with "invalidateChildWRT: child list contains NULL entry.".
int invalidateChildWRT(QeObj *obj);
// Recomputes QE_OBJ_UNIFORM_SCALE for obj and its ancestors.
void qeUpdateUniformScaleFlag(QeObj *obj);
