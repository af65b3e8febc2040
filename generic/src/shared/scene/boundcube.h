// boundcube.h: the small 3-vector helpers that the renderer, navigation and
// the intersection tests share, and the bounding boxes (bounding cubes) of
// scene objects.
//
// Each object caches two boxes: the local box in its own frame (the union of
// its children's outer boxes, or the box of its first leaf) and the outer box,
// the local box carried through the object's local transform into its
// parent's frame. Both are computed on demand and marked stale up the parent
// chain when geometry or a transform changes, so a query after a change
// recomputes only the stale part and a repeated query recomputes nothing.
#pragma once

#include "funsf.h"

struct QeObj;
struct QeLeaf;
struct QeAsciiText;
struct QeBoundingCube;

// ---- vector helpers (outputs may not alias inputs unless stated) ----

void qeVectorCross(const QeSFVec3f *a, const QeSFVec3f *b, QeSFVec3f *out);
double qeVectorDot(const QeSFVec3f *a, const QeSFVec3f *b);
QeSFVec3f *qeVectorAdd(const QeSFVec3f *a, const QeSFVec3f *b, QeSFVec3f *out);
void qeVectorSub(const QeSFVec3f *a, const QeSFVec3f *b, QeSFVec3f *out);
// Normalised (p1 - p0) x (p2 - p0).
void qeCalcPlaneNormal(const QeSFVec3f *p0, const QeSFVec3f *p1, const QeSFVec3f *p2,
                       QeSFVec3f *out);
// v / |v|; (0, 0, 0) when |v| is 0. out may be v.
void qeVectorNormalize(const QeSFVec3f *v, QeSFVec3f *out);
// Component-wise extremes of n >= 1 points.
void qeVectorMin(const QeSFVec3f *points, int n, QeSFVec3f *out);
void qeVectorMax(const QeSFVec3f *points, int n, QeSFVec3f *out);
void qeVectorMinMax(const QeSFVec3f *points, int n, QeSFVec3f *max, QeSFVec3f *min);

// ---- boxes ----

// The object's box brought up to date; null when it has none.
QeBoundingCube *qeGetBoundingCube(QeObj *obj);
QeBoundingCube *qeGetBoundingCubeChecked(QeObj *obj); // null for null
QeBoundingCube *qeGetQeObjBoundingCube(QeObj *obj);
// After a change of the object's geometry or children.
void qeClearBoundingCube(QeObj *obj);
void qeInvalidateBoundingCube(QeObj *obj);
// After a change of the object's own transform: its local box stays.
void qeClearParentBoundingCube(QeObj *obj);
// The sphere around the local box: 1, or 0 when the object has no box.
int qeGetBoundingSphere(QeObj *obj, QeSFVec3f *center, float *radius);

// The local box from the first leaf; sets or clears the has-a-box bit.
void _qeSetLeafBoundingCube(QeObj *obj);
// The local box as the union of the shown children's outer boxes, less the
// children whose boxes are left out (an LOD whose level is not picked yet
// shows all its levels here).
void qeSetChildrenBoundingCube(QeObj *obj);
// Whether the object's box, given as its twelve floats, is left out of the
// boxes of the groups and the world around it, as drawing nothing there: an
// object with neither leaf nor children only marks a place (its box is the
// point at its origin; an empty group far off would shrink the world to a
// dot), and a box that is not finite lies under a transform that overflows,
// which is not drawn (it would put the world's view at infinity).
bool qeBoxIsLeftOut(const QeObj *obj, const float *cube);
void qeMergeChildBoundingCube(QeObj *obj, QeObj *child, float local[6]);

// Per leaf type: fill local (min x, y, z, max x, y, z); 1 with a box, 0 without.
int qeSetAsciiTextBoundingCube(QeLeaf *leaf, float local[6]);
int qeSetConeBoundingCube(QeLeaf *leaf, float local[6]);
int qeSetCylinderBoundingCube(QeLeaf *leaf, float local[6]);
int qeSetFaceBoundingCube(QeLeaf *leaf, float local[6]);
int qeSetLineBoundingCube(QeLeaf *leaf, float local[6]);
int qeSetPointSetBoundingCube(QeLeaf *leaf, float local[6]);
int qeSetSphereBoundingCube(QeLeaf *leaf, float local[6]);
int qeSetElevationGridBoundingCube(QeLeaf *leaf, float local[6]);
int qeSetExtrusionBoundingCube(QeLeaf *leaf, float local[6]);

// What a text box needs of the glyph module, which registers it; without it
// a text has no box. Both answer 0, or -1 when the font cannot measure.
struct QeTextMetrics {
    int (*textHeight)(QeAsciiText *text, float *top, float *bottom); // extents of a line
    int (*lineWidth)(QeAsciiText *text, int line, float *width);     // width of one line
};
void qeSetTextMetrics(const QeTextMetrics *metrics); // null removes them
QeTextMetrics qeTextMetricsInForce();                // the ones in force

// Installs the box functions in the object services (objseam.h).
void qeRegisterBoundingCube();
