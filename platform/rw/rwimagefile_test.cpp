// Tests of the BMP and Sun raster readers, above all that lying or cut-off files are
// refused without reading past their end.
#include "rwimagefile.h"
#include "rwimagefile_fake.h"
#include "rwinternal.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Four different colours, so that swapped rows, swapped columns or red and blue exchanged each
// change some pixel.
const RwFakePixels checker = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff}; // 2 x 2, top row first

std::uint32_t rgba(std::uint32_t rgb) {
    return rwPackRGBA(rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff, 255);
}

void expectChecker(const RwImage &image) {
    // A failed ASSERT returns from this helper, so the pixel loop does not run on an image of the
    // wrong size.
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(image.pixels[i], rgba(checker[i])) << "pixel " << i;
}

// Overwrites a header field in place; the file keeps its length, so the header can be made to
// disagree with the data.
void setLe32(Bytes &b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = v >> (8 * i) & 0xff;
}
void setBe32(Bytes &b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = v >> (24 - 8 * i) & 0xff;
}

} // namespace

TEST(RwImageFile, ReadsEveryKindWeWriteTopRowFirst) {
    struct Case {
        const char *name; // the kind of file
        Bytes file;       // its bytes
    } cases[] = {
        {"BMP 24 bits", rwFakeBmp(2, 2, checker)},
        {"BMP 8 bits", rwFakeBmp(2, 2, checker, 8)},
        {"Sun 24 bits", rwFakeSun(2, 2, checker)},
        {"Sun run-length", rwFakeSun(2, 2, checker, true)},
    };
    // Both 24-bit and palette BMPs and both plain and encoded Sun files must give the same pixels.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RwImage image;
        ASSERT_EQ(rwDecodeImage(c.file, image), 0);
        expectChecker(image);
    }
}

TEST(RwImageFile, TopDownBmpAndLongRunsDecode) {
    // The rows are handed over swapped. As the writer stores the last row first, the checker's top
    // row ends up first in the file, which the negative height then declares.
    Bytes file = rwFakeBmp(2, 2, {checker[2], checker[3], checker[0], checker[1]});
    setLe32(file, 22, static_cast<std::uint32_t>(-2)); // rows stored top first
    RwImage image;
    ASSERT_EQ(rwDecodeImage(file, image), 0);
    expectChecker(image);
    // 300 x 3 pixels make 2700 bytes of 0x80, written as ten runs of 256 and one of 140.
    RwFakePixels plain(300 * 3, 0x808080); // runs longer than one escape holds, of 0x80 bytes
    ASSERT_EQ(rwDecodeImage(rwFakeSun(300, 3, plain, true), image), 0);
    EXPECT_EQ(image.pixels.back(), rgba(0x808080));
}

TEST(RwImageFile, LyingOrTruncatedFilesAreRefused) {
    const Bytes bmp = rwFakeBmp(2, 2, checker), bmp8 = rwFakeBmp(2, 2, checker, 8);
    // The encoded file ends in the run 0x80 0x02 0xff, so cutting two bytes below leaves an escape
    // with nothing after it.
    const Bytes sun = rwFakeSun(2, 2, checker), rle = rwFakeSun(2, 2, checker, true);
    struct Case {
        const char *name; // the lie
        Bytes file;       // the file
    } cases[] = {
        {"BMP cut in its pixels", Bytes(bmp.begin(), bmp.end() - 3)},
        {"BMP cut in its header", Bytes(bmp.begin(), bmp.begin() + 30)},
        {"BMP wider than its data",
         [&] {
             Bytes b = bmp;
             // The row stride becomes 12000 bytes, while only 16 bytes of pixels follow the
             // header.
             setLe32(b, 18, 4000);
             return b;
         }()},
        {"BMP of a huge size",
         [&] {
             Bytes b = bmp;
             // Both sides are far above rwMaxImageSide, so the size is refused before any stride
             // is worked out.
             setLe32(b, 18, 1u << 30);
             setLe32(b, 22, 1u << 30);
             return b;
         }()},
        {"BMP of no width",
         [&] {
             Bytes b = bmp;
             setLe32(b, 18, 0);
             return b;
         }()},
        {"BMP pixels past the end",
         [&] {
             Bytes b = bmp;
             setLe32(b, 10, 0xfffffff0u);
             return b;
         }()},
        {"BMP compressed",
         [&] {
             Bytes b = bmp;
             setLe32(b, 30, 1);
             return b;
         }()},
        {"BMP header larger than file",
         [&] {
             Bytes b = bmp;
             // 14 + 5000 goes past the 70 bytes of the file.
             setLe32(b, 14, 5000);
             return b;
         }()},
        {"BMP palette larger than file",
         [&] {
             Bytes b = bmp8;
             // 256 entries would need 54 + 1024 bytes, and the file has 78.
             setLe32(b, 46, 256);
             return b;
         }()},
        {"BMP index outside palette",
         [&] {
             Bytes b = bmp8;
             // Indices 0 and 1 in the top row still decode; index 2 in the next row fails. The
             // image is already allocated by then, so this case also tests that it is emptied.
             setLe32(b, 46, 2);
             return b;
         }()},
        {"Sun cut in its pixels", Bytes(sun.begin(), sun.end() - 1)},
        {"Sun taller than its data",
         [&] {
             Bytes b = sun;
             // Three rows of 6 bytes are wanted and 12 bytes are there.
             setBe32(b, 8, 3);
             return b;
         }()},
        {"Sun runs that stop short", Bytes(rle.begin(), rle.end() - 2)},
        {"Sun of 16 bits",
         [&] {
             Bytes b = sun;
             setBe32(b, 12, 16);
             return b;
         }()},
        {"Sun map past the end",
         [&] {
             Bytes b = sun;
             setBe32(b, 24, 1);
             // 300 is a multiple of 3 and below 768, so it is the comparison with the 12 bytes
             // after the header that refuses it.
             setBe32(b, 28, 300);
             return b;
         }()},
        {"neither kind", Bytes{'G', 'I', 'F', '8', '9', 'a'}},
        {"empty", Bytes{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RwImage image;
        EXPECT_EQ(rwDecodeImage(c.file, image), RW_ERR_BAD_IMAGE);
        // A refused file must leave no pixels behind, whichever check stopped it.
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST(RwImageFile, MissingFileIsAnOpenError) {
    RwImage image;
    EXPECT_EQ(rwReadImageFile("/nonexistent/none.bmp", image), RW_ERR_FILE_OPEN);
    // The temporary path string lives until the whole statement ends, so c_str() stays valid
    // during the read.
    EXPECT_EQ(rwReadImageFile(rwFakeFile("checker.bmp", rwFakeBmp(2, 2, checker)).c_str(), image),
              0);
    expectChecker(image);
}
