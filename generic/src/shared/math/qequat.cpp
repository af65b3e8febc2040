// qequat.cpp: quaternion arithmetic in double precision.
#include "qequat.h"

#include <cmath>
#include <numbers>

namespace {

// Squared lengths below this are no axis at all.
constexpr double kNoAxis = 1e-11;
// When two quaternions are this close, interpolate linearly.
constexpr double kSlerpLinear = 1e-11;
// A squared component above this is safe to divide by.
constexpr double kSafeSquare = 0.01;

// a b with the vector parts of a and b scaled by sa and sb (-1: conjugate).
void mulSigned(QeQuat *out, const QeQuat *a, double sa, const QeQuat *b, double sb) {
    const double ax = sa * a->x, ay = sa * a->y, az = sa * a->z;
    const double bx = sb * b->x, by = sb * b->y, bz = sb * b->z;
    const double aw = a->w, bw = b->w;
    *out = {aw * bx + bw * ax + (ay * bz - az * by), aw * by + bw * ay + (az * bx - ax * bz),
            aw * bz + bw * az + (ax * by - ay * bx), aw * bw - (ax * bx + ay * by + az * bz)};
}

double norm2(const QeQuat *q) {
    return q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
}

// M(q), row by row, for column vectors.
void rotationBlock(const QeQuat *q, double *m) {
    const double x = q->x, y = q->y, z = q->z, w = q->w;
    m[0] = x * x - y * y - z * z + w * w;
    m[1] = 2 * x * y - 2 * w * z;
    m[2] = 2 * z * x + 2 * w * y;
    m[3] = 2 * x * y + 2 * w * z;
    m[4] = -x * x + y * y - z * z + w * w;
    m[5] = 2 * y * z - 2 * w * x;
    m[6] = 2 * z * x - 2 * w * y;
    m[7] = 2 * y * z + 2 * w * x;
    m[8] = -x * x - y * y + z * z + w * w;
}

// out = m v (transposed: m^T v), with out.w = |q|^2 v.w.
void rotate(double out[4], const QeQuat *q, const double v[4], bool transposed) {
    double m[9];
    rotationBlock(q, m);
    const int r = transposed ? 1 : 3, c = transposed ? 3 : 1; // strides
    double o[3];
    for (int i = 0; i < 3; ++i)
        o[i] = m[r * i] * v[0] + m[r * i + c] * v[1] + m[r * i + 2 * c] * v[2];
    const double w = norm2(q) * v[3];
    out[0] = o[0];
    out[1] = o[1];
    out[2] = o[2];
    out[3] = w;
}

// The quaternion of m when w is too small to divide by (near a half turn):
// the largest of x, y, z is found from the diagonal and carries the divisions,
// so w keeps its true, small value.
QeQuat nearHalfTurn(const double m[4][4]) {
    const double d[3] = {(1 + m[0][0] - m[1][1] - m[2][2]) / 4,
                         (1 - m[0][0] + m[1][1] - m[2][2]) / 4,
                         (1 - m[0][0] - m[1][1] + m[2][2]) / 4};
    if (d[0] >= d[1] && d[0] >= d[2]) {
        const double x = std::sqrt(d[0]), f = 4 * x;
        return {x, (m[0][1] + m[1][0]) / f, (m[0][2] + m[2][0]) / f, (m[2][1] - m[1][2]) / f};
    }
    if (d[1] >= d[2]) {
        const double y = std::sqrt(d[1]), f = 4 * y;
        return {(m[0][1] + m[1][0]) / f, y, (m[1][2] + m[2][1]) / f, (m[0][2] - m[2][0]) / f};
    }
    const double z = std::sqrt(d[2]), f = 4 * z;
    return {(m[0][2] + m[2][0]) / f, (m[1][2] + m[2][1]) / f, z, (m[1][0] - m[0][1]) / f};
}

} // namespace

