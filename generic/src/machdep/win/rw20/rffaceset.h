// rffaceset.h: indexed face sets (and untextured boxes and cubes) built as
// one clump whose vertices are the set's coordinates, shared between faces,
// with smooth vertex normals when the set gives none.
#pragma once

#include "rw.h"

struct QeFace;
struct QeLeaf;
struct QeObj;
struct QeSharedVertexInfo;

// One list cell of the faces around a coordinate.
struct QeFaceCell {
    QeFaceCell *next; // following face of the same coordinate
    QeFace *face;     // a face that uses the coordinate
};

// Builds the clump: 0, or -1 (no extension, or a failure below).
int qeRwSetIndexedFaceSet(QeObj *obj);
// Sets each coordinate's vertex normal to the normalised sum of the normals
// of the faces around it: 0, or -1 without a shape leaf or on a failure.
int qeRFsetNVFromCreaseAngle(QeObj *obj, QeSharedVertexInfo *info, RwClump *clump);
// Prepends every face to the list of each valid coordinate it uses (heads:
// one per coordinate; cells from cells, at least the total index count) and
// marks it shaded with vertex normals.
void qeRwBuildCoordFaceLists(QeObj *obj, QeFaceCell **heads, int headCount, QeFaceCell *cells);
