// intersect.h: the geometric tests that picking, navigation, collision, the
// trackball, the ProximitySensor and 3-D sound run against the scene: a point
// or a transform's origin against an object's box, and a ray against a box, a
// sphere, a polygon, or the faces, lines, points or sphere of a shape object.
// The entry that tests a ray against any shape object by its leaf type lies in
// intersectshape.h.
//
// The ray convention every ray test shares, so that a caller can run them over
// many objects and keep the nearest hit of all:
// - a ray runs from p0 through p1 without end; a hit is described by its
//   parameter t, the multiple of (p1 - p0) from p0, and by its hit point.
//   Every test carries p0 and p1 into a local frame by an affine map, so t is
//   the same in every frame and comparable across objects;
// - best is the nearest parameter so far, -1.0 for none yet. A candidate t is
//   accepted when t > -1e-5 and (best is -1.0 or t < best + 1e-5), and then
//   becomes the new best; of nearly equal hits the one tested later wins;
// - the hit point is optional: without one a test may stop at its first
//   accepted hit (a yes/no query); with one it goes on and leaves the nearest
//   accepted hit, in world coordinates (ElevationGrids and Extrusions too, so
//   that a ray through a closed Extrusion reports the side it meets first).
// Every ray test answers 1 when it accepted a hit, else 0, and then leaves
// best and the outputs as they were.
//
// Locking: the face tests cache each face's plane normal in its leaf, and the
// box tests bring objects' boxes up to date; drawing reads both. Callers hold
// the render lock (qeLockRender) around every test here.
#pragma once

#include "funsf.h"
#include "qevec.h"

struct QeObj;
struct QeLeaf;
struct QeFace;
struct QeWorld;
struct QeMFVec3f;

// Tolerances of every test: zero tests, containment margins and parameter
// comparisons; the pick tolerance of lines and points.
constexpr double QE_HIT_EPS = 1e-5;
constexpr double QE_PICK_TOLERANCE = 0.5;

// The acceptance rule: 1 when a candidate at t may replace best (-1.0 none).
int qeAcceptHitParameter(double t, float best);

// ---- points and transforms against boxes ----

// 1 when point lies in the box (min, max) of the frame rt, strictly within a
// margin of 1e-5 on every axis. A frame that cannot be inverted holds nothing.
int qeIntersectPointAndBox(const QeSFVec3f *point, const QeRotateTrans *rt, const QeSFVec3f *min,
                           const QeSFVec3f *max);
// The same against the object's local box in its world frame; 0 without a box.
int qeIntersectPointAndQeObj(const QeSFVec3f *point, QeObj *obj);
// 1 when the origin of a lies in the box of frame b; out (may be null) then
// becomes a relative to b's frame: rotation a.r b.r^-1, translation the origin
// carried into the box's frame.
int qeIntersectRTAndBox(const QeRotateTrans *a, const QeRotateTrans *b, const QeSFVec3f *min,
                        const QeSFVec3f *max, QeRotateTrans *out);
int qeIntersectRTAndQeObj(const QeRotateTrans *a, QeObj *obj, QeRotateTrans *out);

// ---- rays against boxes and spheres (best and hit may each be null) ----

// A ray against the box (min, max) given in the frame rt. A ray starting in
// the box hits at t 0, its start.
int qeIntersectLineAndBox(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                          const QeRotateTrans *rt, const QeSFVec3f *min, const QeSFVec3f *max,
                          QeSFVec3f *hit);
// The six faces of the box, the ray and the hit point in the box's own frame;
// in the order z min, z max, x min, x max, y min, y max.
int qeIntersectLineAndBoxFaces(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                               const QeSFVec3f *min, const QeSFVec3f *max, QeSFVec3f *hit);
// The object's local box in its world frame; 0 without a box.
int qeIntersectLineAndQeObjBox(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best, QeObj *obj,
                               QeSFVec3f *hit);
// The unit sphere about the origin, ray and hit point in its frame. A ray
// starting inside hits where it leaves.
int qeIntersectLineAndUnitSphere(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                 QeSFVec3f *hit);
// The sphere around the object's local box, its radius times scale.
int qeIntersectLineAndBoundingSphere(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                     QeObj *obj, float scale, QeSFVec3f *hit);
// The sphere around the world's box, its radius times scale.
int qeIntersectLineAndWorldSphere(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                  QeWorld *world, float scale, QeSFVec3f *hit);

// ---- polygons ----

// 1 when point, known to lie in the polygon's plane of normal n, is inside
// the polygon or on its boundary. A normal without a component of at least
// 1e-5 answers 0.
int qeIsPointInPolygon(const QeSFVec3f *point, const QeMFVec3f *polygon, const QeSFVec3f *normal);
// A ray lying in the plane of the polygon (normal n): its start when that is
// inside, else the nearest edge it crosses.
int qeIntersectLineInPolygonPlane(const QeSFVec3f *q0, const QeSFVec3f *q1, float *best,
                                  const QeMFVec3f *polygon, const QeSFVec3f *normal,
                                  QeSFVec3f *hit);

// ---- rays against leaves (best needed, hit optional) ----
//
// Each takes the object's world transform, tests in the object's frame and
// gives the hit point in world coordinates. A frame that cannot be inverted
// (a scale of 0) is missed. Indices outside the coordinates are skipped with
// one warning per chain.

// A chain of face leaves; out leaf (may be null) is the face hit. A hit with
// a hit point also leaves the face's plane normal with the current instance
// (qeGetLastHitFaceNormal).
int qeIntersectLineAndFaceLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best, QeLeaf *first,
                               const QeRotateTrans *wrt, QeLeaf **outLeaf, QeSFVec3f *hit);
// A chain of line leaves; out leaf and out index (the segment number within
// its leaf) may be null.
int qeIntersectLineAndLineLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best, QeLeaf *first,
                               const QeRotateTrans *wrt, QeLeaf **outLeaf, int *outIndex,
                               QeSFVec3f *hit);
// The points of a point set within 0.5 of the ray; the hit point is the point.
int qeIntersectLineAndPointSetLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                   QeLeaf *leaf, const QeRotateTrans *wrt, int *outIndex,
                                   QeSFVec3f *hit);
// A sphere leaf.
int qeIntersectLineAndSphereLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                 QeLeaf *leaf, const QeRotateTrans *wrt, QeSFVec3f *hit);

// The face's plane normal, unnormalised: the cached one, else the first
// cross product (v[i+1] - v[i]) x (v[i+2] - v[i]) with a component of at
// least 1e-5, which is then cached. 1, or 0 for a degenerate face or one
// with an index outside its coordinates.
int qeGetFacePlaneNormal(QeFace *face, QeSFVec3f *normal);

// ---- the instance's last hit face ----

// The plane normal (in the face's object frame, unnormalised) of the face
// last hit by a face test that asked for a hit point, for the current
// instance: 1 and the normal, or 0 when none was hit since the last clear.
int qeGetLastHitFaceNormal(QeSFVec3f *normal);
void qeClearLastHitFaceNormal();