void qeQuatFromRotation(QeQuat *out, const double axis[3], double angle) {
    const double l2 = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    QeQuat q;
    if (l2 < kNoAxis) {
        // The sign of cos(angle / 2), read off the angle's place in its 4 pi period.
        const double f = angle * 0.25 / std::numbers::pi + 0.25;
        q = {0, 0, 0, f - std::floor(f) > 0.5 ? -1.0 : 1.0};
    } else {
        const double s = std::sin(angle / 2) / std::sqrt(l2);
        q = {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)};
    }
    const double k = std::sqrt(1 / norm2(&q));
    *out = {q.x * k, q.y * k, q.z * k, q.w * k};
}

void qeQuatToRotation(double axis[3], double *angle, QeQuat *q) {
    const double n = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
    q->w = std::fmax(-1.0, std::fmin(1.0, q->w));
    *angle = 2 * std::acos(q->w);
    if (n >= kNoAxis) {
        axis[0] = q->x / n;
        axis[1] = q->y / n;
        axis[2] = q->z / n;
    } else {
        axis[0] = 1;
        axis[1] = 0;
        axis[2] = 0;
    }
}

void qeQuatMul(QeQuat *out, const QeQuat *a, const QeQuat *b) {
    mulSigned(out, a, 1, b, 1);
}
void qeQuatMulConj(QeQuat *out, const QeQuat *a, const QeQuat *b) {
    mulSigned(out, a, 1, b, -1);
}
void qeQuatConjMul(QeQuat *out, const QeQuat *a, const QeQuat *b) {
    mulSigned(out, a, -1, b, 1);
}

void qeQuatConjMulConj(QeQuat *out, const QeQuat *a, const QeQuat *b) {
    mulSigned(out, a, -1, b, -1);
}

void qeQuatConjugate(QeQuat *out, const QeQuat *q) {
    *out = {-q->x, -q->y, -q->z, q->w};
}

int qeQuatInvert(QeQuat *q) {
    const double k = 1 / norm2(q);
    if (!std::isfinite(k)) return -1; // 0, a denormal or NaN: no inverse to give
    *q = {-q->x * k, -q->y * k, -q->z * k, q->w * k};
    return 0;
}

void qeQuatSlerp(QeQuat *out, const QeQuat *a, const QeQuat *b, double t, int spins) {
    double c = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
    const bool flip = c < 0; // q and -q are the same rotation: take the nearer
    if (flip) c = -c;
    double wa, wb;
    if (1 - c >= kSlerpLinear) {
        const double theta = std::acos(c), phi = theta + spins * std::numbers::pi;
        const double s = std::sin(theta);
        wa = std::sin(theta - t * phi) / s;
        wb = std::sin(t * phi) / s;
    } else {
        wa = 1 - t;
        wb = t;
    }
    if (flip) wb = -wb;
    *out = {wa * a->x + wb * b->x, wa * a->y + wb * b->y, wa * a->z + wb * b->z,
            wa * a->w + wb * b->w};
}

void qeQuatRotateVec(double out[4], const QeQuat *q, const double v[4]) {
    rotate(out, q, v, false);
}

void qeQuatRotateVecInverse(double out[4], const QeQuat *q, const double v[4]) {
    rotate(out, q, v, true);
}

void qeQuatToMatrix(double out[4][4], const QeQuat *q) {
    double m[9];
    rotationBlock(q, m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = i < 3 && j < 3 ? m[3 * i + j] : 0.0;
    out[3][3] = 1;
}

void qeMatrixToQuatTrans(QeQuatTrans *out, const double m[4][4]) {
    const double t[4] = {m[0][3], m[1][3], m[2][3], 0};
    const double w2 = (m[0][0] + m[1][1] + m[2][2] + 1) / 4;
    QeQuat q;
    if (w2 > kSafeSquare) {
        const double w = std::sqrt(w2), f = 4 * w;
        q = {(m[2][1] - m[1][2]) / f, (m[0][2] - m[2][0]) / f, (m[1][0] - m[0][1]) / f, w};
    } else {
        q = nearHalfTurn(m);
    }
    for (int i = 0; i < 4; ++i)
        out->t[i] = t[i];
    out->q = q;
}

double *qeVec3dNegateSelf(double v[3]) {
    v[0] = -v[0];
    v[1] = -v[1];
    v[2] = -v[2];
    return v;
}
