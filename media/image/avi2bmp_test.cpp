// Tests of the movie converter: AVI files muxed here with libavformat become
// strips of 128 x 128 frames at 4 a second with the picture of each moment,
// a one-frame movie is doubled, a long one is cut at 512 frames, and what
// does not decode fails without a BMP; through the URL layer a fetched AVI
// becomes its strip.
#include "avi2bmp.h"

#include "frontend_fake.h"
#include "imagefixture_fake.h"
#include "imageinit.h"
#include "imgconv.h"
#include "qeflags.h"
#include "qewwwurl.h"
#include "soundfixture_fake.h"
#include "tempdir_fake.h"
#include "urlworld_fake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr AviColour kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};
constexpr int kRed24 = 0x0000FF, kBlue24 = 0xFF0000, kGreen24 = 0x00FF00; // as BmpFile::pixel

std::vector<AviColour> run(AviColour colour, int n) {
    return std::vector<AviColour>(size_t(n), colour);
}

template <class T> std::vector<T> operator+(std::vector<T> a, const std::vector<T> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The colour at the middle of strip frame k (0 the top), as 0xBBGGRR.
int middleOf(const BmpFile &b, int k) {
    return b.pixel(64, k * 128 + 64);
}

struct Movies : ::testing::Test {
    TempDir dir;
    FakeFrontEnd fe;
    void SetUp() override { qeSetFlagById(QE_FLAG_WARNING); }
    std::string avi(const char *name, int fps, const std::vector<AviColour> &frames,
                    size_t cut = 0) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeColourAvi(path, fps, frames, 32, 24, cut));
        return path;
    }
};

TEST_F(Movies, EachQuarterSecondGetsThePictureOfItsMoment) {
    const struct {
        const char *name;
        int fps;
        std::vector<AviColour> frames;
        std::vector<int> strip; // expected middles, top frame first
    } cases[] = {
        {"3 s red, 3 s blue at 10 a second", 10, run(kRed, 30) + run(kBlue, 30),
         std::vector<int>(12, kRed24) + std::vector<int>(12, kBlue24)},
        {"one picture a second",
         1,
         {kRed, kGreen, kBlue},
         {kRed24, kRed24, kRed24, kRed24, kGreen24, kGreen24, kGreen24, kGreen24, kBlue24, kBlue24,
          kBlue24, kBlue24}},
        {"a single picture", 4, {kGreen}, {kGreen24, kGreen24}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bmp = dir.file("strip.bmp");
        ASSERT_EQ(qeConvertAvi2Bmp(avi("clip.avi", c.fps, c.frames).c_str(), bmp.c_str()), 0)
            << fe.lastLog();
        const BmpFile b = readBmp(bmp);
        EXPECT_EQ(b.bits, 24);
        EXPECT_EQ(b.width, 128);
        const std::vector<int> &want = c.strip;
        ASSERT_EQ(b.height, 128 * int(want.size()));
        // Stored bottom-up: the head's height is positive.
        EXPECT_GT(int32_t(uint8_t(b.bytes[22]) | uint8_t(b.bytes[23]) << 8 |
                          uint8_t(b.bytes[24]) << 16 | uint8_t(b.bytes[25]) << 24),
                  0);
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_EQ(middleOf(b, int(k)), want[k]) << "frame " << k;
        // A frame is filled to its corners.
        EXPECT_EQ(b.pixel(0, 0), want.front());
        EXPECT_EQ(b.pixel(127, b.height - 1), want.back());
    }
}

TEST_F(Movies, ALongMovieIsCutAt512Frames) {
    const std::string bmp = dir.file("long.bmp");
    ASSERT_EQ(
        qeConvertAvi2Bmp(avi("long.avi", 1, run(kRed, 127) + run(kBlue, 3)).c_str(), bmp.c_str()),
        0);
    const BmpFile b = readBmp(bmp);
    EXPECT_EQ(b.height, 128 * 512);
    EXPECT_EQ(middleOf(b, 507), kRed24);
    EXPECT_EQ(middleOf(b, 508), kBlue24);
    EXPECT_EQ(middleOf(b, 511), kBlue24);
    EXPECT_EQ(fe.lastLog(), "qeAvi2Bmp : '" + dir.file("long.avi") +
                                "' is longer than 512 frames; the rest is left out.");
}

TEST_F(Movies, WhatDoesNotDecodeFailsWithoutABmp) {
    const struct {
        const char *name;
        std::string file;
    } cases[] = {
        {"truncated", avi("cut.avi", 4, run(kRed, 8), 300)},
        {"no movie", putFile(dir.file("text.avi"), "RIFF and nothing more")},
        {"empty", putFile(dir.file("empty.avi"), "")},
        {"missing", dir.file("nowhere.avi")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bmp = dir.file("none.bmp");
        EXPECT_EQ(qeConvertAvi2Bmp(c.file.c_str(), bmp.c_str()), -1);
        EXPECT_FALSE(fs::exists(bmp));
        EXPECT_EQ(fe.lastLog(), "qeAvi2Bmp : '" + c.file + "' is no movie that can be decoded.");
    }
}

// A downloaded "movie" whose bytes are a playlist or a list of files naming
// a movie of the user's is no movie: the named file is never opened, and
// its frames never reach the world's shape.
TEST_F(Movies, ADownloadThatNamesOtherFilesOpensNone) {
    const std::string secret = avi("secret.avi", 4, run(kRed, 8));
    const std::string lists[] = {
        "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile://" + secret + "\n#EXT-X-ENDLIST\n",
        "ffconcat version 1.0\nfile '" + secret + "'\n",
        "#EXTM3U\n#EXTINF:10,\n" + secret + "\n",
    };
    for (const std::string &list : lists) {
        SCOPED_TRACE(list);
        const std::string movie = putFile(dir.file("movie.avi"), list);
        OpenCount opens(secret);
        const std::string bmp = dir.file("stolen.bmp");
        EXPECT_EQ(qeConvertAvi2Bmp(movie.c_str(), bmp.c_str()), -1);
        EXPECT_FALSE(fs::exists(bmp));
        EXPECT_EQ(opens.count(), 0);
    }
}

TEST_F(Movies, AFetchedMovieBecomesItsStrip) {
    EnvGuard home{"QE_HOME", dir.file("home").c_str()};
    FakeWorld fw{fe, "file:///w/main.wrl"};
    qeInitImageConverters();
    const std::string file = avi("fetched.avi", 4, run(kRed, 4) + run(kBlue, 4));
    char out[4096] = "";
    ASSERT_EQ(qePreProcessFile(0, file.c_str(), out, sizeof out), 0) << fe.lastLog();
    EXPECT_EQ(qeGetMimeTypeFromExtension(out), QE_MIME_BMP);
    const BmpFile b = readBmp(out);
    EXPECT_EQ(b.height, 128 * 8);
    EXPECT_EQ(middleOf(b, 0), kRed24);
    EXPECT_EQ(middleOf(b, 7), kBlue24);
    // A broken movie is a broken image: nothing is left in the made files.
    const std::string broken = putFile(dir.file("broken.avi"), "RIFF");
    EXPECT_EQ(qePreProcessFile(0, broken.c_str(), out, sizeof out), -1);
    qeSetImageConverters(nullptr, nullptr);
    qeSetMovieConverter(nullptr);
}

} // namespace
