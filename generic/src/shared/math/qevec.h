// qevec.h: the small vector and matrix helpers under every transform: 3-D and
// 2-D vector arithmetic, points through transforms, rotation matrices from an
// axis and an angle or from three angles, and an SFRotation as a transform.
//
// Points are row vectors and matrices are stored row by row, so a point maps
// as p' = p R + T, and "A then B" has the matrix A x B. Products are summed in
// double precision and rounded once when stored. An output may be one of the
// inputs: every result is complete before it is written.
#pragma once

#include "funsf.h"

// A 3x3 matrix.
struct QeMat3 {
    float m[9]; // row by row: m[0] m[1] m[2] is row 0
};

// A 2x2 matrix.
struct QeMat2 {
    float m[4]; // row by row: m[0] m[1] is row 0
};

// A 3-D affine transform: p' = p r + t.
struct QeRotateTrans {
    QeMat3 r;    // rotation, possibly with scale and shear
    QeSFVec3f t; // translation, added after r
};

// A 2-D affine transform of texture coordinates: p' = p r + t.
struct QeRT2 {
    QeMat2 r;    // rotation, possibly with scale and shear
    QeSFVec2f t; // translation, added after r
};

// Vectors.
void qeVec3add(const QeSFVec3f *a, const QeSFVec3f *b, QeSFVec3f *out); // out = a + b
void qeVec2add(const QeSFVec2f *a, const QeSFVec2f *b, QeSFVec2f *out);
void qeVec3addTo(const QeSFVec3f *a, QeSFVec3f *b); // b := b + a
void qeVec2addTo(const QeSFVec2f *a, QeSFVec2f *b);
void qeVec3negate(const QeSFVec3f *a, QeSFVec3f *out); // out = -a
void qeVec2negate(const QeSFVec2f *a, QeSFVec2f *out);
void qeVec3negateSelf(QeSFVec3f *a);
void qeVec2negateSelf(QeSFVec2f *a);
double qeVec3dot(const QeSFVec3f *a, const QeSFVec3f *b);
double qeVec2dot(const QeSFVec2f *a, const QeSFVec2f *b);
void qeVec3zero(QeSFVec3f *v);
void qeVec2zero(QeSFVec2f *v);
// Scales v to unit length: 0; -1 with v unchanged when v is null or its
// length is at most 1e-6, where no direction can be trusted.
int qeVec3normalize(QeSFVec3f *v);

// Points through matrices and transforms.
void qeVec3mulMat3(const QeMat3 *m, const QeSFVec3f *v, QeSFVec3f *out); // out = v m
void qeVec2mulMat2(const QeMat2 *m, const QeSFVec2f *v, QeSFVec2f *out);
void qeVec3mulMat3Self(const QeMat3 *m, QeSFVec3f *v);
void qeVec2mulMat2Self(const QeMat2 *m, QeSFVec2f *v);
void qeRTtransformPoint(const QeRotateTrans *rt, const QeSFVec3f *p, QeSFVec3f *out);
void qeRT2transformPoint(const QeRT2 *rt2, const QeSFVec2f *p, QeSFVec2f *out);
void qeRTtransformPointSelf(const QeRotateTrans *rt, QeSFVec3f *p);
void qeRT2transformPointSelf(const QeRT2 *rt2, QeSFVec2f *p);
// n points; in and out may be the same array.
void qeRTtransformPoints(int n, const QeRotateTrans *rt, const QeSFVec3f *in, QeSFVec3f *out);
void qeRT2transformPoints(int n, const QeRT2 *rt2, const QeSFVec2f *in, QeSFVec2f *out);

// Matrices.
void qeMat3diagonal(float sx, float sy, float sz, QeMat3 *out);
// Right-handed rotation by angle radians about a unit axis.
void qeMat3fromAxisAngle(const QeSFVec3f *axis, double angle, QeMat3 *out);
// The angles are always x, y, z; the forms differ in the order the rotations
// about the axes are applied: Rx then Ry then Rz (out = Rx Ry Rz), ...
void qeMat3fromEuler(double ax, double ay, double az, QeMat3 *out);    // Rx Ry Rz
void qeMat3fromEulerZYX(double ax, double ay, double az, QeMat3 *out); // Rz Ry Rx
void qeMat3fromEulerYXZ(double ax, double ay, double az, QeMat3 *out); // Ry Rx Rz
void qeMat3fromEulerZXY(double ax, double ay, double az, QeMat3 *out); // Rz Rx Ry
// out = a b for 3x3 matrices of doubles (row by row), so a chain of products is
// rounded to float only once, when its caller stores it; out may be a or b.
void qeMat3dMultiply(const double *a, const double *b, double *out);

// The rotation of an SFRotation, translation 0. The axis is normalised first
// (field values such as "0 1 1 0.5" are common); an axis of length at most
// 1e-6 gives the identity.
void qeGFconvQeSFRotationToQeRotateTrans(const QeSFRotation *rotation, QeRotateTrans *out);
