// Tests of the BMP writer: header checks and sizes, the exact bytes of the
// headers, row packing at every depth, and write failures.
#include "bmpwrite.h"

#include "frontend_fake.h"
#include "imagefixture_fake.h"
#include "qeflags.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// SetUp turns the warning flag on so that rejected headers and failed writes leave a line in fe,
// which the tests then compare word for word. Files made by a test go below dir.
struct BmpWriter : ::testing::Test {
    FakeFrontEnd fe;
    TempDir dir;
    void SetUp() override { qeSetFlagById(QE_FLAG_WARNING); }
};

// Fields not set here stay zero, including compression, sizeImage and the colour pointer. A colors
// of 0 asks for the full table of the depth, for example 256 entries at 8 bits.
QeBmpInfoHeader info(int width, int height, int bits, int colors = 0) {
    QeBmpInfoHeader h{};
    h.width = width;
    h.height = height;
    h.bitCount = uint16_t(bits);
    h.clrUsed = colors;
    return h;
}

// Apart from its one bad value a case is valid, so the warning shows which check refused it. The
// 32-bit case shows that a depth common in other BMP files is refused here.
TEST_F(BmpWriter, RefusesWidthHeightAndDepthItCannotWrite) {
    struct Case {
        QeBmpInfoHeader header;
        const char *warning;
    } cases[] = {
        {info(0, 4, 8), "qeSetBMPHeader : invalid width for bitmap\n"},
        {info(4, 0, 8), "qeSetBMPHeader : invalid height for bitmap.\n"},
        {info(4, 4, 3), "qeSetBMPHeader : invalid depth for bitmap\n"},
        {info(4, 4, 32), "qeSetBMPHeader : invalid depth for bitmap\n"},
    };
    for (auto &c : cases) {
        QeBmpFileHeader file{};
        EXPECT_EQ(qeSetBMPHeader(&file, &c.header), -1);
        EXPECT_EQ(fe.lastLog(), c.warning);
    }
}

TEST_F(BmpWriter, SizesFollowDepthAndColourCount) {
    struct Case {
        int width, bits, colors;
        // offBits is 14 + 40 bytes of headers plus 4 per colour; rowBytes is the packed row
        // rounded up to a multiple of 4. Nine 4-bit pixels take 36 bits, so 5 bytes, padded to 8;
        // five 24-bit pixels take 15 bytes, padded to 16.
        uint32_t offBits, rowBytes;
    } cases[] = {
        {5, 1, 2, 54 + 2 * 4, 4},   {5, 4, 0, 54 + 16 * 4, 4}, {9, 4, 5, 54 + 5 * 4, 8},
        {5, 8, 0, 54 + 256 * 4, 8}, {5, 24, 0, 54, 16},        {33, 1, 0, 54 + 2 * 4, 8},
    };
    for (auto c : cases) {
        QeBmpFileHeader file{};
        QeBmpInfoHeader h = info(c.width, 3, c.bits, c.colors);
        ASSERT_EQ(qeSetBMPHeader(&file, &h), 0);
        EXPECT_EQ(file.offBits, c.offBits) << c.bits << " bits";
        EXPECT_EQ(h.sizeImage, 3 * c.rowBytes) << c.bits << " bits";
        EXPECT_EQ(file.size, file.offBits + h.sizeImage);
        EXPECT_EQ(h.size, 40u);
        EXPECT_EQ(h.planes, 1);
    }
}

TEST_F(BmpWriter, ResetsColourCountAndCompressionItCannotHonour) {
    QeBmpFileHeader file{};
    // 300 is more than the 256 colours 8 bits can index, so the count falls back to 0 and the
    // offset is that of a full table. Both this and the compression are mended with a warning, not
    // refused.
    QeBmpInfoHeader h = info(4, 4, 8, 300);
    h.compression = 1;
    ASSERT_EQ(qeSetBMPHeader(&file, &h), 0);
    EXPECT_EQ(h.clrUsed, 0);
    EXPECT_EQ(h.compression, 0u);
    EXPECT_EQ(file.offBits, 54u + 256 * 4);
    ASSERT_EQ(fe.log.size(), 2u);
    EXPECT_EQ(fe.log[0],
              "qeSetBMPHeader : RLE and Bitfield encoding are not supported..use BI_RGB\n");
    EXPECT_EQ(fe.log[1], "qeSetBMPHeaders : invalid number for #colors...reset to default.\n");
}

TEST_F(BmpWriter, HeadersAndTableAreWrittenFieldByFieldLittleEndian) {
    const uint8_t table[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    QeBmpFileHeader file{};
    QeBmpInfoHeader h = info(3, 2, 1, 2);
    // Four different bytes make the byte order visible: they must appear in the file as 4, 3, 2,
    // 1.
    h.xPelsPerMeter = 0x01020304;
    h.colors = table;
    ASSERT_EQ(qeSetBMPHeader(&file, &h), 0);
    std::string path = dir.file("h.bmp");
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_EQ(qeWriteBMPHeaders(f, &file, &h), 0);
    // Closing flushes the buffered bytes; fileBytes would otherwise read a short file.
    std::fclose(f);
    const unsigned char expected[] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, // file: size 62 + 2 rows of 4, offset 62
        40,  0,   0,  0, 3, 0, 0, 0, 2, 0, 0,  0, 1, 0, 1, 0,
        0,   0,   0,  0, 8, 0, 0, 0,                          // ... image size 8
        4,   3,   2,  1, 0, 0, 0, 0, 2, 0, 0,  0, 0, 0, 0, 0, // resolution, colours
        1,   2,   3,  0, 4, 5, 6, 0};
    EXPECT_EQ(fileBytes(path),
              std::string(reinterpret_cast<const char *>(expected), sizeof expected));
}

