// Tests that draw offscreen and look at the pixels: colours, sampling, lights, fog,
// textures, backdrops, overlays, immediate lines, and that changes reach the next frame.
#include "rwimagefile_fake.h"
#include "rwrender_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

// Draws small scenes offscreen and compares single pixels with colours worked out by hand. Each
// test gets a fresh stage from SetUp, changes the scene, draws with rwFakeFrame and reads the
// copied image through at or centre. With the stage's camera a point (x, y) at z = 0 falls on
// pixel (32 + 32x, 32 - 32y), so a unit quad covers 16 to 48 both ways; nearer things spread out
// from the centre. Pixels are read well inside or outside an edge, and a change shows only after
// another rwFakeFrame.
class RwRenderTest : public ::testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, so no test draws on a half-built stage;
    // TearDown still runs.
    void SetUp() override { ASSERT_TRUE(rwFakeStageOpen(stage)); }
    void TearDown() override { RwClose(); }

    RwFakeColor at(int x, int y) { return rwFakePixel(stage, x, y); }
    RwFakeColor centre() { return at(32, 32); }
    // No test here sets a tag, so looking for tag 0 finds the quad's one polygon.
    RwPolygon *firstPolygon(RwClump *clump) { return RwFindTaggedPolygon(clump, 0); }

    RwFakeStage stage;
};

// Compares each channel by itself. The slack takes up rounding: half of 255 is 127.5, which may
// come out as 127 or 128.
void expectColor(RwFakeColor got, RwFakeColor want, int slack = 3) {
    EXPECT_NEAR(got.r, want.r, slack);
    EXPECT_NEAR(got.g, want.g, slack);
    EXPECT_NEAR(got.b, want.b, slack);
}

const RwFakeColor red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};

// Draws two lines across the clump's middle while it renders.
void drawCross(RwClump *) {
    RwImmState *state = RwCreateImmState(RW_IMM_LINES);
    RwSetImmStateColor(state, 1, 1, 1);
    // The record's 0.75 scales the state's white, so the line comes out near 0.75 * 255 = 191, a
    // shade the tests can tell from full white.
    RwImmLineRecord record{
        0, 1, state, {RwRealToFixed(0.75f), RwRealToFixed(0.75f), RwRealToFixed(0.75f)}};
    // At z = 0.5 the line is 9.5 from the camera, where the view reaches 0.95 to each side. Its
    // height of 0.25 therefore lands 0.25 / 0.95 * 32 = 8.4 rows above the middle, near row 23.6,
    // and its ends lie outside the image.
    RwV3d a{-1, 0.25f, 0.5f}, b{1, 0.25f, 0.5f};
    RwImmLine(&record, &a, &b);
    RwDestroyImmState(state);
}

} // namespace

TEST_F(RwRenderTest, QuadShowsItsColourUprightAndTheBackgroundAround) {
    rwFakeQuad(stage, 1, 0, 0);
    // At z = 0.1 the marker lies in front of the red quad. Its centre falls 0.3 / 0.99 * 32 = 9.7
    // pixels from the middle, near (42, 22), and it is about 6 pixels wide.
    rwFakeQuad(stage, 0, 1, 0, 0.2f, 0.1f, 0.3f, 0.3f); // a marker up and to the right
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), red);
    expectColor(at(0, 0), blue);
    // The quad's right edge is at 48: pixel 46 is inside it and pixel 50 outside.
    expectColor(at(32 + 14, 32), red); // the unit quad spans 32 pixels
    expectColor(at(32 + 18, 32), blue);
    expectColor(at(42, 22), green); // up and right in the world are up and right in the image
    expectColor(at(22, 22), red);   // not mirrored across
    expectColor(at(42, 42), red);   // nor upside down
}

TEST_F(RwRenderTest, PolygonsOfOneClumpKeepTheirOwnSurfaces) {
    RwClump *quad = rwFakeQuad(stage, 1, 0, 0);
    // Lower right, upper right and upper left corner of the quad, counterclockwise like the quad
    // itself, so the triangle faces the camera too.
    int right[] = {2, 3, 4};
    RwPolygon *half = RwAddPolygonToClump(quad, 3, right); // over the upper right half
    RwSetPolygonSurface(half, 0.5f, 0, 0);
    RwSetPolygonColor(half, 0, 1, 0);
    ASSERT_TRUE(rwFakeFrame(stage));
    // Below the diagonal, where the triangle does not reach: the quad keeps its own colour and
    // surface.
    expectColor(at(24, 40), red);
    // Half ambient on full green: 0.5 * 255 = 127.5, rounded to 128.
    expectColor(at(40, 24), {0, 128, 0});
}

