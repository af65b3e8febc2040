// windib.cpp: global memory blocks, DIBs into and out of device bitmaps,
// BitBlt, and inert palettes.
#include "windib.h"

#include "wininternal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Converts DIBs to device bitmaps and back, and keeps the memory blocks and palettes that go with
// them. A device bitmap holds one 32-bit 0x00BBGGRR value a pixel, top row first. CreateDIBitmap
// has layoutOf check and describe the header, then decodes each pixel with pixelAt; GetDIBits goes
// the other way with putPixel, taking a colour table from tableFor when the depth is 8 bits or
// fewer. A palette selected into a device context matters here just as the source of that table.
// Global blocks are zeroed byte vectors with a lock count.
struct QeGlobal {
    std::vector<uint8_t> bytes; // the block
    int locks = 0;              // GlobalLock calls not yet undone
};

namespace {

// The layout a DIB's header and colour table describe.
struct Layout {
    int width = 0, height = 0;     // pixels
    // Rows are stored from the bottom unless the header's height is negative.
    bool bottomUp = true;          // the first row in the bits is the bottom one
    int bpp = 0;                   // bits per pixel
    uint32_t masks[3] = {};        // BI_BITFIELDS: red, green, blue
    std::vector<uint32_t> colours; // the colour table as 0x00BBGGRR
};

// Bytes in one row, rounded up to a multiple of 4 as DIB rows are. Five pixels of 24 bits: (120 +
// 31) / 32 * 4 = 16 bytes for 15 of data. The product is taken in 64 bits so that a large width
// does not overflow it.
int strideOf(int width, int bpp) {
    return int((int64_t(width) * bpp + 31) / 32 * 4);
}

// Red goes in the lowest byte: rgb(0x12, 0x34, 0x56) is 0x563412. DIB bytes come blue first, hence
// the reversed indexes wherever one is read or written.
COLORREF rgb(uint8_t r, uint8_t g, uint8_t b) {
    return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16;
}

// Reads the header and table of info; false for what we cannot read.
bool layoutOf(const BITMAPINFO *info, Layout *l) {
    if (!info) return false;
    // The size is the first field of both header kinds, so it can be read before the kind is
    // known; the table follows the header.
    const uint8_t *table = reinterpret_cast<const uint8_t *>(info) + info->bmiHeader.biSize;
    int count = 0, entry = 4;
    if (info->bmiHeader.biSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, info, sizeof core);
        l->width = core.bcWidth;
        l->height = core.bcHeight;
        l->bpp = core.bcBitCount;
        count = l->bpp <= 8 ? 1 << l->bpp : 0;
        // Table entries of a core header are three bytes, without the fourth byte of the newer
        // kind.
        entry = 3;
    } else if (info->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER)) {
        const BITMAPINFOHEADER &h = info->bmiHeader;
        if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
        l->width = h.biWidth;
        // INT32_MIN has no positive counterpart in an int; as 0 it is refused by the size check
        // below.
        l->height = h.biHeight == INT32_MIN ? 0 : std::abs(h.biHeight);
        l->bottomUp = h.biHeight > 0;
        l->bpp = h.biBitCount;
        // Zero means a full table for the depth, 16 entries at 4 bits. A larger count than 256 is
        // cut.
        count = h.biClrUsed ? int(std::min<uint32_t>(h.biClrUsed, 256)) : l->bpp <= 8 ? 1 << l->bpp : 0;
        if (h.biCompression == BI_BITFIELDS) {
            std::memcpy(l->masks, table, sizeof l->masks);
        } else if (l->bpp == 16) {
            // Without masks of its own a 16-bit DIB has five bits for each colour.
            l->masks[0] = 0x7C00, l->masks[1] = 0x03E0, l->masks[2] = 0x001F;
        } else if (l->bpp == 32) {
            l->masks[0] = 0xFF0000, l->masks[1] = 0xFF00, l->masks[2] = 0xFF;
        }
    } else {
        return false;
    }
    const int bpp = l->bpp;
    if (l->width < 1 || l->height < 1 ||
        !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
        return false;
    if (bpp <= 8)
        for (int i = 0; i < count; ++i)
            l->colours.push_back(rgb(table[i * entry + 2], table[i * entry + 1], table[i * entry]));
    return true;
}

// The 8-bit value of a masked field.
uint8_t field(uint32_t value, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    const uint32_t max = mask >> shift;
    return uint8_t(((value & mask) >> shift) * 255 / max);
}

