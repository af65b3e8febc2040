// intersectshape.h: a ray against the geometry of one shape object, chosen
// by the type of its first leaf, and the members of that family that deal
// with cones, cylinders, ElevationGrids and Extrusions. The ray convention
// (p0 through p1, the parameter t, best with -1.0 for none, the acceptance
// rule, the optional hit point) and the other members are intersect.h's.
//
// Locking: like every ray test these fill caches that drawing reads (face
// normals, boxes, the Extrusion clump's tag index); callers hold the render
// lock.
#pragma once

#include "funsf.h"
#include "qevec.h"

struct QeObj;
struct QeLeaf;
struct QeMwElevationGrid;
struct QeMwExtrusion;

// A ray against the object's geometry. best, out leaf (the leaf of the chain
// that was hit), out index (the line segment or point hit, else 0) and hit
// (world coordinates) may each be null; they are written only on a hit, and
// a best below 0 is stored as 0. Text is tested by the object's box; lights,
// cameras and sounds miss silently; an object without a leaf or with a leaf
// of another type misses with a warning.
int qeIntersectLineAndLeafObj(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best, QeObj *obj,
                              QeLeaf **outLeaf, int *outIndex, QeSFVec3f *hit);

// The side and bottom of a cone chain (types 2, 3), the side and both caps of
// a cylinder chain (types 4, 5, 6), in the object's frame given by wrt. The
// first part hit in the order the ray's direction gives is the out leaf.
int qeIntersectLineAndConeLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best, QeLeaf *first,
                               const QeRotateTrans *wrt, QeLeaf **outLeaf, QeSFVec3f *hit);
int qeIntersectLineAndCylinderLeaf(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                   QeLeaf *first, const QeRotateTrans *wrt, QeLeaf **outLeaf,
                                   QeSFVec3f *hit);
// In the shape's scaled frame (its height from y -1 to 1): the disk y = c of
// the radius, and the side whose radius runs from bottomRadius at y -1 to
// topRadius at y 1.
int qeIntersectLineAndDisk(const QeSFVec3f *q0, const QeSFVec3f *q1, float *best, float radius,
                           float c, QeSFVec3f *hit);
int qeIntersectLineAndConeSide(const QeSFVec3f *q0, const QeSFVec3f *q1, float *best,
                               float bottomRadius, float topRadius, QeSFVec3f *hit);

// The grid's triangles over the cells under the segment from p0 to p1, column
// by column: without a hit point the first triangle hit ends the test, with
// one the nearest is kept. A grid with a dimension below 2, fewer heights than
// points or a spacing of 0 misses (reported once).
int qeIntersectLineAndElevationGrid(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                    QeMwElevationGrid *grid, const QeRotateTrans *wrt,
                                    QeSFVec3f *hit);
// The position of vertex k in the grid's frame: 0, or -1 when the grid has no
// height for k.
int qeGetElevationGridVertex(const QeMwElevationGrid *grid, int k, QeSFVec3f *out);
// The Extrusion's triangles as the renderer built them, in their order:
// without a hit point the first one hit ends the test, with one the nearest
// is kept. Not built (or no renderer): a miss.
int qeIntersectLineAndExtrusion(const QeSFVec3f *p0, const QeSFVec3f *p1, float *best,
                                QeMwExtrusion *extrusion, const QeRotateTrans *wrt, QeSFVec3f *hit);

// What the Extrusion test needs of the renderer, which registers it: an
// Extrusion's triangles exist only in its clump, tagged 0 to n - 1.
struct QeShapeTriangles {
    int (*polygonCount)(QeLeaf *leaf); // triangles of the leaf's clump, 0 when not built
    int (*triangleCorners)(QeLeaf *leaf, int tag,
                           QeSFVec3f corners[3]); // object frame; 0, or -1 when none
};
void qeSetExtrusionTriangles(const QeShapeTriangles *triangles); // null removes them
QeShapeTriangles qeExtrusionTrianglesInForce();                   // the ones in force
