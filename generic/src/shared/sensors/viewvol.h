// viewvol.h: a VisibilitySensor's box against the camera's view volume, the
// distance between two objects, and the polygon and line arithmetic the
// volume test is made of.
//
// The view volume is given by two polygons of equal vertex count, the near
// and the far one, in world coordinates, vertex k of each on one edge line of
// the volume; qeGetViewVolumeCorners (camera.h) gives four of each for the
// active camera. A point lies inside when the segment from the apex (where
// the edge lines meet) to it crosses exactly one of the two polygons. A
// volume whose polygons are not planar, not parallel or whose edges do not
// meet in one apex holds nothing. Those checks allow 1e-5, widened with the
// size of the coordinates against the polygon's own, so that the float
// rounding of a camera far from the origin does not empty its volume. A
// point in a polygon's plane lies in it within 1e-5 of its edges, widened
// with the size of the point's coordinates alone: the volume of a camera
// without a far limit is a hundred million metres deep, and its faces are
// no wider for it near the eye.
//
// The box counts as visible when it and the volume overlap at all: a corner
// of the box inside the volume, a corner of the volume inside the box (a box
// around the eye), or an edge of either crossing a face of the other (a wall
// filling the view with all its corners off-screen). Callers hold the render
// lock.
#pragma once

#include "funsf.h"

struct QeObj;
struct QeMFVec3f;

// 1 when the box of the object's VisibilitySensor leaf (its first leaf), in
// the object's world frame, overlaps the view volume; 0 otherwise, for an
// object without such a leaf, and for a volume that holds nothing.
int qeIntersectBoxAndViewVolume(QeObj *sensor, const QeMFVec3f *nearPolygon,
                                const QeMFVec3f *farPolygon);
// 1 when the point lies inside the view volume.
int qeIsPointInViewVolume(const QeSFVec3f *point, const QeMFVec3f *nearPolygon,
                          const QeMFVec3f *farPolygon);

// The distance between the world positions of the centres of the two
// objects' local boxes (an object without a box counts its origin).
float qeCalcDistanceToQeObj(QeObj *a, QeObj *b);

// ---- polygons and lines ----

// 1 and the polygon's unit normal when it has at least 3 vertices and all lie
// in one plane (every cross product of two of its edges from vertex 0 along
// the normal within 1e-5), else 0.
int qeCalcPolygonNormal(const QeMFVec3f *polygon, QeSFVec3f *normal);
// 1 and the point where the lines a0-a1 and b0-b1 meet; 0 when a line is a
// point or they do not meet (within 1e-5).
int qeIntersectLines(const QeSFVec3f *a0, const QeSFVec3f *a1, const QeSFVec3f *b0,
                     const QeSFVec3f *b1, QeSFVec3f *out);
// 1 when p lies on the line a0-a1 (within 1e-5).
int qeIsPointOnLine(const QeSFVec3f *p, const QeSFVec3f *a0, const QeSFVec3f *a1);
// 1 and the crossing point when the line from a through p, up to p (its start
// side unbounded), crosses the convex planar polygon; a line parallel to the
// plane crosses it only at a, when a lies in the plane.
int qeIntersectSegmentAndConvexPolygon(const QeSFVec3f *a, const QeSFVec3f *p,
                                       const QeMFVec3f *polygon, QeSFVec3f *out);