COLORREF pixelAt(const Layout &l, const uint8_t *row, int x) {
    switch (l.bpp) {
    case 1:
    case 4:
    case 8: {
        const int perByte = 8 / l.bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits x = 3 is in byte 1 with shift 0,
        // the low half.
        const int index = row[x / perByte] >> ((perByte - 1 - x % perByte) * l.bpp) & ((1 << l.bpp) - 1);
        // A table may be shorter than the depth allows; an index past its end gives black.
        return size_t(index) < l.colours.size() ? l.colours[size_t(index)] : 0;
    }
    case 16:
    case 32: {
        uint32_t v = 0;
        // Copied because a pixel need not be aligned for a wider read.
        std::memcpy(&v, row + x * (l.bpp / 8), size_t(l.bpp / 8));
        return rgb(field(v, l.masks[0]), field(v, l.masks[1]), field(v, l.masks[2]));
    }
    default:
        return rgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
}

HBITMAP newBitmap(int width, int height) {
    return qeWinCreateBitmap(width, height, nullptr, width);
}

// The table a DIB of 8 bits or fewer is written with: the palette's entries,
// or the standard colours of that depth.
std::vector<uint32_t> tableFor(const QeDC *dc, int bpp) {
    const size_t size = size_t(1) << bpp;
    std::vector<uint32_t> t;
    if (dc && dc->palette) {
        // May hold more or fewer entries than the depth needs; the resize at the end cuts it or
        // fills it up with black.
        t = dc->palette->bits;
    } else if (bpp == 1) {
        t = {0x000000, 0xFFFFFF};
    } else if (bpp == 4) {
        t = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
             0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    } else {
        // Six steps of 51 for each colour give 216 entries; the loop after it adds 40 greys, from
        // 0 to 39 * 255 / 39 = 255, to reach 256.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t.push_back(rgb(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)));
        for (int i = 0; t.size() < size; ++i)
            t.push_back(rgb(uint8_t(i * 255 / 39), uint8_t(i * 255 / 39), uint8_t(i * 255 / 39)));
    }
    t.resize(size, 0);
    return t;
}

// Smallest sum of squared differences over the three colour bytes. On a tie the lower index wins,
// so black used as filling does not displace an equal earlier entry.
int nearest(const std::vector<uint32_t> &table, COLORREF c) {
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        long d = 0;
        for (int k = 0; k < 24; k += 8) {
            const long diff = long(c >> k & 0xFF) - long(table[i] >> k & 0xFF);
            d += diff * diff;
        }
        if (bestDistance < 0 || d < bestDistance) best = int(i), bestDistance = d;
    }
    return best;
}

// Pixels of 8 bits or fewer are ORed into their byte, so the row must be zeroed beforehand. At 1
// bit x = 2 has shift 5. The default branch writes four bytes, and GetDIBits lets no other depth
// than 32 reach it.
void putPixel(uint8_t *row, int x, int bpp, COLORREF c, const std::vector<uint32_t> &table) {
    switch (bpp) {
    case 1:
    case 4:
    case 8: {
        const int perByte = 8 / bpp, shift = (perByte - 1 - x % perByte) * bpp;
        row[x / perByte] = uint8_t(row[x / perByte] | nearest(table, c) << shift);
        break;
    }
    case 24:
        row[x * 3] = uint8_t(c >> 16), row[x * 3 + 1] = uint8_t(c >> 8), row[x * 3 + 2] = uint8_t(c);
        break;
    default: // 32
        row[x * 4] = uint8_t(c >> 16), row[x * 4 + 1] = uint8_t(c >> 8), row[x * 4 + 2] = uint8_t(c);
        row[x * 4 + 3] = 0;
    }
}

} // namespace

// ---- global memory ----

HGLOBAL GlobalAlloc(unsigned, size_t size) {
    if (size == 0) return nullptr;
    auto *g = new (std::nothrow) QeGlobal;
    if (!g) return nullptr;
    try {
        g->bytes.assign(size, 0); // always zeroed: nothing reads stale bytes
    } catch (const std::bad_alloc &) {
        delete g;
        return nullptr;
    }
    return g;
}

// The count does not guard the memory: the pointer stays good until GlobalFree, whether or not the
// block is unlocked.
void *GlobalLock(HGLOBAL block) {
    if (!block) return nullptr;
    ++block->locks;
    return block->bytes.data();
}

// 1 while locks remain, otherwise 0: after two locks the first unlock gives 1 and the second 0.
// The count does not go below zero.
int GlobalUnlock(HGLOBAL block) {
    if (!block || block->locks == 0) return 0;
    return --block->locks > 0 ? 1 : 0;
}

size_t GlobalSize(HGLOBAL block) {
    return block ? block->bytes.size() : 0;
}

// Frees the block whatever its lock count, so pointers from GlobalLock end with it. Null is
// accepted.
HGLOBAL GlobalFree(HGLOBAL block) {
    delete block;
    return nullptr;
}

// ---- device bitmaps ----

HBITMAP CreateCompatibleBitmap(QeDC *, int width, int height) {
    return newBitmap(width, height);
}

