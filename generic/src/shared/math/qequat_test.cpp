// Tests of the quaternions: conversions, the order of products, the shorter
// arc of the interpolation and the matrices, checked against the row-vector
// rotation matrices of the transforms.
#include "qequat.h"
#include "qevec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Wide enough for the seven-digit literals in the tables: 0.7071068 is about 2e-8 away from
// sqrt(0.5).
constexpr double kTol = 1e-7;
constexpr double kPi = std::numbers::pi;
const double kH = std::sqrt(0.5); // sin and cos of 45 degrees

// Compares component by component, so q and -q count as different here; use expectSameRotation
// where either sign will do. A tol of 0 demands exact equality.
void expectQuat(const QeQuat &q, double x, double y, double z, double w, double tol = kTol) {
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
    EXPECT_NEAR(q.w, w, tol);
}

// q and -q are the same rotation.
void expectSameRotation(const QeQuat &q, const QeQuat &r, double tol = kTol) {
    // The sign of the 4-D dot product picks whichever of r and -r lies nearer to q. A NaN in q
    // leaves s at 1 and then fails the comparisons.
    const double s = q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w < 0 ? -1 : 1;
    expectQuat(q, s * r.x, s * r.y, s * r.z, s * r.w, tol);
}

// Reads the first three elements only, so four-element vectors can be passed and their last
// element needs a check of its own.
void expectVec(const double *v, const double *w, double tol = kTol) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(v[i], w[i], tol) << "component " << i;
}

// The axis need not have unit length; qeQuatFromRotation normalizes it.
QeQuat fromRotation(double x, double y, double z, double angle) {
    const double axis[3] = {x, y, z};
    QeQuat q;
    qeQuatFromRotation(&q, axis, angle);
    return q;
}

