// qevec.cpp: vector arithmetic, points through transforms and rotation
// matrices. Everything is summed in double and rounded once on store, so a
// point pushed through a transform loses no more than one rounding.
#include "qevec.h"

#include <cassert>
#include <cmath>

namespace {

// Lengths at or below this carry no usable direction.
constexpr double kMinLength = 1e-6f;

// The one step at which a matrix worked out in double is rounded to float. d holds nine elements,
// row by row.
void store3(const double *d, QeMat3 *out) {
    for (int k = 0; k < 9; ++k)
        out->m[k] = static_cast<float>(d[k]);
}

// The elementary rotations of row vectors, each right-handed by its angle.
void rotX(double a, double *m) {
    const double c = std::cos(a), s = std::sin(a);
    // Row 1 is the image of the y axis: at a quarter turn it is (0, 0, 1), so y goes to z.
    const double r[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    for (int k = 0; k < 9; ++k)
        m[k] = r[k];
}

void rotY(double b, double *m) {
    const double c = std::cos(b), s = std::sin(b);
    // The minus sign sits in row 0, not in row 2, because a right-handed turn about y takes z to x
    // and x to -z.
    const double r[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    for (int k = 0; k < 9; ++k)
        m[k] = r[k];
}

void rotZ(double c0, double *m) {
    const double c = std::cos(c0), s = std::sin(c0);
    // Row 0 is the image of the x axis: at a quarter turn it is (0, 1, 0), so x goes to y.
    const double r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        m[k] = r[k];
}

// out = first then second then third.
void euler(void (*first)(double, double *), double a1, void (*second)(double, double *), double a2,
           void (*third)(double, double *), double a3, QeMat3 *out) {
    double m1[9], m2[9], m3[9];
    first(a1, m1);
    second(a2, m2);
    third(a3, m3);
    // For row vectors the left factor acts first, so each later rotation is multiplied on the
    // right. Writing into m1 works because qeMat3dMultiply finishes its result in a local array.
    qeMat3dMultiply(m1, m2, m1);
    qeMat3dMultiply(m1, m3, m1);
    store3(m1, out);
}

// The rotation matrix of a unit axis (x, y, z) and an angle, in double.
void axisAngle(double x, double y, double z, double angle, double *m) {
    // The layout is for row vectors, the transpose of the usual column form, hence the plus sign
    // of z * st in m[1]. The axis must be unit: (0, 0, 2) with a quarter turn would give m[8] = 4
    // instead of 1.
    const double ct = std::cos(angle), st = std::sin(angle), v = 1.0 - ct;
    m[0] = x * x * v + ct;
    m[1] = x * y * v + z * st;
    m[2] = x * z * v - y * st;
    m[3] = x * y * v - z * st;
    m[4] = y * y * v + ct;
    m[5] = y * z * v + x * st;
    m[6] = x * z * v + y * st;
    m[7] = y * z * v - x * st;
    m[8] = z * z * v + ct;
}

} // namespace

void qeVec3add(const QeSFVec3f *a, const QeSFVec3f *b, QeSFVec3f *out) {
    *out = {a->x + b->x, a->y + b->y, a->z + b->z};
}

void qeVec2add(const QeSFVec2f *a, const QeSFVec2f *b, QeSFVec2f *out) {
    *out = {a->x + b->x, a->y + b->y};
}

void qeVec3addTo(const QeSFVec3f *a, QeSFVec3f *b) {
    // b is both input and output: the new value is built in full before it is assigned.
    qeVec3add(a, b, b);
}
void qeVec2addTo(const QeSFVec2f *a, QeSFVec2f *b) {
    qeVec2add(a, b, b);
}
void qeVec3negate(const QeSFVec3f *a, QeSFVec3f *out) {
    *out = {-a->x, -a->y, -a->z};
}
void qeVec2negate(const QeSFVec2f *a, QeSFVec2f *out) {
    *out = {-a->x, -a->y};
}
void qeVec3negateSelf(QeSFVec3f *a) {
    qeVec3negate(a, a);
}
void qeVec2negateSelf(QeSFVec2f *a) {
    qeVec2negate(a, a);
}

// A product of two floats needs at most 48 significant bits, so it is exact in double and just the
// sums can round. Squares of large floats do not overflow either: 1e30 squared would not fit a
// float.
double qeVec3dot(const QeSFVec3f *a, const QeSFVec3f *b) {
    return double(a->x) * b->x + double(a->y) * b->y + double(a->z) * b->z;
}

double qeVec2dot(const QeSFVec2f *a, const QeSFVec2f *b) {
    return double(a->x) * b->x + double(a->y) * b->y;
}

void qeVec3zero(QeSFVec3f *v) {
    *v = {0, 0, 0};
}
void qeVec2zero(QeSFVec2f *v) {
    *v = {0, 0};
}

int qeVec3normalize(QeSFVec3f *v) {
    if (!v) return -1;
    const double len = std::sqrt(qeVec3dot(v, v));
    // The limit is the float nearest 1e-6, widened, so a vector (0, 0, 1e-6f) has exactly this
    // length and is refused. v has not been written yet at this point.
    if (!(len > kMinLength)) return -1; // also refuses NaN
    *v = {float(v->x / len), float(v->y / len), float(v->z / len)};
    return 0;
}

// Each result component pairs the vector with a column of m, which is what a row vector times a
// matrix means.
void qeVec3mulMat3(const QeMat3 *m, const QeSFVec3f *v, QeSFVec3f *out) {
    const float *e = m->m;
    const double x = v->x, y = v->y, z = v->z;
    *out = {float(x * e[0] + y * e[3] + z * e[6]), float(x * e[1] + y * e[4] + z * e[7]),
            float(x * e[2] + y * e[5] + z * e[8])};
}

void qeVec2mulMat2(const QeMat2 *m, const QeSFVec2f *v, QeSFVec2f *out) {
    const float *e = m->m;
    const double x = v->x, y = v->y;
    *out = {float(x * e[0] + y * e[2]), float(x * e[1] + y * e[3])};
}

void qeVec3mulMat3Self(const QeMat3 *m, QeSFVec3f *v) {
    qeVec3mulMat3(m, v, v);
}
void qeVec2mulMat2Self(const QeMat2 *m, QeSFVec2f *v) {
    qeVec2mulMat2(m, v, v);
}

void qeRTtransformPoint(const QeRotateTrans *rt, const QeSFVec3f *p, QeSFVec3f *out) {
    const float *e = rt->r.m;
    // The translation joins the double sum before the rounding. With x = 97, e[0] = 172961 and t.x
    // = -16777216 the result is 1; rounding the product 16777217 to float first would give 0.
    const double x = p->x, y = p->y, z = p->z;
    *out = {float(x * e[0] + y * e[3] + z * e[6] + rt->t.x),
            float(x * e[1] + y * e[4] + z * e[7] + rt->t.y),
            float(x * e[2] + y * e[5] + z * e[8] + rt->t.z)};
}

void qeRT2transformPoint(const QeRT2 *rt2, const QeSFVec2f *p, QeSFVec2f *out) {
    const float *e = rt2->r.m;
    const double x = p->x, y = p->y;
    *out = {float(x * e[0] + y * e[2] + rt2->t.x), float(x * e[1] + y * e[3] + rt2->t.y)};
}

void qeRTtransformPointSelf(const QeRotateTrans *rt, QeSFVec3f *p) {
    qeRTtransformPoint(rt, p, p);
}
void qeRT2transformPointSelf(const QeRT2 *rt2, QeSFVec2f *p) {
    qeRT2transformPoint(rt2, p, p);
}

// Point i is finished before point i + 1 is read, so in and out may be the same array. They must
// not overlap with an offset: with out = in + 1 the first result would replace the second input.
// For n of 0 or less nothing is written.
void qeRTtransformPoints(int n, const QeRotateTrans *rt, const QeSFVec3f *in, QeSFVec3f *out) {
    for (int i = 0; i < n; ++i)
        qeRTtransformPoint(rt, &in[i], &out[i]);
}

void qeRT2transformPoints(int n, const QeRT2 *rt2, const QeSFVec2f *in, QeSFVec2f *out) {
    for (int i = 0; i < n; ++i)
        qeRT2transformPoint(rt2, &in[i], &out[i]);
}

void qeMat3diagonal(float sx, float sy, float sz, QeMat3 *out) {
    *out = {{sx, 0, 0, 0, sy, 0, 0, 0, sz}};
}

// The axis is used as given, without normalising; qeGFconvQeSFRotationToQeRotateTrans is the form
// for axes of other lengths.
void qeMat3fromAxisAngle(const QeSFVec3f *axis, double angle, QeMat3 *out) {
    double m[9];
    axisAngle(axis->x, axis->y, axis->z, angle, m);
    store3(m, out);
}

void qeMat3fromEuler(double ax, double ay, double az, QeMat3 *out) {
    euler(rotX, ax, rotY, ay, rotZ, az, out);
}

// The parameters stay in the order x, y, z; each angle is paired with its own rotation in the
// call, and the order of the pairs is the order of application.
void qeMat3fromEulerZYX(double ax, double ay, double az, QeMat3 *out) {
    euler(rotZ, az, rotY, ay, rotX, ax, out);
}

void qeMat3fromEulerYXZ(double ax, double ay, double az, QeMat3 *out) {
    euler(rotY, ay, rotX, ax, rotZ, az, out);
}

void qeMat3fromEulerZXY(double ax, double ay, double az, QeMat3 *out) {
    euler(rotZ, az, rotX, ax, rotY, ay, out);
}

void qeMat3dMultiply(const double *a, const double *b, double *out) {
    double r[9]; // complete before out is written: out may be a or b
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    for (int k = 0; k < 9; ++k)
        out[k] = r[k];
}

void qeGFconvQeSFRotationToQeRotateTrans(const QeSFRotation *rotation, QeRotateTrans *out) {
    assert(rotation != nullptr && out != nullptr);
    // Set before the axis is tested, so the early return leaves a complete transform as well.
    out->t = {0, 0, 0};
    const double x = rotation->x, y = rotation->y, z = rotation->z;
    const double len = std::sqrt(x * x + y * y + z * z);
    // Written as a negated comparison because a NaN length compares false and so takes this
    // branch, together with zero and very short axes.
    if (!(len > kMinLength)) {
        // No axis, no rotation: better the identity than a matrix of NaN.
        out->r = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        return;
    }
    double m[9];
    // The division is in double, so (0, 1, 1) becomes about (0, 0.70711, 0.70711) without a
    // rounding to float in between.
    axisAngle(x / len, y / len, z / len, rotation->angle, m);
    store3(m, &out->r);
}