TEST_F(RwRenderTest, WireFrameLeavesTheInteriorAtTheBackground) {
    RwClump *quad = rwFakeQuad(stage, 1, 0, 0);
    RwSetPolygonGeometrySampling(firstPolygon(quad), RW_WIREFRAME);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), blue);
    bool edgeDrawn = false;
    // The left edge at x = -0.5 falls on pixel 16; a line may be drawn one pixel to either side,
    // so one bright hit among the three is enough.
    for (int x = 15; x <= 17; x++)
        edgeDrawn |= at(x, 32).r > 200;
    EXPECT_TRUE(edgeDrawn);
}

// A point-sampled polygon shows its corners, also when it has no area: the
// two points of the polygon (a, b, a) show, the space between them does not.
TEST_F(RwRenderTest, PointSamplingShowsTheCornersOfAPolygonWithoutArea) {
    RwClump *clump = RwCreateClump(2, 1);
    RwAddVertexToClump(clump, -0.5f, 0, 0); // pixel (16, 32)
    RwAddVertexToClump(clump, 0.5f, 0, 0);  // pixel (48, 32)
    // The third corner repeats the first, so the polygon encloses nothing and could not show if it
    // were filled.
    int corners[] = {1, 2, 1};
    RwPolygon *polygon = RwAddPolygonToClump(clump, 3, corners);
    RwSetPolygonSurface(polygon, 1, 0, 0);
    RwSetPolygonColor(polygon, 1, 1, 1);
    RwSetPolygonGeometrySampling(polygon, RW_POINTS);
    RwAddClumpToScene(stage.scene, clump);
    ASSERT_TRUE(rwFakeFrame(stage));
    for (int x : {16, 48}) {
        SCOPED_TRACE(x);
        int brightest = 0; // of the pixels next to where the point falls
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++)
                brightest = std::max(brightest, at(x + dx, 32 + dy).g);
        EXPECT_GT(brightest, 200);
    }
    expectColor(centre(), blue);
}

TEST_F(RwRenderTest, SwitchingALightOffDarkensWhatItLit) {
    RwPolygon *face = firstPolygon(rwFakeQuad(stage, 1, 1, 1));
    // Ambient 0.2 and diffuse 0.8 add up to 1, so a light that strikes the quad head on gives full
    // white.
    RwSetPolygonSurface(face, 0.2f, 0.8f, 0);
    RwLight *light = RwCreateLight(RW_LIGHT_DIRECTIONAL, 0, 0, -1, 1);
    ASSERT_NE(RwAddLightToScene(stage.scene, light), nullptr);
    ASSERT_TRUE(rwFakeFrame(stage));
    RwFakeColor on = centre();
    // The light stays in the scene while off, so 0.2 * 255 = 51 is left. Taking it out instead
    // would make a scene without lights, which shows the diffuse share as well, as the next test
    // checks.
    RwSetLightState(light, RW_LIGHT_OFF);
    ASSERT_TRUE(rwFakeFrame(stage));
    RwFakeColor off = centre();
    expectColor(on, white);
    expectColor(off, {51, 51, 51}); // the ambient share alone
    RwSetLightState(light, RW_LIGHT_ON);
    RwSetLightDirection(light, 0, 0, 1); // shining at the quad's back: no light on its front
    ASSERT_TRUE(rwFakeFrame(stage));
    // Compared with the frame drawn while the light was off: a light from behind must add nothing
    // to the ambient share.
    expectColor(centre(), off);
}

TEST_F(RwRenderTest, ASceneWithoutLightsShowsItsAmbientAndDiffuseShares) {
    RwPolygon *face = firstPolygon(rwFakeQuad(stage, 1, 0, 0));
    RwSetPolygonSurface(face, 0.15f, 0.6f, 0);
    ASSERT_TRUE(rwFakeFrame(stage));
    // The shares add up to 0.75, and 0.75 * 255 = 191.25.
    expectColor(centre(), {191, 0, 0}); // 0.15 + 0.6, not the ambient share alone
}

