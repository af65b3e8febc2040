// Tests of the transform algebra: the order of compositions, inverses of
// regular and singular matrices, and the way back from a matrix to Transform
// field values.
#include "qert.h"
#include "qevec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Absolute, so it suits values of a few units: floats between 4 and 8 lie about 4.8e-7 apart,
// which leaves room for some twenty such steps.
constexpr double kTol = 1e-5;
constexpr float kPi = std::numbers::pi_v<float>;

void expectVec3(const QeSFVec3f &v, double x, double y, double z, double tol = kTol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Compares the axis and the angle number by number. The same turn written with the opposite axis
// and angle would fail, so this suits cases whose form is fixed; where the sign is open, the tests
// rebuild the matrix instead.
void expectRotation(const QeSFRotation &r, double x, double y, double z, double angle,
                    double tol = kTol) {
    EXPECT_NEAR(r.x, x, tol);
    EXPECT_NEAR(r.y, y, tol);
    EXPECT_NEAR(r.z, z, tol);
    EXPECT_NEAR(r.angle, angle, tol);
}

// A tolerance of 0 asks for equal values: 0 and -0 still match, while a NaN fails under any
// tolerance.
void expectMat3(const QeMat3 &a, const QeMat3 &b, double tol = kTol) {
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(a.m[k], b.m[k], tol) << "element " << k;
}

void expectRT(const QeRotateTrans &a, const QeRotateTrans &b, double tol = kTol) {
    expectMat3(a.r, b.r, tol);
    expectVec3(a.t, b.t.x, b.t.y, b.t.z, tol);
}

void expectFinite(const float *v, int n) {
    for (int k = 0; k < n; ++k)
        EXPECT_TRUE(std::isfinite(v[k])) << "element " << k;
}

QeRotateTrans translate(float x, float y, float z) {
    QeRotateTrans rt;
    QeSFVec3f t{x, y, z};
    qeRTfromTranslation(&t, &rt);
    return rt;
}

QeRotateTrans scale(float x, float y, float z) {
    QeRotateTrans rt;
    QeSFVec3f s{x, y, z};
    qeRTfromScale(&s, &rt);
    return rt;
}

// The axis may have any length above the limit of the conversion, which normalises it; the
// translation of the result is 0.
QeRotateTrans rotate(QeSFRotation r) {
    QeRotateTrans rt;
    qeGFconvQeSFRotationToQeRotateTrans(&r, &rt);
    return rt;
}

QeMat3 rotationMatrix(QeSFRotation r) {
    return rotate(r).r;
}

// EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
// function that returns one. A singular argument is reported as a failure and the test runs on.
QeRotateTrans inverse(const QeRotateTrans &rt) {
    QeRotateTrans inv;
    EXPECT_EQ(qeRTinvert(&rt, &inv), 0);
    return inv;
}

// The transform of Transform fields: -center, scaleOrientation^-1, scale,
// scaleOrientation, rotation, +center, translation, each applied after the last.
QeRotateTrans fromFields(QeSFVec3f tr, QeSFRotation rot, QeSFVec3f sc, QeSFRotation so,
                         QeSFVec3f center) {
    QeRotateTrans rt = translate(-center.x, -center.y, -center.z);
    // The point at the center shows the effect of the order: it moves to the origin, stays there
    // through the scale and the rotations, and returns to the center before the translation. With
    // center (0.5, 0, 0) and translation (1, 2, 3) it ends at (1.5, 2, 3).
    const QeRotateTrans steps[] = {inverse(rotate(so)),
                                   scale(sc.x, sc.y, sc.z),
                                   rotate(so),
                                   rotate(rot),
                                   translate(center.x, center.y, center.z),
                                   translate(tr.x, tr.y, tr.z)};
    // qeRTcomposeInto applies s after what rt holds, so the order of the array is the order of
    // application.
    for (const QeRotateTrans &s : steps)
        qeRTcomposeInto(&s, &rt);
    return rt;
}

QeSFVec3f through(const QeRotateTrans &rt, QeSFVec3f p) {
    qeRTtransformPointSelf(&rt, &p);
    return p;
}

// A transform with rotation, non-uniform scale and translation.
const QeRotateTrans kA = [] {
    QeRotateTrans rt = scale(2, 0.5f, 3);
    const QeRotateTrans r = rotate({1, 2, 3, 0.9f}), t = translate(1, -2, 0.5f);
    qeRTcomposeInto(&r, &rt);
    qeRTcomposeInto(&t, &rt);
    return rt;
}();
// Rotation and translation without a scale, so in products with kA the scales come from kA alone.
const QeRotateTrans kB = [] {
    QeRotateTrans rt = rotate({0, 1, 0, -0.4f});
    const QeRotateTrans t = translate(3, 0, -1);
    qeRTcomposeInto(&t, &rt);
    return rt;
}();

// The shift and the doubling do not commute, which makes the order visible. Doubling first takes
// (1, 1, 1) to (2, 2, 2) and then to (3, 2, 2); shifting first gives (2, 1, 1) and then (4, 2, 2).
TEST(RTcompose, ArgumentOrder) {
    const QeRotateTrans a = translate(1, 0, 0), b = scale(2, 2, 2);
    // Both in-place forms start from b, so they differ just in the side on which a joins: after it
    // for Into, before it for From.
    QeRotateTrans out, into = b, from = b;
    qeRTcompose(&a, &b, &out); // b then a
    qeRTcomposeInto(&a, &into);
    qeRTcomposeFrom(&a, &from); // a then b
    expectVec3(through(out, {1, 1, 1}), 3, 2, 2);
    expectVec3(through(into, {1, 1, 1}), 3, 2, 2);
    expectVec3(through(from, {1, 1, 1}), 4, 2, 2);

    const QeRT2 a2{{{1, 0, 0, 1}}, {1, 0}}, b2{{{2, 0, 0, 2}}, {0, 0}};
    QeRT2 out2, into2 = b2, from2 = b2;
    qeRT2compose(&a2, &b2, &out2);
    qeRT2composeInto(&a2, &into2);
    qeRT2composeFrom(&a2, &from2);
    const QeSFVec2f p{1, 1};
    QeSFVec2f q;
    qeRT2transformPoint(&out2, &p, &q);
    EXPECT_NEAR(q.x, 3, kTol);
    EXPECT_NEAR(q.y, 2, kTol);
    qeRT2transformPoint(&into2, &p, &q);
    EXPECT_NEAR(q.x, 3, kTol);
    qeRT2transformPoint(&from2, &p, &q);
    EXPECT_NEAR(q.x, 4, kTol);
    EXPECT_NEAR(q.y, 2, kTol);
}

TEST(RTcompose, EqualsApplyingOneAfterTheOther) {
    QeRotateTrans out;
    // The second argument acts first, so the expected point goes through kB and then through kA.
    qeRTcompose(&kA, &kB, &out);
    for (QeSFVec3f p : {QeSFVec3f{0, 0, 0}, QeSFVec3f{1, 2, 3}, QeSFVec3f{-4, 0.5f, 2}}) {
        const QeSFVec3f want = through(kA, through(kB, p));
        expectVec3(through(out, p), want.x, want.y, want.z);
    }
    QeMat3 m;
    qeMat3multiply(&kA.r, &kB.r, &m); // b's rows times a's columns: b first
    QeSFVec3f p{1, 2, 3}, viaB, viaBA, viaM;
    // From here on just the 3x3 parts take part; the translations of kA and kB play no role.
    qeVec3mulMat3(&kB.r, &p, &viaB);
    qeVec3mulMat3(&kA.r, &viaB, &viaBA);
    qeVec3mulMat3(&m, &p, &viaM);
    expectVec3(viaM, viaBA.x, viaBA.y, viaBA.z);

    // The same in two dimensions, with parts that do not commute: a quarter
    // turn and shift, after a stretch along x and a shift.
    const QeRT2 a2{{{0, 1, -1, 0}}, {1, 0}}, b2{{{3, 0, 0, 1}}, {0, 2}};
    // into2 starts as the earlier step and from2 as the later one, so the three forms must all
    // give b2 then a2. For (1, 0), b2 gives (3, 2) and a2 turns and shifts that to (-1, 3); the
    // opposite order would give (3, 3).
    QeRT2 out2, into2 = b2, from2 = a2;
    qeRT2compose(&a2, &b2, &out2);
    qeRT2composeInto(&a2, &into2);
    qeRT2composeFrom(&b2, &from2);
    const auto through2 = [](const QeRT2 &rt, QeSFVec2f q) {
        QeSFVec2f r;
        qeRT2transformPoint(&rt, &q, &r);
        return r;
    };
    for (QeSFVec2f q : {QeSFVec2f{0, 0}, QeSFVec2f{1, 0}, QeSFVec2f{-2, 0.5f}}) {
        const QeSFVec2f want = through2(a2, through2(b2, q));
        for (const QeRT2 &rt : {out2, into2, from2}) {
            const QeSFVec2f got = through2(rt, q);
            EXPECT_NEAR(got.x, want.x, kTol);
            EXPECT_NEAR(got.y, want.y, kTol);
        }
    }
    QeMat2 m2, in2 = b2.r, fr2 = a2.r;
    qeMat2multiply(&a2.r, &b2.r, &m2); // b first, as in three dimensions
    qeMat2composeInto(&a2.r, &in2);
    qeMat2composeFrom(&b2.r, &fr2);
    for (const QeMat2 &mm : {m2, in2, fr2}) {
        QeSFVec2f viaMM;
        const QeSFVec2f q{1, 2};
        qeVec2mulMat2(&mm, &q, &viaMM);
        // Zero translations turn the 2x2 parts into transforms, so the lambda can serve as the
        // reference: (1, 2) is stretched to (3, 2) and turned to (-2, 3).
        const QeSFVec2f want = through2({a2.r, {0, 0}}, through2({b2.r, {0, 0}}, q));
        EXPECT_NEAR(viaMM.x, want.x, kTol);
        EXPECT_NEAR(viaMM.y, want.y, kTol);
    }
}

TEST(RTcompose, RotationOnlyDropsTheScales) {
    QeRotateTrans full, out, into = kB, from = kA;
    qeRTcompose(&kA, &kB, &full);
    qeRTcomposeRotationOnly(&kA, &kB, &out);
    qeRTcomposeRotationOnlyInto(&kA, &into);
    // The target is the first argument here, unlike qeRTcomposeFrom, where it is the second. from
    // holds kA and kB is applied before it, so the result must match the other two forms.
    qeRTcomposeRotationOnlyFrom(&from, &kB);
    QeMat3 want = rotationMatrix({0, 1, 0, -0.4f}); // kB's rotation, then kA's
    const QeMat3 ra = rotationMatrix({1, 2, 3, 0.9f});
    qeMat3composeInto(&ra, &want);
    expectMat3(out.r, want);
    // The scales are dropped from the matrix alone. The translation of kB still passes through the
    // scaled matrix of kA, so it must equal that of the full product.
    expectVec3(out.t, full.t.x, full.t.y, full.t.z);
    // Tolerance 0: the in-place forms must give the same numbers as the form with a separate
    // output.
    expectRT(into, out, 0);
    expectRT(from, out, 0);

    const QeRotateTrans flat = scale(0, 1, 1); // a hidden object: no NaN from its zero row
    qeRTcomposeRotationOnly(&kA, &flat, &out);
    expectFinite(out.r.m, 9);
}

TEST(RTinvert, UndoesTheTransform) {
    const QeRotateTrans rigid = [] {
        QeRotateTrans rt = rotate({0, 0, 1, 1.2f});
        const QeRotateTrans t = translate(5, -1, 2);
        qeRTcomposeInto(&t, &rt);
        return rt;
    }();
    QeRotateTrans id;
    qeRTidentity(&id);
    // The uniform scale of 1e-3 has a determinant of just 1e-9 and is still regular. It guards
    // against a singularity test that compares the determinant with a fixed small number and
    // ignores the size of the elements.
    for (const QeRotateTrans &rt : {rigid, kA, kB, scale(1e-3f, 1e-3f, 1e-3f)}) {
        QeRotateTrans inv, both, self = rt;
        ASSERT_EQ(qeRTinvert(&rt, &inv), 0);
        // rt acts first and its inverse second, so the product must be the identity, translation
        // included.
        qeRTcompose(&inv, &rt, &both);
        expectRT(both, id);
        ASSERT_EQ(qeRTinvertSelf(&self), 0);
        expectRT(self, inv, 0);
    }
    // The determinant is 0 * 0 - 2 * (-3) = 6, so the matrix is regular. Here the inverse is
    // applied first and rt2 second, the other side from the check in three dimensions.
    const QeRT2 rt2{{{0, 2, -3, 0}}, {1, 4}};
    QeRT2 inv2, both2, self2 = rt2;
    ASSERT_EQ(qeRT2invert(&rt2, &inv2), 0);
    qeRT2compose(&rt2, &inv2, &both2);
    const float got2[6] = {both2.r.m[0], both2.r.m[1], both2.r.m[2],
                           both2.r.m[3], both2.t.x,    both2.t.y};
    const float want2[6] = {1, 0, 0, 1, 0, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(got2[k], want2[k], kTol);
    ASSERT_EQ(qeRT2invertSelf(&self2), 0);
    // Compares bytes, so even a 0 against a -0 would count as a difference between the two forms.
    EXPECT_EQ(std::memcmp(&self2, &inv2, sizeof self2), 0);
}

// A scale of 0 along a tilted axis: singular, yet rounding leaves a tiny
// determinant, which is the case a plain zero test misses.
QeMat3 flattenedAlongTiltedAxis() {
    // The scale of 0 lies along the z axis tilted by the orientation, so no row or column need be
    // plainly zero. The later rotation about y does not restore the lost dimension.
    QeRotateTrans rt =
        fromFields({0, 0, 0}, {0, 1, 0, 0.3f}, {1, 1, 0}, {1, 1, 1, 0.7f}, {0, 0, 0});
    return rt.r;
}

// Each matrix goes through the copying, the in-place and the transform form, which must agree on
// -1 and the identity. In the case of 1e-39 the matrix is regular in exact arithmetic, but its
// inverse would need 1e39, beyond the float maximum of about 3.4e38.
TEST(RTinvert, SingularGivesIdentityAndMinusOne) {
    struct Case {
        const char *name;
        QeMat3 m;
    } cases[] = {
        {"zero", {{0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"zero scale x", {{0, 0, 0, 0, 1, 0, 0, 0, 1}}},
        {"equal rows", {{1, 2, 3, 1, 2, 3, 0, 0, 1}}},
        {"tilted flat", flattenedAlongTiltedAxis()},
        {"too small for a float inverse", {{1e-39f, 0, 0, 0, 1e-39f, 0, 0, 0, 1e-39f}}},
        {"NaN", {{NAN, 0, 0, 0, 1, 0, 0, 0, 1}}},
        {"infinite", {{INFINITY, 0, 0, 0, 1, 0, 0, 0, 1}}},
    };
    QeRotateTrans id;
    qeRTidentity(&id);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QeMat3 dst, self = c.m;
        EXPECT_EQ(qeMat3inverse(&c.m, &dst), -1);
        expectMat3(dst, id.r, 0);
        EXPECT_EQ(qeMat3invert(&self), -1);
        expectMat3(self, id.r, 0);
        // The translation is nonzero on purpose: on failure it must be replaced by 0 too, not
        // carried over or negated.
        QeRotateTrans rt{c.m, {1, 2, 3}}, inv;
        EXPECT_EQ(qeRTinvert(&rt, &inv), -1);
        expectRT(inv, id, 0);
    }
    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0.
    QeMat2 flat{{1, 2, 2, 4}}, dst2;
    EXPECT_EQ(qeMat2inverse(&flat, &dst2), -1);
    // Must follow the copying form above, since it overwrites flat with the identity. The loop
    // below then checks flat as a result.
    EXPECT_EQ(qeMat2invert(&flat), -1);
    QeRT2 rt2{{{0, 0, 0, 1}}, {1, 1}}, inv2;
    EXPECT_EQ(qeRT2invert(&rt2, &inv2), -1);
    const QeRT2 id2{{{1, 0, 0, 1}}, {0, 0}};
    for (const QeMat2 &m : {dst2, flat, inv2.r})
        EXPECT_EQ(std::memcmp(&m, &id2.r, sizeof m), 0);
    EXPECT_EQ(std::memcmp(&inv2, &id2, sizeof id2), 0);
}

// The expected angles lie in [0, 2 pi). A turn of -1 about x comes back as 2 pi - 1, about 5.283,
// about the same axis, and 0.5 about -y as 2 pi - 0.5 about +y. A matrix that is no rotation gives
// -1 and the turn of 0 about z.
TEST(Mat3toRotation, AxisAndAngle) {
    struct Case {
        const char *name;
        QeMat3 m;
        int result;
        QeSFRotation want;
    } cases[] = {
        {"identity", rotationMatrix({0, 0, 1, 0}), 0, {0, 0, 1, 0}},
        {"negative angle about x", rotationMatrix({1, 0, 0, -1.0f}), 0, {1, 0, 0, 2 * kPi - 1.0f}},
        {"about -y", rotationMatrix({0, -1, 0, 0.5f}), 0, {0, 1, 0, 2 * kPi - 0.5f}},
        {"quarter turn about z", rotationMatrix({0, 0, 1, kPi / 2}), 0, {0, 0, 1, kPi / 2}},
        {"2 I", {{2, 0, 0, 0, 2, 0, 0, 0, 2}}, -1, {0, 0, 1, 0}},
        {"NaN off the diagonal", {{1, NAN, 0, 0, 1, 0, 0, 0, 1}}, -1, {0, 0, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QeMat3 before = c.m;
        QeSFRotation r;
        EXPECT_EQ(qeMat3toRotation(&c.m, &r), c.result);
        expectRotation(r, c.want.x, c.want.y, c.want.z, c.want.angle);
        // The input must stay untouched. Bytes are compared because the NaN case would not equal
        // itself as a number.
        EXPECT_EQ(std::memcmp(&c.m, &before, sizeof before), 0);
    }
}

TEST(Mat3toRotation, HalfTurnAndRoundTrips) {
    QeSFRotation r;
    const QeMat3 halfTurn = rotationMatrix({0, 1, 0, kPi});
    ASSERT_EQ(qeMat3toRotation(&halfTurn, &r), 0);
    // Half turns about y and -y have the same matrix, so the sign of the axis is open and just its
    // size is checked.
    EXPECT_NEAR(std::fabs(r.y), 1, kTol);
    EXPECT_NEAR(r.angle, kPi, kTol);
    // Whatever axis sign comes out, the pair must rebuild the matrix.
    for (QeSFRotation in : {QeSFRotation{1, 2, 3, 2.0f}, QeSFRotation{0.3f, -0.5f, 0.8f, 5.5f},
                            QeSFRotation{-1, 0, 1, 3.0f}, QeSFRotation{0, 1, 0, 0.01f}}) {
        const QeMat3 m = rotationMatrix(in);
        ASSERT_EQ(qeMat3toRotation(&m, &r), 0);
        EXPECT_GE(r.angle, 0);
        // The upper bound is strict: a full turn has to come back as 0.
        EXPECT_LT(r.angle, 2 * kPi);
        expectMat3(rotationMatrix(r), m);
    }
}

// The mirror has determinant -1, which no rotation can have, so the sign must end up in the scale:
// (-1, 1, 1) with an angle of 0.
TEST(Mat3toScaleRotation, ScaleThenRotation) {
    QeSFRotation r;
    QeSFVec3f s;
    const QeMat3 mirror{{-1, 0, 0, 0, 1, 0, 0, 0, 1}};
    qeMat3toScaleRotation(&mirror, &r, &s);
    expectVec3(s, -1, 1, 1);
    EXPECT_NEAR(r.angle, 0, kTol);

    // With the scale applied first, row k of the product is row k of the rotation times scale k.
    // The row lengths are therefore 1, 2 and 3, and three different values would expose a mix-up
    // of axes.
    QeRotateTrans rt = scale(1, 2, 3);
    const QeRotateTrans rot = rotate({1, 1, 0, 0.8f}), t = translate(4, 5, 6);
    qeRTcomposeInto(&rot, &rt);
    qeRTcomposeInto(&t, &rt);
    QeSFVec3f tr;
    qeRTtoTransScaleRotation(&rt, &tr, &r, &s);
    expectVec3(tr, 4, 5, 6);
    expectVec3(s, 1, 2, 3);
    expectMat3(rotationMatrix(r), rot.r);

    const QeMat3 flat{{0, 0, 0, 0, 1, 0, 0, 0, 1}}; // a zero scale must not make NaN
    qeMat3toScaleRotation(&flat, &r, &s);
    // Row 0 has length 0 and so no direction of its own. The scale must still be reported as 0,
    // and the rotation is required just to be finite.
    expectVec3(s, 0, 1, 1);
    const float got[4] = {r.x, r.y, r.z, r.angle};
    expectFinite(got, 4);
}

TEST(Mat3isDiagonal, MagnitudesDecide) {
    QeRotateTrans scaledTurn = scale(1, 2, 3);
    const QeRotateTrans turn = rotate({1, -2, 0.5f, 1.1f});
    qeRTcomposeInto(&turn, &scaledTurn);
    // An angle of 0 means the scale acts along the plain axes. In this table a matrix is then
    // decomposable exactly when its rows are orthogonal.
    const QeSFRotation noOrientation{0, 0, 1, 0};
    struct Case {
        const char *name;
        QeMat3 m;
        // The answers differ on purpose: diag(1, -1, 1) is diagonal but not positive, and a scaled
        // turn is not diagonal though its rows are orthogonal. The shear has rows (1, 0.5, 0) and
        // (0, 1, 0), whose dot product of 0.5 fails every test.
        int diagonal, positive, orthogonalRows, decomposable;
    } cases[] = {
        {"identity", {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 1, 1, 1, 1},
        {"small off-diagonal", {{1, 0.005f, 0, -0.005f, 1, 0, 0, 0, 1}}, 1, 1, 1, 1},
        {"shear", {{1, 0.5f, 0, 0, 1, 0, 0, 0, 1}}, 0, 0, 0, 0},
        // Compared as signed values this passed: -0.5 < 0.01.
        {"negative shear", {{1, -0.5f, 0, 0, 1, 0, 0, 0, 1}}, 0, 0, 0, 0},
        {"negative diagonal", {{1, 0, 0, 0, -1, 0, 0, 0, 1}}, 1, 0, 1, 1},
        {"scale then rotation", scaledTurn.r, 0, 0, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qeMat3isDiagonal(&c.m), c.diagonal);
        EXPECT_EQ(qeMat3isPositiveDiagonal(&c.m), c.positive);
        EXPECT_EQ(qeMat3hasOrthogonalRows(&c.m), c.orthogonalRows);
        const QeRotateTrans rt{c.m, {0, 0, 0}};
        EXPECT_EQ(qeRTisDecomposable(&rt, &noOrientation), c.decomposable);
    }
}

TEST(RTdecompose, FieldsComeBack) {
    const QeSFVec3f center{0.5f, 0, 0};
    struct Case {
        const char *name;
        QeSFRotation so;
    } cases[] = {{"oriented scale", {0, 0, 1, 0.3f}}, {"plain scale", {0, 0, 1, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QeRotateTrans rt = fromFields({1, 2, 3}, {0, 1, 0, 0.5f}, {1, 2, 3}, c.so, center);
        // ASSERT, because comparing the fields makes sense just for a matrix that can be split
        // with this orientation.
        ASSERT_EQ(qeRTisDecomposable(&rt, &c.so), 1);
        QeSFVec3f tr, sc;
        QeSFRotation rot;
        qeRTdecompose(&rt, &center, &c.so, &tr, &rot, &sc);
        expectVec3(tr, 1, 2, 3);
        expectRotation(rot, 0, 1, 0, 0.5);
        expectVec3(sc, 1, 2, 3);
    }
    // The oriented scale is not decomposable without its orientation.
    const QeSFRotation so{0, 0, 1, 0.3f}, none{0, 0, 1, 0};
    // Scales 1 and 2 act along axes turned by 0.3, so the dot product of rows 0 and 1 has the size
    // (4 - 1) * sin 0.3 * cos 0.3, about 0.85. The rows are far from orthogonal, and a plain scale
    // followed by a rotation cannot produce them.
    const QeRotateTrans rt = fromFields({0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3}, so, {0, 0, 0});
    EXPECT_EQ(qeRTisDecomposable(&rt, &none), 0);
}

} // namespace
