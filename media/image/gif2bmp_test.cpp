// Tests of the GIF converter: depth and palette by colour count, row order of
// plain and interlaced images, transparency masks, LZW data as encoders write
// it, hostile headers and data, the temporary file, and conversions on two
// threads at once.
#include "gif2bmp.h"

#include "frontend_fake.h"
#include "imagefixture_fake.h"
#include "qealloc.h"
#include "qeflags.h"
#include "tempdir_fake.h"
#include "tempfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The result of one conversion.
struct Converted {
    int status = 0;      // the converter's answer
    int transparent = 0; // its transparency flag
    BmpFile bmp;         // the BMP written
    BmpFile mask;        // the mask written, empty when none
};

// home must be declared before homeVar, whose initializer reads home.path. With QE_HOME pointing
// there, the temporary files of a conversion land in this test's own tree, where leftovers can
// count them.
struct GifConverter : ::testing::Test {
    TempDir home; // the installation folder, whose tmp/ holds the converter's folder
    EnvGuard homeVar{"QE_HOME", home.path.c_str()};
    FakeFrontEnd fe;
    void SetUp() override { qeSetFlagById(QE_FLAG_WARNING); }

    // Removes the mask of an earlier call first, so an empty c.mask means that this call wrote
    // none. The flag starts at -7, a value the converter never gives, so a test can tell that it
    // was set.
    Converted convert(const std::string &gif, bool withMask = true) {
        std::string in = putFile(home.file("in.gif"), gif);
        std::string bmp = home.file("out.bmp"), mask = home.file("out_@m@_.bmp");
        fs::remove(mask);
        Converted c;
        c.transparent = -7;
        c.status = qeConvertGif2Bmp(in.c_str(), bmp.c_str(), withMask ? mask.c_str() : nullptr,
                                    &c.transparent);
        c.bmp = readBmp(bmp);
        c.mask = readBmp(mask);
        return c;
    }
    // This process's own folder in the system's tmp/ folder.
    static fs::path ownFolder() {
        // Asking for the folder also creates it when it is missing, so callers may build paths
        // below it straight away.
        std::string own;
        EXPECT_EQ(qeMFmakeOwnTempDir(&own), 0);
        return own;
    }
    // Files left in this process's folder of tmp/.
    int leftovers() const {
        // The walk is recursive and counts folders as well as files: an abandoned "gif2bmp" folder
        // counts 1 even when empty, and 2 with one file in it.
        fs::path tmp = ownFolder();
        if (!fs::exists(tmp)) return 0;
        return int(std::distance(fs::recursive_directory_iterator(tmp),
                                 fs::recursive_directory_iterator()));
    }
};

// Values climb from 0 and start again at colors, so neighbouring pixels differ and a shifted or
// swapped pixel is noticed. colors may be at most 256, or the values would no longer fit a byte as
// meant.
std::vector<uint8_t> ramp(int count, int colors) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < count; ++i)
        pixels.push_back(uint8_t(i % colors));
    return pixels;
}

// The LZW code size of a GIF starts at 2, even for two colours. 32 colours get 8 where 5 would do;
// a larger size is valid and merely lets the data name indexes beyond the table.
int codeSizeFor(int colors) {
    return colors <= 4 ? 2 : colors <= 16 ? 4 : 8;
}

// A plain GIF of the given size drawing pixels with a global table of colors.
std::string simpleGif(int width, int height, int colors, const std::vector<uint8_t> &pixels) {
    return gifHeader(width, height, colors) +
           gifImage(width, height, 0, false, codeSizeFor(colors), pixels) + gifTrailer();
}