TEST_F(RwRenderTest, PointLightReachesOnlyWithinItsRadius) {
    RwPolygon *face = firstPolygon(rwFakeQuad(stage, 1, 1, 1));
    // Diffuse alone, with no ambient share, so the quad is black where the light does not reach.
    RwSetPolygonSurface(face, 0, 1, 0);
    RwLight *light = RwCreateLight(RW_LIGHT_POINT, 0, 0, 2, 1);
    RwAddLightToScene(stage.scene, light);
    RwSetLightRadius(light, 5);
    ASSERT_TRUE(rwFakeFrame(stage));
    // The corners are sqrt(0.25 + 0.25 + 4) = 2.12 from the light, and the cosine is 2 / 2.12 =
    // 0.94, which gives about 240. The centre takes its value from the corners.
    EXPECT_GT(centre().r, 230); // lit at the corners, 2.1 away, at 19.5 degrees
    // Now even the nearest point of the quad, 2 away, is out of reach.
    RwSetLightRadius(light, 1);
    ASSERT_TRUE(rwFakeFrame(stage));
    EXPECT_LT(centre().r, 5);
}

TEST_F(RwRenderTest, SpotLightLightsOnlyWithinItsCone) {
    // Lighting is worked out at the vertices: the quad's corners are 19.5 degrees off the
    // axis of a spot 2 units in front of it.
    RwPolygon *face = firstPolygon(rwFakeQuad(stage, 1, 1, 1));
    RwSetPolygonSurface(face, 0, 1, 0);
    RwLight *spot = RwCreateLight(RW_LIGHT_SPOT, 0, 0, 2, 1);
    RwSetLightDirection(spot, 0, 0, -1);
    RwAddLightToScene(stage.scene, spot);
    // The angle is measured from the axis to the cone's side: 18 just misses the corners at 19.5
    // degrees and 21 just takes them in. The quad's centre lies on the axis, yet stays dark at 18
    // because no corner is lit.
    RwSetLightConeAngle(spot, 18);
    ASSERT_TRUE(rwFakeFrame(stage));
    EXPECT_LT(centre().r, 5);
    RwSetLightConeAngle(spot, 21);
    ASSERT_TRUE(rwFakeFrame(stage));
    // The cosine alone would give about 240; the lower bound leaves room for some loss near the
    // cone's side.
    EXPECT_GT(centre().r, 200);
    RwSetLightDirection(spot, 0, 0, 1); // turned away
    ASSERT_TRUE(rwFakeFrame(stage));
    EXPECT_LT(centre().r, 5);
}

TEST_F(RwRenderTest, FogTintsAFarPolygonTowardTheFogColour) {
    rwFakeQuad(stage, 1, 0, 0);
    // With the far plane at 20 the quad sits near the middle of the fog range. At the stage's 100
    // it would be only 9 / 99 of the way in, too faint a tint to check.
    RwSetCameraFarClipping(stage.camera, 20);
    // The reset must come before the colour: it puts the scene's fog fields back to their
    // defaults, keeping clumps and lights, and would wipe a colour set earlier.
    ASSERT_EQ(RwSetSceneFog(stage.scene, RW_FOG_RESET), 1);
    ASSERT_EQ(RwSetSceneFogColor(stage.scene, 0, 1, 0), 1);
    ASSERT_EQ(RwSetSceneFog(stage.scene, RW_FOG_ON), 1);
    ASSERT_TRUE(rwFakeFrame(stage));
    RwFakeColor fogged = centre(); // 10 of the 19 units from near to far: about half
    // The quad is 10 away, 9 units past the near plane: 9 / 19 of the fog's green is 121, and the
    // remaining 10 / 19 of the red is 134.
    EXPECT_NEAR(fogged.g, 121, 8);
    EXPECT_NEAR(fogged.r, 134, 8);
    ASSERT_EQ(RwSetSceneFog(stage.scene, RW_FOG_OFF), 1);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), red);
}

