// rwimagefile.cpp: BMP (uncompressed 1, 4, 8, 24 and 32 bits) and Sun raster (1, 8, 24 and
// 32 bits, plain or run-length encoded, with or without a colour map) decoders.
#include "rwimagefile.h"

#include "rwinternal.h"

#include <cstdio>
#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Neither this nor its two siblings checks bounds, so each caller must first prove that the last
// byte read lies inside the buffer.
std::uint32_t le16(const Bytes &b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
std::uint32_t le32(const Bytes &b, size_t at) {
    // The top byte is widened to unsigned before its shift: as a plain int, a value of 128 or more
    // moved up 24 bits would not fit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint32_t be32(const Bytes &b, size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

bool sizeAllowed(long width, long height) {
    // The side limits are tested before the product, so the multiplication works on at most 16384
    // x 16384. The area limit is stricter: a 16384 wide image may be at most 4096 high.
    return width > 0 && height > 0 && width <= rwMaxImageSide && height <= rwMaxImageSide &&
           width * height <= rwMaxImagePixels;
}

void allocate(RwImage &image, int width, int height) {
    image.width = width;
    image.height = height;
    // May throw std::bad_alloc, which rwDecodeImage turns into RW_ERR_NO_MEMORY.
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
}

// Index of pixel x in a row of 1, 4 or 8 bits per pixel (most significant bits first).
int indexAt(const std::uint8_t *row, int x, int bits) {
    int perByte = 8 / bits;
    // At 4 bits, x = 0 gives shift 4 (the high half) and x = 1 gives shift 0. At 8 bits the shift
    // is 0 for every x.
    int shift = 8 - bits * (x % perByte + 1);
    return (row[x / perByte] >> shift) & ((1 << bits) - 1);
}

// BMP ---------------------------------------------------------------------------------

struct BmpHeader {
    long width;       // pixels
    long height;      // pixels, positive for bottom-up rows
    int bits;         // bits per pixel
    size_t paletteAt; // offset of the colour table
    size_t colours;   // entries in the colour table
    size_t pixelsAt;  // offset of the first row
};

// Fills h and returns 0 only when the size and colour table have passed their checks. The pixel
// offset is still unchecked, since decodeBmp needs the row stride to judge it.
int readBmpHeader(const Bytes &b, BmpHeader &h) {
    // 54 bytes are the 14-byte file header and the smallest accepted info header of 40, which
    // covers every fixed offset read below.
    if (b.size() < 54) return RW_ERR_BAD_IMAGE;
    std::uint32_t infoSize = le32(b, 14);
    if (infoSize < 40 || 14 + static_cast<size_t>(infoSize) > b.size()) return RW_ERR_BAD_IMAGE;
    h.width = static_cast<std::int32_t>(le32(b, 18));
    h.height = static_cast<std::int32_t>(le32(b, 22));
    h.bits = static_cast<int>(le16(b, 28));
    std::uint32_t compression = le32(b, 30), used = le32(b, 46);
    bool knownBits = h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24 || h.bits == 32;
    if (le16(b, 26) != 1 || compression != 0 || !knownBits) return RW_ERR_BAD_IMAGE;
    // A negative height marks rows stored top first, so only its magnitude is measured; h.height
    // keeps the sign for decodeBmp.
    long absHeight = h.height < 0 ? -h.height : h.height;
    if (!sizeAllowed(h.width, absHeight)) return RW_ERR_BAD_IMAGE;
    h.paletteAt = 14 + infoSize;
    // A count of zero means a full table, for example 16 entries at 4 bits. Images of 24 and 32
    // bits get no table.
    h.colours = h.bits <= 8 ? (used ? used : 1u << h.bits) : 0;
    // The 256 limit comes first so that the product stays small. Each entry takes 4 bytes.
    if (h.colours > 256 || h.paletteAt + h.colours * 4 > b.size()) return RW_ERR_BAD_IMAGE;
    h.pixelsAt = le32(b, 10);
    return 0;
}

int decodeBmp(const Bytes &b, RwImage &image) {
    BmpHeader h;
    if (int error = readBmpHeader(b, h)) return error;
    int width = static_cast<int>(h.width),
        height = static_cast<int>(h.height < 0 ? -h.height : h.height);
    // Rows are padded to 4 bytes: 2 pixels of 24 bits are 48 bits, (48 + 31) / 32 = 2 words, so 8
    // bytes.
    size_t stride = ((static_cast<size_t>(width) * h.bits + 31) / 32) * 4;
    // The offset is tested first so that the subtraction cannot wrap. Doing this before allocate
    // also keeps a false size from claiming memory.
    if (h.pixelsAt > b.size() || stride * height > b.size() - h.pixelsAt) return RW_ERR_BAD_IMAGE;
    allocate(image, width, height);
    for (int y = 0; y < height; y++) {
        // Output rows run top first, so with 2 bottom-up rows y = 0 takes file row 1.
        int fileRow = h.height > 0 ? height - 1 - y : y;
        const std::uint8_t *row = &b[h.pixelsAt + stride * fileRow];
        for (int x = 0; x < width; x++) {
            std::uint32_t &out = image.pixels[static_cast<size_t>(y) * width + x];
            if (h.bits >= 24) {
                const std::uint8_t *p = row + x * (h.bits / 8);
                // The file stores blue, green, red. The fourth byte of a 32-bit pixel is ignored
                // and the result is opaque.
                out = rwPackRGBA(p[2], p[1], p[0], 255);
                continue;
            }
            size_t index = static_cast<size_t>(indexAt(row, x, h.bits));
            if (index >= h.colours) return RW_ERR_BAD_IMAGE; // a colour the table lacks
            const std::uint8_t *c = &b[h.paletteAt + index * 4];
            out = rwPackRGBA(c[2], c[1], c[0], 255);
        }
    }
    return 0;
}

// Sun raster --------------------------------------------------------------------------

constexpr std::uint32_t sunMagic = 0x59a66a95;
// Old and standard files are both read as plain rows. Only sunEncoded is expanded, and only sunRGB
// stores red first.
enum SunType { sunOld = 0, sunStandard = 1, sunEncoded = 2, sunRGB = 3 };

struct SunHeader {
    long width;         // pixels
    long height;        // pixels
    int depth;          // bits per pixel
    std::uint32_t type; // SunType
    size_t mapLength;   // bytes of colour map (three equal planes)
};

// Expands the run-length encoding (0x80 n v: n + 1 copies of v; 0x80 0: one 0x80).
bool expandSunRuns(const std::uint8_t *in, size_t inSize, Bytes &out, size_t wanted) {
    out.clear();
    out.reserve(wanted);
    size_t i = 0;
    // Stops as soon as enough bytes exist, so input left over after the last row is ignored.
    while (out.size() < wanted && i < inSize) {
        std::uint8_t c = in[i++];
        if (c != 0x80) {
            out.push_back(c);
        } else if (i < inSize && in[i] == 0) {
            out.push_back(0x80);
            i++;
        } else if (i + 1 < inSize) {
            // Here in[i] is the count and in[i + 1] the value: 0x80 2 0x41 gives three 0x41.
            // Counts run from 1 to 255, so a run holds 2 to 256 bytes.
            size_t run = static_cast<size_t>(in[i]) + 1;
            std::uint8_t value = in[i + 1];
            i += 2;
            // The second condition cuts a run that would go past the wanted size.
            for (size_t k = 0; k < run && out.size() < wanted; k++)
                out.push_back(value);
        } else {
            return false;
        }
    }
    return out.size() == wanted;
}

std::uint32_t sunPixel(const std::uint8_t *row, int x, const SunHeader &h, const Bytes &map) {
    if (h.depth >= 24) {
        // A 32-bit pixel starts with a pad byte, which is stepped over.
        const std::uint8_t *p = row + x * (h.depth / 8) + (h.depth == 32 ? 1 : 0);
        return h.type == sunRGB ? rwPackRGBA(p[0], p[1], p[2], 255)
                                : rwPackRGBA(p[2], p[1], p[0], 255);
    }
    int index = indexAt(row, x, h.depth);
    if (h.depth == 1 && map.empty())
        return index ? rwPackRGBA(0, 0, 0, 255) : rwPackRGBA(255, 255, 255, 255);
    if (map.empty()) return rwPackRGBA(index, index, index, 255);
    // The map holds all reds, then all greens, then all blues. With 6 bytes n is 2, and index 1
    // takes bytes 1, 3 and 5.
    size_t n = map.size() / 3;
    if (static_cast<size_t>(index) >= n) return 0; // caught by the caller
    return rwPackRGBA(map[index], map[n + index], map[2 * n + index], 255);
}

int decodeSun(const Bytes &b, RwImage &image) {
    if (b.size() < 32) return RW_ERR_BAD_IMAGE;
    // The data length stored at offset 16 is not read; the checks below use the real file size.
    SunHeader h{be32(b, 4), be32(b, 8), static_cast<int>(be32(b, 12)), be32(b, 20), be32(b, 28)};
    bool knownDepth = h.depth == 1 || h.depth == 8 || h.depth == 24 || h.depth == 32;
    if (!knownDepth || h.type > sunRGB || !sizeAllowed(h.width, h.height)) return RW_ERR_BAD_IMAGE;
    std::uint32_t mapType = be32(b, 24);
    if (mapType > 1 || h.mapLength % 3 != 0 || h.mapLength > 3 * 256 ||
        h.mapLength > b.size() - 32 || (mapType == 1 && h.depth > 8))
        return RW_ERR_BAD_IMAGE;
    // With map type 0 the map stays empty even if a length is given, but dataAt still skips those
    // bytes.
    Bytes map(b.begin() + 32, b.begin() + 32 + static_cast<long>(mapType == 1 ? h.mapLength : 0));
    int width = static_cast<int>(h.width), height = static_cast<int>(h.height);
    // Rows are padded to 2 bytes: 3 pixels of 24 bits are 72 bits, so 10 bytes.
    size_t stride = ((static_cast<size_t>(width) * h.depth + 15) / 16) * 2;
    size_t dataAt = 32 + h.mapLength, wanted = stride * height;
    Bytes expanded;
    const std::uint8_t *data = b.data() + dataAt;
    if (h.type == sunEncoded) {
        if (!expandSunRuns(data, b.size() - dataAt, expanded, wanted)) return RW_ERR_BAD_IMAGE;
        // From here data points into expanded, which must stay alive and unchanged until the
        // pixels are read.
        data = expanded.data();
    } else if (wanted > b.size() - dataAt) {
        return RW_ERR_BAD_IMAGE;
    }
    allocate(image, width, height);
    size_t colours = map.size() / 3;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const std::uint8_t *row = data + stride * y;
            // Tested before sunPixel, whose 0 for an index outside the map could not be told from
            // a pixel.
            if (h.depth <= 8 && colours && static_cast<size_t>(indexAt(row, x, h.depth)) >= colours)
                return RW_ERR_BAD_IMAGE;
            image.pixels[static_cast<size_t>(y) * width + x] = sunPixel(row, x, h, map);
        }
    return 0;
}

} // namespace

