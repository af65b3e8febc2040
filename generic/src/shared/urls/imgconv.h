// imgconv.h: the image converters that turn fetched JPEG and GIF files into
// BMP files, and AVI movies into movie strips (BMP files of stacked frames).
// The media code registers them; until it does, a conversion fails with a
// warning.
#pragma once

#include <cstdint>

// How a JPEG is decoded; a null record leaves every choice to the JPEG library.
struct QeJpgOptions {
    int32_t colors;         // > 0: quantise to that many colours (a colour-mapped BMP)
    int32_t dctMethod;      // the library's DCT method: 0 accurate integer, 1 fast integer, 2 float
    int32_t ditherMode;     // the library's dither mode: 0 none, 1 ordered, 2 Floyd-Steinberg
    uint8_t fast;           // 1: speed before quality (overrides the choices above)
    uint8_t grayscale;      // 1: decode to grey
    int32_t memoryLimit;    // > 0: the library's memory limit in thousands of bytes
    int8_t fancyUpsampling; // 1: smooth chroma up-sampling
    int8_t twoPassQuantize; // 1: pick the colours from the image in a second pass
    int32_t scaleNum;       // the picture is scaled by scaleNum / scaleDenom
    int32_t scaleDenom;     // (see scaleNum)
    uint8_t verbose;        // 1: print the library's banner once and trace one level more
};

// What the URL layer asks for textures: 8-bit colour-mapped BMPs of 256
// colours, accurate DCT, Floyd-Steinberg dithering, full size.
inline constexpr QeJpgOptions QE_TEXTURE_JPG_OPTIONS = {256, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0};

// Writes the BMP of a JPEG file, with OS/2 headers when os2Flag is 1; 0 or non-zero.
typedef int (*QeJpg2BmpFn)(const char *jpg, const char *bmp, int os2Flag,
                           const QeJpgOptions *options);
// Writes the BMP of a GIF file and, when the GIF has a transparent colour and a
// mask name is given, the mask BMP, setting *transparent to 1; 0 or non-zero.
typedef int (*QeGif2BmpFn)(const char *gif, const char *bmp, const char *mask, int *transparent);

// Writes the movie strip of an AVI file; 0 or non-zero.
typedef int (*QeAvi2BmpFn)(const char *avi, const char *bmp);

// Registers the converters; a null one leaves that kind unconvertible.
void qeSetImageConverters(QeJpg2BmpFn jpg, QeGif2BmpFn gif);
void qeSetMovieConverter(QeAvi2BmpFn avi);
// The converters in force, null where none is registered.
struct QeImageConverters {
    QeJpg2BmpFn jpg; // JPEG to BMP
    QeGif2BmpFn gif; // GIF to BMP and mask
    QeAvi2BmpFn avi; // AVI to movie strip
};
QeImageConverters qeImageConvertersInForce();

int qeJpg2Bmp(const char *jpg, const char *bmp, int os2Flag, const QeJpgOptions *options);
int qeGif2Bmp(const char *gif, const char *bmp, const char *mask, int *transparent);
int qeAvi2Bmp(const char *avi, const char *bmp);
