// bmpwrite.cpp: BMP headers and rows for the image converters.
#include "bmpwrite.h"

#include "message.h"

#include <cstring>

namespace {

// Turns header records and unpacked pixel rows into an uncompressed BMP stream. qeSetBMPHeader
// must run first, because the writers use depth, sizes and offset without checking them; then
// qeWriteBMP, or a caller going row by row, sends the headers followed by the rows. Row length and
// colour table size come from the same helpers when the header is filled in and when data is
// written, which keeps the two in step.
enum { FILE_HEADER_BYTES = 14, INFO_HEADER_BYTES = 40 };

// Bytes of the pixel data of one row, before padding.
long dataBytes(int bits, long width) {
    // A width of 5 gives 15 bytes at 24 bits, 5 at 8 bits, 3 at 4 bits and 1 at 1 bit; a partly
    // used last byte counts whole.
    switch (bits) {
    case 24:
        return width * 3;
    case 8:
        return width;
    case 4:
        return (width + 1) / 2;
    default:
        return (width + 7) / 8;
    }
}

long rowBytes(int bits, long width) {
    // Rounds up to a multiple of 4: 15 data bytes become (15 + 3) & ~3 = 16.
    return (dataBytes(bits, width) + 3) & ~3L;
}

bool validDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// Entries of the colour table the headers announce.
long tableEntries(const QeBmpInfoHeader *info) {
    if (info->bitCount >= 24) return 0;
    return info->clrUsed ? info->clrUsed : 1L << info->bitCount;
}

// Returns the position after the written bytes, so that calls can be nested, the innermost field
// being written first.
uint8_t *put16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    return p + 2;
}

uint8_t *put32(uint8_t *p, uint32_t v) {
    return put16(put16(p, v & 0xFFFF), v >> 16);
}

void packFileHeader(const QeBmpFileHeader *h, uint8_t *out) {
    out[0] = uint8_t(h->type[0]);
    out[1] = uint8_t(h->type[1]);
    // The bytes are laid out by hand because the struct in memory may hold padding after type,
    // while the file's 14 bytes have none.
    put32(put16(put16(put32(out + 2, h->size), h->reserved1), h->reserved2), h->offBits);
}

void packInfoHeader(const QeBmpInfoHeader *h, uint8_t *out) {
    uint8_t *p = put32(put32(put32(out, h->size), uint32_t(h->width)), uint32_t(h->height));
    p = put32(put32(put16(put16(p, h->planes), h->bitCount), h->compression), h->sizeImage);
    p = put32(put32(p, uint32_t(h->xPelsPerMeter)), uint32_t(h->yPelsPerMeter));
    put32(put32(p, uint32_t(h->clrUsed)), h->clrImportant);
}

// Packs values of bits 1 or 4 into bytes, first value in the high bits; a
// value keeps to its own bits so that it never spoils a neighbour.
int writePacked(FILE *stream, int bits, const uint8_t *row, long width) {
    uint8_t chunk[256];
    int perByte = 8 / bits, mask = (1 << bits) - 1;
    long used = 0;
    for (long x = 0; x < width; x += perByte) {
        uint8_t byte = 0;
        for (int k = 0; k < perByte; ++k) {
            int v = x + k < width ? row[x + k] : 0;
            // Masking alone would turn a value such as 2 into 0 at one bit, so every nonzero value
            // is made 1 first.
            if (bits == 1) v = v != 0;
            // At 4 bits the shifts are 4 and then 0, so the values 3 and 10 become 0x3A.
            byte = uint8_t(byte | (v & mask) << (8 - bits * (k + 1)));
        }
        chunk[used++] = byte;
        // Flushes when the chunk is full or the row's last byte has been packed, so nothing stays
        // behind after the loop.
        if (used == sizeof chunk || x + perByte >= width) {
            if (std::fwrite(chunk, 1, size_t(used), stream) != size_t(used)) return -1;
            used = 0;
        }
    }
    return 0;
}

int writeData(FILE *stream, int bits, const uint8_t *row, long width) {
    if (bits < 8) return writePacked(stream, bits, row, width);
    size_t n = size_t(dataBytes(bits, width));
    return std::fwrite(row, 1, n, stream) == n ? 0 : -1;
}

} // namespace

int qeBmpSizeAllowed(long width, long height) {
    // The side tests come first, so for positive sizes the product is at most 8192 * 8192, which
    // fits a 32-bit long. 8192 x 2048 is exactly the pixel limit and passes.
    return width <= QE_BMP_MAX_SIDE && height <= QE_BMP_MAX_SIDE &&
           width * height <= QE_BMP_MAX_PIXELS;
}

