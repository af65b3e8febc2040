// rwimagefile.h: reading BMP and Sun raster files into RGBA pixels. Every size a file
// states is checked against the bytes it really has, so a lying or cut-off file is
// refused instead of read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A decoded image: RGBA bytes in memory order, top row first.
struct RwImage {
    int width = 0;                     // pixels
    int height = 0;                    // pixels
    std::vector<std::uint32_t> pixels; // width * height
};

constexpr int rwMaxImageSide = 16384;       // larger sides are refused
constexpr long rwMaxImagePixels = 1L << 26; // larger images are refused

// Decodes a whole file held in memory; returns an RwError code (0 on success).
int rwDecodeImage(const std::vector<std::uint8_t> &file, RwImage &image);
// Reads and decodes a file; returns an RwError code (0 on success).
int rwReadImageFile(const char *path, RwImage &image);