TEST_F(RwRenderTest, TexturedQuadShowsTheFourTexelsInItsQuadrants) {
    // The texels are listed top row first as 0xRRGGBB: red and green above, blue and white below.
    std::string file =
        rwFakeFile("checker.bmp", rwFakeBmp(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff}));
    RwTexture *texture = RwReadTexture(file.c_str());
    ASSERT_NE(texture, nullptr);
    // The grey must not darken the texture: the texels are expected at full strength.
    RwPolygon *face = firstPolygon(rwFakeQuad(stage, 0.5f, 0.5f, 0.5f));
    RwSetPolygonTexture(face, texture);
    RwSetPolygonTextureModes(face, RW_TEXTURE_LIT); // nearest texel: exact colours
    ASSERT_TRUE(rwFakeFrame(stage));
    // Each texel covers 16 x 16 pixels of the quad, and the four points checked are the middles of
    // those squares.
    expectColor(at(24, 24), red);
    expectColor(at(40, 24), green);
    expectColor(at(24, 40), blue);
    expectColor(at(40, 40), white);
}

TEST_F(RwRenderTest, MaskHidesTheTexelsItBlacksOutAndAMismatchIsRefused) {
    std::string file =
        rwFakeFile("masked.bmp", rwFakeBmp(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff}));
    // Black in the first texel hides the upper left one, which is red in the texture; white keeps
    // the other three.
    std::string mask =
        rwFakeFile("mask.bmp", rwFakeBmp(2, 2, {0x000000, 0xffffff, 0xffffff, 0xffffff}));
    std::string bigMask = rwFakeFile("bigmask.bmp", rwFakeBmp(4, 4, RwFakePixels(16, 0xffffff)));
    RwTexture *texture = RwReadTexture(file.c_str());
    // A 4 x 4 mask does not fit a 2 x 2 texture. The refusal leaves the texture usable, and the
    // mask of the right size is accepted after it.
    EXPECT_EQ(RwSetTextureMask(texture, RwReadMaskRaster(bigMask.c_str())), nullptr);
    EXPECT_EQ(RwGetError(), RW_ERR_MASK_MISMATCH);
    EXPECT_STREQ(RwGetErrorText(RwGetError()), "Mismatch texture and mask.");
    ASSERT_NE(RwSetTextureMask(texture, RwReadMaskRaster(mask.c_str())), nullptr);
    RwPolygon *face = firstPolygon(rwFakeQuad(stage, 1, 1, 1));
    RwSetPolygonTexture(face, texture);
    RwSetPolygonTextureModes(face, RW_TEXTURE_LIT);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(at(24, 24), blue); // masked out: the background shows through
    expectColor(at(40, 24), green);
}

TEST_F(RwRenderTest, TextureFramesShowOneSquareOfTheStrip) {
    // One texel wide and three high makes three square frames, counted from 0 at the top: red,
    // green, white.
    std::string file = rwFakeFile("strip.bmp", rwFakeBmp(1, 3, {0xff0000, 0x00ff00, 0xffffff}));
    RwTexture *strip = RwReadTexture(file.c_str());
    ASSERT_EQ(RwGetTextureNumFrames(strip), 3);
    RwSetPolygonTexture(firstPolygon(rwFakeQuad(stage, 1, 1, 1)), strip);
    ASSERT_NE(RwSetTextureFrame(strip, 1), nullptr);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), green);
    // From frame 1 the first step goes to 2 and the second wraps round to 0, the red one.
    RwTextureNextFrame(strip);
    RwTextureNextFrame(strip); // past the last: back to the first
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), red);
    // Setting a frame does not wrap as stepping does: with three frames the last valid number is
    // 2, and 3 is refused.
    EXPECT_EQ(RwSetTextureFrame(strip, 3), nullptr);
    EXPECT_EQ(RwGetError(), RW_ERR_BAD_FRAME);
}