TEST_F(GifConverter, DepthAndPaletteFollowTheColourTableOfTheImage) {
    struct Case {
        // A local of 0 means no table of the image's own; otherwise the local table wins, so {2,
        // 16} gives 4 bits and {256, 2} gives 1. Four colours also take 4 bits, since depthFor
        // knows no depth between 1 and 4.
        int global, local, bits, entries;
    } cases[] = {
        {2, 0, 1, 2},     {4, 0, 4, 4},   {16, 0, 4, 16}, {32, 0, 8, 32},
        {256, 0, 8, 256}, {2, 16, 4, 16}, {0, 32, 8, 32}, {256, 2, 1, 2},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.global) + " global, " + std::to_string(c.local) + " local");
        int colors = c.local ? c.local : c.global;
        // These 21 pixels do not reach the upper entries of the larger tables, which is why the
        // palette is compared entry by entry below as well.
        std::vector<uint8_t> pixels = ramp(7 * 3, colors);
        std::string gif = gifHeader(7, 3, c.global) +
                          gifImage(7, 3, c.local, false, codeSizeFor(colors), pixels) +
                          gifTrailer();
        Converted out = convert(gif);
        ASSERT_EQ(out.status, 0);
        EXPECT_EQ(out.transparent, 0);
        EXPECT_EQ(out.bmp.bits, c.bits);
        EXPECT_EQ(out.bmp.clrUsed, uint32_t(c.entries));
        EXPECT_EQ(out.bmp.entries(), c.entries);
        for (int i = 0; i < c.entries; ++i)
            ASSERT_EQ(out.bmp.entry(i), (std::vector<int>{gifBlue(i), gifGreen(i), gifRed(i)}));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(out.bmp.pixel(x, y), pixels[size_t(y * 7 + x)]) << x << "," << y;
        EXPECT_EQ(out.bmp.bytes.size(), out.bmp.fileSize);
        EXPECT_TRUE(out.mask.bytes.empty());
    }
}