// Bad width, height or depth is refused, whereas an unsupported compression or colour count is
// reset to 0 with a warning and the call goes on.
int qeSetBMPHeader(QeBmpFileHeader *fh, QeBmpInfoHeader *ih) {
    if (ih->width < 1) {
        qeLogWarning("qeSetBMPHeader : invalid width for bitmap\n");
        return -1;
    }
    if (ih->height < 1) {
        qeLogWarning("qeSetBMPHeader : invalid height for bitmap.\n");
        return -1;
    }
    if (!validDepth(ih->bitCount)) {
        qeLogWarning("qeSetBMPHeader : invalid depth for bitmap\n");
        return -1;
    }
    if (ih->compression != 0) {
        qeLogWarning("qeSetBMPHeader : RLE and Bitfield encoding are not supported..use BI_RGB\n");
        ih->compression = 0;
    }
    std::memcpy(fh->type, "BM", 2);
    fh->reserved1 = fh->reserved2 = 0;
    ih->size = INFO_HEADER_BYTES;
    ih->planes = 1;
    // Needs the depth already checked for the shift to be valid, and must precede the offset
    // below, which counts the table entries.
    if (ih->clrUsed < 0 || ih->clrUsed > 1L << ih->bitCount) {
        qeLogWarning("qeSetBMPHeaders : invalid number for #colors...reset to default.\n");
        ih->clrUsed = 0;
    }
    // An 8-bit picture with the default table starts its rows at 14 + 40 + 256 * 4 = 1078, a
    // 24-bit one at 54.
    fh->offBits = uint32_t(FILE_HEADER_BYTES + INFO_HEADER_BYTES + tableEntries(ih) * 4);
    // 64-bit arithmetic: a caller that skipped the size bound gets a wrong
    // size in the file, never an overflow here.
    ih->sizeImage = uint32_t(int64_t(ih->height) * rowBytes(ih->bitCount, ih->width));
    fh->size = ih->sizeImage + fh->offBits;
    return 0;
}

int qeWriteBMPHeaders(FILE *stream, const QeBmpFileHeader *fh, const QeBmpInfoHeader *ih) {
    uint8_t bytes[FILE_HEADER_BYTES + INFO_HEADER_BYTES];
    packFileHeader(fh, bytes);
    packInfoHeader(ih, bytes + FILE_HEADER_BYTES);
    if (std::fwrite(bytes, 1, sizeof bytes, stream) != sizeof bytes) {
        qeLogWarning("qeWriteBMPHeaders : failed to write BMP header.\n");
        return -1;
    }
    size_t entries = size_t(tableEntries(ih));
    if (entries && ih->colors && std::fwrite(ih->colors, 4, entries, stream) != entries) {
        qeLogWarning("qeWriteBMPHeaders : failed to write colormap to file.\n");
        return -1;
    }
    return 0;
}

int qeWriteBMPRow(FILE *stream, const QeBmpInfoHeader *ih, const uint8_t *row) {
    if (writeData(stream, ih->bitCount, row, ih->width) != 0) {
        qeLogWarning("qeWriteBMPRow : failed to write imagedata to file.\n");
        return -1;
    }
    static const uint8_t zeros[3] = {0, 0, 0};
    // The padding is 0 to 3 bytes, hence the three zeros; a 24-bit row of width 5 needs 16 - 15 =
    // 1.
    size_t pad = size_t(rowBytes(ih->bitCount, ih->width) - dataBytes(ih->bitCount, ih->width));
    if (pad && std::fwrite(zeros, 1, pad, stream) != pad) {
        qeLogWarning("qeWriteBMPRow : failed to write padding data to file.\n");
        return -1;
    }
    return 0;
}

int qeWriteBMP(const char *path, const QeBmpFileHeader *fh, const QeBmpInfoHeader *ih,
               const uint8_t *pixels) {
    FILE *stream = path ? std::fopen(path, "wb") : stdout;
    if (!stream) {
        qeLogWarning("qeWriteBMP : failed to open file.\n");
        return -1;
    }
    int status = qeWriteBMPHeaders(stream, fh, ih);
    // Source rows are unpadded and take one byte per pixel even at 1 and 4 bits; packing and
    // padding happen only on the way out.
    long stride = ih->bitCount == 24 ? long(ih->width) * 3 : ih->width;
    for (long y = 0; status == 0 && y < ih->height; ++y)
        status = qeWriteBMPRow(stream, ih, pixels + y * stride);
    // Buffered output may fail only when flushed, so flush and close both count towards the
    // result. The standard output is flushed but left open.
    if (std::fflush(stream) != 0) status = -1;
    if (path && std::fclose(stream) != 0) status = -1;
    return status;
}