TEST_F(RwRenderTest, ChangesAfterAFrameReachTheNextOne) {
    RwClump *quad = rwFakeQuad(stage, 1, 0, 0);
    ASSERT_TRUE(rwFakeFrame(stage));
    RwSetPolygonColor(firstPolygon(quad), 0, 1, 0);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), green);
    // Vertex numbers start at 1, so the four corners are 1 to 4.
    for (int v = 1; v <= 4; v++) {
        RwV3d p{};
        RwGetClumpVertex(quad, v, &p);
        // Moved by 2, the quad spans 1.5 to 2.5, while the view ends at 1.
        RwSetClumpVertex(quad, v, p.x + 2, p.y, p.z); // moved out of the middle
    }
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), blue);
    // Taken out before the matrix brings it back to the middle, so the blue centre after the next
    // frame can come only from its absence and not from its place.
    RwRemoveClumpFromScene(quad);
    RwTranslateMatrix(RwScratchMatrix(), -2, 0, 0, RW_COMBINE_REPLACE);
    RwTransformClump(quad, RwScratchMatrix(), RW_COMBINE_REPLACE); // and its matrix brings it back
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), blue); // out of the scene
    RwAddClumpToScene(stage.scene, quad);
    ASSERT_TRUE(rwFakeFrame(stage));
    // The clump kept its new colour, moved vertices and matrix while it was out of the scene.
    expectColor(centre(), green);
}

TEST_F(RwRenderTest, ChildrenMoveWithTheirParent) {
    RwClump *child = rwFakeQuad(stage, 1, 0, 0);
    // rwFakeQuad has put the quad into the scene as a top clump; it leaves so that it can be drawn
    // through its parent instead.
    RwRemoveClumpFromScene(child);
    RwClump *parent = RwCreateClump(0, 0);
    RwAddChildToClump(parent, child);
    // The empty parent alone is added to the scene, and the child is reached through it.
    RwAddClumpToScene(stage.scene, parent);
    RwTranslateMatrix(RwScratchMatrix(), 5, 0, 0, RW_COMBINE_REPLACE);
    RwTransformClump(parent, RwScratchMatrix(), RW_COMBINE_REPLACE);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), blue);
    RwTranslateMatrix(RwScratchMatrix(), -5, 0, 0, RW_COMBINE_REPLACE);
    // The child's own shift of -5 cancels the parent's 5, so it is back in the middle although the
    // parent has not moved.
    RwTransformClump(child, RwScratchMatrix(), RW_COMBINE_AFTER);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), red);
}

TEST_F(RwRenderTest, FacesSeenFromBehindAreCulledUnlessDoubleSided) {
    RwClump *quad = rwFakeQuad(stage, 1, 0, 0);
    // The quad now faces -z, away from the camera at z = 10.
    RwReverseClumpFaces(quad);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), blue);
    // The quad is still turned away, so its return shows that double-sided polygons skip the
    // culling. Its surface is all ambient, so the colour does not depend on which way it faces.
    RwSetPolygonMaterialModes(firstPolygon(quad), RW_DOUBLE_SIDED);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), red);
}

TEST_F(RwRenderTest, ConcavePolygonLeavesItsNotchEmpty) {
    RwClump *l = RwCreateClump(6, 1); // an L: the upper right square is missing
    const float corners[6][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0},
                                 {0, 0},         {0, 0.5f},     {-0.5f, 0.5f}};
    int numbers[6];
    for (int i = 0; i < 6; i++)
        numbers[i] = RwAddVertexToClump(l, corners[i][0], corners[i][1], 0);
    RwPolygon *face = RwAddPolygonToClump(l, 6, numbers);
    RwSetPolygonSurface(face, 1, 0, 0);
    RwSetPolygonColor(face, 1, 0, 0);
    RwAddClumpToScene(stage.scene, l);
    ASSERT_TRUE(rwFakeFrame(stage));
    // The notch covers pixels 32 to 48 across and 16 to 32 down; this is its middle, and the next
    // two points lie in the upper left and lower right squares.
    expectColor(at(40, 24), blue);
    expectColor(at(24, 24), red);
    expectColor(at(40, 40), red);
}

