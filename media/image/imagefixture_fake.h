// imagefixture_fake.h: for the image converter tests: JPEG files written with
// the JPEG library, GIF files put together byte by byte (with a plain LZW
// encoder for the image data), and a reader of the BMP files that come out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- JPEG ----

enum class JpegSpace { Gray, Rgb, Cmyk };

// A JPEG to write: its pixels are given row by row, components per pixel as
// the colour space has them; an empty pixel list paints rows dark at the top
// and bright at the bottom.
struct JpegFixture {
    int width = 8;                    // pixels per row
    int height = 8;                   // rows
    JpegSpace space = JpegSpace::Rgb; // colour space of the pixels
    int quality = 95;                 // the library's quality setting
    int densityUnit = 0;              // 0 none, 1 dots per inch, 2 dots per centimetre
    int xDensity = 1;                 // horizontal density in that unit
    int yDensity = 1;                 // vertical density in that unit
    std::string comment;              // a comment marker's text, none when empty
    std::vector<uint8_t> pixels;      // the samples, width x height x components
    int progressiveScans = 0;         // grey only: at least this many progressive scans; 0 none
};

// The bytes of the JPEG file.
std::string jpegBytes(const JpegFixture &fixture);
// Index of the first marker 0xFF code in a JPEG, npos when it has none.
size_t jpegMarker(const std::string &jpeg, uint8_t code);
// The JPEG with its frame header claiming width x height.
std::string jpegWithSize(std::string jpeg, int width, int height);

// ---- GIF ----

// The colour of table entry i in the fixtures' colour tables: R, G, B.
uint8_t gifRed(int i);
uint8_t gifGreen(int i);
uint8_t gifBlue(int i);

// "GIF89a" (or the version given), the logical screen and a global colour
// table of colors entries (0: none; else a power of two from 2 to 256).
std::string gifHeader(int width, int height, int colors, const char *version = "89a");
// A Graphic Control block: packed flags, delay and transparent index, cut to
// length bytes of its sub-block (4 is whole).
std::string gifGraphicControl(int flags, int delay, int index, int length = 4);
// An image: descriptor (with a local table of localColors entries, 0 none),
// the code size and the pixels, in the order the file holds them, encoded
// and cut into sub-blocks of blockSize bytes, and the terminator.
std::string gifImage(int width, int height, int localColors, bool interlaced, int codeSize,
                     const std::vector<uint8_t> &pixels, int blockSize = 255);
// The trailer ';'.
std::string gifTrailer();
// The LZW data of pixels as a GIF encoder writes it: a clear code, the codes
// growing from codeSize + 1 to 12 bits, a clear code when the table is full,
// the end code; no sub-blocks.
std::string lzwEncode(int codeSize, const std::vector<uint8_t> &pixels);
// Data cut into sub-blocks of blockSize bytes, with the terminator.
std::string subBlocks(const std::string &data, int blockSize);

// ---- BMP ----

// A BMP file as written: header fields, colour table and rows.
struct BmpFile {
    std::string bytes;     // the whole file
    uint32_t fileSize = 0; // the file header's size field
    uint32_t offBits = 0;  // where the rows begin
    uint32_t infoSize = 0; // 40 Windows, 12 OS/2
    int width = 0;         // pixels per row
    int height = 0;        // rows
    int bits = 0;          // bits per pixel
    uint32_t clrUsed = 0;  // colour table entries announced (Windows)
    int32_t xRes = 0;      // horizontal resolution (Windows)
    int32_t yRes = 0;      // vertical resolution (Windows)

    int entrySize() const { return infoSize == 12 ? 3 : 4; }
    // Colour table entries between the headers and the rows.
    int entries() const;
    // Entry i as B, G, R.
    std::vector<int> entry(int i) const;
    // Bytes of one stored row, padding included.
    int rowBytes() const;
    // The bytes of picture row y (0 the top), padding included.
    std::string row(int y) const;
    // The value of pixel x of picture row y: an index below 24 bits, else B, G, R
    // as 0xBBGGRR.
    int pixel(int x, int y) const;
};

// Reads a BMP file; fields stay 0 for a file too short to hold them.
BmpFile readBmp(const std::string &path);
// Bytes of a file, "" when it can't be read.
std::string fileBytes(const std::string &path);
// Writes bytes to path; returns path.
std::string putFile(const std::string &path, const std::string &bytes);
// File descriptors this process has open.
int openDescriptors();