int rwDecodeImage(const Bytes &file, RwImage &image) {
    // Stays the answer when neither signature matches, including for an empty file.
    int error = RW_ERR_BAD_IMAGE;
    try {
        if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M')
            error = decodeBmp(file, image);
        else if (file.size() >= 4 && be32(file, 0) == sunMagic)
            error = decodeSun(file, image);
    } catch (const std::bad_alloc &) {
        error = RW_ERR_NO_MEMORY;
    }
    // A decoder can fail halfway, after allocate, so a partly filled image is dropped here.
    if (error) image = RwImage{};
    return error;
}

int rwReadImageFile(const char *path, RwImage &image) {
    if (!path) return RW_ERR_BAD_ARGUMENT;
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) return RW_ERR_FILE_OPEN;
    Bytes bytes;
    try {
        std::uint8_t chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
            // Checked before the bytes are kept, so an endless source cannot grow the buffer
            // without limit. The allowance is 4 bytes a pixel plus 65536 for headers and tables.
            if (bytes.size() + got > static_cast<size_t>(rwMaxImagePixels) * 4 + 65536)
                return RW_ERR_BAD_IMAGE; // no image we accept is this large
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    } catch (const std::bad_alloc &) {
        return RW_ERR_NO_MEMORY;
    }
    return rwDecodeImage(bytes, image);
}
