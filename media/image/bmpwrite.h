// bmpwrite.h: the BMP writer of the image converters: header records that are
// checked and completed before use, and rows of 1, 4, 8 or 24 bits written
// bottom-up by the caller. Also the size bound of every picture the
// converters will make, so that a hostile header cannot ask for gigabytes.
#pragma once

#include <cstdint>
#include <cstdio>

// The largest picture a converter makes: a side, and the pixels in all.
enum { QE_BMP_MAX_SIDE = 8192, QE_BMP_MAX_PIXELS = 16 * 1024 * 1024 };

// The 14-byte file header, written field by field, little-endian.
struct QeBmpFileHeader {
    char type[2];       // "BM"
    uint32_t size;      // bytes of the whole file
    uint16_t reserved1; // 0
    uint16_t reserved2; // 0
    uint32_t offBits;   // where the rows begin
};

// The 40-byte info header, written field by field, and the colour table that
// follows it in the file.
struct QeBmpInfoHeader {
    uint32_t size;         // 40
    int32_t width;         // pixels per row
    int32_t height;        // rows; positive: the last row of the picture comes first
    uint16_t planes;       // 1
    uint16_t bitCount;     // bits per pixel: 1, 4, 8 or 24
    uint32_t compression;  // 0, uncompressed
    uint32_t sizeImage;    // bytes of all rows
    int32_t xPelsPerMeter; // horizontal resolution, 0 when unknown
    int32_t yPelsPerMeter; // vertical resolution, 0 when unknown
    int32_t clrUsed;       // colour table entries; 0: 2 to the power bitCount
    uint32_t clrImportant; // 0: all colours matter
    const uint8_t *colors; // the colour table, entries of B, G, R, 0; null for none
};

// 1 when a picture of width x height stays within the bound, else 0.
int qeBmpSizeAllowed(long width, long height);

// Checks the info header's width, height and depth and completes both headers
// (type, sizes, offset, fixed fields); 0, or -1 with a warning.
int qeSetBMPHeader(QeBmpFileHeader *fileHeader, QeBmpInfoHeader *infoHeader);
// Writes both headers and, below 24 bits, the colour table; 0 or -1.
int qeWriteBMPHeaders(FILE *stream, const QeBmpFileHeader *fileHeader,
                      const QeBmpInfoHeader *infoHeader);
// Writes one row: width values of one byte (three bytes B, G, R at 24 bits),
// packed to the depth and padded to a multiple of 4 bytes; 0 or -1.
int qeWriteBMPRow(FILE *stream, const QeBmpInfoHeader *infoHeader, const uint8_t *row);
// Writes a whole picture to path (null: the standard output): the headers,
// then height rows from pixels in the order given; 0 or -1.
int qeWriteBMP(const char *path, const QeBmpFileHeader *fileHeader,
               const QeBmpInfoHeader *infoHeader, const uint8_t *pixels);
