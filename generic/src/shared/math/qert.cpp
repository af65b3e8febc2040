// qert.cpp: composition, inversion and decomposition of transforms. Products
// are summed in double and rounded once on store.
#include "qert.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// How far rounding may push the cosine of a rotation past +-1.
constexpr double kCosSlack = 1e-6f;
// A matrix whose volume is below this share of the product of its row
// lengths has rows so nearly coplanar that its float inverse means nothing.
constexpr double kSingular = 1e-6;
// What still counts as zero off the diagonal.
constexpr double kOffDiagonal = 0.01;

void toD(const QeMat3 *m, double *d) {
    for (int k = 0; k < 9; ++k)
        d[k] = m->m[k];
}

void store3(const double *d, QeMat3 *out) {
    for (int k = 0; k < 9; ++k)
        out->m[k] = static_cast<float>(d[k]);
}

void transpose3d(const double *m, double *out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * j + i] = m[3 * i + j];
}

double det3d(const double *m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[3] * (m[1] * m[8] - m[2] * m[7]) +
           m[6] * (m[1] * m[5] - m[2] * m[4]);
}

double rowLength(const double *row, int n) {
    double s = 0;
    for (int k = 0; k < n; ++k)
        s += row[k] * row[k];
    return std::sqrt(s);
}

// Whether det is far enough from 0 for rows of these lengths; false for NaN.
bool invertible(double det, double rowProduct) {
    return std::fabs(det) > kSingular * rowProduct;
}

// n inverse elements that a float can hold, or false.
bool storable(const double *v, int n) {
    for (int k = 0; k < n; ++k)
        if (!(std::fabs(v[k]) <= FLT_MAX)) return false;
    return true;
}

// Splits m into diag(scale) rn: rn has unit rows (a zero row stays zero, so
// no NaN appears) and no negative determinant; a reflection becomes a
// negative scale.x.
void splitScale(const QeMat3 *m, double *rn, double *scale) {
    toD(m, rn);
    for (int i = 0; i < 3; ++i) {
        scale[i] = rowLength(rn + 3 * i, 3);
        const double inv = scale[i] > 0 ? 1.0 / scale[i] : 0.0;
        for (int j = 0; j < 3; ++j)
            rn[3 * i + j] *= inv;
    }
    if (det3d(rn) < 0) {
        scale[0] = -scale[0];
        for (int j = 0; j < 3; ++j)
            rn[j] = -rn[j];
    }
}

// q = SO (m m^T) SO^-1; for m = SO^-1 S SO R with a rotation R this is S^2.
// so gets the matrix SO.
void orientedSquare(const QeMat3 *m, const QeSFRotation *scaleOrientation, double *q, double *so) {
    QeRotateTrans rt;
    qeGFconvQeSFRotationToQeRotateTrans(scaleOrientation, &rt);
    toD(&rt.r, so);
    double a[9], at[9], sot[9];
    toD(m, a);
    transpose3d(a, at);
    transpose3d(so, sot); // SO is a rotation: its inverse is its transpose
    qeMat3dMultiply(a, at, q);
    qeMat3dMultiply(so, q, q);
    qeMat3dMultiply(q, sot, q);
}

// How far the rotation by angle about the unit axis u lies from m, summed
// over m[3], m[6] and m[7], where the two senses of the angle differ.
double offDiagonalDistance(const float *m, const double *u, double angle) {
    const double v = 1.0 - std::cos(angle), s = std::sin(angle);
    return std::fabs(v * u[0] * u[1] - s * u[2] - m[3]) +
           std::fabs(v * u[0] * u[2] + s * u[1] - m[6]) +
           std::fabs(v * u[1] * u[2] - s * u[0] - m[7]);
}

void cross(const double *a, const double *b, double *out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The rotation axis of m (u (m - I) = 0): the longest cross product of two
// columns of m - I. 1 with u unit, 0 for m = I, -1 when nothing fits (NaN).
int rotationAxis(const float *m, double *u) {
    double col[3][3];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            col[j][i] = double(m[3 * i + j]) - (i == j ? 1.0 : 0.0);
    double k[3][3];
    cross(col[1], col[2], k[0]);
    cross(col[0], col[1], k[1]);
    cross(col[2], col[0], k[2]);
    const double len[3] = {rowLength(k[0], 3), rowLength(k[1], 3), rowLength(k[2], 3)};
    for (int c = 0; c < 3; ++c) {
        const double l = len[c];
        if (l != 0 && l >= len[(c + 1) % 3] && l >= len[(c + 2) % 3]) {
            for (int i = 0; i < 3; ++i)
                u[i] = k[c][i] / l;
            return 1;
        }
    }
    return len[0] == 0 && len[1] == 0 && len[2] == 0 ? 0 : -1;
}

} // namespace

