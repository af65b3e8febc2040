// rftexcoord.h: texture coordinates of every kind of geometry leaf, made as
// (s, t) with t upwards, put through the leaf's texture transform and written
// as the renderer's (u, v) = (s, 1 - t). No whole period is taken off: an
// axis the file keeps from repeating stops at the image's edges where the
// file's own coordinate leaves [0, 1], and a repeating one repeats however
// many times the coordinates or the texture transform span it.
//
// The rules rely on the vertex numbering of the leaf builders' clumps.
#pragma once

struct QeFace;
struct QeLeaf;

// (p - lo) / (hi - lo) * k, with lo and hi swapped when hi < lo, and 0.5 when
// they are equal.
float qeRwScaleToRange(float p, float lo, float hi, float k);
// Projection along an axis (1 x, 2 y, 3 z, signed: the direction the face
// looks along) over the clump's box: 0, or -1 (no clump, more than 16384
// vertices, another axis).
int qeRwDefaultTexturizeClump(QeLeaf *leaf, int axis);
// Per leaf kind; the chain routines take the first leaf of a cone's or a
// cylinder's chain and go on past a failed part. 0 or -1.
int qeRwSetAsciiTextTextureCoord(QeLeaf *leaf);
int qeRwSetConeTextureCoord(QeLeaf *first);
int qeRwSetCylinderTextureCoord(QeLeaf *first);
int qeRwSetConeSideTextureCoord(QeLeaf *leaf);
int qeRwSetCylinderSideTextureCoord(QeLeaf *leaf);
int qeRwConeTexturizeClump(QeLeaf *leaf);
int qeRwCylinderTexturizeClump(QeLeaf *leaf);
int qeRwSetSphereTextureCoord(QeLeaf *leaf);
int qeRwSphereTexturizeClump(QeLeaf *leaf);
int qeRwSetElevationGridTextureCoord(QeLeaf *leaf);
// 0 or -1.
int qeRwSetExtrusionTexturizeClump(QeLeaf *leaf);
// Face sets: faces without coordinates of their own (all zero) are projected
// from the object's box. 0; -1 when no face has coordinates.
int qeRwSetFaceSetTextureCoord(QeLeaf *first);
// 1 when any (s, t) pair of the face is nonzero.
int qeFaceHasTextureCoords(const QeFace *face);
// The face's own (s, t) by the projection table of the object's box: 0 or -1.
int qeSetDefaultUVFace(QeFace *face);
// The range (min u, min v, max u, max v) of all faces' transformed pairs.
int qeSetUVRTFaceSet(QeLeaf *first, float range[4]);
// The face's transformed pairs on its polygon as (s - uShift, vShift - t): 0
// or -1.
int qeRwTexturizePolygon(QeFace *face, float uShift, float vShift);