// The header is not passed through qeSetBMPHeader, so sizeImage is 0 and the row writer has width
// and depth to go by. The text "failed" equals none of the expected rows, so a write error shows
// up as a mismatch.
std::string rowBytes(int width, int bits, const std::vector<uint8_t> &values, const TempDir &dir) {
    QeBmpInfoHeader h = info(width, 1, bits);
    std::string path = dir.file("row");
    FILE *f = std::fopen(path.c_str(), "wb");
    int status = qeWriteBMPRow(f, &h, values.data());
    std::fclose(f);
    return status == 0 ? fileBytes(path) : "failed";
}

TEST_F(BmpWriter, RowsArePackedFirstPixelHighAndPaddedToFourBytes) {
    struct Case {
        int width, bits;
        std::vector<uint8_t> values;
        // The lengths are given because the rows contain zero bytes, at which a plain literal
        // would end. In the first case 1,0,1,1,0,0,0,0 makes 0xB0 and the ninth pixel opens a
        // second byte as 0x80.
        std::string bytes;
    } cases[] = {
        {9, 1, {1, 0, 1, 1, 0, 0, 0, 0, 1}, std::string("\xB0\x80\0\0", 4)},
        {3, 1, {7, 0, 255}, std::string("\xA0\0\0\0", 4)}, // any non-zero value is a set bit
        {5, 4, {1, 2, 3, 4, 5}, std::string("\x12\x34\x50\0", 4)},
        {2, 4, {0x1F, 0x02}, std::string("\xF2\0\0\0", 4)}, // a wide value keeps to its nibble
        {5, 8, {9, 8, 7, 6, 5}, std::string("\x09\x08\x07\x06\x05\0\0\0", 8)},
        {1, 24, {1, 2, 3}, std::string("\x01\x02\x03\0", 4)},
        {4, 8, {1, 2, 3, 4}, std::string("\x01\x02\x03\x04", 4)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowBytes(c.width, c.bits, c.values, dir), c.bytes) << c.width << "x" << c.bits;
}

TEST_F(BmpWriter, WholePictureWriterPutsRowsInTheOrderGiven) {
    QeBmpFileHeader file{};
    QeBmpInfoHeader h = info(2, 2, 24);
    ASSERT_EQ(qeSetBMPHeader(&file, &h), 0);
    const uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::string path = dir.file("w.bmp");
    ASSERT_EQ(qeWriteBMP(path.c_str(), &file, &h, pixels), 0);
    std::string bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), file.size);
    // Two 3-byte pixels make 6 bytes, padded to 8. The first row of the buffer comes first in the
    // file, so a caller wanting a bottom-up picture must order the rows itself.
    EXPECT_EQ(bytes.substr(54), std::string("\1\2\3\4\5\6\0\0\7\x08\x09\x0A\x0B\x0C\0\0", 16));
    EXPECT_EQ(qeWriteBMP(dir.file("no/such/folder.bmp").c_str(), &file, &h, pixels), -1);
}

// Writes to a device that takes nothing: each part of the file reports its own failure.
TEST_F(BmpWriter, FailedWritesAreReported) {
    FILE *full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Without buffering the write reaches the device at once. A buffered header would be accepted
    // into memory and the error would appear no sooner than the flush.
    std::setvbuf(full, nullptr, _IONBF, 0);
    const uint8_t table[8] = {};
    QeBmpFileHeader file{};
    QeBmpInfoHeader h = info(4, 1, 1, 2);
    h.colors = table;
    ASSERT_EQ(qeSetBMPHeader(&file, &h), 0);
    EXPECT_EQ(qeWriteBMPHeaders(full, &file, &h), -1);
    EXPECT_EQ(fe.lastLog(), "qeWriteBMPHeaders : failed to write BMP header.\n");
    const uint8_t row[4] = {};
    EXPECT_EQ(qeWriteBMPRow(full, &h, row), -1);
    EXPECT_EQ(fe.lastLog(), "qeWriteBMPRow : failed to write imagedata to file.\n");
    std::fclose(full);
}

TEST(BmpBound, AllowsSidesUpTo8192AndSixteenMegapixels) {
    // 8192 x 2048 and 4096 x 4096 both make exactly 16,777,216 pixels, the largest area allowed.
    // 8193 x 1 breaks the side limit alone, 8192 x 2049 the area limit alone.
    EXPECT_TRUE(qeBmpSizeAllowed(8192, 2048));
    EXPECT_TRUE(qeBmpSizeAllowed(4096, 4096));
    EXPECT_FALSE(qeBmpSizeAllowed(8193, 1));
    EXPECT_FALSE(qeBmpSizeAllowed(1, 65535));
    EXPECT_FALSE(qeBmpSizeAllowed(8192, 2049));
    EXPECT_FALSE(qeBmpSizeAllowed(65535, 65535));
}

} // namespace