void qeRTcompose(const QeRotateTrans *a, const QeRotateTrans *b, QeRotateTrans *out) {
    QeMat3 r;
    qeMat3multiply(&a->r, &b->r, &r);
    QeSFVec3f t;
    qeRTtransformPoint(a, &b->t, &t); // b.t a.r + a.t
    out->r = r;
    out->t = t;
}

void qeRTcomposeInto(const QeRotateTrans *a, QeRotateTrans *b) {
    qeRTcompose(a, b, b);
}
void qeRTcomposeFrom(const QeRotateTrans *a, QeRotateTrans *b) {
    qeRTcompose(b, a, b);
}

void qeRT2compose(const QeRT2 *a, const QeRT2 *b, QeRT2 *out) {
    QeMat2 r;
    qeMat2multiply(&a->r, &b->r, &r);
    QeSFVec2f t;
    qeRT2transformPoint(a, &b->t, &t);
    out->r = r;
    out->t = t;
}

void qeRT2composeInto(const QeRT2 *a, QeRT2 *b) {
    qeRT2compose(a, b, b);
}
void qeRT2composeFrom(const QeRT2 *a, QeRT2 *b) {
    qeRT2compose(b, a, b);
}

void qeRTcomposeRotationOnly(const QeRotateTrans *a, const QeRotateTrans *b, QeRotateTrans *out) {
    double ra[9], rb[9], scale[3];
    splitScale(&a->r, ra, scale);
    splitScale(&b->r, rb, scale);
    qeMat3dMultiply(rb, ra, rb);
    QeSFVec3f t;
    qeRTtransformPoint(a, &b->t, &t);
    store3(rb, &out->r);
    out->t = t;
}

void qeRTcomposeRotationOnlyInto(const QeRotateTrans *a, QeRotateTrans *b) {
    qeRTcomposeRotationOnly(a, b, b);
}

void qeRTcomposeRotationOnlyFrom(QeRotateTrans *a, const QeRotateTrans *b) {
    qeRTcomposeRotationOnly(a, b, a);
}

