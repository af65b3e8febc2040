// Tests of picking: what lies under a pixel, the nearest first, in world coordinates.
#include "rwrender_fake.h"

#include <gtest/gtest.h>

namespace {

class RwPickTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(rwFakeStageOpen(stage)); }
    void TearDown() override { RwClose(); }

    // A miss still returns the scene, so the call is expected to succeed either way and only the
    // record's type tells a hit from a miss.
    RwPickRecord pick(int x, int y) {
        RwPickRecord record{};
        EXPECT_NE(RwPickScene(stage.scene, x, y, stage.camera, &record), nullptr);
        return record;
    }

    RwFakeStage stage;
};

} // namespace

TEST_F(RwPickTest, CentreHitsTheQuadAtZeroAndACornerHitsNothing) {
    RwClump *quad = rwFakeQuad(stage, 1, 0, 0);
    RwPickRecord hit = pick(32, 32);
    ASSERT_EQ(hit.type, RW_PICK_POLYGON);
    EXPECT_EQ(hit.clump, quad);
    EXPECT_EQ(hit.polygon, RwFindTaggedPolygon(quad, 0));
    EXPECT_NEAR(hit.point.z, 0.0f, 1e-4f);
    // The ray passes through the pixel's middle: 32.5 / 64 * 2 - 1 = 0.0156, and half the image is
    // one unit wide at distance 10.
    EXPECT_NEAR(hit.point.x, 0.0156f, 1e-3f); // the middle of pixel 32, right of the axis
    EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
    EXPECT_EQ(pick(0, 0).type, RW_PICK_NOTHING);
    EXPECT_EQ(pick(64, 32).type, RW_PICK_NOTHING); // outside the viewport
    RwPickRecord record{};
    // A missing camera is an error and gives null, unlike a pixel with nothing under it.
    EXPECT_EQ(RwPickScene(stage.scene, 32, 32, nullptr, &record), nullptr);
}

TEST_F(RwPickTest, NearestPolygonWinsWhateverTheOrderAndFacing) {
    // The nearest quad is added second of three, so keeping simply the first or the last one met
    // would fail.
    RwClump *far = rwFakeQuad(stage, 1, 0, 0, 1, -2);
    RwClump *near = rwFakeQuad(stage, 0, 1, 0, 1, 1);
    RwClump *farther = rwFakeQuad(stage, 0, 0, 1, 1, -4);
    RwReverseClumpFaces(near); // seen from behind, still picked
    EXPECT_EQ(pick(32, 32).clump, near);
    RwRemoveClumpFromScene(near);
    EXPECT_EQ(pick(32, 32).clump, far);
    RwSetClumpHints(far, RW_HINT_BACKGROUND); // never picked
    EXPECT_EQ(pick(32, 32).clump, farther);
    // The search starts with the far clipping distance as its best hit, so only something nearer
    // can replace it.
    RwSetCameraFarClipping(stage.camera, 12); // beyond the far plane: not seen, not picked
    EXPECT_EQ(pick(32, 32).type, RW_PICK_NOTHING);
}

TEST_F(RwPickTest, HitsFollowTransformsAndChildrenReportTheirTopClump) {
    RwClump *child = rwFakeQuad(stage, 1, 0, 0);
    // The child leaves the scene first, so it is reached only through its parent and cannot be
    // reported as a top clump itself.
    RwRemoveClumpFromScene(child);
    RwClump *top = RwCreateClump(0, 0);
    RwAddChildToClump(top, child);
    RwAddClumpToScene(stage.scene, top);
    RwMatrix *m = RwScratchMatrix();
    RwScaleMatrix(m, 2, 2, 2, RW_COMBINE_REPLACE);
    // Combined after the scale, the move is not doubled: x from -0.5 to 0.5 becomes -1 to 1, then
    // -0.5 to 1.5.
    RwTranslateMatrix(m, 0.5f, 0, 3, RW_COMBINE_AFTER);
    RwTransformClump(top, m, RW_COMBINE_REPLACE);
    RwPickRecord hit = pick(32, 32);
    ASSERT_EQ(hit.type, RW_PICK_POLYGON);
    // The record names the top clump, while the polygon still leads back to the child that holds
    // it.
    EXPECT_EQ(hit.clump, top);
    EXPECT_EQ(RwGetPolygonClump(hit.polygon), child);
    EXPECT_NEAR(hit.point.z, 3.0f, 1e-4f);
    EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);
    // Half the image is 0.7 wide at this distance. Pixel 12 looks at x = -0.61 * 0.7 = -0.43,
    // inside the edge at -0.5; pixel 6 looks at -0.80 * 0.7 = -0.56, outside it.
    EXPECT_EQ(pick(12, 32).type, RW_PICK_POLYGON); // it spans x -0.5 .. 1.5 at distance 7
    EXPECT_EQ(pick(6, 32).type, RW_PICK_NOTHING);
}

TEST_F(RwPickTest, ConcavePolygonsAreHitOnlyWhereTheyAre) {
    RwClump *l = RwCreateClump(6, 1); // an L: the upper right square is missing
    const float corners[6][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0},
                                 {0, 0},         {0, 0.5f},     {-0.5f, 0.5f}};
    int numbers[6];
    for (int i = 0; i < 6; i++)
        numbers[i] = RwAddVertexToClump(l, corners[i][0], corners[i][1], 0);
    RwAddPolygonToClump(l, 6, numbers);
    RwAddClumpToScene(stage.scene, l);
    // Pixel (40, 24) looks at about (0.27, 0.23), in the missing square though inside the bounding
    // box, so the box test alone would report a hit. The next two look at (-0.23, 0.23) and (0.27,
    // -0.27), both within the L.
    EXPECT_EQ(pick(40, 24).type, RW_PICK_NOTHING);
    EXPECT_EQ(pick(24, 24).type, RW_PICK_POLYGON);
    EXPECT_EQ(pick(40, 40).type, RW_PICK_POLYGON);
}