// One clump of squares, whose triangles are the fan of their corners, an L, which is cut
// ear by ear, and a polygon without area, in two batches that interleave: each shows and
// is picked where it is, and a change after the frame reaches the next.
TEST_F(RwRenderTest, FansAndCutPolygonsOfOneClumpDrawAndPickWhereTheyAre) {
    // Made with room for nothing and filled afterwards: the counts given here do not limit what
    // can be added.
    RwClump *clump = RwCreateClump(0, 0);
    auto polygon = [&](std::vector<std::array<float, 2>> corners) {
        std::vector<int> numbers;
        // Each polygon gets vertices of its own, even where corners coincide with a neighbour's.
        for (auto [x, y] : corners)
            numbers.push_back(RwAddVertexToClump(clump, x, y, 0));
        RwPolygon *made =
            RwAddPolygonToClump(clump, static_cast<int>(numbers.size()), numbers.data());
        RwSetPolygonSurface(made, 1, 0, 0);
        return made;
    };
    RwPolygon *left = polygon({{-1, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}, {-1, 0.5f}});
    // All three corners lie on one line. It stands between the others so that a polygon which adds
    // nothing to see cannot shift the colours or picks of those after it.
    polygon({{-0.5f, 0}, {0, 0}, {0.5f, 0}});
    RwPolygon *l =
        polygon({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0}, {0, 0}, {0, 0.5f}, {-0.5f, 0.5f}});
    RwPolygon *right = polygon({{0.5f, -0.5f}, {1, -0.5f}, {1, 0.5f}, {0.5f, 0.5f}});
    RwSetPolygonColor(left, 0, 1, 0);
    RwSetPolygonColor(right, 0, 1, 0);
    RwSetPolygonColor(l, 1, 0, 0);
    // The L stands between left and right in the clump but differs from them in its modes, so the
    // order of the batches is not the order of the polygons.
    RwSetPolygonMaterialModes(l, RW_DOUBLE_SIDED); // a batch of its own
    RwAddClumpToScene(stage.scene, clump);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(at(8, 32), green);
    expectColor(at(56, 32), green);
    expectColor(at(24, 24), red);
    expectColor(at(40, 40), red);
    expectColor(at(40, 24), blue); // the L's notch
    // All picks are on row 24, which crosses left, the L's upper square, its notch and right. The
    // notch must give no polygon, though the pick call itself still succeeds.
    const std::pair<int, RwPolygon *> picks[] = {{8, left}, {56, right}, {24, l}, {40, nullptr}};
    for (auto [x, want] : picks) {
        RwPickRecord record{};
        ASSERT_NE(RwPickScene(stage.scene, x, 24, stage.camera, &record), nullptr);
        EXPECT_EQ(record.polygon, want) << "x " << x;
    }
    // Recolouring one polygon after a frame must change that one alone; the checks on left and the
    // L would catch a change written to the wrong place.
    RwSetPolygonColor(right, 1, 1, 1);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(at(56, 32), white);
    expectColor(at(8, 32), green);
    expectColor(at(24, 24), red);
}

TEST_F(RwRenderTest, TranslucentPolygonBlendsWithWhatIsBehind) {
    RwSetPolygonOpacity(firstPolygon(rwFakeQuad(stage, 1, 0, 0)), 0.5f);
    ASSERT_TRUE(rwFakeFrame(stage));
    // Half red over the blue background: 127.5 in each channel, with one more step of slack than
    // usual for the blending.
    expectColor(centre(), {128, 0, 127}, 4);
}

TEST_F(RwRenderTest, BackgroundClumpsStayBehindNearerOnes) {
    rwFakeQuad(stage, 1, 0, 0);
    // At z = 5 the view reaches 0.5 to each side, so this quad of side 4 fills the image and would
    // hide the red one but for its hint.
    RwClump *sky = rwFakeQuad(stage, 0, 1, 0, 4, 5); // larger and nearer the camera
    RwSetClumpHints(sky, RW_HINT_BACKGROUND);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(centre(), red);
    expectColor(at(2, 2), green);
}

TEST_F(RwRenderTest, ImmediateLinesDrawDuringTheirClumpOnly) {
    RwClump *lines = RwCreateClump(0, 0);
    RwSetClumpRenderCallback(lines, drawCross);
    RwAddClumpToScene(stage.scene, lines);
    ASSERT_TRUE(rwFakeFrame(stage));
    bool drawn = false;
    // The line falls near row 23.6; the rows around it are searched, and the bounds on red accept
    // 191 but neither the background nor full white.
    for (int y = 22; y <= 26; y++)
        drawn |= at(32, y).r > 180 && at(32, y).r < 200; // 0.75 white
    EXPECT_TRUE(drawn);
    // The line runs over the middle column but above the centre, which must stay untouched.
    expectColor(centre(), blue);
    RwImmState *state = RwCreateImmState(RW_IMM_LINES);
    RwImmLineRecord record{0, 1, state, {65536, 65536, 65536}};
    RwV3d a{0, 0, 0};
    // Outside a clump's rendering the call draws nothing, returns 0 and sets the error checked
    // next.
    EXPECT_EQ(RwImmLine(&record, &a, &a), 0);
    EXPECT_EQ(RwGetError(), RW_ERR_NOT_UPDATING);
}