int qeMat3inverse(const QeMat3 *src, QeMat3 *dst) {
    double m[9];
    toD(src, m);
    // The adjugate: each element the cofactor of its transposed place.
    double r[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                   m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                   m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    const double det = m[0] * r[0] + m[3] * r[1] + m[6] * r[2];
    const double rows = rowLength(m, 3) * rowLength(m + 3, 3) * rowLength(m + 6, 3);
    bool ok = invertible(det, rows);
    if (ok) {
        for (double &e : r)
            e /= det;
        ok = storable(r, 9);
    }
    if (!ok) {
        qeMat3identity(dst);
        return -1;
    }
    store3(r, dst);
    return 0;
}

int qeMat2inverse(const QeMat2 *src, QeMat2 *dst) {
    const double a = src->m[0], b = src->m[1], c = src->m[2], d = src->m[3];
    const double det = a * d - b * c;
    double r[4] = {d, -b, -c, a};
    bool ok = invertible(det, std::sqrt(a * a + b * b) * std::sqrt(c * c + d * d));
    if (ok) {
        for (double &e : r)
            e /= det;
        ok = storable(r, 4);
    }
    if (!ok) {
        qeMat2identity(dst);
        return -1;
    }
    *dst = {{float(r[0]), float(r[1]), float(r[2]), float(r[3])}};
    return 0;
}

int qeMat3invert(QeMat3 *m) {
    return qeMat3inverse(m, m);
}
int qeMat2invert(QeMat2 *m) {
    return qeMat2inverse(m, m);
}

int qeRTinvert(const QeRotateTrans *src, QeRotateTrans *dst) {
    QeRotateTrans inv;
    if (qeMat3inverse(&src->r, &inv.r) != 0) {
        qeRTidentity(dst);
        return -1;
    }
    inv.t = {0, 0, 0};
    QeSFVec3f t;
    qeRTtransformPoint(&inv, &src->t, &t); // T inv(R)
    qeVec3negate(&t, &inv.t);
    *dst = inv;
    return 0;
}

int qeRTinvertSelf(QeRotateTrans *rt) {
    return qeRTinvert(rt, rt);
}

int qeRT2invert(const QeRT2 *src, QeRT2 *dst) {
    QeRT2 inv;
    if (qeMat2inverse(&src->r, &inv.r) != 0) {
        qeRT2identity(dst);
        return -1;
    }
    inv.t = {0, 0};
    QeSFVec2f t;
    qeRT2transformPoint(&inv, &src->t, &t);
    qeVec2negate(&t, &inv.t);
    *dst = inv;
    return 0;
}

int qeRT2invertSelf(QeRT2 *rt2) {
    return qeRT2invert(rt2, rt2);
}

void qeRTidentity(QeRotateTrans *rt) {
    qeMat3identity(&rt->r);
    rt->t = {0, 0, 0};
}

void qeRT2identity(QeRT2 *rt2) {
    qeMat2identity(&rt2->r);
    rt2->t = {0, 0};
}

void qeRTfromScale(const QeSFVec3f *scale, QeRotateTrans *out) {
    qeMat3diagonal(scale->x, scale->y, scale->z, &out->r);
    out->t = {0, 0, 0};
}

void qeRTfromTranslation(const QeSFVec3f *translation, QeRotateTrans *out) {
    qeMat3identity(&out->r);
    out->t = *translation;
}

QeMat3 *qeMat3multiply(const QeMat3 *a, const QeMat3 *b, QeMat3 *out) {
    double da[9], db[9];
    toD(a, da);
    toD(b, db);
    qeMat3dMultiply(db, da, da);
    store3(da, out);
    return out;
}

QeMat2 *qeMat2multiply(const QeMat2 *a, const QeMat2 *b, QeMat2 *out) {
    const float *p = b->m, *q = a->m;
    const double r[4] = {
        double(p[0]) * q[0] + double(p[1]) * q[2], double(p[0]) * q[1] + double(p[1]) * q[3],
        double(p[2]) * q[0] + double(p[3]) * q[2], double(p[2]) * q[1] + double(p[3]) * q[3]};
    *out = {{float(r[0]), float(r[1]), float(r[2]), float(r[3])}};
    return out;
}

void qeMat3composeInto(const QeMat3 *a, QeMat3 *b) {
    qeMat3multiply(a, b, b);
}
void qeMat2composeInto(const QeMat2 *a, QeMat2 *b) {
    qeMat2multiply(a, b, b);
}
void qeMat3composeFrom(const QeMat3 *a, QeMat3 *b) {
    qeMat3multiply(b, a, b);
}
void qeMat2composeFrom(const QeMat2 *a, QeMat2 *b) {
    qeMat2multiply(b, a, b);
}

void qeMat3transpose(const QeMat3 *src, QeMat3 *dst) {
    const float *m = src->m;
    *dst = {{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}};
}

void qeMat2transpose(const QeMat2 *src, QeMat2 *dst) {
    const float *m = src->m;
    *dst = {{m[0], m[2], m[1], m[3]}};
}

void qeMat3identity(QeMat3 *m) {
    *m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}
void qeMat2identity(QeMat2 *m) {
    *m = {{1, 0, 0, 1}};
}

void qeMat3determinant(const QeMat3 *m, float *out) {
    double d[9];
    toD(m, d);
    *out = static_cast<float>(det3d(d));
}

int qeMat3toRotation(const QeMat3 *m, QeSFRotation *rotation) {
    const float *e = m->m;
    const double c = (double(e[0]) + e[4] + e[8] - 1.0) / 2.0;
    float angle;
    if (std::fabs(c) <= 1.0)
        angle = static_cast<float>(std::acos(c));
    else if (c > 1.0 && c < 1.0 + kCosSlack)
        angle = 0.0f;
    else if (c < -1.0 && c > -1.0 - kCosSlack)
        angle = kPi;
    else { // no rotation (a scale, or NaN)
        *rotation = {0, 0, 1, 0};
        return -1;
    }
    double u[3];
    const int found = rotationAxis(e, u);
    if (found <= 0) {
        *rotation = {0, 0, 1, 0};
        return found;
    }
    // The axis came with either sign; keep the angle whose matrix is m.
    if (angle != 0.0f && offDiagonalDistance(e, u, -angle) < offDiagonalDistance(e, u, angle))
        angle = kTwoPi - angle;
    *rotation = {float(u[0]), float(u[1]), float(u[2]), angle};
    return 0;
}

void qeMat3toScaleRotation(const QeMat3 *m, QeSFRotation *rotation, QeSFVec3f *scale) {
    double rn[9], s[3];
    splitScale(m, rn, s);
    QeMat3 r;
    store3(rn, &r);
    qeMat3toRotation(&r, rotation); // a sheared m still gives its nearest axis
    *scale = {float(s[0]), float(s[1]), float(s[2])};
}

void qeRTtoTransScaleRotation(const QeRotateTrans *rt, QeSFVec3f *translation,
                              QeSFRotation *rotation, QeSFVec3f *scale) {
    *translation = rt->t;
    qeMat3toScaleRotation(&rt->r, rotation, scale);
}

int qeMat3isDiagonal(const QeMat3 *m) {
    static const int off[6] = {1, 2, 3, 5, 6, 7};
    for (int k : off)
        if (!(std::fabs(m->m[k]) < kOffDiagonal)) return 0; // also refuses NaN
    return 1;
}

int qeMat3isPositiveDiagonal(const QeMat3 *m) {
    return qeMat3isDiagonal(m) && m->m[0] > 0 && m->m[4] > 0 && m->m[8] > 0;
}

int qeMat3hasOrthogonalRows(const QeMat3 *m) {
    double a[9], at[9];
    toD(m, a);
    transpose3d(a, at);
    qeMat3dMultiply(a, at, a);
    QeMat3 p;
    store3(a, &p);
    return qeMat3isPositiveDiagonal(&p);
}

bool qeRTisFinite(const QeRotateTrans *rt) {
    for (float v : rt->r.m)
        if (!std::isfinite(v)) return false;
    return std::isfinite(rt->t.x) && std::isfinite(rt->t.y) && std::isfinite(rt->t.z);
}

int qeRTisDecomposable(const QeRotateTrans *rt, const QeSFRotation *scaleOrientation) {
    double q[9], so[9];
    orientedSquare(&rt->r, scaleOrientation, q, so);
    QeMat3 qm;
    store3(q, &qm);
    return qeMat3isPositiveDiagonal(&qm);
}

void qeRTdecompose(const QeRotateTrans *rt, const QeSFVec3f *center,
                   const QeSFRotation *scaleOrientation, QeSFVec3f *translation,
                   QeSFRotation *rotation, QeSFVec3f *scale) {
    qeRTcenterTranslation(rt, center, translation);
    if (scaleOrientation->angle == 0.0f)
        qeMat3toScaleRotation(&rt->r, rotation, scale);
    else
        qeMat3decomposeOriented(&rt->r, scaleOrientation, rotation, scale);
}

void qeMat3decomposeOriented(const QeMat3 *m, const QeSFRotation *scaleOrientation,
                             QeSFRotation *rotation, QeSFVec3f *scale) {
    double q[9], so[9];
    orientedSquare(m, scaleOrientation, q, so);
    double s[3], r[9], sot[9], a[9];
    for (int i = 0; i < 3; ++i)
        s[i] = std::sqrt(std::fmax(q[4 * i], 0.0)); // q[4i]: diagonal
    // R = SO^-1 diag(1 / s) SO m; a zero scale drops its axis instead of dividing by 0.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = (s[i] > 0 ? so[3 * i + j] / s[i] : 0.0);
    transpose3d(so, sot);
    toD(m, a);
    qeMat3dMultiply(sot, r, r);
    qeMat3dMultiply(r, a, r);
    QeMat3 rm;
    store3(r, &rm);
    qeMat3toRotation(&rm, rotation);
    *scale = {float(s[0]), float(s[1]), float(s[2])};
}

void qeRTcenterTranslation(const QeRotateTrans *rt, const QeSFVec3f *center,
                           QeSFVec3f *translation) {
    const float *e = rt->r.m;
    const double x = center->x, y = center->y, z = center->z;
    *translation = {float(rt->t.x + x * e[0] + y * e[3] + z * e[6] - x),
                    float(rt->t.y + x * e[1] + y * e[4] + z * e[7] - y),
                    float(rt->t.z + x * e[2] + y * e[5] + z * e[8] - z)};
}
