// winbitmap.cpp: named bitmaps (the program's own images, one ".bmp" file a
// name in a folder the plug-in gives), bitmaps read from ".bmp" files, and
// the unscaled copy between contexts.
#include "window.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string bitmapFolder; // where "NAME.bmp" lies, with its closing '/'

enum { MAX_SIDE = 16384 }; // larger bitmaps are refused

uint32_t le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t *p) {
    return uint16_t(p[0] | p[1] << 8);
}

bool readFile(const char *path, std::vector<uint8_t> *out) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    uint8_t buffer[8192];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out->insert(out->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

// What the headers say.
struct BmpInfo {
    int width, height;   // size in pixels
    bool topDown;        // rows from the top
    int bits;            // bits a pixel
    size_t paletteAt;    // the colour table's offset
    int paletteEntry;    // its entry size: 4, or 3 after the old short header
    int colours;         // its entries
    size_t pixelsAt;     // the first row's offset
};

bool parseHeaders(const std::vector<uint8_t> &f, BmpInfo *b) {
    if (f.size() < 26 || f[0] != 'B' || f[1] != 'M') return false;
    const uint32_t headerSize = le32(&f[14]);
    b->pixelsAt = le32(&f[10]);
    b->paletteAt = 14 + headerSize;
    int compression = 0, used = 0;
    if (headerSize == 12) {
        b->width = le16(&f[18]);
        b->height = le16(&f[20]);
        b->bits = le16(&f[24]);
        b->paletteEntry = 3;
    } else if (headerSize >= 40 && f.size() >= 54) {
        b->width = int32_t(le32(&f[18]));
        b->height = int32_t(le32(&f[22]));
        b->bits = le16(&f[28]);
        compression = int(le32(&f[30]));
        used = int(le32(&f[46]));
        b->paletteEntry = 4;
        if (compression == 3 && headerSize == 40) b->paletteAt += 12; // the three masks
    } else {
        return false;
    }
    b->topDown = b->height < 0;
    if (b->topDown) b->height = -b->height;
    const bool plain = compression == 0 || (compression == 3 && (b->bits == 32 || b->bits == 16));
    if (!plain || b->width < 1 || b->height < 1 || b->width > MAX_SIDE || b->height > MAX_SIDE)
        return false;
    if (b->bits != 1 && b->bits != 4 && b->bits != 8 && b->bits != 24 && b->bits != 32) return false;
    b->colours = b->bits <= 8 ? (used > 0 && used <= (1 << b->bits) ? used : 1 << b->bits) : 0;
    const size_t row = (size_t(b->width) * b->bits + 31) / 32 * 4;
    return b->paletteAt + size_t(b->colours) * b->paletteEntry <= f.size() &&
           b->pixelsAt + row * b->height <= f.size();
}

// The pixel at column x of a row, as 0x00BBGGRR.
uint32_t pixelOf(const std::vector<uint8_t> &f, const BmpInfo &b, const uint8_t *row, int x) {
    if (b.bits >= 24) {
        const uint8_t *p = row + size_t(x) * (b.bits / 8);
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
    const int perByte = 8 / b.bits;
    const int shift = (perByte - 1 - x % perByte) * b.bits;
    const int index = row[x / perByte] >> shift & ((1 << b.bits) - 1);
    if (index >= b.colours) return 0;
    const uint8_t *c = &f[b.paletteAt + size_t(index) * b.paletteEntry];
    return uint32_t(c[2]) | uint32_t(c[1]) << 8 | uint32_t(c[0]) << 16;
}

} // namespace

int BitBlt(QeDC *dc, int x, int y, int width, int height, QeDC *src, int sx, int sy,
           uint32_t rop) {
    return StretchBlt(dc, x, y, width, height, src, sx, sy, width, height, rop);
}

void qeWinSetBitmapFolder(const char *folder) {
    bitmapFolder = folder ? folder : "";
}

HBITMAP LoadBitmapA(void *, const char *name) {
    if (bitmapFolder.empty() || !name || !*name || std::strchr(name, '/') || name[0] == '.')
        return nullptr;
    return qeWinLoadBitmapFile((bitmapFolder + name + ".bmp").c_str());
}

HBITMAP qeWinLoadBitmapFile(const char *path) {
    std::vector<uint8_t> f;
    BmpInfo b{};
    if (!readFile(path, &f) || !parseHeaders(f, &b)) return nullptr;
    const size_t row = (size_t(b.width) * b.bits + 31) / 32 * 4;
    std::vector<uint32_t> pixels(size_t(b.width) * b.height);
    for (int y = 0; y < b.height; ++y) {
        const int fileRow = b.topDown ? y : b.height - 1 - y;
        const uint8_t *r = &f[b.pixelsAt + row * fileRow];
        for (int x = 0; x < b.width; ++x)
            pixels[size_t(y) * b.width + x] = pixelOf(f, b, r, x);
    }
    return qeWinCreateBitmap(b.width, b.height, pixels.data(), b.width);
}
