// Tests of bitmaps read from ".bmp" files and by name: the pixel formats and
// row orders, files refused, names outside the folder, and the unscaled copy.
#include "window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds ".bmp" files byte by byte in memory, writes them to a scratch folder and checks which
// pixels the loader returns or that it refuses the file. The put functions append little-endian
// fields, bmp joins headers, palette and rows, and the fixture's write puts the bytes on disk for
// loading by path or by name. The folder for named bitmaps is state shared by the whole process,
// so the fixture clears it after each test.
void put16(std::string &s, int v) {
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}
void put32(std::string &s, uint32_t v) {
    put16(s, int(v & 0xFFFF));
    put16(s, int(v >> 16));
}

// A ".bmp" of the rows (bottom row first in the file unless topDown), palette
// entries as 0x00RRGGBB.
std::string bmp(int width, int height, int bits, const std::vector<std::string> &fileRows,
                const std::vector<uint32_t> &palette = {}, int compression = 0) {
    std::string pixels;
    for (const std::string &r : fileRows) {
        std::string row = r;
        // Rows in the file take a multiple of four bytes, the stride the loader computes: two
        // 24-bit pixels are 6 bytes and become 8.
        while (row.size() % 4)
            row += '\0';
        pixels += row;
    }
    std::string s = "BM";
    // Pixels follow the 14-byte file header, the 40-byte info header and four bytes a palette
    // entry, so four colours put them at 70.
    const uint32_t offset = 54 + uint32_t(palette.size()) * 4;
    put32(s, offset + uint32_t(pixels.size()));
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    put32(s, uint32_t(width));
    put32(s, uint32_t(height));
    put16(s, 1);
    put16(s, bits);
    put32(s, uint32_t(compression));
    put32(s, uint32_t(pixels.size()));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, uint32_t(palette.size()));
    put32(s, 0);
    // Little-endian output of 0x00RRGGBB gives blue, green, red, zero, the byte order the loader
    // expects in the table.
    for (uint32_t c : palette)
        put32(s, c);
    return s + pixels;
}