TEST_F(GifConverter, FourBitRowsOfWidthFiveTakeFourBytes) {
    Converted out = convert(simpleGif(5, 2, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(out.status, 0);
    EXPECT_EQ(out.bmp.rowBytes(), 4);
    // Five 4-bit pixels fill two and a half bytes; the low half of the third byte and the whole
    // fourth are zero padding.
    EXPECT_EQ(out.bmp.row(0), std::string("\x12\x34\x50\0", 4));
    EXPECT_EQ(out.bmp.row(1), std::string("\x67\x89\xA0\0", 4));
}

// Each picture row r holds the value r, stored in the file's row order.
TEST_F(GifConverter, InterlacedRowsComeFromTheirPasses) {
    const int width = 3;
    // The heights sit where passes begin or grow: 1 has the first pass alone, 2 adds the odd rows,
    // 3 the pass from row 2 and 5 the pass from row 4. From 9 on, the first pass holds a second
    // row.
    for (int height : {1, 2, 3, 4, 5, 8, 9, 10, 17}) {
        SCOPED_TRACE(height);
        std::vector<uint8_t> pixels;
        // Stores the rows in the order of the four passes. Height 10 gives 0, 8, 4, 2, 6, 1, 3, 5,
        // 7, 9; the converter's fileRow must find row 6 at place 2 + 1 + 1 = 4, counted from 0.
        for (int start : {0, 4, 2, 1})
            for (int r = start; r < height; r += start == 0   ? 8
                                                 : start == 4 ? 8
                                                 : start == 2 ? 4
                                                              : 2)
                pixels.insert(pixels.end(), width, uint8_t(r));
        // Row numbers go up to 16, one more than a 16-colour table can index, hence 32 colours.
        std::string gif = gifHeader(width, height, 32) +
                          gifImage(width, height, 0, true, 8, pixels) + gifTrailer();
        Converted out = convert(gif);
        ASSERT_EQ(out.status, 0);
        for (int r = 0; r < height; ++r)
            EXPECT_EQ(out.bmp.pixel(1, r), r) << "row " << r;
    }
}

TEST_F(GifConverter, PlainRowsAreWrittenBottomUp) {
    std::vector<uint8_t> pixels;
    for (int r = 0; r < 10; ++r)
        pixels.insert(pixels.end(), 4, uint8_t(r));
    Converted out = convert(simpleGif(4, 10, 16, pixels));
    ASSERT_EQ(out.status, 0);
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(out.bmp.pixel(3, r), r);
    // The bytes right after the headers belong to the last picture row, 9: four pixels of 4 bits
    // make 0x99 0x99, then two bytes of padding.
    EXPECT_EQ(out.bmp.bytes.substr(out.bmp.offBits, 4), std::string("\x99\x99\0\0", 4));
}

TEST_F(GifConverter, TransparentColourGivesAMask) {
    std::vector<uint8_t> pixels = {0, 1, 2, 0, 3, 0, 0, 1, 2, 3, 3, 0};
    // The lowest flag bit says that a transparent colour is named, and the last argument names
    // index 0.
    std::string gif = gifHeader(4, 3, 4) + gifGraphicControl(0x01, 10, 0) +
                      gifImage(4, 3, 0, false, 2, pixels) + gifTrailer();
    Converted out = convert(gif);
    ASSERT_EQ(out.status, 0);
    EXPECT_EQ(out.transparent, 1);
    EXPECT_EQ(out.bmp.bits, 4);
    EXPECT_EQ(out.mask.bits, 1);
    EXPECT_EQ(out.mask.entries(), 2);
    EXPECT_EQ(out.mask.entry(0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(out.mask.entry(1), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(out.mask.bytes.size(), out.mask.fileSize);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out.mask.pixel(x, y), pixels[size_t(y * 4 + x)] != 0) << x << "," << y;

    // The flag describes the picture, not the mask: convert sets it before it looks for a mask
    // name, so it is 1 here although no mask is written.
    Converted noMaskName = convert(gif, false);
    EXPECT_EQ(noMaskName.status, 0);
    EXPECT_EQ(noMaskName.transparent, 1);
    EXPECT_TRUE(noMaskName.mask.bytes.empty());
}

TEST_F(GifConverter, GraphicControlWithoutTheTransparentFlagOrIndexGivesNoMask) {
    struct Case {
        // A full graphic control block has 4 bytes: flags, two of delay, then the index. The
        // shorter blocks end before the index, so their set flag has no colour to point at and
        // must be ignored.
        const char *name;
        std::string block;
    } cases[] = {
        {"no block", ""},
        {"flag clear", gifGraphicControl(0x00, 10, 0)},
        {"block of 3 bytes", gifGraphicControl(0x01, 10, 0, 3)},
        {"block of 1 byte", gifGraphicControl(0x01, 10, 0, 1)},
        {"empty block", gifGraphicControl(0x01, 10, 0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string gif =
            gifHeader(2, 1, 2) + c.block + gifImage(2, 1, 0, false, 2, {0, 1}) + gifTrailer();
        Converted out = convert(gif);
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(out.transparent, 0);
        EXPECT_TRUE(out.mask.bytes.empty());
    }
}

TEST_F(GifConverter, OtherExtensionsAndStrayBytesAreSkipped) {
    // 300 bytes do not fit one sub-block, so the comment is split into 255 + 45 and the reader
    // must follow the chain to its end.
    std::string comment = std::string("!\xFE") + subBlocks(std::string(300, 'c'), 255);
    std::string application = std::string("!\xFF") + subBlocks("LOOPINGAPP1\x01\x00\x00", 11);
    std::string gif = gifHeader(2, 1, 2) + comment + "\x00\x7F" + application +
                      gifImage(2, 1, 0, false, 2, {1, 0}) + gifTrailer();
    Converted out = convert(gif);
    ASSERT_EQ(out.status, 0);
    EXPECT_EQ(out.bmp.pixel(0, 0), 1);
    EXPECT_EQ(out.bmp.pixel(1, 0), 0);
}

// Data from a real encoder: codes widening to 12 bits, a full table cleared,
// strings that use the entry being made; cut into sub-blocks of any length,
// so that codes straddle them.
TEST_F(GifConverter, DecodesWhatAnEncoderWrites) {
    // The fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> pixels;
    // In turns of 1500, random pixels fill the code table quickly and long runs of one value make
    // long strings. The 12000 pixels go through both kinds four times.
    for (int i = 0; i < 120 * 100; ++i)
        pixels.push_back(i % 3000 < 1500 ? uint8_t(random() % 256) : uint8_t(i / 700 % 3));
    // With code size 8 the codes are at least 9 bits wide, so with sub-blocks of one byte no code
    // fits inside a single block.
    for (int blockSize : {255, 1, 2, 7}) {
        SCOPED_TRACE(blockSize);
        std::string gif = gifHeader(120, 100, 256) +
                          gifImage(120, 100, 0, false, 8, pixels, blockSize) + gifTrailer();
        Converted out = convert(gif);
        ASSERT_EQ(out.status, 0);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(out.bmp.pixel(x, y), pixels[size_t(y * 120 + x)]) << x << "," << y;
    }
}

TEST_F(GifConverter, ValuesOutsideTheColourTableBecomeZero) {
    // 16 colours, but code size 8 lets the data name index 200.
    std::string gif =
        gifHeader(4, 1, 16) + gifImage(4, 1, 0, false, 8, {200, 5, 7, 255}) + gifTrailer();
    Converted out = convert(gif);
    ASSERT_EQ(out.status, 0);
    EXPECT_EQ(out.bmp.bits, 4);
    // The pixels become 0, 5, 7, 0. Cutting the values to 4 bits would have given 8 for 200 and 15
    // for 255, so the zeros show that the values were checked before packing.
    EXPECT_EQ(out.bmp.row(0), std::string("\x05\x70\0\0", 4));
}

TEST_F(GifConverter, DataEndingEarlyLeavesTheRestOfTheRow) {
    std::string data = lzwEncode(2, ramp(64, 4));
    // The 11 bytes are the image descriptor written by hand: the comma, left and top 0, width and
    // height 8, flags 0 for neither a local table nor interlacing, and code size 2.
    std::string gif = gifHeader(8, 8, 4) + std::string(",\0\0\0\0\x08\0\x08\0\0\x02", 11) +
                      subBlocks(data.substr(0, 5), 255); // about a dozen pixels, no end code
    // Short data is not an error: decodeRows stores a row after each call of ReadGifImage whatever
    // that call returns, so the temporary file has its full length and writeRows can read it.
    Converted out = convert(gif);
    ASSERT_EQ(out.status, 0);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(out.bmp.pixel(x, 0), x % 4);
    // A file that ends inside the data, without even a terminator.
    out = convert(gif.substr(0, gif.size() - 2));
    // The cut took the terminator and the last data byte, so the sub-block promises 5 bytes and 4
    // follow. The first pixels are still decoded.
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.bmp.pixel(1, 0), 1);
}

TEST_F(GifConverter, HostileOrBrokenFilesFail) {
    const std::string image = gifImage(2, 2, 0, false, 2, {0, 1, 1, 0});
    std::string codeSize12 = image, codeSize0 = image;
    // Byte 10 is the code size: the image has no local colour table, so it follows directly on the
    // 10 bytes of the descriptor.
    codeSize12[10] = 12;
    codeSize0[10] = 0;
    const char *header = "qeReadGifHeader : failed to read GIF header.\n";
    struct Case {
        const char *name;
        std::string gif;
        // A broken GIF usually logs twice, first where the fault was found and then from the
        // converter. An image that is too large is found by the converter itself, so its one line
        // is both first and last and reason is null.
        const char *first;  // the first warning
        const char *reason; // what follows "qeGif2Bmp : "
    } cases[] = {
        {"GIF88a", gifHeader(2, 2, 2, "88a") + image, header, "caught error from subroutine.\n"},
        {"trailer first", gifHeader(2, 2, 2) + gifTrailer() + image, header,
         "caught error from subroutine.\n"},
        {"no image", gifHeader(2, 2, 2), header, "caught error from subroutine.\n"},
        {"cut colour table", gifHeader(2, 2, 256).substr(0, 40), header,
         "caught error from subroutine.\n"},
        {"code size 12", gifHeader(2, 2, 2) + codeSize12,
         "qeReadGifHeader : invalid LZW code size 12.\n", "caught error from subroutine.\n"},
        {"code size 0", gifHeader(2, 2, 2) + codeSize0,
         "qeReadGifHeader : invalid LZW code size 0.\n", "caught error from subroutine.\n"},
        {"no colour table", gifHeader(2, 2, 0) + image,
         "qeReadGifHeader : GIF has no color table.\n", "caught error from subroutine.\n"},
        {"width 0", gifHeader(2, 2, 2) + gifImage(0, 2, 0, false, 2, {}),
         "qeSetBMPHeader : invalid width for bitmap\n", "caught error from subroutine.\n"},
        {"65535 x 65535", gifHeader(2, 2, 2) + gifImage(65535, 65535, 0, false, 2, {0}),
         "qeGif2Bmp : image too large.\n", nullptr},
        {"8193 x 1", gifHeader(2, 2, 2) + gifImage(8193, 1, 0, false, 2, {0}),
         "qeGif2Bmp : image too large.\n", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fake front end; without clearing, front() would still be the warning
        // of the first case.
        fe.log.clear();
        Converted out = convert(c.gif);
        EXPECT_EQ(out.status, -1);
        ASSERT_FALSE(fe.log.empty());
        EXPECT_EQ(fe.log.front(), c.first);
        if (c.reason) {
            EXPECT_EQ(fe.lastLog(), std::string("qeGif2Bmp : ") + c.reason);
        }
        // These failures come from reading the GIF header or making the BMP header, both before
        // openTemp, so no temporary folder has been made yet.
        EXPECT_EQ(leftovers(), 0);
    }
}

TEST_F(GifConverter, MissingNamesAndFilesAreReported) {
    std::string bmp = home.file("out.bmp");
    // The transparency pointer may be null. Both names are checked before a file is opened, so
    // nothing is created here.
    EXPECT_EQ(qeConvertGif2Bmp(nullptr, bmp.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(fe.lastLog(), "qeGif2Bmp : no file name.\n");
    std::string missing = home.file("missing.gif");
    // The GIF is opened before the BMP, so a missing source fails before the output would be
    // created or truncated.
    EXPECT_EQ(qeConvertGif2Bmp(missing.c_str(), bmp.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(fe.lastLog(), "qeGif2Bmp : failed to open file.\n");
}

TEST_F(GifConverter, TemporaryFileAndFolderGoAfterEveryConversion) {
    std::string gif = gifHeader(2, 1, 2) + gifGraphicControl(1, 0, 0) +
                      gifImage(2, 1, 0, false, 2, {0, 1}) + gifTrailer();
    ASSERT_EQ(convert(gif).status, 0);
    EXPECT_EQ(leftovers(), 0);
    // A mask that cannot be opened fails the conversion after the rows were written.
    std::string in = putFile(home.file("in.gif"), gif), bmp = home.file("out.bmp");
    // The parent folders do not exist, so fopen fails and maskBegun stays 0; the clean-up then has
    // no mask to remove, just the temporary file and folder.
    std::string mask = home.file("no/such/out_@m@_.bmp");
    int transparent = 0;
    EXPECT_EQ(qeConvertGif2Bmp(in.c_str(), bmp.c_str(), mask.c_str(), &transparent), -1);
    EXPECT_EQ(fe.lastLog(), "qeGif2Bmp : failed to open file.\n");
    EXPECT_EQ(leftovers(), 0);
    // Another conversion's file keeps the folder.
    fs::create_directories(ownFolder() / "gif2bmp");
    putFile((ownFolder() / "gif2bmp/other").string(), "x");
    ASSERT_EQ(convert(gif).status, 0);
    // The two are the folder "gif2bmp" and the file "other" in it. The conversion removed its own
    // file, and rmdir refuses a folder that is not empty.
    EXPECT_EQ(leftovers(), 2);
}

TEST_F(GifConverter, APlantedLinkIsNotWrittenThrough) {
    std::string victim = putFile(home.file("victim"), "keep me");
    fs::create_directories(ownFolder() / "gif2bmp");
    // The link bears the start of the temporary name without the six characters mkstemp fills in.
    // A converter that opened this fixed name for writing would empty the victim through the link.
    fs::create_symlink(victim, ownFolder() / "gif2bmp/aho");
    ASSERT_EQ(convert(simpleGif(2, 1, 2, {0, 1})).status, 0);
    EXPECT_EQ(fileBytes(victim), "keep me");
}

TEST_F(GifConverter, NoFolderForTemporaryFilesFails) {
    // With a plain file in its place the folder "tmp" cannot be made, so qeMFmakeOwnTempDir fails.
    // The GIF and the BMP lie directly in home and are not affected.
    putFile(home.file("tmp"), "a file where the folder should be");
    std::string gif = simpleGif(2, 1, 2, {0, 1});
    EXPECT_EQ(convert(gif).status, -1);
    EXPECT_EQ(fe.lastLog(), "qeGif2Bmp : failed to make temporary directory.\n");
}

TEST_F(GifConverter, InstallationFolderThatCannotBeNamedFails) {
    std::string gif = simpleGif(2, 1, 2, {0, 1});
    std::string in = putFile(home.file("in.gif"), gif), bmp = home.file("out.bmp");
    // Set after the paths were built, so those still name real files. The long name does not fit
    // the buffer in openTemp, which asks for the system's folder before it makes any, hence this
    // reason and not the one about making a folder.
    EnvGuard tooLong{"QE_HOME", ("/" + std::string(5000, 'h')).c_str()};
    EXPECT_EQ(qeConvertGif2Bmp(in.c_str(), bmp.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(fe.lastLog(), "qeGif2Bmp : failed to get module directory name.\n");
}

// Each allocation of a conversion fails in turn: the conversion answers -1
// with its reason and leaves neither a temporary file nor a mask (nor, for
// the leak checker, memory); once none fails it succeeds.
TEST_F(GifConverter, OutOfMemoryAtEachStepFailsCleanly) {
    std::string gif = gifHeader(4, 2, 4) + gifGraphicControl(1, 0, 0) +
                      gifImage(4, 2, 0, false, 2, {0, 1, 2, 3, 3, 2, 1, 0}) + gifTrailer();
    std::string in = putFile(home.file("in.gif"), gif), bmp = home.file("out.bmp");
    std::string mask = home.file("out_@m@_.bmp");
    // Each turn lets the conversion get one allocation further, and the turn in which none fails
    // ends the loop. gif2bmp.cpp itself makes four: the job, the reader, the colour table and the
    // row. The limit of 20 stops a converter that keeps failing.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, 20) << "the conversion never succeeded";
        fs::remove(mask);
        fe.log.clear();
        int transparent = -7;
        qeFailAllocationAfter(n);
        int status = qeConvertGif2Bmp(in.c_str(), bmp.c_str(), mask.c_str(), &transparent);
        // Disarmed before the checks, so that a pending failure cannot hit a later allocation.
        qeFailAllocationAfter(0);
        EXPECT_EQ(leftovers(), 0);
        if (status == 0) {
            EXPECT_GT(n, 1); // some allocation did fail before
            EXPECT_EQ(transparent, 1);
            EXPECT_EQ(readBmp(mask).bits, 1);
            break;
        }
        EXPECT_EQ(status, -1);
        // The flag is cleared on entry and set after the rows are written, by which time the
        // converter's own allocations are done, so a failed one leaves 0 and not the -7 from
        // above.
        EXPECT_EQ(transparent, 0);
        EXPECT_EQ(fe.lastLog(), "qeGif2Bmp : cannot allocate memory.\n");
        EXPECT_FALSE(fs::exists(mask));
    }
}

// The mask's writes fail once it passes the file size limit: the mask this
// conversion began is removed and the folder is gone.
TEST_F(GifConverter, FailedMaskIsRemoved) {
    // One pixel per row makes the mask far larger than the temporary file: a row takes 1 byte
    // there but 4 in the mask, because of padding. That gives 4000 bytes against 62 + 4000 * 4 =
    // 16062.
    std::vector<uint8_t> pixels = ramp(4000, 2);
    std::string gif = gifHeader(1, 4000, 2) + gifGraphicControl(1, 0, 0) +
                      gifImage(1, 4000, 0, false, 2, pixels) + gifTrailer();
    std::string in = putFile(home.file("in.gif"), gif), mask = home.file("out_@m@_.bmp");
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write return an error that the converter can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered; the hard one stays, so the old value can be put back without
    // special rights.
    rlimit small = old;
    small.rlim_cur = 4096; // above the 4000-byte temporary file, below the 16062-byte mask
    setrlimit(RLIMIT_FSIZE, &small);
    int transparent = 0;
    // The BMP is as large as the mask and would hit the limit first. The limit does not apply to a
    // device, so with /dev/null the mask is the first file to fail.
    int status = qeConvertGif2Bmp(in.c_str(), "/dev/null", mask.c_str(), &transparent);
    // Restored before the checks, so that nothing the test program writes from here on is cut
    // short.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, -1);
    // A prefix test: the reason is left open, since buffering decides whether the error shows
    // while a row is written or when the mask is closed.
    EXPECT_EQ(fe.lastLog().rfind("qeGif2Bmp : ", 0), 0u) << fe.lastLog();
    EXPECT_FALSE(fs::exists(mask));
    EXPECT_EQ(leftovers(), 0);
}

TEST_F(GifConverter, ConversionsOnTwoThreadsKeepApart) {
    qeClearFlagById(QE_FLAG_WARNING); // the fake front end takes no lines from threads
    std::vector<uint8_t> a = ramp(40 * 30, 16), b = ramp(40 * 30, 256);
    // The two pictures differ in depth and row order but have equal sizes, so both temporary files
    // hold 1200 bytes. If the threads shared one, no read would come up short; the wrong pixels
    // would show in the comparison with expected.
    std::string gifs[2] = {gifHeader(40, 30, 16) + gifGraphicControl(1, 0, 3) +
                               gifImage(40, 30, 0, true, 4, a) + gifTrailer(),
                           simpleGif(40, 30, 256, b)};
    // The reference files are made one after the other before any thread starts, so they cannot
    // suffer from the clash the test looks for.
    std::string expected[2];
    for (int t = 0; t < 2; ++t) {
        std::string in = putFile(home.file("ref" + std::to_string(t) + ".gif"), gifs[t]);
        std::string out = home.file("ref" + std::to_string(t) + ".bmp");
        ASSERT_EQ(qeConvertGif2Bmp(in.c_str(), out.c_str(), nullptr, nullptr), 0);
        expected[t] = fileBytes(out);
    }
    // Each thread counts in its own element and the sums are read after both joins, so no lock is
    // needed.
    int failures[2] = {0, 0};
    auto work = [&](int t) {
        std::string in = putFile(home.file("in" + std::to_string(t) + ".gif"), gifs[t]);
        std::string out = home.file("out" + std::to_string(t) + ".bmp");
        // Each conversion makes the shared folder if needed and tries to remove it at its end.
        // Forty rounds on two threads give one thread many chances to remove it while the other is
        // creating its file, the step folderLock protects.
        for (int i = 0; i < 40; ++i)
            if (qeConvertGif2Bmp(in.c_str(), out.c_str(), nullptr, nullptr) != 0 ||
                fileBytes(out) != expected[t])
                ++failures[t];
    };
    std::thread first(work, 0), second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
    // The conversion that finishes last finds the folder empty and removes it, so not even the
    // folder is counted.
    EXPECT_EQ(leftovers(), 0);
}

} // namespace
