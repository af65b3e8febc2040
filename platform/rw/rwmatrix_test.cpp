// Tests of matrices: the combine modes, rotation sense, the scratch stack, helpers.
#include "rw.h"

#include <gtest/gtest.h>

namespace {

// The library is opened and closed around each test, and the tests count on finding the scratch
// stack at its bottom matrix.
class RwMatrixTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(RwOpen("MSWindows", nullptr), 0); }
    void TearDown() override { RwClose(); }
};

RwV3d carry(const RwMatrix *m, RwV3d p) {
    RwV3d out{};
    RwTransformPoint(&out, &p, m);
    return out;
}

// A tolerance is needed because the cosine of 90 degrees, worked out from a rounded pi, is not
// exactly 0.
void expectNear(RwV3d a, RwV3d b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

using Op = RwMatrix *(*)(RwMatrix *, int combine);

RwMatrix *rotateZ90(RwMatrix *m, int c) {
    return RwRotateMatrix(m, 0, 0, 1, 90, c);
}
RwMatrix *scale2(RwMatrix *m, int c) {
    return RwScaleMatrix(m, 2, 2, 2, c);
}
RwMatrix *translateY(RwMatrix *m, int c) {
    return RwTranslateMatrix(m, 0, 5, 0, c);
}

} // namespace

// The matrix starts as a translation by (1, 0, 0); the operation meets it by each mode;
// the point (1, 0, 0) is carried through the result.
TEST_F(RwMatrixTest, CombineModesComposeAsReplaceBeforeAndAfter) {
    // Scaling shows the order best: before gives 1 * 2 + 1 = 3, after gives (1 + 1) * 2 = 4. The
    // two translations agree at (2, 5, 0) because moves can be swapped, so those rows cannot tell
    // the modes apart.
    struct Case {
        const char *name; // what is combined
        Op op;            // the operation
        int combine;      // how
        RwV3d expected;   // where (1, 0, 0) lands
    } cases[] = {
        {"rotate replace", rotateZ90, RW_COMBINE_REPLACE, {0, 1, 0}},
        {"rotate before", rotateZ90, RW_COMBINE_BEFORE, {1, 1, 0}}, // rotated, then moved
        {"rotate after", rotateZ90, RW_COMBINE_AFTER, {0, 2, 0}},   // moved, then rotated
        {"scale replace", scale2, RW_COMBINE_REPLACE, {2, 0, 0}},
        {"scale before", scale2, RW_COMBINE_BEFORE, {3, 0, 0}},
        {"scale after", scale2, RW_COMBINE_AFTER, {4, 0, 0}},
        {"translate replace", translateY, RW_COMBINE_REPLACE, {1, 5, 0}},
        {"translate before", translateY, RW_COMBINE_BEFORE, {2, 5, 0}},
        {"translate after", translateY, RW_COMBINE_AFTER, {2, 5, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a pushed matrix and pops it again, so the depth stays the same from
        // case to case.
        RwMatrix *m = RwPushScratchMatrix();
        // Replace discards whatever the push copied, which gives every case the same start.
        ASSERT_NE(RwTranslateMatrix(m, 1, 0, 0, RW_COMBINE_REPLACE), nullptr);
        ASSERT_NE(c.op(m, c.combine), nullptr);
        expectNear(carry(m, {1, 0, 0}), c.expected);
        RwPopScratchMatrix();
    }
    EXPECT_EQ(RwScaleMatrix(RwScratchMatrix(), 1, 1, 1, 4), nullptr); // no mode 4
}

TEST_F(RwMatrixTest, RotationFollowsTheRightHandRule) {
    RwMatrix *m = RwCreateMatrix();
    RwRotateMatrix(m, 0, 1, 0, 90, RW_COMBINE_REPLACE);
    expectNear(carry(m, {0, 0, 1}), {1, 0, 0});
    RwRotateMatrix(m, 1, 0, 0, 90, RW_COMBINE_REPLACE);
    expectNear(carry(m, {0, 1, 0}), {0, 0, 1});
    // The refused call must leave the rotation about x in place, as the checks below go on using
    // it.
    EXPECT_EQ(RwRotateMatrix(m, 0, 0, 0, 90, RW_COMBINE_REPLACE), nullptr); // no axis
    RwV3d v{0, 0, 1}, out{};
    RwTranslateMatrix(m, 7, 7, 7, RW_COMBINE_AFTER);
    RwTransformVector(&out, &v, m); // directions ignore the translation
    // The turn about x takes +y to +z and so +z to -y. A point would have landed at (7, 6, 7)
    // instead.
    expectNear(out, {0, -1, 0});
}

TEST_F(RwMatrixTest, ScratchStackCopiesOnPushAndRefusesToOverOrUnderflow) {
    // Only the bottom matrix is there at the start, so the first pop has to fail.
    EXPECT_EQ(RwPopScratchMatrix(), nullptr);
    EXPECT_EQ(RwGetError(), RW_ERR_MATRIX_STACK);
    RwMatrix *base = RwScratchMatrix();
    RwTranslateMatrix(base, 3, 0, 0, RW_COMBINE_REPLACE);
    RwMatrix *top = RwPushScratchMatrix();
    ASSERT_NE(top, base);
    EXPECT_FLOAT_EQ(RwGetMatrixElement(top, 3, 0), 3.0f);
    // Writing 9 to the copy must not reach the matrix below, which still reads 3 after the pop.
    RwSetMatrixElement(top, 3, 0, 9);
    EXPECT_EQ(RwPopScratchMatrix(), base);
    EXPECT_FLOAT_EQ(RwGetMatrixElement(base, 3, 0), 3.0f);
    int pushed = 0;
    // Null from a full stack ends the loop. The earlier push was popped, so the count starts from
    // the bottom: 31 pushes and the bottom matrix make 32.
    while (RwPushScratchMatrix())
        pushed++;
    EXPECT_EQ(pushed, 31);
    EXPECT_EQ(RwGetError(), RW_ERR_MATRIX_STACK);
    EXPECT_EQ(RwDestroyMatrix(base), 0); // the stack's own matrices are not the caller's
    // Rows run from 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(RwSetMatrixElement(base, 4, 0, 1), nullptr);
}

TEST_F(RwMatrixTest, CrossProductAndNormalize) {
    RwV3d x{1, 0, 0}, y{0, 1, 0}, z{};
    RwCrossProduct(&z, &x, &y);
    expectNear(z, {0, 0, 1});
    // A 3-4-5 triangle: the length is 5 and the components become 3/5 and 4/5.
    RwV3d v{3, 0, 4};
    EXPECT_FLOAT_EQ(RwNormalize(&v), 5.0f);
    expectNear(v, {0.6f, 0, 0.8f});
    RwV3d zero{0, 0, 0};
    // A zero vector reports length 0 and must not turn into NaN by a division.
    EXPECT_FLOAT_EQ(RwNormalize(&zero), 0.0f);
    expectNear(zero, {0, 0, 0});
}