struct Bitmaps : ::testing::Test {
    // The closing '/' matters: LoadBitmapA appends the name directly to the folder.
    std::string folder = ::testing::TempDir() + "winbitmap/";
    void SetUp() override {
        std::string cmd = "mkdir -p " + folder;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void TearDown() override { qeWinSetBitmapFolder(nullptr); }
    std::string write(const std::string &name, const std::string &bytes) {
        const std::string path = folder + name;
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    // The bitmap's pixels as 0x00BBGGRR.
    static std::vector<uint32_t> pixelsOf(HBITMAP b) {
        int w = 0, h = 0;
        EXPECT_EQ(qeWinBitmapSize(b, &w, &h), 1);
        const uint32_t *bits = qeWinBitmapBits(b);
        std::vector<uint32_t> out(bits, bits + size_t(w) * h);
        // The top byte is no part of the colour, so it is cleared before comparing.
        for (uint32_t &p : out)
            p &= 0xFFFFFF;
        return out;
    }
};

// Each file stores blue and white first, then red and green, so the expected order also proves the
// vertical flip. In the 4-bit case the byte 0x23 holds indices 2 and 3, high half first.
TEST_F(Bitmaps, EveryPixelFormatReadsTopRowFirst) {
    const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, white = 0xFFFFFF;
    struct Case {
        const char *what;
        std::string file;
    } cases[] = {
        // 24 bits: blue, green, red bytes; the file's first row is the bottom one.
        {"24", bmp(2, 2, 24, {std::string("\xFF\x00\x00\xFF\xFF\xFF", 6),
                              std::string("\x00\x00\xFF\x00\xFF\x00", 6)})},
        {"32", bmp(2, 2, 32, {std::string("\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 8),
                              std::string("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8)})},
        {"8", bmp(2, 2, 8, {std::string("\x02\x03", 2), std::string("\x00\x01", 2)},
                  {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})},
        {"4", bmp(2, 2, 4, {std::string("\x23", 1), std::string("\x01", 1)},
                  {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HBITMAP b = qeWinLoadBitmapFile(write(std::string(c.what) + ".bmp", c.file).c_str());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(pixelsOf(b), (std::vector<uint32_t>{red, green, blue, white}));
        DeleteObject(b);
    }
    // One bit a pixel with no colours-used count: a two-entry table.
    HBITMAP mono = qeWinLoadBitmapFile(
        write("1.bmp", bmp(3, 1, 1, {std::string("\xA0", 1)}, {0x000000, 0xFFFFFF})).c_str());
    ASSERT_NE(mono, nullptr);
    // 0xA0 is 1010 0000 in binary; its top three bits pick entries 1, 0 and 1.
    EXPECT_EQ(pixelsOf(mono), (std::vector<uint32_t>{white, 0, white}));
    DeleteObject(mono);
}

TEST_F(Bitmaps, FilesThatAreNoPlainBitmapAreRefused) {
    // One 24-bit pixel padded to four bytes makes 58 bytes in all; the case cut by two leaves 56,
    // too few for its row.
    const std::string good = bmp(1, 1, 24, {std::string("\x01\x02\x03", 3)});
    const struct {
        const char *what;
        std::string file;
    } cases[] = {
        {"run-length encoded", bmp(1, 1, 8, {std::string("\x00", 1)}, {0}, 1)},
        {"cut short", good.substr(0, good.size() - 2)},
        {"no BM", "XM" + good.substr(2)},
        {"no width", bmp(0, 1, 24, {})},
        {"16 colours of 2 bits", bmp(1, 1, 2, {std::string("\x00", 1)}, {0})},
        {"empty", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qeWinLoadBitmapFile(write("bad.bmp", c.file).c_str()), nullptr);
    }
    EXPECT_EQ(qeWinLoadBitmapFile((folder + "none.bmp").c_str()), nullptr);
    EXPECT_EQ(qeWinLoadBitmapFile(nullptr), nullptr);
}

TEST_F(Bitmaps, NamesAreFilesOfTheFolderAndNothingElse) {
    write("ARROW1.bmp", bmp(1, 1, 24, {std::string("\x01\x02\x03", 3)}));
    EXPECT_EQ(LoadBitmapA(nullptr, "ARROW1"), nullptr) << "no folder given yet";
    qeWinSetBitmapFolder(folder.c_str());
    HBITMAP b = LoadBitmapA(nullptr, "ARROW1");
    ASSERT_NE(b, nullptr);
    // The file's bytes 1, 2, 3 are blue, green, red, which reads as 0x010203 in 0x00BBGGRR.
    EXPECT_EQ(pixelsOf(b), (std::vector<uint32_t>{0x010203}));
    DeleteObject(b);
    // The third name would lead back to the existing ARROW1.bmp if a path were accepted, so its
    // refusal comes from the name check and not from a missing file.
    for (const char *name : {"ARROW2", "", "../winbitmap/ARROW1", ".hidden"})
        EXPECT_EQ(LoadBitmapA(nullptr, name), nullptr) << name;
    EXPECT_EQ(LoadBitmapA(nullptr, nullptr), nullptr);
}

TEST_F(Bitmaps, BitBltCopiesUnscaledAndClipsToTheTarget) {
    std::vector<uint32_t> src(4 * 4);
    // Pixel values are index plus one, so a copied value tells where it came from: column 1 of row
    // 2 is 2 * 4 + 1 + 1 = 10.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint32_t(i + 1);
    HBITMAP b = qeWinCreateBitmap(4, 4, src.data(), 4);
    std::vector<uint32_t> out(3 * 2, 0);
    QeDC *dst = qeWinCreatePixelDC(out.data(), 3, 2, 3);
    QeDC *from = CreateCompatibleDC(nullptr);
    SelectObject(from, b);
    EXPECT_EQ(BitBlt(dst, 1, 0, 4, 4, from, 1, 2, SRCCOPY), 1);
    for (uint32_t &p : out)
        p &= 0xFFFFFF;
    // Starting at column 1 of a 3 by 2 target, only two columns and two rows of the 4 by 4 request
    // fit; column 0 keeps its zeros.
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 10, 11, 0, 14, 15}));
    // The bitmap is still selected into this context, so the context goes first.
    DeleteDC(from);
    qeWinDeletePixelDC(dst);
    DeleteObject(b);
}

} // namespace
