// Tests of the registration: once registered, the URL layer's preparation of
// fetched images runs the real converters, and a transparent GIF's mask is
// found in the world's URL cache under the BMP's name.
#include "imageinit.h"

#include "frontend_fake.h"
#include "imagefixture_fake.h"
#include "imgconv.h"
#include "qeflags.h"
#include "qewwwurl.h"
#include "tempdir_fake.h"
#include "tempfile.h"
#include "urlhash.h"
#include "urlworld_fake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Members are built in declaration order, and this order matters: home takes its path from dir,
// and fw takes fe. SetUp registers the real converters, so each test runs them through
// qePreProcessFile.
struct Registered : ::testing::Test {
    TempDir dir;
    EnvGuard home{"QE_HOME", dir.file("home").c_str()};
    FakeFrontEnd fe;
    FakeWorld fw{fe, "file:///w/main.wrl"};
    void SetUp() override {
        qeSetFlagById(QE_FLAG_WARNING);
        qeInitImageConverters();
    }
    // The registration is process-wide and would otherwise outlast the test.
    void TearDown() override { qeSetImageConverters(nullptr, nullptr); }

    // A failed preparation is recorded with the last log line but does not end the test.
    std::string prepare(const std::string &file) {
        char out[4096] = "";
        EXPECT_EQ(qePreProcessFile(0, file.c_str(), out, sizeof out), 0) << fe.lastLog();
        return out;
    }
};

// Eight bits show that the conversion reduced the colours, as RGB with null options would give 24.
// The rows start at 14 + 40 + 256 * 4 = 1078.
TEST_F(Registered, FetchedJpegBecomesAColourMappedTexture) {
    std::string jpg = putFile(dir.file("pic.jpg"), jpegBytes(JpegFixture{}));
    BmpFile b = readBmp(prepare(jpg));
    EXPECT_EQ(b.bits, 8);
    EXPECT_EQ(b.offBits, 1078u);
    EXPECT_EQ(b.width, 8);
}

TEST_F(Registered, TransparentGifLeavesItsMaskInTheUrlCache) {
    // Flag bit 0 makes index 1 transparent, so the top row 0, 1 must give mask values 1 and 0.
    std::string gif =
        putFile(dir.file("logo.gif"), gifHeader(2, 2, 2) + gifGraphicControl(1, 0, 1) +
                                          gifImage(2, 2, 0, false, 2, {0, 1, 1, 0}) + gifTrailer());
    std::string bmp = prepare(gif);
    EXPECT_EQ(readBmp(bmp).bits, 1);
    QeUrlHash *entry = qeFindUrlHashEntry(fw.world.urlHash, bmp.c_str());
    ASSERT_NE(entry, nullptr);
    BmpFile mask = readBmp(entry->localFilename);
    EXPECT_EQ(mask.pixel(0, 0), 1);
    EXPECT_EQ(mask.pixel(1, 0), 0);
}

// The converter opens its output before it decodes and does not delete it on failure, so the check
// covers the clean-up around it too.
TEST_F(Registered, BrokenImageFailsAndLeavesNoBmp) {
    std::string jpg = putFile(dir.file("bad.jpg"), "not a JPEG at all");
    char out[4096] = "";
    EXPECT_EQ(qePreProcessFile(0, jpg.c_str(), out, sizeof out), -1);
    std::string tmp;
    ASSERT_EQ(qeMFmakeOwnTempDir(&tmp), 0);
    // rfind with position 0 tests for a prefix: the directory must lie in this test's own home.
    EXPECT_EQ(tmp.rfind((dir.path / "home/tmp/").string(), 0), 0u) << tmp;
    EXPECT_TRUE(fs::is_empty(tmp));
}

} // namespace
