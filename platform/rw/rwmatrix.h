// rwmatrix.h: matrices for row vectors (p' = p M), the scratch matrix stack the callers
// build transforms on, and the vector helpers they rely on.
#pragma once

#include "rwtypes.h"

// The scratch stack: push copies the current matrix; the stack holds 32.
RwMatrix *RwPushScratchMatrix();
RwMatrix *RwPopScratchMatrix(); // returns the matrix now current
RwMatrix *RwScratchMatrix();    // the current scratch matrix

// Matrices of the caller's own (identity at creation).
RwMatrix *RwCreateMatrix();
int RwDestroyMatrix(RwMatrix *matrix);

RwMatrix *RwIdentityMatrix(RwMatrix *matrix);
RwMatrix *RwSetMatrixElement(RwMatrix *matrix, int row, int column, float value);
float RwGetMatrixElement(const RwMatrix *matrix, int row, int column);
// Each op combines with the matrix: RW_COMBINE_REPLACE, _BEFORE or _AFTER.
RwMatrix *RwRotateMatrix(RwMatrix *matrix, float ax, float ay, float az, float degrees,
                         int combine);
RwMatrix *RwScaleMatrix(RwMatrix *matrix, float sx, float sy, float sz, int combine);
RwMatrix *RwTranslateMatrix(RwMatrix *matrix, float tx, float ty, float tz, int combine);
RwMatrix *RwTransformMatrix(RwMatrix *matrix, const RwMatrix *with, int combine);

// out = in carried by the matrix, as a direction (no translation) or as a point.
RwV3d *RwTransformVector(RwV3d *out, const RwV3d *in, const RwMatrix *matrix);
RwV3d *RwTransformPoint(RwV3d *out, const RwV3d *in, const RwMatrix *matrix);
RwV3d *RwCrossProduct(RwV3d *out, const RwV3d *a, const RwV3d *b);
// Scales v to length 1 and returns its old length; a zero vector stays as it is.
float RwNormalize(RwV3d *v);
