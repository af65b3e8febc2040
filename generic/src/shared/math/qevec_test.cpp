// Tests of the vector and matrix helpers: the row-vector convention, the
// order of the three-angle rotations and SFRotation values of any axis length.
#include "qert.h"
#include "qevec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kTol = 1e-6;
constexpr double kPi = std::numbers::pi;

void expectVec3(const QeSFVec3f &v, double x, double y, double z, double tol = kTol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void expectMat3(const QeMat3 &a, const QeMat3 &b, double tol = kTol) {
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(a.m[k], b.m[k], tol) << "element " << k;
}

// Rows of unit length, at right angles, and no reflection.
void expectRotationMatrix(const QeMat3 &m) {
    // Element (i, j) of m m^T is the dot product of rows i and j, so comparing it with the
    // identity checks unit lengths and right angles at once.
    QeMat3 t, p, id;
    qeMat3transpose(&m, &t);
    qeMat3multiply(&t, &m, &p); // m m^T
    qeMat3identity(&id);
    expectMat3(p, id);
    // Needed beside the product test: the mirror diag(-1, 1, 1) passes that one too, and just the
    // determinant of -1 gives it away.
    float det;
    qeMat3determinant(&m, &det);
    EXPECT_NEAR(det, 1.0, kTol);
}

// p is passed by value, so the in-place form changes a copy and the caller's point stays as it is.
QeSFVec3f through(const QeMat3 &m, QeSFVec3f p) {
    qeVec3mulMat3Self(&m, &p);
    return p;
}

TEST(Vec, ArithmeticAndDoublePrecisionDot) {
    QeSFVec3f a{1, 2, 3}, b{4, -5, 6}, out;
    qeVec3add(&a, &b, &out);
    expectVec3(out, 5, -3, 9);
    qeVec3addTo(&a, &b);
    expectVec3(b, 5, -3, 9);
    qeVec3negateSelf(&b);
    expectVec3(b, -5, 3, -9);
    // 4096^2 - 1 is not a float; the dot product keeps it.
    QeSFVec3f p{4096, 1, 0}, q{4096, -1, 0};
    EXPECT_EQ(qeVec3dot(&p, &q), 16777215.0);
    QeSFVec2f u{4096, 1}, v{4096, -1};
    EXPECT_EQ(qeVec2dot(&u, &v), 16777215.0);
}

TEST(Vec, NormalizeRefusesTinyAndNull) {
    struct Case {
        QeSFVec3f in;
        int result;
        QeSFVec3f out;
    } cases[] = {
        {{3, 0, 4}, 0, {0.6f, 0, 0.8f}},    // unit
        {{0, 0, 1e-7f}, -1, {0, 0, 1e-7f}}, // too short
        {{0, 0, 1e-6f}, -1, {0, 0, 1e-6f}}, // "at most" 1e-6
        {{0, 2e-6f, 0}, 0, {0, 1, 0}},      // just long enough
        {{0, 0, 0}, -1, {0, 0, 0}},         // none
        {{NAN, 0, 0}, -1, {NAN, 0, 0}},     // no number
    };
    for (const Case &c : cases) {
        // Works on a copy so that the original remains for comparison. A refused vector must be
        // unchanged byte for byte; a comparison of numbers would fail for the NaN case even when
        // nothing was written.
        QeSFVec3f v = c.in;
        EXPECT_EQ(qeVec3normalize(&v), c.result) << c.in.x << " " << c.in.y << " " << c.in.z;
        if (c.result == 0)
            expectVec3(v, c.out.x, c.out.y, c.out.z);
        else
            EXPECT_EQ(std::memcmp(&v, &c.in, sizeof v), 0);
    }
    EXPECT_EQ(qeVec3normalize(nullptr), -1);
}

TEST(Vec, PointsAreRowVectors) {
    QeSFVec3f z{0, 0, 1};
    QeMat3 m;
    qeMat3fromAxisAngle(&z, kPi / 2, &m);
    expectVec3(through(m, {1, 0, 0}), 0, 1, 0); // right-handed quarter turn
    // The quarter turn comes before the shift: (0, 1, 0) turns to (-1, 0, 0) and ends at (9, 20,
    // 30), while the origin shows the translation alone.
    QeRotateTrans rt{m, {10, 20, 30}};
    QeSFVec3f pts[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    qeRTtransformPoints(3, &rt, pts, pts); // in place
    expectVec3(pts[0], 10, 21, 30);
    expectVec3(pts[1], 9, 20, 30);
    expectVec3(pts[2], 10, 20, 30);

    QeRT2 rt2{{{0, 1, -1, 0}}, {0.5f, 0}}; // quarter turn, then shift
    QeSFVec2f uv[2] = {{1, 0}, {0, 2}}, res[2];
    // Separate arrays here, in place above. (0, 2) turns to (-2, 0) and the shift makes it (-1.5,
    // 0).
    qeRT2transformPoints(2, &rt2, uv, res);
    EXPECT_NEAR(res[0].x, 0.5, kTol);
    EXPECT_NEAR(res[0].y, 1, kTol);
    EXPECT_NEAR(res[1].x, -1.5, kTol);
    EXPECT_NEAR(res[1].y, 0, kTol);
}

TEST(Vec, EulerFormsApplyTheirRotationsInOrder) {
    // Three different angles, one of them negative, so that a swapped order, a swapped angle or a
    // wrong sign changes the matrix.
    const double ax = 0.3, ay = -0.7, az = 1.1;
    QeSFVec3f x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    QeMat3 rx, ry, rz;
    qeMat3fromAxisAngle(&x, ax, &rx);
    qeMat3fromAxisAngle(&y, ay, &ry);
    qeMat3fromAxisAngle(&z, az, &rz);
    // "first then second then third" = first x second x third for row vectors.
    auto chain = [](const QeMat3 &f, const QeMat3 &s, const QeMat3 &t) {
        // qeMat3composeInto applies its first argument after what m holds, so m grows in the order
        // f, s, t.
        QeMat3 m = f;
        qeMat3composeInto(&s, &m);
        qeMat3composeInto(&t, &m);
        return m;
    };
    struct Case {
        const char *name;
        // The four functions share this signature and take the angles as x, y, z whatever their
        // order of application, so one call serves them all.
        void (*fn)(double, double, double, QeMat3 *);
        QeMat3 expected;
    } cases[] = {
        {"XYZ", qeMat3fromEuler, chain(rx, ry, rz)},
        {"ZYX", qeMat3fromEulerZYX, chain(rz, ry, rx)},
        {"YXZ", qeMat3fromEulerYXZ, chain(ry, rx, rz)},
        {"ZXY", qeMat3fromEulerZXY, chain(rz, rx, ry)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QeMat3 m;
        c.fn(ax, ay, az, &m);
        expectMat3(m, c.expected);
    }
    QeMat3 m;
    qeMat3fromEuler(ax, ay, az, &m);
    // Row 0 of Rx is (1, 0, 0), so row 0 of Rx Ry is (cos ay, 0, -sin ay), and Rz leaves the third
    // column alone. The expected value is thus -sin(-0.7), about 0.644.
    EXPECT_NEAR(m.m[2], -std::sin(ay), kTol);
    qeMat3fromEuler(kPi / 2, 0, 0, &m);
    expectVec3(through(m, {0, 1, 0}), 0, 0, 1);
}

TEST(Vec, DoubleProductIsRowByColumnEvenInPlace) {
    // Small integers are exact in double, so the products can be compared with EXPECT_EQ. Row (1,
    // 2, 3) times b gives (3, 1, 2).
    const double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    const double b[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0}; // cycles the columns
    const double ab[9] = {3, 1, 2, 6, 4, 5, 10, 7, 8};
    const double ba[9] = {4, 5, 6, 7, 8, 10, 1, 2, 3}; // cycles the rows instead
    double out[9];
    qeMat3dMultiply(a, b, out);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(out[k], ab[k]) << "element " << k;
    // Callers chain products in place: out as the left and as the right operand.
    double left[9], right[9];
    std::memcpy(left, a, sizeof a);
    std::memcpy(right, a, sizeof a);
    // Writing elements too early would show here: left[0] becomes 3, and element 1, which needs
    // the old left[0] of 1, would then come out as 3 instead of 1.
    qeMat3dMultiply(left, b, left);
    qeMat3dMultiply(b, right, right);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(left[k], ab[k]) << "element " << k;
        EXPECT_EQ(right[k], ba[k]) << "element " << k;
    }
}

TEST(Vec, SFRotationOfAnyAxisLengthIsARotation) {
    struct Case {
        QeSFRotation rot;
        QeSFVec3f unitAxis; // what the axis means
    } cases[] = {
        {{0, 0, 1, float(kPi / 2)}, {0, 0, 1}},
        {{0, 0, -1, float(kPi / 2)}, {0, 0, -1}},
        {{0, 1, 1, 0.5f}, {0, float(std::sqrt(0.5)), float(std::sqrt(0.5))}},
        {{0, 0, 2, float(kPi / 2)}, {0, 0, 1}}, // |z| > 1 gave NaN once
        {{3, -4, 12, 2.0f}, {3 / 13.f, -4 / 13.f, 12 / 13.f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rot.x << " " << c.rot.y << " " << c.rot.z);
        QeRotateTrans rt;
        // Nonzero beforehand, to prove that the conversion sets the translation itself.
        rt.t = {7, 7, 7};
        qeGFconvQeSFRotationToQeRotateTrans(&c.rot, &rt);
        expectRotationMatrix(rt.r);
        expectVec3(rt.t, 0, 0, 0);
        QeMat3 ref;
        // The reference takes the axis already at unit length: (3, -4, 12) has length 13, hence
        // the thirteenths in the table.
        qeMat3fromAxisAngle(&c.unitAxis, c.rot.angle, &ref);
        expectMat3(rt.r, ref);
    }
    QeRotateTrans rt;
    QeSFRotation minusZ{0, 0, -1, float(kPi / 2)};
    qeGFconvQeSFRotationToQeRotateTrans(&minusZ, &rt);
    // A quarter turn about -z runs the other way round and takes x to -y.
    expectVec3(through(rt.r, {1, 0, 0}), 0, -1, 0);
}

TEST(Vec, SFRotationWithoutAxisIsTheIdentity) {
    // An axis of zero, one of 5e-7, below the limit of 1e-6, and one with a NaN. The angles are
    // nonzero, so the identity can come just from the refusal of the axis.
    const QeSFRotation none[] = {{0, 0, 0, 1.3f}, {0, 0, 5e-7f, 1.0f}, {NAN, 0, 1, 1.0f}};
    QeMat3 id;
    qeMat3identity(&id);
    for (const QeSFRotation &r : none) {
        QeRotateTrans rt;
        qeGFconvQeSFRotationToQeRotateTrans(&r, &rt);
        // Tolerance 0, because the identity is written directly and not computed from sines and
        // cosines.
        expectMat3(rt.r, id, 0);
        expectVec3(rt.t, 0, 0, 0, 0);
    }
}

} // namespace
