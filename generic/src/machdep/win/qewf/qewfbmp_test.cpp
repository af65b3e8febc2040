// Tests of Windows bitmap files and DIBs: the colour count, refused and
// short files (with their messages), a written file read back the same,
// DIBs into device bitmaps (their colours) and back, and palettes.
#include "qewfbmp.h"

#include "frontend_fake.h"
#include "qeflags.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

void put16(std::string *s, uint32_t v) {
    s->push_back(char(v & 0xFF));
    s->push_back(char(v >> 8 & 0xFF));
}
void put32(std::string *s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A DIB: a 40-byte header, the table (B, G, R, 0 each) and the bits.
std::string dib(int width, int height, int bpp, uint32_t used, const std::vector<uint32_t> &table,
                const std::string &bits, uint32_t compression = 0) {
    std::string d;
    put32(&d, 40);
    put32(&d, uint32_t(width));
    put32(&d, uint32_t(height));
    put16(&d, 1);
    put16(&d, uint32_t(bpp));
    put32(&d, compression);
    put32(&d, uint32_t(bits.size()));
    put32(&d, 2835);
    put32(&d, 2835);
    put32(&d, used);
    put32(&d, 0);
    for (uint32_t c : table) // 0xRRGGBB
        put32(&d, c);
    return d + bits;
}

std::string bmpFile(const std::string &block) {
    std::string f = "BM";
    put32(&f, uint32_t(block.size() + 14));
    put32(&f, 0);
    put32(&f, 0); // the offset is not read
    return f + block;
}

std::string bytesOf(HGLOBAL block) {
    const auto *p = static_cast<const char *>(GlobalLock(block));
    std::string s(p, GlobalSize(block));
    GlobalUnlock(block);
    return s;
}

// A 2 x 2 one-bit image: rows of 4 bytes, bottom row first.
const std::string kMono = dib(2, 2, 1, 0, {0x000000, 0xFF0000},
                              std::string("\x40\0\0\0\x80\0\0\0", 8)); // bottom: 0 1; top: 1 0

struct Bitmaps : ::testing::Test {
    TempDir dir;
    FakeFrontEnd fe;
    void SetUp() override {
        qeResetFlags();
        qeSetFlagById(QE_FLAG_WARNING);
    }
    void TearDown() override { qeResetFlags(); }
    int load(const std::string &file, HGLOBAL *out) { return qeWFwinbmpLoadDIB(file.c_str(), out); }
};

TEST_F(Bitmaps, TheColourTableFollowsTheHeader) {
    EXPECT_EQ(qeWFwinbmpColorCount(kMono.data()), 2);
    struct Case {
        int bpp;       // bits per pixel
        uint32_t used; // colours-used
        int colours;   // the count
    };
    for (const Case &c : {Case{1, 0, 2}, Case{4, 0, 16}, Case{8, 0, 256}, Case{8, 12, 12}, Case{24, 0, 0},
                          Case{32, 0, 0}})
        EXPECT_EQ(qeWFwinbmpColorCount(dib(1, 1, c.bpp, c.used, {}, "").data()), c.colours) << c.bpp;
    // BI_BITFIELDS: the three masks lie between the header and the bits.
    EXPECT_EQ(qeWFwinbmpTableSize(dib(1, 1, 16, 0, {}, "", BI_BITFIELDS).data()), 12);
}

TEST_F(Bitmaps, RefusedAndShortFilesAreToldAndGiveNothing) {
    struct Case {
        const char *what;    // the file's fault
        std::string bytes;   // the file
        int result;          // what loading gives
        std::string message; // the message, %s the file
    };
    const Case cases[] = {
        {"empty", "", -1, "qeWFwinbmpLoadDIB: seek error %s"},
        {"no BM", "XX" + bmpFile(kMono).substr(2), -1, "qeWFwinbmpLoadDIB: read error %s"},
        {"short file header", "BM\x10", -1, "qeWFwinbmpLoadDIB: read error %s"},
        {"run-length compressed", bmpFile(dib(2, 2, 8, 0, std::vector<uint32_t>(256), "xx", 1)), -1,
         "qeWFwinbmpLoadDIB: no suport"},
        {"256 colours, 10 bytes of bits",
         bmpFile(dib(4, 4, 8, 256, std::vector<uint32_t>(256), std::string(10, '\0'))), -1,
         "qeWFwinbmpLoadDIB: read error %s"},
        {"more colours used than the bits allow",
         bmpFile(dib(1, 1, 1, 300, std::vector<uint32_t>(300), std::string(4, '\0'))), -1,
         "qeWFwinbmpLoadDIB: read error %s"},
        {"a header of 20 bytes", bmpFile(std::string("\x14\0\0\0", 4) + std::string(40, '\0')), -1,
         "qeWFwinbmpLoadDIB: read error %s"},
    };
    for (const Case &c : cases) {
        fe.log.clear();
        const std::string file = writeFile(dir.file("f.bmp"), c.bytes);
        HGLOBAL out = nullptr;
        EXPECT_EQ(load(file, &out), c.result) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        std::string message = c.message;
        if (size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, file);
        EXPECT_EQ(fe.lastLog(), message) << c.what;
    }
    HGLOBAL out = nullptr;
    EXPECT_EQ(load(dir.file("missing.bmp"), &out), -1);
    EXPECT_EQ(fe.lastLog(), "qeWFwinbmpLoadDIB: open error " + dir.file("missing.bmp"));
}

TEST_F(Bitmaps, AWrittenFileReadsBackTheSameBlockAndItsColours) {
    HGLOBAL block = nullptr;
    ASSERT_EQ(load(writeFile(dir.file("mono.bmp"), bmpFile(kMono)), &block), 0);
    EXPECT_EQ(bytesOf(block), kMono);
    ASSERT_EQ(qeWFwinbmpWriteDIB(dir.file("copy.bmp").c_str(), block), 0);
    const std::string written = readFile(dir.file("copy.bmp"));
    EXPECT_EQ(written.substr(0, 2), "BM");
    EXPECT_EQ(uint8_t(written[10]), 14 + 40 + 8); // the bits after the two-colour table
    HGLOBAL again = nullptr;
    ASSERT_EQ(load(dir.file("copy.bmp"), &again), 0);
    EXPECT_EQ(bytesOf(again), kMono);

    // The device bitmap shows the table's colours, top row first.
    HBITMAP bitmap = qeWFwinbmpDIB2DDB(block, nullptr);
    ASSERT_NE(bitmap, nullptr);
    QeDC *dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), 0x0000FFu); // red (0x00BBGGRR)
    EXPECT_EQ(GetPixel(dc, 1, 0), 0x000000u);
    EXPECT_EQ(GetPixel(dc, 0, 1), 0x000000u);
    EXPECT_EQ(GetPixel(dc, 1, 1), 0x0000FFu);
    DeleteDC(dc);
    HPALETTE palette = qeWFwinbmpPaletteFromDIB(GlobalLock(block));
    GlobalUnlock(block);
    PALETTEENTRY entries[3];
    EXPECT_EQ(GetPaletteEntries(palette, 0, 3, entries), 2u);
    EXPECT_EQ(entries[1].peRed, 0xFF);
    const std::string nowhere = dir.file("no/such/folder.bmp");
    EXPECT_EQ(qeWFwinbmpWriteDIB(nowhere.c_str(), again), -1);
    EXPECT_EQ(fe.lastLog(), "qeWFwinbmpWriteDIB: open error " + nowhere);
    DeleteObject(palette);
    DeleteObject(bitmap);
    GlobalFree(block);
    GlobalFree(again);
}

