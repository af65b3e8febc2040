// qewfbmp.cpp: Windows bitmap files and DIBs.
#include "qewfbmp.h"

#include "message.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Loads and writes Windows bitmap files, converts between DIBs and bitmaps, and makes palettes. A
// DIB here is one global memory block holding the file without its first 14 bytes: header, colour
// table, then pixels. The header's size, in its first four bytes, tells the 12-byte form from the
// 40-byte one and so decides where the other fields lie. Loading and DIB-to-bitmap conversion pass
// the block through fits before using its pixels, and the table size functions give the distance
// from header to pixels.
enum { FILE_HEADER = 14, INFO = 40, CORE = 12 };

HPALETTE lastSystemPalette = nullptr;

// Little-endian, put together byte by byte, so p needs no alignment: 28 00 00 00 gives 40.
uint32_t u32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t u16(const uint8_t *p) {
    return uint16_t(p[0] | p[1] << 8);
}

void put16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}

void put32(uint8_t *p, uint32_t v) {
    put16(p, v & 0xFFFF), put16(p + 2, v >> 16);
}

// Closes the file on every early return of the loader and the writer.
struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// True when the block's header, table and bits fit in its size, with a bit
// count and size a DIB can have.
bool fits(const uint8_t *block, size_t size) {
    const uint32_t headerSize = u32(block);
    int64_t width, height;
    int bpp;
    if (headerSize == CORE) {
        if (size < CORE) return false;
        width = u16(block + 4), height = u16(block + 6), bpp = u16(block + 10);
    } else {
        if (size < INFO) return false;
        width = int32_t(u32(block + 4)), height = int32_t(u32(block + 8)), bpp = u16(block + 14);
        // A negative height marks rows stored top-down; only their number matters here. In 64 bits
        // even the lowest 32-bit value can be negated.
        if (height < 0) height = -height;
        const uint32_t used = u32(block + 32);
        // At 4 bits a table may hold 16 colours; a header claiming 17 is refused.
        if (bpp <= 8 && used > (1u << bpp)) return false;
    }
    if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) return false;
    // The limits also keep the product below small: 2^20 pixels of 32 bits are 2^22 bytes a row,
    // times 2^20 rows is 2^42.
    if (width < 1 || height < 1 || width > 1 << 20 || height > 1 << 20) return false;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
    // bytes.
    const int64_t stride = (width * bpp + 31) / 32 * 4;
    const int64_t need = int64_t(headerSize) + qeWFwinbmpTableSize(block) + stride * height;
    return need <= int64_t(size);
}

int readError(const char *file) {
    qeLogWarning("qeWFwinbmpLoadDIB: read error %s", file);
    return -1;
}

} // namespace

int qeWFwinbmpColorCount(const void *header) {
    const auto *h = static_cast<const uint8_t *>(header);
    if (!h) return 0;
    int bpp;
    if (u32(h) == CORE) {
        bpp = u16(h + 10);
    } else {
        // A colour count given in the header wins over the bit count; zero means the full table
        // for the depth. The 12-byte header has no such field.
        if (const uint16_t used = u16(h + 32)) return used;
        bpp = u16(h + 14);
    }
    return bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
}

int qeWFwinbmpTableSize(const void *header) {
    const auto *h = static_cast<const uint8_t *>(header);
    if (!h) return 0;
    if (u32(h) == CORE) return qeWFwinbmpColorCount(h) * 3;
    // With BI_BITFIELDS three 4-byte colour masks stand between header and pixels and are counted
    // as table. A plain 8-bit image gives 256 * 4 = 1024, with the 12-byte header 256 * 3 = 768.
    const int masks = u32(h + 16) == BI_BITFIELDS ? 12 : 0;
    return qeWFwinbmpColorCount(h) * 4 + masks;
}

