// raypick.h: the nearest object of a world along a ray, as navigation asks
// for its floor and obstacle rays. The walk starts at the world's top
// objects, culls every subtree whose box the ray misses or meets only beyond
// the nearest hit found so far, and runs the shape tests of intersectshape.h
// only on the childless objects whose box the ray reaches. The user's own
// person never takes part.
//
// What takes part: an object with QE_OBJ_COLLISION, with its subtree (an
// object without it hides the whole subtree); a Collision object's given box
// culls its subtree, and its proxy, when it has one, stands in for its
// children; a Switch or LOD offers only its shown child (a VRML 1.0 Switch
// showing all, all of them). Of an object with children only the children
// count, never its own leaf; a childless object without a leaf is hit where
// the ray meets its box.
//
// The ray convention (p0 through p1, the parameter t, best -1.0 for none) is
// intersect.h's. Callers hold the render lock.
#pragma once

#include "funsf.h"

struct QeObj;
struct QeLeaf;
struct QeWorld;

// The nearest object hit over the world's top objects in list order, or null:
// only those whose boxes the ray meets are walked (toptree.h).
// best (may be null) holds the limit on entry (-1.0 none) and the hit's
// parameter on return. outLeaf, outIndex and hit must be given: the leaf hit
// (null when the object's box was hit), the line segment or point hit (else
// 0), and the hit point in world coordinates. They are written only on a hit.
QeObj *qeIntersectLineAndTopObjs(QeWorld *world, const QeSFVec3f *p0, const QeSFVec3f *p1,
                                 float *best, QeLeaf **outLeaf, int *outIndex, QeSFVec3f *hit);

// The same over one object's subtree, sharing best (must be given) and the
// outputs with the caller: they are updated when a nearer hit is found.
void qeIntersectLineAndObjTree(QeObj *obj, const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                               QeObj **outObj, QeLeaf **outLeaf, int *outIndex, QeSFVec3f *hit);
