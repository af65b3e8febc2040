// pmath.cpp: the transforms node parsers build from field values.
#include "pmath.h"

#include "qeassert.h"
#include "qert.h"

#include <cmath>

// Builds single transforms from field values into storage the caller owns. The translate, scale
// and 2D rotate makers reset the output to identity and then set one part, so earlier contents are
// lost and combining steps is left to the caller. Scale and rotation both occupy r, while
// translation goes in t.
void qePFmakeTranslateMatrix2(const QeSFVec2f *v, QeRT2 *out) {
    QE_ASSERT(v != nullptr && out != nullptr);
    qeRT2identity(out);
    out->t = *v;
}

void qePFmakeCenterMatrix2(const QeSFVec2f *v, QeRT2 *out) {
    qePFmakeTranslateMatrix2(v, out);
}

void qePFmakeRotateMatrix2(float angle, QeRT2 *out) {
    QE_ASSERT(out != nullptr);
    qeRT2identity(out);
    const float c = std::cos(angle), s = std::sin(angle);
    // The angle is in radians: a quarter turn gives roughly {0, 1, -1, 0}.
    out->r = {{c, s, -s, c}};
}

void qePFmakeScaleMatrix2(const QeSFVec2f *v, QeRT2 *out) {
    QE_ASSERT(v != nullptr && out != nullptr);
    qeRT2identity(out);
    out->r = {{v->x, 0, 0, v->y}};
}

void qePFmakeTranslateMatrix(const QeSFVec3f *v, QeRotateTrans *out) {
    QE_ASSERT(v != nullptr && out != nullptr);
    qeRTidentity(out);
    out->t = *v;
}

void qePFmakeScaleMatrix(const QeSFVec3f *v, QeRotateTrans *out) {
    QE_ASSERT(v != nullptr && out != nullptr);
    qeRTidentity(out);
    qeMat3diagonal(v->x, v->y, v->z, &out->r);
}

void qePFmakeRotateMatrix(const QeSFRotation *rotation, QeRotateTrans *out) {
    QE_ASSERT(rotation != nullptr && out != nullptr);
    // Normalises the axis and gives the identity for an axis of no length.
    qeGFconvQeSFRotationToQeRotateTrans(rotation, out);
}

void qePFmakeDirectionMatrix(const QeSFVec3f *d, QeRotateTrans *out) {
    QE_ASSERT(d != nullptr && out != nullptr);
    qeRTidentity(out);
    const double len = std::sqrt(double(d->x) * d->x + double(d->y) * d->y + double(d->z) * d->z);
    // A zero vector has no direction, so the identity stays.
    if (len == 0) return;
    const double x = d->x / len, y = d->y / len, z = d->z / len;
    const double h = std::sqrt(x * x + z * z);
    // A vertical direction would make the divisions by h below divide by zero, so only the sign of
    // y picks the turn.
    if (h == 0) {
        // A quarter turn as the single-precision value of pi/2.
        const double quarter = static_cast<float>(M_PI / 2);
        qeMat3fromEuler(y >= 0 ? quarter : -quarter, 0, 0, &out->r);
        return;
    }
    // The rows are orthonormal: the third is the negated unit direction and the first has no y
    // part. For d = (0, 0, -2), z is -1 and h is 1, which gives the identity.
    out->r = {{float(-z / h), 0, float(x / h),                 //
               float(-x * y / h), float(h), float(-y * z / h), //
               float(-x), float(-y), float(-z)}};
}

void qePFcopyVec3f(const QeSFVec3f *src, QeSFVec3f *dst) {
    QE_ASSERT(src != nullptr && dst != nullptr);
    *dst = *src;
}
