// qequat.h: quaternions of doubles for rotations: to and from SFRotation axis
// and angle, products, spherical interpolation, rotation of vectors and 4x4
// homogeneous matrices. The OrientationInterpolator interpolates its keys with
// these and the SphereSensor composes its drag with them; callers widen their
// float field values to double first.
//
// A rotation by angle t about the unit axis u is (u sin(t/2), cos(t/2)). The
// 4x4 matrices act on column vectors, unlike the row-vector transforms of
// qevec.h: the rotation block of q is the transpose of the row-vector matrix.
// Outputs may be one of the inputs.
#pragma once

// A quaternion.
struct QeQuat {
    double x, y, z; // vector part
    double w;       // scalar part
};

// A rigid motion read from a 4x4 matrix.
struct QeQuatTrans {
    double t[4]; // translation (fourth component 0)
    QeQuat q;    // rotation
};

// The unit quaternion of a rotation. An axis of squared length below 1e-11
// gives (0, 0, 0, +-1), the sign that of cos(angle / 2).
void qeQuatFromRotation(QeQuat *out, const double axis[3], double angle);
// The axis and the angle in [0, 2 pi] of q; (1, 0, 0) for no axis. q.w is
// clamped into [-1, 1] in place, so rounding past 1 gives no NaN.
void qeQuatToRotation(double axis[3], double *angle, QeQuat *q);
// Hamilton products; a b is the rotation b followed by a.
void qeQuatMul(QeQuat *out, const QeQuat *a, const QeQuat *b);         // a b
void qeQuatMulConj(QeQuat *out, const QeQuat *a, const QeQuat *b);     // a conj(b)
void qeQuatConjMul(QeQuat *out, const QeQuat *a, const QeQuat *b);     // conj(a) b
void qeQuatConjMulConj(QeQuat *out, const QeQuat *a, const QeQuat *b); // conj(a) conj(b)
void qeQuatConjugate(QeQuat *out, const QeQuat *q);
// q := conj(q) / |q|^2: 0; -1 with q unchanged when q is 0 (or not finite).
int qeQuatInvert(QeQuat *q);
// Spherical interpolation from a (t 0) to b (t 1) along the shorter arc, with
// spins extra half turns.
void qeQuatSlerp(QeQuat *out, const QeQuat *a, const QeQuat *b, double t, int spins);
// out.xyz = M(q) v.xyz, out.w = |q|^2 v.w; the inverse form uses M(q)^T.
void qeQuatRotateVec(double out[4], const QeQuat *q, const double v[4]);
void qeQuatRotateVecInverse(double out[4], const QeQuat *q, const double v[4]);
// The homogeneous matrix of q: rotation block M(q), no translation.
void qeQuatToMatrix(double out[4][4], const QeQuat *q);
// The translation (fourth column) and the rotation of a rigid 4x4 matrix.
void qeMatrixToQuatTrans(QeQuatTrans *out, const double m[4][4]);

// v := -v; returns v.
double *qeVec3dNegateSelf(double v[3]);
