// Tests of opening and closing the layer, its error code and settings.
#include "rw.h"

#include <gtest/gtest.h>

#include <cstdint>

// The software GL driver keeps allocations for the life of the process; the suppressions
// name only its libraries.
extern "C" const char *__lsan_default_options() {
    return "suppressions=" QE_SOURCE_DIR "/platform/rw/lsan.supp:print_suppressions=0";
}

TEST(RwLibrary, OpensOnceOnTheKnownDeviceAndReportsWhy) {
    EXPECT_EQ(RwOpen("NoSuchDevice", nullptr), 0);
    EXPECT_EQ(RwGetError(), RW_ERR_BAD_DEVICE);
    EXPECT_EQ(RwCreateScene(), nullptr);
    EXPECT_EQ(RwGetError(), RW_ERR_NOT_OPEN);

    ASSERT_NE(RwOpen("MSWindows", nullptr), 0);
    EXPECT_EQ(RwGetError(), RW_ERR_NONE);
    EXPECT_EQ(RwOpen("MSWindows", nullptr), 0);
    EXPECT_EQ(RwGetError(), RW_ERR_ALREADY_OPEN);
    EXPECT_NE(RwClose(), 0);
    EXPECT_EQ(RwClose(), 0);
}

TEST(RwLibrary, AnswersTheSettingsTheRendererQueries) {
    ASSERT_NE(RwOpen("MSWindows", nullptr), 0);
    std::int32_t overlay = -1;
    ASSERT_NE(RwGetDeviceSetting(RW_DEVICE_NO_OVERLAY, &overlay, sizeof overlay), 0);
    EXPECT_EQ(overlay, 0); // overlays may be painted
    float intensity = 0;
    ASSERT_NE(RwGetLibrarySetting(RW_LIBRARY_IMM_INTENSITY, &intensity, sizeof intensity), 0);
    EXPECT_FLOAT_EQ(intensity, 1.0f);
    EXPECT_EQ(RwGetDeviceSetting(RW_DEVICE_NO_OVERLAY, &overlay, 2), 0); // too small to hold it
    EXPECT_EQ(RwGetLibrarySetting(12345, &intensity, sizeof intensity), 0);
    EXPECT_EQ(RwGetError(), RW_ERR_BAD_ARGUMENT);
    RwClose();
}

TEST(RwLibrary, ClosingFreesWhatCallersLeft) {
    // Everything below is left to the close; the sanitizer run catches what it misses.
    ASSERT_NE(RwOpen("MSWindows", nullptr), 0);
    RwScene *scene = RwCreateScene();
    RwClump *clump = RwCreateClump(4, 1);
    RwAddVertexToClump(clump, 0, 0, 0);
    RwAddClumpToScene(scene, clump);
    RwCreateLight(RW_LIGHT_POINT, 0, 0, 0, 1);
    RwCreateCamera(8, 8, nullptr);
    RwCreateTexture(RwCreateRaster(2, 2));
    RwCreateMatrix();
    RwPushScratchMatrix();
    EXPECT_NE(RwClose(), 0);
    ASSERT_NE(RwOpen("MSWindows", nullptr), 0); // and the library opens again afresh
    EXPECT_EQ(RwPopScratchMatrix(), nullptr);
    RwClose();
}

TEST(RwLibrary, ErrorTextsNameTheMaskMismatch) {
    EXPECT_STREQ(RwGetErrorText(RW_ERR_MASK_MISMATCH), "Mismatch texture and mask.");
    EXPECT_STREQ(RwGetErrorText(-7), "Unknown error.");
}
