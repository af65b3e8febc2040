// rffaceset.h: indexed face sets (and untextured boxes and cubes) built as
// one clump whose vertices are the set's coordinates, shared between faces,
// with smooth vertex normals when the set gives none.
#pragma once

#include "rw.h"

struct QeFace;
struct QeLeaf;
struct QeObj;
struct QeSharedVertexInfo;

// Builds the clump: 0, or -1 (no extension, or a failure below).
int qeRwSetIndexedFaceSet(QeObj *obj);
// Sets each coordinate's vertex normal to the normalised sum of the normals
// of the faces around it: 0, or -1 without a shape leaf or on a failure.
int qeRFsetNVFromCreaseAngle(QeObj *obj, QeSharedVertexInfo *info, RwClump *clump);
