// Tests of the transforms node parsers build from field values, chiefly the
// orientation of a light's direction.
#include "pmath.h"

#include "qert.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectMatrix(const QeMat3 &m, std::initializer_list<float> rows) {
    int i = 0;
    for (float v : rows) {
        EXPECT_NEAR(m.m[i], v, 1e-6) << "element " << i;
        ++i;
    }
}

constexpr std::initializer_list<float> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST(ReaderMatrices, DirectionMatrices) {
    // (1, 2, -2) is 3 long and its horizontal part sqrt(5)/3: a direction
    // that turns about both axes, so every sign of the middle row shows.
    const float r5 = std::sqrt(5.0f);
    struct Case {
        QeSFVec3f d;
        std::initializer_list<float> rows;
    } cases[] = {
        {{0, 0, -1}, kIdentity},
        {{0, 0, 0}, kIdentity},
        {{1, 0, 0}, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
        {{0, 0, 3}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
        {{1, 2, -2},
         {2 / r5, 0, 1 / r5, -2 / (3 * r5), r5 / 3, 4 / (3 * r5), -1.0f / 3, -2.0f / 3, 2.0f / 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.d.x << " " << c.d.y << " " << c.d.z);
        QeRotateTrans rt;
        rt.t = {7, 7, 7};
        qePFmakeDirectionMatrix(&c.d, &rt);
        expectMatrix(rt.r, c.rows);
        EXPECT_EQ(rt.t.z, 0.0f);
    }
}

// Straight up: a quarter turn about x, the quarter being pi/2 as a float; it
// turns -Z into +Y (and straight down into -Y).
TEST(ReaderMatrices, StraightUpIsAQuarterTurnAboutX) {
    for (float y : {5.0f, -2.0f}) {
        QeSFVec3f d{0, y, 0};
        QeRotateTrans rt;
        qePFmakeDirectionMatrix(&d, &rt);
        QeMat3 expected;
        const double quarter = static_cast<float>(M_PI / 2);
        qeMat3fromEuler(y > 0 ? quarter : -quarter, 0, 0, &expected);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(rt.r.m[i], expected.m[i]) << i;
        QeSFVec3f minusZ{0, 0, -1}, turned;
        qeVec3mulMat3(&rt.r, &minusZ, &turned);
        EXPECT_NEAR(turned.y, y > 0 ? 1 : -1, 1e-6);
    }
}

TEST(ReaderMatrices, RotationScaleAndTranslation) {
    QeRotateTrans rt;
    QeSFRotation noAxis{0, 0, 0, 1.5f};
    qePFmakeRotateMatrix(&noAxis, &rt);
    expectMatrix(rt.r, kIdentity);
    QeSFRotation aboutZ{0, 0, 2, static_cast<float>(M_PI / 2)};
    qePFmakeRotateMatrix(&aboutZ, &rt);
    QeSFVec3f x{1, 0, 0}, turned;
    qeVec3mulMat3(&rt.r, &x, &turned);
    EXPECT_NEAR(turned.y, 1, 1e-6);

    QeRT2 rt2;
    QeSFVec2f scale{2, 3};
    qePFmakeScaleMatrix2(&scale, &rt2);
    EXPECT_EQ(rt2.r.m[0], 2.0f);
    EXPECT_EQ(rt2.r.m[1], 0.0f);
    EXPECT_EQ(rt2.r.m[2], 0.0f);
    EXPECT_EQ(rt2.r.m[3], 3.0f);
    EXPECT_EQ(rt2.t.x, 0.0f);
    qePFmakeRotateMatrix2(static_cast<float>(M_PI / 2), &rt2);
    QeSFVec2f s{1, 0}, t;
    qeRT2transformPoint(&rt2, &s, &t);
    EXPECT_NEAR(t.y, 1, 1e-6);
}

} // namespace