// The (1, 1, 1) row turns by 120 degrees: each vector component is sin(60) / sqrt(3) = 0.5 and w
// is cos(60) = 0.5. The 1e-6 axis has squared length 1e-12, under the 1e-11 limit, so it must act
// like a zero axis.
TEST(QuatFromRotation, UnitQuaternionOfAnyAxis) {
    struct Case {
        double axis[3], angle;
        QeQuat want;
    } cases[] = {
        {{0, 0, 2}, kPi / 2, {0, 0, 0.7071068, 0.7071068}},
        {{0, 0, 1}, kPi / 2, {0, 0, 0.7071068, 0.7071068}},
        {{1, 1, 1}, 2 * kPi / 3, {0.5, 0.5, 0.5, 0.5}},
        {{0, 0, 0}, 0, {0, 0, 0, 1}},
        {{0, 0, 0}, 1.0, {0, 0, 0, 1}},
        {{0, 0, 0}, 4.0, {0, 0, 0, -1}}, // cos 2.0 < 0
        {{1e-6, 0, 0}, 4.0, {0, 0, 0, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis[0] << " " << c.axis[2] << " " << c.angle);
        QeQuat q;
        qeQuatFromRotation(&q, c.axis, c.angle);
        expectQuat(q, c.want.x, c.want.y, c.want.z, c.want.w);
    }
}

TEST(QuatToRotation, AxisAngleAndClampedW) {
    double axis[3], angle;
    QeQuat id{0, 0, 0, 1};
    qeQuatToRotation(axis, &angle, &id);
    const double x[3] = {1, 0, 0};
    expectVec(axis, x);
    EXPECT_EQ(angle, 0);

    QeQuat over{0, 0, 0, 1.0000001};
    qeQuatToRotation(axis, &angle, &over);
    EXPECT_EQ(over.w, 1.0); // written back, so no NaN from acos
    EXPECT_EQ(angle, 0);

    // The axis goes in with length sqrt(1 + 4 + 9) = sqrt(14) and must come back as a unit vector.
    QeQuat q = fromRotation(1, -2, 3, 2.5);
    qeQuatToRotation(axis, &angle, &q);
    const double n = std::sqrt(14.0), want[3] = {1 / n, -2 / n, 3 / n};
    expectVec(axis, want);
    EXPECT_NEAR(angle, 2.5, kTol);
}

TEST(QuatMul, RightFactorActsFirst) {
    const QeQuat a = fromRotation(1, 0, 0, kPi / 2), b = fromRotation(0, 1, 0, kPi / 2);
    QeQuat ab;
    qeQuatMul(&ab, &a, &b);
    // With h = sqrt(0.5), a is (h, 0, 0, h) and b is (0, h, 0, h). The z component is the cross
    // product of x and y, h * h = 0.5; in the order b a it would be -0.5, so this line fixes the
    // order of the factors.
    expectQuat(ab, 0.5, 0.5, 0.5, 0.5);
    double axis[3], angle;
    qeQuatToRotation(axis, &angle, &ab);
    const double d = 1 / std::sqrt(3.0), diag[3] = {d, d, d};
    expectVec(axis, diag);
    EXPECT_NEAR(angle, 2 * kPi / 3, kTol);

    // Rotating by a b is rotating by b, then by a.
    const double v[4] = {0.3, -1.2, 2.0, 1.0};
    double byB[4], byBA[4], byAB[4];
    qeQuatRotateVec(byB, &b, v);
    qeQuatRotateVec(byBA, &a, byB);
    qeQuatRotateVec(byAB, &ab, v);
    expectVec(byAB, byBA);
}

TEST(QuatMul, ConjugateFormsAndInverse) {
    const QeQuat a = fromRotation(1, 2, 3, 0.7), b = fromRotation(-1, 0, 2, 2.1);
    QeQuat ca, cb;
    qeQuatConjugate(&ca, &a);
    qeQuatConjugate(&cb, &b);
    // left and right hold operands that are already conjugated, while fn gets the plain a and b.
    // qeQuatMul thus serves as the reference for the three combined forms.
    struct Case {
        const char *name;
        void (*fn)(QeQuat *, const QeQuat *, const QeQuat *);
        const QeQuat *left, *right;
    } cases[] = {
        {"a conj(b)", qeQuatMulConj, &a, &cb},
        {"conj(a) b", qeQuatConjMul, &ca, &b},
        {"conj(a) conj(b)", qeQuatConjMulConj, &ca, &cb},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QeQuat got, want;
        c.fn(&got, &a, &b);
        qeQuatMul(&want, c.left, c.right);
        expectQuat(got, want.x, want.y, want.z, want.w);
    }
    // Not a unit quaternion on purpose: |q|^2 is 14.25, so a mere conjugate would give w = 14.25
    // in the product instead of 1.
    QeQuat q{1, -2, 0.5, 3}, inv = q, one;
    ASSERT_EQ(qeQuatInvert(&inv), 0);
    qeQuatMul(&one, &q, &inv);
    expectQuat(one, 0, 0, 0, 1);
    QeQuat zero{0, 0, 0, 0};
    EXPECT_EQ(qeQuatInvert(&zero), -1);
    // Tolerance 0, because a refused inversion must leave its argument untouched.
    expectQuat(zero, 0, 0, 0, 0, 0);
}

TEST(QuatSlerp, ShorterArcAndSpins) {
    const QeQuat a = fromRotation(1, 2, 3, 0.7), id{0, 0, 0, 1};
    const QeQuat b = fromRotation(0, 0, 1, kPi / 2), minusA{-a.x, -a.y, -a.z, -a.w};
    const QeQuat minusB{-b.x, -b.y, -b.z, -b.w};
    // From id to b the quaternion angle is 45 degrees, half of the 90 degree rotation. One spin
    // adds 180, and t = 0.5 stops at 112.5 degrees, where w is already negative.
    const double t38 = 5 * kPi / 8; // half of 225 degrees
    struct Case {
        const char *name;
        const QeQuat *from, *to;
        double t;
        int spins;
        QeQuat want;
    } cases[] = {
        {"a to -a", &a, &minusA, 0.5, 0, a},
        {"start", &id, &b, 0, 0, id},
        {"end", &id, &b, 1, 0, b},
        {"middle", &id, &b, 0.5, 0, {0, 0, std::sin(kPi / 8), std::cos(kPi / 8)}},
        {"middle with a spin", &id, &b, 0.5, 1, {0, 0, std::sin(t38), std::cos(t38)}},
        {"to -b takes the short way", &id, &minusB, 0.5, 0, fromRotation(0, 0, 1, kPi / 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QeQuat q;
        qeQuatSlerp(&q, c.from, c.to, c.t, c.spins);
        // Signs matter here: the result must stay on the side of the start, so halfway from a to
        // -a gives a, and the way to -b gives the same quaternion as the way to b.
        expectQuat(q, c.want.x, c.want.y, c.want.z, c.want.w);
    }
}

TEST(QuatRotateVec, MatchesTheRowVectorMatrix) {
    // M(q) acting on columns is the transpose of the row-vector matrix.
    const QeSFVec3f axis{0.6f, 0, 0.8f};
    const double angle = 1.3;
    QeMat3 m;
    qeMat3fromAxisAngle(&axis, angle, &m);
    const QeQuat q = fromRotation(axis.x, axis.y, axis.z, angle);
    const QeSFVec3f p{1, -2, 0.5f};
    QeSFVec3f rowWay;
    qeVec3mulMat3(&m, &p, &rowWay);
    // The fourth component is 2 rather than 1 so that the check of out[3] shows it is carried
    // through, scaled by |q|^2 = 1.
    const double v[4] = {p.x, p.y, p.z, 2}, want[3] = {rowWay.x, rowWay.y, rowWay.z};
    double out[4], back[4];
    qeQuatRotateVec(out, &q, v);
    // Looser than kTol because the reference went through float vectors and a float matrix.
    expectVec(out, want, 1e-6);
    EXPECT_NEAR(out[3], 2, kTol);
    qeQuatRotateVecInverse(back, &q, out);
    expectVec(back, v, 1e-6);

    double mat[4][4];
    qeQuatToMatrix(mat, &q);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(mat[i][j], m.m[3 * j + i], 1e-6);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(mat[k][3] + mat[3][k], 0);
    EXPECT_EQ(mat[3][3], 1);
}

// In a half turn w is 0 and the rotation block is symmetric, so the differences of opposite
// off-diagonal elements vanish and cannot yield the axis. The rows near 180 degrees keep a small
// w, cos(85 degrees) = 0.087 for the first, that must survive.
TEST(MatrixToQuatTrans, RoundTripsEveryBranch) {
    struct Case {
        const char *name;
        QeQuat q;
    } cases[] = {
        {"identity", {0, 0, 0, 1}},
        {"generic", fromRotation(1, 2, 3, 2.0)},
        {"half turn about x", {1, 0, 0, 0}},
        {"half turn about y", {0, 1, 0, 0}},
        {"half turn about z", {0, 0, 1, 0}},
        {"half turn about x+y", {kH, kH, 0, 0}},
        // Dropping w here turned 170 degrees into 180.
        {"170 degrees about x", fromRotation(1, 0, 0, 170 * kPi / 180)},
        {"175 degrees about (0.2, -1, 0.3)", fromRotation(0.2, -1, 0.3, 175 * kPi / 180)},
        {"-178 degrees about z", fromRotation(0, 0, 1, -178 * kPi / 180)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double m[4][4];
        qeQuatToMatrix(m, &c.q);
        // The translation goes into the fourth column, as these matrices act on column vectors.
        // Three different values reveal swapped components.
        m[0][3] = 4;
        m[1][3] = -5;
        m[2][3] = 6;
        QeQuatTrans qt;
        qeMatrixToQuatTrans(&qt, m);
        // q and -q give the same matrix, so the sign cannot be recovered and only the rotation is
        // compared.
        expectSameRotation(qt.q, c.q, 1e-9);
        const double t[4] = {4, -5, 6, 0};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(qt.t[i], t[i]);
    }
}

TEST(Vec3d, NegateSelfReturnsItsArgument) {
    double v[3] = {1, -2, 0};
    // Compares pointers: the function must return the array it was given.
    EXPECT_EQ(qeVec3dNegateSelf(v), v);
    EXPECT_EQ(v[0], -1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 0);
}

} // namespace
