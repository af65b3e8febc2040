// imgconv.h: the image converters that turn fetched JPEG and GIF files into
// BMP files. The media code registers them; until it does, a conversion fails
// with a warning.
#pragma once

#include <cstdint>

// The option block of a JPEG conversion; its meaning belongs to the converter,
// which receives it as the system has always filled it.
struct QeJpgOptions {
    int32_t word0;    // 256
    int32_t word1;    // 0
    int32_t word2;    // 2
    uint8_t byte0;    // 0
    uint8_t byte1;    // 0
    uint8_t spare[6]; // zeros
    int32_t word3;    // 1
    int32_t word4;    // 1
    uint8_t byte2;    // 0
};

// Writes the BMP of a JPEG file (mask: always null); 0 or non-zero.
typedef int (*QeJpg2BmpFn)(const char *jpg, const char *bmp, const char *mask,
                           const QeJpgOptions *options);
// Writes the BMP of a GIF file and, when the GIF has a transparent colour and a
// mask name is given, the mask BMP, setting *transparent to 1; 0 or non-zero.
typedef int (*QeGif2BmpFn)(const char *gif, const char *bmp, const char *mask, int *transparent);

// Registers the converters; a null one leaves that kind unconvertible.
void qeSetImageConverters(QeJpg2BmpFn jpg, QeGif2BmpFn gif);

int qeJpg2Bmp(const char *jpg, const char *bmp, const char *mask, const QeJpgOptions *options);
int qeGif2Bmp(const char *gif, const char *bmp, const char *mask, int *transparent);
