// rfprim.h: the generated primitives (cone, cylinder, sphere) tessellated at a
// fixed resolution of 16 segments around the axis and 8 sphere bands, and the
// face builder that gives every face of a textured Box or Cube vertices of its
// own, so each face carries its own texture coordinates.
//
// Vertices are numbered from 1 in the order given with each mesh; the texture
// coordinate rules rely on that numbering.
#pragma once

#include "rw.h"

struct QeConeSide;
struct QeCylinderSide;
struct QeObj;
struct QeSphere;

// One clump per leaf of the chain: a side mesh and discs for the ends. 0, or
// -1 (a leaf with a zero size is skipped with a warning).
int qeRwSetCone(QeObj *obj);
int qeRwSetCylinder(QeObj *obj);
// One clump from the first leaf; a zero radius warns and builds nothing (0).
int qeRwSetSphere(QeObj *obj);
// One clump for the chain of faces, separate vertices per face: 0 or -1.
int qeRwSetFace(QeObj *obj);

// The meshes: 34 vertices and 16 triangles (cone side) or quadrilaterals
// (cylinder side); 153 vertices and 128 polygons (sphere). Null on failure.
RwClump *qeRwCone(QeConeSide *leaf);
RwClump *qeRwCylinder(QeCylinderSide *leaf);
RwClump *qeRwSphere(QeSphere *leaf);