TEST_F(RwRenderTest, OverlaysPaintedOnTheDrawSurfaceReachTheImage) {
    rwFakeQuad(stage, 1, 0, 0);
    EXPECT_EQ(RwGetCameraDrawSurface(stage.camera), nullptr); // no frame in progress
    ASSERT_NE(RwBeginCameraUpdate(stage.camera, nullptr), nullptr);
    // The refused second call must not end or reset the first update, as the clearing, rendering
    // and painting below still belong to it.
    EXPECT_EQ(RwBeginCameraUpdate(stage.camera, nullptr), nullptr); // one update at a time
    RwClearCameraViewport(stage.camera);
    RwRenderScene(stage.scene);
    RwDrawSurface *surface = RwGetCameraDrawSurface(stage.camera);
    ASSERT_NE(surface, nullptr);
    // The stride, in pixels, steps from row to row. The mask drops the alpha byte, and red is the
    // lowest of the three left.
    EXPECT_EQ(surface->pixels[32 * surface->stride + 32] & 0xffffff, 0x0000ffu); // the red quad
    // Painted after the scene is rendered, so nothing drawn later covers it. Row 5 of the surface
    // must come out as row 5 of the copied image.
    surface->pixels[5 * surface->stride + 5] = 0xff00ff00u;
    EXPECT_EQ(RwShowCameraImage(stage.camera, nullptr), nullptr); // not before the end
    RwEndCameraUpdate(stage.camera);
    // The copy is taken after the update has ended, so it holds the painted pixel as well as the
    // scene.
    RwCopyCameraImage(stage.camera, stage.image);
    expectColor(at(5, 5), green);
}

TEST_F(RwRenderTest, BackdropFillsItsRectangleFromItsOffset) {
    RwRaster *backdrop = RwCreateRaster(2, 1);
    std::uint32_t *p = RwGetRasterPixels(backdrop);
    p[0] = 0xff0000ffu; // red
    p[1] = 0xff00ff00u; // green
    // Pixels were written through the raw pointer, so the raster must be marked as changed by
    // hand.
    RwRasterChanged(backdrop);
    RwSetCameraBackdrop(stage.camera, backdrop);
    RwSetCameraBackdropViewportRect(stage.camera, 0, 0, 32, 64);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(at(0, 0), red);
    // Column 1 shows the second pixel, and row 40 shows that the one-row image repeats downwards
    // too.
    expectColor(at(1, 40), green); // the image repeats across
    expectColor(at(40, 0), blue);  // outside the rectangle
    // The rectangle now starts at the image's second column, so the left edge turns from red to
    // green.
    RwSetCameraBackdropOffset(stage.camera, 1, 0);
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(at(0, 0), green);
    // RwDestroyRaster clears the backdrop of each camera that uses the raster, so the next frame
    // draws without it and shows the background.
    RwDestroyRaster(backdrop); // the camera forgets it
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(at(0, 0), blue);
}

TEST_F(RwRenderTest, ViewportDrawsItsWindowAndCopiesOut) {
    rwFakeQuad(stage, 1, 0, 0);
    RwRaster *window = RwCreateRaster(32, 32);
    const int places[][2] = {{16, 16}, {48, 8}}; // the second lies past the 64 x 64 image
    for (const auto &place : places) {
        SCOPED_TRACE(place[0]);
        // The second place ends at 48 + 32 = 80, beyond the 64 x 64 the camera was made with, and
        // must draw just as the first does.
        ASSERT_NE(RwSetCameraViewport(stage.camera, place[0], place[1], 32, 32), nullptr);
        ASSERT_TRUE(rwFakeFrame(stage));
        RwCopyCameraImage(stage.camera, window);
        std::uint32_t *p = RwGetRasterPixels(window);
        // The copy starts at the viewport's own corner, so the quad is in the middle of the window
        // wherever the viewport stands. The same 2 units now span 32 pixels and the quad about 16,
        // which leaves the corner p[0] blue.
        EXPECT_EQ(p[16 * 32 + 16] & 0xffffff, 0x0000ffu); // the quad in the middle
        EXPECT_EQ(p[0] & 0xffffff, 0xff0000u);
    }
    int x, y, w, h;
    RwGetCameraViewport(stage.camera, &x, &y, &w, &h);
    // The rectangle is reported as it was set, 48 + 32, and not cut at 64.
    EXPECT_EQ(x + w, 80);
    RwBeginCameraUpdate(stage.camera, nullptr);
    // A viewport cannot be changed during an update, and the one set before stays in use.
    EXPECT_EQ(RwSetCameraViewport(stage.camera, 100, 0, 32, 32), nullptr); // not while drawing
    RwEndCameraUpdate(stage.camera);
}