HBITMAP CreateDIBitmap(QeDC *, const BITMAPINFOHEADER *header, uint32_t init, const void *bits,
                       const BITMAPINFO *info, unsigned) {
    if (!header) return nullptr;
    // Without CBM_INIT just the size in header counts and the bits are not read; with it the size
    // comes from info instead.
    if (!(init & CBM_INIT))
        return newBitmap(header->biWidth, header->biHeight == INT32_MIN ? 0 : std::abs(header->biHeight));
    Layout l;
    if (!bits || !layoutOf(info, &l)) return nullptr;
    HBITMAP b = newBitmap(l.width, l.height);
    if (!b) return nullptr;
    const auto *data = static_cast<const uint8_t *>(bits);
    const int stride = strideOf(l.width, l.bpp);
    for (int y = 0; y < l.height; ++y) {
        // Turns a bottom-up DIB over: with height 3, row 0 of the bitmap is read from stored row
        // 2.
        const uint8_t *row = data + size_t(l.bottomUp ? l.height - 1 - y : y) * size_t(stride);
        for (int x = 0; x < l.width; ++x)
            b->bits[size_t(y) * size_t(l.width) + size_t(x)] = pixelAt(l, row, x) | 0xFF000000u;
    }
    return b;
}

int GetDIBits(QeDC *dc, HBITMAP bitmap, unsigned start, unsigned lines, void *bits,
              BITMAPINFO *info, unsigned) {
    // info is read and written: biSize and the bit count come from the caller, the other fields
    // set below are overwritten. The table needs four-byte entries, so the short core header is
    // refused.
    if (!bitmap || bitmap->kind != QE_GDI_BITMAP || !info || info->bmiHeader.biSize < 40) return 0;
    BITMAPINFOHEADER &h = info->bmiHeader;
    const int bpp = h.biBitCount;
    if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32)) return 0;
    h.biWidth = bitmap->width;
    // A positive height tells the caller that the rows come bottom first. It is the full height
    // even when fewer lines are asked for.
    h.biHeight = bitmap->height;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    const int stride = strideOf(bitmap->width, bpp);
    h.biSizeImage = uint32_t(stride) * uint32_t(bitmap->height);
    std::vector<uint32_t> table;
    // The caller must leave room for the whole table behind the header: 256 entries of 4 bytes, or
    // 1024 bytes, at 8 bits.
    if (bpp <= 8) {
        table = tableFor(dc, bpp);
        auto *out = reinterpret_cast<RGBQUAD *>(reinterpret_cast<uint8_t *>(info) + h.biSize);
        for (size_t i = 0; i < table.size(); ++i)
            out[i] = {uint8_t(table[i] >> 16), uint8_t(table[i] >> 8), uint8_t(table[i]), 0};
    }
    // Null bits is a query: header and table are filled in and nothing is copied.
    if (!bits) return bitmap->height;
    if (start >= unsigned(bitmap->height)) return 0;
    // Cut to the rows there are: height 10, start 8 and 5 lines give 2. The check above keeps the
    // subtraction from wrapping.
    lines = std::min(lines, unsigned(bitmap->height) - start);
    auto *data = static_cast<uint8_t *>(bits);
    for (unsigned i = 0; i < lines; ++i) {
        uint8_t *row = data + size_t(i) * size_t(stride);
        // putPixel ORs into these bytes, and the padding at the row's end must be zero too.
        std::memset(row, 0, size_t(stride));
        // With height 10 and start 8 the first row written is y = 1.
        const int y = bitmap->height - 1 - int(start + i); // rows from the bottom
        for (int x = 0; x < bitmap->width; ++x)
            putPixel(row, x, bpp, bitmap->bits[size_t(y) * size_t(bitmap->width) + size_t(x)] & 0xFFFFFF,
                     table);
    }
    return int(lines);
}

// ---- palettes ----

HPALETTE CreatePalette(const LOGPALETTE *palette) {
    if (!palette || palette->palNumEntries == 0) return nullptr;
    auto *p = new (std::nothrow) QeGdiObj{};
    if (!p) return nullptr;
    p->kind = QE_GDI_PALETTE;
    for (unsigned i = 0; i < palette->palNumEntries; ++i) {
        const PALETTEENTRY &e = palette->palPalEntry[i];
        p->bits.push_back(rgb(e.peRed, e.peGreen, e.peBlue));
    }
    return p;
}

// Null takes the palette out. The context holds a bare pointer that tableFor reads later, so the
// palette must live as long as it is selected. A null answer may mean a refusal or that none was
// selected before.
HPALETTE SelectPalette(QeDC *dc, HPALETTE palette, int) {
    if (!dc || (palette && palette->kind != QE_GDI_PALETTE)) return nullptr;
    HPALETTE old = dc->palette;
    dc->palette = palette;
    return old;
}

// Bitmaps here hold direct colours, so there is nothing to map and the count of changed entries is
// 0.
unsigned RealizePalette(QeDC *) {
    return 0;
}

// The count is cut to what lies behind start: 16 entries, start 10 and count 10 give 6. Null
// entries asks for that number alone.
unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, PALETTEENTRY *entries) {
    if (!palette || palette->kind != QE_GDI_PALETTE || start >= palette->bits.size()) return 0;
    count = std::min(count, unsigned(palette->bits.size()) - start);
    for (unsigned i = 0; entries && i < count; ++i) {
        const uint32_t c = palette->bits[start + i];
        entries[i] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
    }
    return count;
}

unsigned GetSystemPaletteEntries(QeDC *, unsigned, unsigned, PALETTEENTRY *) {
    return 0;
}