// Gives 0, -1 for a file that cannot be read or used, or -5 when there is no block. *dib is set
// only on success, and the block is then the caller's to free.
int qeWFwinbmpLoadDIB(const char *file, HGLOBAL *dib) {
    if (!file || !dib) return -1;
    File f(std::fopen(file, "rb"));
    if (!f) {
        qeLogWarning("qeWFwinbmpLoadDIB: open error %s", file);
        return -1;
    }
    // Stays -1 when the seek fails, so the one test below covers a failed seek, a failed ftell and
    // an empty file.
    long length = -1;
    if (std::fseek(f.get(), 0, SEEK_END) == 0) length = std::ftell(f.get());
    if (length <= 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) {
        qeLogWarning("qeWFwinbmpLoadDIB: seek error %s", file);
        return -1;
    }
    uint8_t fileHeader[FILE_HEADER];
    if (length < FILE_HEADER || std::fread(fileHeader, 1, FILE_HEADER, f.get()) != FILE_HEADER ||
        u16(fileHeader) != 0x4D42)
        return readError(file);
    const size_t size = size_t(length) - FILE_HEADER;
    // A file of exactly 14 bytes leaves nothing to allocate and ends as an allocation error.
    HGLOBAL block = size ? GlobalAlloc(GHND, size) : nullptr;
    if (!block) {
        qeLogWarning("qeWFwinbmpLoadDIB: alloc error");
        return -5;
    }
    auto *bytes = static_cast<uint8_t *>(GlobalLock(block));
    const bool whole = std::fread(bytes, 1, size, f.get()) == size;
    const uint32_t headerSize = size >= 4 ? u32(bytes) : 0;
    int result = 0;
    if (whole && headerSize == INFO && size >= INFO) {
        const uint32_t compression = u32(bytes + 16);
        // Refused before fits runs, because its size sum holds only for uncompressed rows.
        if (compression != BI_RGB && compression != BI_BITFIELDS) {
            qeLogWarning("qeWFwinbmpLoadDIB: no suport");
            result = -1;
        }
    }
    // The order matters: a block under four bytes has headerSize 0 and is turned away before fits
    // reads its header.
    if (result == 0 && (!whole || (headerSize != INFO && headerSize != CORE) || !fits(bytes, size)))
        result = readError(file);
    GlobalUnlock(block);
    if (result != 0) {
        GlobalFree(block);
        return result;
    }
    *dib = block;
    return 0;
}

int qeWFwinbmpWriteDIB(const char *file, HGLOBAL dib) {
    const size_t size = GlobalSize(dib);
    if (!file || size < 4) return -1;
    File f(std::fopen(file, "wb"));
    if (!f) {
        qeLogWarning("qeWFwinbmpWriteDIB: open error %s", file);
        return -1;
    }
    const auto *bytes = static_cast<const uint8_t *>(GlobalLock(dib));
    uint8_t header[FILE_HEADER] = {'B', 'M'};
    put32(header + 2, uint32_t(size + FILE_HEADER));
    // Offset of the pixels from the start of the file: for a plain 8-bit image 14 + 40 + 1024 =
    // 1078.
    put32(header + 10, uint32_t(FILE_HEADER + u32(bytes) + uint32_t(qeWFwinbmpTableSize(bytes))));
    bool ok = std::fwrite(header, 1, FILE_HEADER, f.get()) == FILE_HEADER &&
              std::fwrite(bytes, 1, size, f.get()) == size;
    GlobalUnlock(dib);
    // Buffered bytes may fail to reach the disk only at the close, so its result counts too. It
    // stands first so that it runs even after a failed write, and release keeps the file from
    // being closed twice.
    ok = std::fclose(f.release()) == 0 && ok;
    if (!ok) {
        qeLogWarning("qeWFwinbmpWriteDIB: write error %s", file);
        // A half-written file is not left behind.
        std::remove(file);
        return -1;
    }
    return 0;
}

HBITMAP qeWFwinbmpDIB2DDB(HGLOBAL dib, HPALETTE palette) {
    auto *bytes = static_cast<uint8_t *>(GlobalLock(dib));
    if (!bytes || !fits(bytes, GlobalSize(dib))) {
        if (bytes) GlobalUnlock(dib);
        return nullptr;
    }
    // Without a caller's palette one is made from the colour table; it is null for an image
    // without a table. Only this one is deleted below, never the caller's.
    HPALETTE own = palette ? nullptr : qeWFwinbmpPaletteFromDIB(bytes);
    QeDC *dc = CreateCompatibleDC(nullptr); // the screen's context: it has nothing of its own
    HPALETTE old = SelectPalette(dc, palette ? palette : own, 0);
    RealizePalette(dc);
    const auto *info = reinterpret_cast<const BITMAPINFO *>(bytes);
    HBITMAP bitmap = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT,
                                    bytes + u32(bytes) + qeWFwinbmpTableSize(bytes), info,
                                    DIB_RGB_COLORS);
    // The old palette goes back first, so that our own is no longer selected when it is deleted.
    SelectPalette(dc, old, 0);
    DeleteDC(dc);
    if (own) DeleteObject(own);
    GlobalUnlock(dib);
    return bitmap;
}

