// qert.h: the algebra of the affine transforms: composing, inverting and
// resetting 3-D transforms (QeRotateTrans) and 2-D texture transforms (QeRT2),
// the 3x3 and 2x2 matrix operations under them, and the way back from a matrix
// to Transform field values (rotation as axis and angle, scale, translation),
// which lets an object's fields follow a transform that was set as a matrix.
//
// Conventions are those of qevec.h: row vectors, p' = p R + T; "A then B"
// applies A first. An output may be one of the inputs.
#pragma once

#include "funsf.h"
#include "qevec.h"

// Composition; the argument order matters.
void qeRTcompose(const QeRotateTrans *a, const QeRotateTrans *b, QeRotateTrans *out); // b then a
void qeRTcomposeInto(const QeRotateTrans *a, QeRotateTrans *b); // b := b then a
void qeRTcomposeFrom(const QeRotateTrans *a, QeRotateTrans *b); // b := a then b
void qeRT2compose(const QeRT2 *a, const QeRT2 *b, QeRT2 *out);
void qeRT2composeInto(const QeRT2 *a, QeRT2 *b);
void qeRT2composeFrom(const QeRT2 *a, QeRT2 *b);
// b then a, with the scales of both dropped from the matrix: out.r is the
// rotation of b times the rotation of a, out.t that of the full composition.
void qeRTcomposeRotationOnly(const QeRotateTrans *a, const QeRotateTrans *b, QeRotateTrans *out);
void qeRTcomposeRotationOnlyInto(const QeRotateTrans *a, QeRotateTrans *b); // b := that
void qeRTcomposeRotationOnlyFrom(QeRotateTrans *a, const QeRotateTrans *b); // a := that

// Inversion: 0, or -1 for a singular matrix (rows nearly coplanar, or an
// inverse too large for a float), whose inverse is then the identity (R = I,
// T = 0) so that a caller that goes on still has finite numbers.
int qeRTinvert(const QeRotateTrans *src, QeRotateTrans *dst);
int qeRTinvertSelf(QeRotateTrans *rt);
int qeRT2invert(const QeRT2 *src, QeRT2 *dst);
int qeRT2invertSelf(QeRT2 *rt2);
int qeMat3inverse(const QeMat3 *src, QeMat3 *dst);
int qeMat2inverse(const QeMat2 *src, QeMat2 *dst);
int qeMat3invert(QeMat3 *m);
int qeMat2invert(QeMat2 *m);

void qeRTidentity(QeRotateTrans *rt);
void qeRT2identity(QeRT2 *rt2);
void qeRTfromScale(const QeSFVec3f *scale, QeRotateTrans *out);
void qeRTfromTranslation(const QeSFVec3f *translation, QeRotateTrans *out);

// Matrix products: out = b a (b's rows times a's columns), that is a point
// goes through b first.
QeMat3 *qeMat3multiply(const QeMat3 *a, const QeMat3 *b, QeMat3 *out);
QeMat2 *qeMat2multiply(const QeMat2 *a, const QeMat2 *b, QeMat2 *out);
void qeMat3composeInto(const QeMat3 *a, QeMat3 *b); // b := b a
void qeMat2composeInto(const QeMat2 *a, QeMat2 *b);
void qeMat3composeFrom(const QeMat3 *a, QeMat3 *b); // b := a b
void qeMat2composeFrom(const QeMat2 *a, QeMat2 *b);
void qeMat3transpose(const QeMat3 *src, QeMat3 *dst);
void qeMat2transpose(const QeMat2 *src, QeMat2 *dst);
void qeMat3identity(QeMat3 *m);
void qeMat2identity(QeMat2 *m);
void qeMat3determinant(const QeMat3 *m, float *out);

// Back to field values.
// The axis and angle (angle in [0, 2 pi)) of a rotation matrix: 0; -1 with
// (0, 0, 1, 0) when m is no rotation. m is left as it was.
int qeMat3toRotation(const QeMat3 *m, QeSFRotation *rotation);
// m taken as a scale then a rotation. A negative determinant shows as a
// negative scale.x.
void qeMat3toScaleRotation(const QeMat3 *m, QeSFRotation *rotation, QeSFVec3f *scale);
void qeRTtoTransScaleRotation(const QeRotateTrans *rt, QeSFVec3f *translation,
                              QeSFRotation *rotation, QeSFVec3f *scale);
// 1 when every off-diagonal element is below 0.01 in magnitude.
int qeMat3isDiagonal(const QeMat3 *m);
// qeMat3isDiagonal and the diagonal all positive.
int qeMat3isPositiveDiagonal(const QeMat3 *m);
int qeMat3hasOrthogonalRows(const QeMat3 *m);
// Whether every number of the transform is finite (values finite alone may
// overflow once composed: a scale of 1e30 under another).
bool qeRTisFinite(const QeRotateTrans *rt);
// 1 when rt.r is a positive scale along the axes of scaleOrientation followed
// by a rotation, so that Transform fields can rebuild it; else 0.
int qeRTisDecomposable(const QeRotateTrans *rt, const QeSFRotation *scaleOrientation);
// The translation, rotation and scale that rebuild rt with the given center
// and scaleOrientation.
void qeRTdecompose(const QeRotateTrans *rt, const QeSFVec3f *center,
                   const QeSFRotation *scaleOrientation, QeSFVec3f *translation,
                   QeSFRotation *rotation, QeSFVec3f *scale);
// The rotation and the (positive) scale of m along the axes of scaleOrientation.
void qeMat3decomposeOriented(const QeMat3 *m, const QeSFRotation *scaleOrientation,
                             QeSFRotation *rotation, QeSFVec3f *scale);
// The translation field of rt about center: rt.t + center rt.r - center.
void qeRTcenterTranslation(const QeRotateTrans *rt, const QeSFVec3f *center,
                           QeSFVec3f *translation);
