// qewfbmp.h: Windows bitmap files read into and written from global memory
// blocks holding a DIB (the file after its 14-byte file header: a 40- or
// 12-byte header, the colour table, the bits), and DIBs made into device
// bitmaps and back (windib.h).
//
// A file is trusted no further than its length: its colour count, bit count
// and size must fit in what the file holds, else it is refused as a read
// error rather than read past its end.
#pragma once

#include "windib.h"

// The DIB's colours: a 40-byte header's non-zero colours-used (16 bits),
// else 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0.
int qeWFwinbmpColorCount(const void *header);
// The bytes between the header and the bits: the colour table (4 bytes an
// entry after a 40-byte header, 3 after a 12-byte one), and the three masks
// of a BI_BITFIELDS header.
int qeWFwinbmpTableSize(const void *header);

// Reads the file into a new block (*dib, unlocked): 0; -1 with
// "qeWFwinbmpLoadDIB: open error %s", "... seek error %s" (an empty file),
// "... read error %s" (a short file, no "BM", a header of another size, or
// colours and sizes the file cannot hold) or "... no suport" (compressed);
// -5 with "qeWFwinbmpLoadDIB: alloc error". Messages through qeLogWarning.
int qeWFwinbmpLoadDIB(const char *file, HGLOBAL *dib);
// Writes the block with its file header: 0; -1 with "qeWFwinbmpWriteDIB:
// open error %s", or "qeWFwinbmpWriteDIB: write error %s" (the file deleted).
int qeWFwinbmpWriteDIB(const char *file, HGLOBAL dib);
// A device bitmap of the DIB, with the palette given selected or else one of
// the DIB's colours (deleted afterwards); null when the block cannot be
// locked or read.
HBITMAP qeWFwinbmpDIB2DDB(HGLOBAL dib, HPALETTE palette);
// A new DIB of the bitmap: 1, 4, 8 or 24 bits per pixel by the bitmap's
// (ours are 24), image size ((width * bits + 31) / 32) * 4 * height; null
// with "qeWFwinbmpDDB2DIB: memory error" or "qeWFwinbmpDDB2DIB: DDB to DIB
// error".
HGLOBAL qeWFwinbmpDDB2DIB(HBITMAP bitmap, HPALETTE palette);
// A palette (version 0x300) of the DIB's colours; null without colours.
HPALETTE qeWFwinbmpPaletteFromDIB(const void *header);
// A palette of the screen's system palette, also kept as the last made; null
// when the screen has none (ours has none).
HPALETTE qeWFsystemPalette(HWND window);
