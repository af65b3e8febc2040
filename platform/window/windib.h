// windib.h: device-independent bitmaps (the ".bmp" layout in memory) and
// device bitmaps of the window layer, the global memory blocks they travel
// in, and palettes.
//
// A device bitmap holds 0x00BBGGRR pixels (window.h); CreateDIBitmap reads a
// DIB of 1, 4, 8, 16, 24 or 32 bits per pixel (BI_RGB, or BI_BITFIELDS with
// its three masks) into one, and GetDIBits writes one out as a DIB of 1, 4, 8,
// 24 or 32 bits. The screen has no palette of its own (SIZEPALETTE and
// NUMCOLORS are 0): palettes are inert records that can be made, selected,
// realised and read back, and colours always come from a DIB's own table.
// A DIB written at 8 bits or fewer gets the colours of the palette selected
// into the context (or black and white, the 16 colours of the standard
// palette, or a 6 x 6 x 6 cube and greys), each pixel the nearest entry.
#pragma once

#include "window.h"

#include <cstddef>
#include <cstdint>

typedef struct QeGlobal *HGLOBAL;
typedef QeGdiObj *HPALETTE;

// ---- global memory blocks ----
enum : unsigned { GMEM_MOVEABLE = 0x2, GMEM_ZEROINIT = 0x40, GHND = 0x42 };
// A block of size bytes (zeroed with GMEM_ZEROINIT); null without memory or for 0 bytes.
HGLOBAL GlobalAlloc(unsigned flags, size_t size);
// The block's bytes while locked; null for no block.
void *GlobalLock(HGLOBAL block);
// 1 while it stays locked, 0 once unlocked.
int GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
// Frees the block: null, or the block when it was no block.
HGLOBAL GlobalFree(HGLOBAL block);

// ---- bitmap layouts ----
enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };
enum : unsigned { DIB_RGB_COLORS = 0, CBM_INIT = 4 };
enum { SIZEPALETTE = 104, NUMCOLORS = 24 };

struct BITMAPINFOHEADER {
    uint32_t biSize;         // 40
    int32_t biWidth;         // pixels
    int32_t biHeight;        // rows; positive: bottom row first
    uint16_t biPlanes;       // 1
    uint16_t biBitCount;     // bits per pixel
    uint32_t biCompression;  // BI_RGB or BI_BITFIELDS
    uint32_t biSizeImage;    // bytes of the bits (0 allowed for BI_RGB)
    int32_t biXPelsPerMeter; // resolution
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;      // colour-table entries, 0: by the bit count
    uint32_t biClrImportant; // 0: all
};

// The header of older (OS/2) files: 12 bytes, then 3-byte colour entries.
struct BITMAPCOREHEADER {
    uint32_t bcSize; // 12
    uint16_t bcWidth;
    uint16_t bcHeight;
    uint16_t bcPlanes;
    uint16_t bcBitCount;
};

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader; // the header
    RGBQUAD bmiColors[1];       // the colour table (or masks) that follows it
};

struct PALETTEENTRY {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};

struct LOGPALETTE {
    uint16_t palVersion;           // 0x300
    uint16_t palNumEntries;        // entries that follow
    PALETTEENTRY palPalEntry[1];   // the entries
};

// ---- device bitmaps ----
// A black bitmap of the size; null for a size below 1.
HBITMAP CreateCompatibleBitmap(QeDC *dc, int width, int height);
// A device bitmap of the header's size, with CBM_INIT filled from the bits as
// info describes them; null for a layout it cannot read (compressed, another
// bit count, a size below 1).
HBITMAP CreateDIBitmap(QeDC *dc, const BITMAPINFOHEADER *header, uint32_t init, const void *bits,
                       const BITMAPINFO *info, unsigned usage);
// Rows start .. start + lines - 1 (counted from the bottom) of the bitmap
// into bits in the layout info's header asks (1, 4, 8, 24 or 32 bits, BI_RGB),
// bottom row first, with the colour table written after the header for 8
// bits or fewer. With null bits only the header is completed (biSizeImage).
// The rows written, 0 on failure.
int GetDIBits(QeDC *dc, HBITMAP bitmap, unsigned start, unsigned lines, void *bits,
              BITMAPINFO *info, unsigned usage);
// StretchBlt without the stretch.
int BitBlt(QeDC *dc, int x, int y, int width, int height, QeDC *src, int sx, int sy, uint32_t rop);

// ---- palettes (inert) ----
HPALETTE CreatePalette(const LOGPALETTE *palette);
// The palette before; background is ignored.
HPALETTE SelectPalette(QeDC *dc, HPALETTE palette, int background);
// Entries mapped to the screen: none, the screen having no palette.
unsigned RealizePalette(QeDC *dc);
// Copies count entries from start; the entries copied.
unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, PALETTEENTRY *entries);
// The screen's palette entries: none.
unsigned GetSystemPaletteEntries(QeDC *dc, unsigned start, unsigned count, PALETTEENTRY *entries);