TEST_F(RwRenderTest, ParallelProjectionKeepsSizeWithDistance) {
    // At z = -50 the quad is 60 from the camera, still before the far plane at 100.
    rwFakeQuad(stage, 1, 0, 0, 1, -50);
    RwSetCameraProjection(stage.camera, RW_PARALLEL);
    // In parallel projection the window does not grow with distance: 1 to each side is 2 units
    // over 64 pixels, so the quad spans 32, as it did from 10 away in perspective.
    RwSetCameraViewwindow(stage.camera, 1, 1); // half a unit of world per 16 pixels
    ASSERT_TRUE(rwFakeFrame(stage));
    expectColor(at(32 + 14, 32), red);
    expectColor(at(32 + 18, 32), blue);
}

// The change count tells a caller whether a frame would differ from the last:
// drawing and re-posing the camera as it stands leave it; any change moves it.
TEST_F(RwRenderTest, TheChangeCountMovesWithWhatAFrameShowsOnly) {
    RwClump *quad = rwFakeQuad(stage, 1, 0, 0);
    ASSERT_TRUE(rwFakeFrame(stage));
    RwMatrix pose{};
    RwIdentityMatrix(&pose);
    // Posed once before the count is read, so that the same pose set again below is truly no
    // change.
    RwTransformCamera(stage.camera, &pose, RW_COMBINE_REPLACE);
    RwSetCameraBackColor(stage.camera, 0, 0, 1);
    unsigned seen = RwGetChangeCount();
    // Drawing a frame must leave the count alone, or a caller that draws when it moves would never
    // stop drawing.
    ASSERT_TRUE(rwFakeFrame(stage));
    RwTransformCamera(stage.camera, &pose, RW_COMBINE_REPLACE);
    RwSetCameraBackColor(stage.camera, 0, 0, 1);
    EXPECT_EQ(RwGetChangeCount(), seen) << "a frame and the same pose again change nothing";

    // Each row names one kind of change and makes it. The lambdas capture nothing, so they fit
    // plain function pointers and get the stage and the quad as arguments.
    const struct {
        const char *what;
        void (*change)(RwFakeStage &, RwClump *);
    } changes[] = {
        {"polygon colour",
         [](RwFakeStage &, RwClump *q) { RwSetPolygonColor(RwFindTaggedPolygon(q, 0), 0, 1, 0); }},
        {"clump matrix",
         [](RwFakeStage &, RwClump *q) {
             RwTranslateMatrix(RwScratchMatrix(), 0.5f, 0, 0, RW_COMBINE_REPLACE);
             RwTransformClump(q, RwScratchMatrix(), RW_COMBINE_REPLACE);
         }},
        {"camera pose",
         [](RwFakeStage &s, RwClump *) {
             RwTranslateMatrix(RwScratchMatrix(), 0, 0, -1, RW_COMBINE_REPLACE);
             // Added to the pose the camera already has, so the camera really moves.
             RwTransformCamera(s.camera, RwScratchMatrix(), RW_COMBINE_AFTER);
         }},
        {"background colour",
         [](RwFakeStage &s, RwClump *) { RwSetCameraBackColor(s.camera, 1, 0, 0); }},
        {"clump left the scene", [](RwFakeStage &, RwClump *q) { RwRemoveClumpFromScene(q); }},
    };
    for (const auto &c : changes) {
        // Read again before each change, so that each has to move the count by itself.
        seen = RwGetChangeCount();
        c.change(stage, quad);
        // A failure names the change and lets the remaining rows run.
        EXPECT_NE(RwGetChangeCount(), seen) << c.what;
    }
}