HGLOBAL qeWFwinbmpDDB2DIB(HBITMAP bitmap, HPALETTE palette) {
    int width = 0, height = 0;
    if (!qeWinBitmapSize(bitmap, &width, &height)) {
        qeLogWarning("qeWFwinbmpDDB2DIB: DDB to DIB error");
        return nullptr;
    }
    const int planesTimesBits = 32; // our bitmaps: one plane of 32-bit pixels
    // With 32 this picks 24 bits, so no table is made and the pixels follow the header directly.
    const int bits = planesTimesBits <= 1 ? 1 : planesTimesBits <= 4 ? 4 : planesTimesBits <= 8 ? 8 : 24;
    // Padded rows times height: 3 by 2 pixels at 24 bits take 12 * 2 = 24 bytes.
    const uint32_t image = uint32_t((int64_t(width) * bits + 31) / 32 * 4 * height);
    const int table = bits <= 8 ? (1 << bits) * 4 : 0;
    HGLOBAL dib = GlobalAlloc(GHND, INFO + size_t(table) + image);
    auto *bytes = static_cast<uint8_t *>(GlobalLock(dib));
    if (!bytes) {
        GlobalFree(dib);
        qeLogWarning("qeWFwinbmpDDB2DIB: memory error");
        return nullptr;
    }
    auto *info = reinterpret_cast<BITMAPINFO *>(bytes);
    info->bmiHeader = {INFO, width, height, 1, uint16_t(bits), BI_RGB, image, 0, 0, 0, 0};
    QeDC *dc = CreateCompatibleDC(nullptr);
    HPALETTE old = SelectPalette(dc, palette, 0);
    const int rows = GetDIBits(dc, bitmap, 0, unsigned(height), bytes + INFO + table, info, DIB_RGB_COLORS);
    SelectPalette(dc, old, 0);
    DeleteDC(dc);
    GlobalUnlock(dib);
    // GetDIBits returns the number of rows copied; an incomplete image is thrown away.
    if (rows != height) {
        GlobalFree(dib);
        qeLogWarning("qeWFwinbmpDDB2DIB: DDB to DIB error");
        return nullptr;
    }
    return dib;
}

HPALETTE qeWFwinbmpPaletteFromDIB(const void *header) {
    const int count = qeWFwinbmpColorCount(header);
    if (count <= 0) return nullptr;
    const auto *h = static_cast<const uint8_t *>(header);
    const bool core = u32(h) == CORE;
    const uint8_t *table = h + u32(h);
    const int entry = core ? 3 : 4;
    // LOGPALETTE already contains one entry, so this is one more than needed.
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(count));
    auto *pal = reinterpret_cast<LOGPALETTE *>(storage.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = uint16_t(count);
    // The table stores blue, green, red, while a palette entry starts with red, hence the offsets
    // 2, 1, 0.
    for (int i = 0; i < count; ++i)
        pal->palPalEntry[i] = {table[i * entry + 2], table[i * entry + 1], table[i * entry], 0};
    return CreatePalette(pal);
}

HPALETTE qeWFsystemPalette(HWND window) {
    QeDC *dc = GetDC(window);
    int count = GetDeviceCaps(dc, SIZEPALETTE);
    // A device without a palette reports size 0. NUMCOLORS can be -1 on deep colour screens, which
    // is why count is tested for being positive below.
    if (count == 0) count = GetDeviceCaps(dc, NUMCOLORS);
    std::vector<PALETTEENTRY> entries(count > 0 ? size_t(count) : 0);
    const unsigned got = count > 0 ? GetSystemPaletteEntries(dc, 0, unsigned(count), entries.data()) : 0;
    if (dc) ReleaseDC(window, dc);
    if (got == 0) return nullptr;
    // Sized by the entries actually returned, which may be fewer than asked for.
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * got);
    auto *pal = reinterpret_cast<LOGPALETTE *>(storage.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = uint16_t(got);
    std::memcpy(pal->palPalEntry, entries.data(), sizeof(PALETTEENTRY) * got);
    lastSystemPalette = CreatePalette(pal);
    return lastSystemPalette;
}