TEST_F(Bitmaps, TrueColourHasNoTableNorPaletteAndComesBackAs24Bits) {
    // 3 x 2 at 24 bits: rows of 9 bytes padded to 12.
    std::string bits;
    for (int i = 0; i < 2; ++i)
        bits += std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\0\0\0", 12); // red, green, blue
    const std::string block24 = dib(3, 2, 24, 0, {}, bits);
    EXPECT_EQ(qeWFwinbmpColorCount(block24.data()), 0);
    EXPECT_EQ(qeWFwinbmpPaletteFromDIB(block24.data()), nullptr);
    HGLOBAL in = GlobalAlloc(GHND, block24.size());
    std::memcpy(GlobalLock(in), block24.data(), block24.size());
    GlobalUnlock(in);
    HBITMAP bitmap = qeWFwinbmpDIB2DDB(in, nullptr);
    ASSERT_NE(bitmap, nullptr);
    HGLOBAL out = qeWFwinbmpDDB2DIB(bitmap, nullptr);
    ASSERT_NE(out, nullptr);
    const std::string back = bytesOf(out);
    BITMAPINFOHEADER h;
    std::memcpy(&h, back.data(), sizeof h);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biSizeImage, 24u);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(back.size(), 40u + 24u);
    EXPECT_EQ(back.substr(40), bits); // the same pixels, no table
    EXPECT_EQ(qeWFwinbmpDDB2DIB(nullptr, nullptr), nullptr);
    EXPECT_EQ(fe.lastLog(), "qeWFwinbmpDDB2DIB: DDB to DIB error");
    EXPECT_EQ(qeWFsystemPalette(nullptr), nullptr); // the screen has no palette
    DeleteObject(bitmap);
    GlobalFree(in);
    GlobalFree(out);
}

} // namespace
