// Tests of texture life: the dictionary by file name, holds and uses, so that one shape's
// teardown or a scene's destruction never frees a texture another still shows.
#include "rwimagefile_fake.h"
#include "rwrender_fake.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RwTextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(rwFakeStageOpen(stage));
        file = rwFakeFile("shared.bmp", rwFakeBmp(2, 2, RwFakePixels(4, 0x00ff00)));
    }
    void TearDown() override { RwClose(); }

    // A quad in a scene of its own showing the texture.
    RwClump *texturedQuad(RwScene *scene, RwTexture *texture) {
        RwClump *quad = rwFakeQuad(stage, 1, 0, 0);
        RwAddClumpToScene(scene, quad);
        RwSetPolygonTexture(RwFindTaggedPolygon(quad, 0), texture);
        return quad;
    }

    RwFakeStage stage;
    std::string file; // a green image
};

} // namespace

TEST_F(RwTextureTest, ReadingTheSameFileGivesTheSameTextureByName) {
    RwTexture *first = RwReadTexture(file.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RwFindNamedTexture(file.c_str()), first);
    EXPECT_EQ(RwReadTexture(file.c_str()), first);
    EXPECT_STREQ(RwGetTextureName(first), file.c_str());
    EXPECT_NE(RwDestroyTexture(first), 0);
    EXPECT_EQ(RwFindNamedTexture(file.c_str()), first); // still held by the second read
    EXPECT_NE(RwDestroyTexture(first), 0);
    EXPECT_EQ(RwFindNamedTexture(file.c_str()), nullptr);
    EXPECT_EQ(RwReadTexture("/nonexistent/texture.bmp"), nullptr);
    EXPECT_EQ(RwGetError(), RW_ERR_FILE_OPEN);
}

TEST_F(RwTextureTest, ASceneGoingDoesNotFreeATextureAnotherSceneShows) {
    RwTexture *texture = RwReadTexture(file.c_str());
    RwScene *other = RwCreateScene();
    texturedQuad(other, texture);
    RwClump *kept = texturedQuad(stage.scene, texture);
    EXPECT_NE(RwDestroyScene(other), 0);
    EXPECT_NE(RwDestroyTexture(texture), 0); // the caller lets go; one polygon still shows it
    ASSERT_EQ(RwFindNamedTexture(file.c_str()), texture);
    ASSERT_TRUE(rwFakeFrame(stage));
    EXPECT_EQ(rwFakePixel(stage, 32, 32).g, 255);
    RwClump *copy = RwDuplicateClump(kept); // a copy shows it too
    EXPECT_NE(RwDestroyClump(kept), 0);
    EXPECT_EQ(RwFindNamedTexture(file.c_str()), texture);
    RwSetPolygonTexture(RwFindTaggedPolygon(copy, 0), nullptr); // the last use goes
    EXPECT_EQ(RwFindNamedTexture(file.c_str()), nullptr);
}

TEST_F(RwTextureTest, TexturesFromRastersOwnThemAndCopiesAreIndependent) {
    RwRaster *raster = RwCreateRaster(2, 2);
    RwTexture *texture = RwCreateTexture(raster);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(RwGetTextureRaster(texture), raster);
    EXPECT_EQ(RwCreateTexture(raster), nullptr); // already owned
    EXPECT_EQ(RwDestroyRaster(raster), 0);
    EXPECT_EQ(RwGetError(), RW_ERR_IN_USE);
    RwRaster *copy = RwCopyRaster(raster);
    RwGetRasterPixels(copy)[0] = 0xffffffffu;
    EXPECT_NE(RwGetRasterPixels(raster)[0], 0xffffffffu);
    EXPECT_NE(RwDestroyTexture(texture), 0); // takes its raster with it
    EXPECT_NE(RwDestroyRaster(copy), 0);
    EXPECT_EQ(RwGetTextureNumFrames(RwCreateTexture(RwCreateRaster(2, 2))), 0); // square: no frames
}

TEST_F(RwTextureTest, ATruncatedImageIsRefused) {
    std::vector<std::uint8_t> bytes = rwFakeBmp(4, 4, RwFakePixels(16, 0xffffff));
    bytes.resize(bytes.size() - 10);
    std::string cut = rwFakeFile("cut.bmp", bytes);
    EXPECT_EQ(RwReadTexture(cut.c_str()), nullptr);
    EXPECT_EQ(RwGetError(), RW_ERR_BAD_IMAGE);
    EXPECT_EQ(RwReadRaster(cut.c_str(), 0x12), nullptr);
    EXPECT_EQ(RwFindNamedTexture(cut.c_str()), nullptr);
}

// A named picture's masked copy is made once per mask file and lives while it is held or
// shown; a picture from a raster gets a copy each time. The picture itself stays whole.
TEST_F(RwTextureTest, MaskedCopiesAreMadeOncePerPictureAndMask) {
    const std::string mask =
        rwFakeFile("hole.bmp", rwFakeBmp(2, 2, {0, 0xffffff, 0xffffff, 0xffffff}));
    RwTexture *picture = RwReadTexture(file.c_str());
    RwTexture *masked = RwReadMaskedTexture(picture, mask.c_str());
    ASSERT_NE(masked, nullptr);
    EXPECT_NE(masked, picture);
    EXPECT_EQ(RwGetRasterPixels(RwGetTextureRaster(masked))[0] >> 24, 0u);
    EXPECT_EQ(RwGetRasterPixels(RwGetTextureRaster(picture))[0] >> 24, 0xffu);
    EXPECT_EQ(RwReadMaskedTexture(picture, mask.c_str()), masked); // held twice now
    EXPECT_NE(RwDestroyTexture(masked), 0);
    EXPECT_NE(RwDestroyTexture(masked), 0); // gone: the next call makes a new copy
    RwTexture *again = RwReadMaskedTexture(picture, mask.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RwGetRasterPixels(RwGetTextureRaster(again))[0] >> 24, 0u);

    RwTexture *unnamed = RwCreateTexture(RwCreateRaster(2, 2));
    RwTexture *a = RwReadMaskedTexture(unnamed, mask.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_NE(RwReadMaskedTexture(unnamed, mask.c_str()), a);

    const struct {
        const char *what;
        std::string maskFile;
        int error;
    } failures[] = {
        {"no file", "/nonexistent/mask.bmp", RW_ERR_FILE_OPEN},
        {"another size", rwFakeFile("big.bmp", rwFakeBmp(4, 4, RwFakePixels(16, 0))),
         RW_ERR_MASK_MISMATCH},
    };
    for (const auto &f : failures) {
        EXPECT_EQ(RwReadMaskedTexture(picture, f.maskFile.c_str()), nullptr) << f.what;
        EXPECT_EQ(RwGetError(), f.error) << f.what;
    }
}
