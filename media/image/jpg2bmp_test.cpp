// Tests of the JPEG converter: the BMP layouts it writes for grey, RGB and
// colour-mapped output with Windows and OS/2 headers, and its answers to
// missing names, broken files and hostile headers, after which the process
// lives on with no file left open.
#include "jpg2bmp.h"

#include "frontend_fake.h"
#include "imagefixture_fake.h"
#include "qealloc.h"
#include "qeflags.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Shared ground of the converter tests: fe collects the log lines the converter's warnings
// produce, and dir holds the input and output. dir must stay declared before bmp, whose
// initializer uses it.
struct JpgConverter : ::testing::Test {
    FakeFrontEnd fe;
    TempDir dir;
    std::string bmp = dir.file("out.bmp");
    void SetUp() override { qeSetFlagById(QE_FLAG_WARNING); }

    // Every call reuses in.jpg and out.bmp, so a test must read the BMP before it converts again.
    // Null options leave the library's defaults, under which RGB stays at 24 bits.
    int convert(const std::string &jpeg, int os2 = 0, const QeJpgOptions *options = nullptr) {
        std::string jpg = putFile(dir.file("in.jpg"), jpeg);
        return qeConvertJpg2Bmp(jpg.c_str(), bmp.c_str(), os2, options);
    }
    // Looks through all lines, since one failure may log the library's own text as well as the
    // converter's.
    bool logged(const std::string &text) const {
        for (const auto &line : fe.log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

// Leaves pixels empty, which makes jpegBytes paint rows from dark at the top to bright at the
// bottom.
JpegFixture fixture(int width, int height, JpegSpace space) {
    JpegFixture f;
    f.width = width;
    f.height = height;
    f.space = space;
    return f;
}

// Row sizes are the data bytes rounded up to a multiple of 4: 5 grey bytes take 8, 3 RGB pixels
// take 9 and so 12, 3 mapped pixels take 4, and 6 RGB pixels take 18 and so 20.
TEST_F(JpgConverter, WritesTheBmpLayoutOfEachOutputKind) {
    struct Case {
        const char *name;
        JpegFixture jpeg;
        int os2;
        const QeJpgOptions *options;
        int bits, infoSize, entries, rowBytes;
    } cases[] = {
        {"grey", fixture(5, 4, JpegSpace::Gray), 0, nullptr, 8, 40, 256, 8},
        {"rgb", fixture(3, 4, JpegSpace::Rgb), 0, nullptr, 24, 40, 0, 12},
        {"rgb for textures", fixture(3, 4, JpegSpace::Rgb), 0, &QE_TEXTURE_JPG_OPTIONS, 8, 40, 256,
         4},
        {"grey os/2", fixture(5, 4, JpegSpace::Gray), 1, nullptr, 8, 12, 256, 8},
        {"rgb os/2", fixture(6, 4, JpegSpace::Rgb), 1, nullptr, 24, 12, 0, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(convert(jpegBytes(c.jpeg), c.os2, c.options), 0);
        BmpFile b = readBmp(bmp);
        EXPECT_EQ(b.infoSize, uint32_t(c.infoSize));
        EXPECT_EQ(b.bits, c.bits);
        EXPECT_EQ(b.width, c.jpeg.width);
        EXPECT_EQ(b.height, c.jpeg.height);
        EXPECT_EQ(b.rowBytes(), c.rowBytes);
        EXPECT_EQ(b.entries(), c.entries);
        // Only the 40-byte Windows header has this field; the 12-byte OS/2 header ends after the
        // bit count.
        if (c.infoSize == 40) {
            EXPECT_EQ(b.clrUsed, uint32_t(c.entries));
        }
        // With a colour map this gives 14 + 40 + 256 * 4 = 1078 for Windows and 14 + 12 + 256 * 3
        // = 794 for OS/2; without one, 54 and 26.
        EXPECT_EQ(b.offBits, uint32_t(14 + c.infoSize + c.entries * b.entrySize()));
        EXPECT_EQ(b.fileSize, b.offBits + uint32_t(c.rowBytes * c.jpeg.height));
        EXPECT_EQ(b.bytes.size(), b.fileSize);
        if (c.jpeg.space == JpegSpace::Gray) {
            EXPECT_EQ(b.entry(200), (std::vector<int>{200, 200, 200}));
        }
    }
}

// Grey output has no library colour map, so packColormap fills the table with the steps 0 to 255
// and the pixels keep their grey values as indexes.
TEST_F(JpgConverter, GreyOutputHasAGreyRampAndStoresTheBottomRowFirst) {
    ASSERT_EQ(convert(jpegBytes(fixture(5, 16, JpegSpace::Gray))), 0);
    BmpFile b = readBmp(bmp);
    for (int i : {0, 1, 128, 255})
        EXPECT_EQ(b.entry(i), (std::vector<int>{i, i, i}));
    // Row 0 is the top of the picture although the file stores it last; rows written top first
    // would swap these two results.
    EXPECT_LT(b.pixel(2, 0), 16);   // the dark top half
    EXPECT_GT(b.pixel(2, 15), 240); // the bright bottom half
    // Five data bytes are followed by three padding bytes, which putGrayRows must zero.
    EXPECT_EQ(b.row(0).substr(5), std::string(3, '\0'));
}

TEST_F(JpgConverter, RgbPixelsAreStoredBlueGreenRed) {
    // One flat colour survives the lossy coding nearly unchanged, so bounds are enough and exact
    // values are not demanded.
    JpegFixture red = fixture(3, 8, JpegSpace::Rgb);
    for (int i = 0; i < 3 * 8; ++i)
        red.pixels.insert(red.pixels.end(), {255, 0, 0});
    ASSERT_EQ(convert(jpegBytes(red)), 0);
    BmpFile b = readBmp(bmp);
    // The value is 0xBBGGRR, so pure red would read 0x0000FF.
    int bgr = b.pixel(1, 4);
    EXPECT_LT(bgr >> 16, 16);       // blue
    EXPECT_LT(bgr >> 8 & 0xFF, 16); // green
    EXPECT_GT(bgr & 0xFF, 240);     // red
    EXPECT_EQ(b.row(4).substr(9), std::string(3, '\0'));

    // Now the pixel is an index, and its colour has to be looked up in the table, also stored blue
    // first. The bounds are wider because the entry comes from colour reduction.
    ASSERT_EQ(convert(jpegBytes(red), 0, &QE_TEXTURE_JPG_OPTIONS), 0);
    BmpFile mapped = readBmp(bmp);
    std::vector<int> colour = mapped.entry(mapped.pixel(1, 4));
    EXPECT_LT(colour[0], 64);
    EXPECT_LT(colour[1], 64);
    EXPECT_GT(colour[2], 192);
}

// 28 dots per centimetre become 28 * 100 = 2800 per metre. Dots per inch are not converted, so
// unit 1 leaves both fields 0.
TEST_F(JpgConverter, DotsPerCentimetreBecomeDotsPerMetre) {
    struct Case {
        int unit, x, y;
        int32_t xRes, yRes;
    } cases[] = {{2, 28, 28, 2800, 2800}, {2, 10, 40, 1000, 4000}, {1, 72, 72, 0, 0}};
    for (auto c : cases) {
        JpegFixture f = fixture(8, 8, JpegSpace::Rgb);
        f.densityUnit = c.unit;
        f.xDensity = c.x;
        f.yDensity = c.y;
        ASSERT_EQ(convert(jpegBytes(f)), 0);
        BmpFile b = readBmp(bmp);
        EXPECT_EQ(b.xRes, c.xRes);
        EXPECT_EQ(b.yRes, c.yRes);
    }
}

// Without verbose options the text is skipped, not printed. The empty log shows that readComment
// took exactly the marker's length: a wrong count would leave the decoder in the middle of the
// text.
TEST_F(JpgConverter, CommentsAreConsumed) {
    JpegFixture f = fixture(8, 8, JpegSpace::Rgb);
    f.comment = "made by a test\r\n\\ with \x01 bytes";
    EXPECT_EQ(convert(jpegBytes(f)), 0);
    EXPECT_TRUE(fe.log.empty());
}

// The names are checked in order, the JPEG first. In the null BMP name and unwritable path cases
// the JPEG is already open and must be closed again, which the descriptor count at the end
// verifies.
TEST_F(JpgConverter, MissingNamesAndFilesAreReported) {
    std::string jpg = putFile(dir.file("in.jpg"), jpegBytes(fixture(8, 8, JpegSpace::Rgb)));
    int open = openDescriptors();
    EXPECT_EQ(qeConvertJpg2Bmp(nullptr, bmp.c_str(), 0, nullptr), -1);
    EXPECT_EQ(fe.lastLog(), "qeJpg2Bmp: jpegfile name is not given.");
    EXPECT_EQ(qeConvertJpg2Bmp(jpg.c_str(), nullptr, 0, nullptr), -1);
    EXPECT_EQ(fe.lastLog(), "qeJpg2Bmp: bmpfile name is not given.");
    std::string missing = dir.file("missing.jpg");
    EXPECT_EQ(qeConvertJpg2Bmp(missing.c_str(), bmp.c_str(), 0, nullptr), -1);
    EXPECT_EQ(fe.lastLog(), "qeJpg2Bmp: Cannot open jpgfile '" + missing + "'.");
    std::string unwritable = dir.file("no/such/out.bmp");
    EXPECT_EQ(qeConvertJpg2Bmp(jpg.c_str(), unwritable.c_str(), 0, nullptr), -1);
    EXPECT_EQ(fe.lastLog(), "qeJpg2Bmp: can't open bmpfile '" + unwritable + "'.");
    EXPECT_EQ(openDescriptors(), open);
}

TEST_F(JpgConverter, OutOfMemoryForTheDecoderFailsWithBothFilesClosed) {
    std::string jpg = putFile(dir.file("in.jpg"), jpegBytes(fixture(8, 8, JpegSpace::Rgb)));
    int open = openDescriptors();
    // Armed only after the input is written, so that the failure hits the converter's job block.
    // Without that block no decoder exists, and only the two files need closing.
    qeFailAllocationAfter(1);
    int status = qeConvertJpg2Bmp(jpg.c_str(), bmp.c_str(), 0, nullptr);
    // Switched off before the checks, so that they and the second conversion run with normal
    // allocation.
    qeFailAllocationAfter(0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(openDescriptors(), open);
    EXPECT_EQ(qeConvertJpg2Bmp(jpg.c_str(), bmp.c_str(), 0, nullptr), 0);
}

// Inserts bytes at a position of a JPEG.
std::string inserted(std::string jpeg, size_t at, const std::string &bytes) {
    return jpeg.insert(at, bytes);
}

// Every broken file fails with its report, the library's fatal errors coming
// back to the converter instead of ending the process.
TEST_F(JpgConverter, BrokenFilesFailWithTheirReport) {
    // The scattered values 0, 138, 25, 163 and so on compress badly, which gives the scan enough
    // data to be cut; a smooth picture would shrink to very little.
    JpegFixture noisy = fixture(32, 32, JpegSpace::Rgb);
    for (int i = 0; i < 32 * 32 * 3; ++i)
        noisy.pixels.push_back(uint8_t(i * 7919 % 251));
    const std::string good = jpegBytes(noisy);
    const size_t scan = jpegMarker(good, 0xDA);
    ASSERT_GT(good.size(), scan + 200); // scan data to cut into
    const size_t tables = jpegMarker(good, 0xDB);
    std::string precision = good;
    // The marker's two bytes and the two length bytes come before the sample precision, hence
    // offset 4.
    precision[jpegMarker(good, 0xC0) + 4] = 12;
    // Some cases are fatal library errors that jump back; others let decoding finish and fail only
    // through the warning count. Comments go in at offset 2, right after the start marker; a
    // length of 1 gives 1 - 2 = -1 in readComment. 65000 is within the library's own size limit,
    // so the converter's check must refuse it, and 8193 x 1 shows that a long side alone is
    // enough.
    struct Case {
        const char *name;
        std::string bytes;
        const char *report;
    } cases[] = {
        {"cut in the scan", good.substr(0, scan + 100), "JPEG internal warning"},
        {"cut in the header", good.substr(0, 30), "JPEG datastream contains no image"},
        {"empty", "", "Empty input file"},
        {"not a JPEG", "GIF89a and more", "Not a JPEG file"},
        {"bad precision", precision, "Unsupported JPEG data precision 12"},
        {"CMYK", jpegBytes(fixture(8, 8, JpegSpace::Cmyk)), "BMP output must be grayscale or RGB"},
        {"bytes before a marker", inserted(good, tables, "\x01\x02"), "JPEG internal warning"},
        {"comment length 1", inserted(good, 2, std::string("\xFF\xFE\x00\x01", 4)),
         "Bogus marker length"},
        {"comment length 0", inserted(good, 2, std::string("\xFF\xFE\x00\x00", 4)),
         "Bogus marker length"},
        {"65000 x 65000", jpegWithSize(good, 65000, 65000), "is too large"},
        {"8193 wide", jpegWithSize(good, 8193, 1), "is too large"},
    };
    int open = openDescriptors();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that an earlier case's report cannot satisfy this one.
        fe.log.clear();
        EXPECT_EQ(convert(c.bytes, 0, &QE_TEXTURE_JPG_OPTIONS), -1);
        EXPECT_TRUE(logged(c.report)) << fe.lastLog();
        EXPECT_EQ(openDescriptors(), open);
    }
}

// Each scan costs the decoder a pass over the picture: a file of very many
// scans is refused instead of keeping the converter busy.
TEST_F(JpgConverter, ProgressiveFilesDecodeUpToTheScanBound) {
    JpegFixture f = fixture(8, 8, JpegSpace::Gray);
    f.progressiveScans = 64;
    EXPECT_EQ(convert(jpegBytes(f)), 0);
    EXPECT_EQ(readBmp(bmp).width, 8);
    f.progressiveScans = 520;
    const int open = openDescriptors();
    EXPECT_EQ(convert(jpegBytes(f)), -1);
    EXPECT_TRUE(logged("a picture of more than 500 scans is refused.")) << fe.lastLog();
    EXPECT_EQ(openDescriptors(), open);
}

TEST_F(JpgConverter, OversizedPicturesAreRefusedBeforeDecoding) {
    // Only the header claims the size; the data is still that of a 16 x 16 picture.
    std::string huge = jpegWithSize(jpegBytes(fixture(16, 16, JpegSpace::Rgb)), 65000, 65000);
    EXPECT_EQ(convert(huge), -1);
    EXPECT_EQ(fileBytes(bmp), ""); // nothing was decoded or written
    // The size check returns directly instead of raising a library error, so its own warning is
    // the only line.
    EXPECT_EQ(fe.log.size(), 1u);
}

TEST_F(JpgConverter, OptionsTheLibraryRefusesFail) {
    QeJpgOptions options = QE_TEXTURE_JPG_OPTIONS;
    // The library's colour reduction raises this error, and it comes back through the error exit.
    options.colors = 1000; // more than an 8-bit map holds
    EXPECT_EQ(convert(jpegBytes(fixture(8, 8, JpegSpace::Rgb)), 0, &options), -1);
    // Starts again from valid options so that the DCT method is the only bad value; applyOptions
    // rejects it before it is cast to the library's enum.
    options = QE_TEXTURE_JPG_OPTIONS;
    options.dctMethod = 9;
    EXPECT_EQ(convert(jpegBytes(fixture(8, 8, JpegSpace::Rgb)), 0, &options), -1);
}

// Halving turns 16 x 8 into 8 x 4, so the headers must use the output size and not the image size.
// The fast option also replaces the two-pass colour reduction and the dither mode, and grey output
// stays at 8 bits.
TEST_F(JpgConverter, HalfScaleAndGreyOptionsShapeTheOutput) {
    QeJpgOptions options = QE_TEXTURE_JPG_OPTIONS;
    options.scaleDenom = 2;
    options.grayscale = 1;
    options.fast = 1;
    ASSERT_EQ(convert(jpegBytes(fixture(16, 8, JpegSpace::Rgb)), 0, &options), 0);
    BmpFile b = readBmp(bmp);
    EXPECT_EQ(b.width, 8);
    EXPECT_EQ(b.height, 4);
    EXPECT_EQ(b.bits, 8);
}

} // namespace
