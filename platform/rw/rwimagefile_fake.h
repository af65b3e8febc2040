// rwimagefile_fake.h: image files made in memory for tests: BMP and Sun raster bytes
// from a list of pixels, and writing them to a temporary file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Colours as 0xRRGGBB, top row first.
using RwFakePixels = std::vector<std::uint32_t>;

// An uncompressed bottom-up BMP of 24 bits, or of 8 bits with a palette of the colours used.
std::vector<std::uint8_t> rwFakeBmp(int width, int height, const RwFakePixels &pixels,
                                    int bits = 24);
// A Sun raster of 24 bits (plain) or run-length encoded (type 2).
std::vector<std::uint8_t> rwFakeSun(int width, int height, const RwFakePixels &pixels,
                                    bool encoded = false);
// Writes the bytes to a new file under the test temporary folder and returns its
// path; the file is removed when the test program ends.
std::string rwFakeFile(const std::string &name, const std::vector<std::uint8_t> &bytes);
