// rfextrusion.h: extrusions built as one clump: a ring of cross-section
// points at every spine point, joined by tagged triangles, with optional
// caps, and the triangle queries the intersection tests walk them with.
#pragma once

#include "funsf.h"

struct QeLeaf;
struct QeObj;

// Builds the extrusion of the object's first leaf: 0, or -1. Fewer than 2
// spine or cross-section points: a warning and 0, nothing built.
int qeRwSetExtrusion(QeObj *obj);
// The number of polygons of the leaf's clump (0 when not built).
int qeRwLeafPolygonCount(QeLeaf *leaf);
// The corners of the clump triangle carrying tag: 0, or -1 when there is none.
int qeRwGetTaggedTriangleCorners(QeLeaf *leaf, int tag, QeSFVec3f corners[3]);
