// gifread.cpp: the GIF reader and its LZW decoder.
#include "gifread.h"

#include "message.h"

#include <cstring>

namespace {

enum { GIF_MAX_CODE_SIZE = 11 }; // initial code sizes whose codes fit in 12 bits

int little16(const uint8_t *p) {
    return p[0] | p[1] << 8;
}

bool readBytes(FILE *stream, uint8_t *out, size_t n) {
    return std::fread(out, 1, n, stream) == n;
}

// ---- data sub-blocks ----

// Reads one sub-block into out; its length, 0 at the terminator or where the
// file ends (the bytes that were there still count).
int readSubBlock(QeGifBits *bits, FILE *stream, uint8_t *out) {
    int length = std::fgetc(stream);
    if (length == EOF) length = 0;
    int got = int(std::fread(out, 1, size_t(length), stream));
    bits->zeroBlockSeen = got == 0;
    return got;
}

// Skips sub-blocks up to the terminator: 0, or -1 when the file ends first.
int skipSubBlocks(FILE *stream) {
    uint8_t block[QE_GIF_BLOCK_MAX];
    for (;;) {
        int length = std::fgetc(stream);
        if (length == EOF) return -1;
        if (length == 0) return 0;
        if (!readBytes(stream, block, size_t(length))) return -1;
    }
}

// ---- codes ----

void initBits(QeGifBits *bits) {
    std::memset(bits, 0, sizeof *bits);
    bits->byteEnd = 2;
    bits->bitPos = 16;
}

// Brings the next sub-block in behind the last two bytes held, which hold
// every bit not yet taken (a code has at most 12 bits).
void refill(QeGifBits *bits, FILE *stream) {
    bits->buffer[0] = bits->buffer[bits->byteEnd - 2];
    bits->buffer[1] = bits->buffer[bits->byteEnd - 1];
    bits->bitPos -= (bits->byteEnd - 2) * 8;
    int got = readSubBlock(bits, stream, bits->buffer + 2);
    if (got == 0) bits->endOfData = 1;
    bits->byteEnd = 2 + got;
}

// The next code of size bits, least significant bit first; -1 when the data
// holds no more whole code.
int nextCode(QeGifBits *bits, FILE *stream, int size) {
    while (bits->bitPos + size > bits->byteEnd * 8) {
        if (bits->endOfData) return -1;
        refill(bits, stream);
    }
    int code = 0;
    for (int i = 0; i < size; ++i, ++bits->bitPos)
        code |= (bits->buffer[bits->bitPos >> 3] >> (bits->bitPos & 7) & 1) << i;
    return code;
}

// ---- the string table ----

void resetTable(QeGifReader *g) {
    for (int i = 0; i < QE_GIF_MAX_CODES; ++i) {
        g->prefix[i] = 0;
        g->suffix[i] = uint16_t(i < g->clearCode ? i : 0);
    }
    g->codeSize = g->initialSize + 1;
    g->sizeLimit = 2 * g->clearCode;
    g->nextFree = g->clearCode + 2;
    g->stackTop = 0;
}

// Starts over after a clear code: the first code that is not a clear code is
// the first value. Negative at the end of the data.
int restart(QeGifReader *g, FILE *stream) {
    if (g->clearCode >= QE_GIF_MAX_CODES) return -2;
    resetTable(g);
    int code;
    do
        code = nextCode(&g->bits, stream, g->codeSize);
    while (code == g->clearCode);
    if (code >= 0) g->firstCode = g->previousCode = code;
    return code;
}

bool push(QeGifReader *g, int value) {
    if (g->stackTop == QE_GIF_STACK_SIZE) return false;
    g->stack[g->stackTop++] = uint16_t(value);
    return true;
}

// The end code: drops what is left of the data, and nothing follows.
int finish(QeGifReader *g, FILE *stream) {
    if (!g->bits.zeroBlockSeen) skipSubBlocks(stream);
    g->bits.endOfData = 1;
    g->bits.bitPos = g->bits.byteEnd * 8;
    return -2;
}

void addEntry(QeGifReader *g) {
    if (g->nextFree >= QE_GIF_MAX_CODES) return;
    g->prefix[g->nextFree] = uint16_t(g->previousCode);
    g->suffix[g->nextFree] = uint16_t(g->firstCode);
    if (++g->nextFree >= g->sizeLimit && g->sizeLimit < QE_GIF_MAX_CODES) {
        g->sizeLimit *= 2;
        ++g->codeSize;
    }
}

// Puts the string of code on the stack, last value first. A code the table
// cannot spell (a loop, or a string longer than the stack) stops the
// decoding there and is given as it is.
int expand(QeGifReader *g, int code) {
    int in = code;
    if (code >= g->nextFree) {
        if (!push(g, g->firstCode)) return code;
        code = g->previousCode;
    }
    while (code >= g->clearCode) {
        if (g->prefix[code] == code || !push(g, g->suffix[code])) return code;
        code = g->prefix[code];
    }
    g->firstCode = g->suffix[code];
    if (!push(g, g->firstCode)) return code;
    addEntry(g);
    g->previousCode = in;
    return g->stack[--g->stackTop];
}

// The next pixel value: -1 at the end of the data, -2 at the end code.
int decode(QeGifReader *g, FILE *stream) {
    if (g->fresh) {
        g->fresh = 0;
        return restart(g, stream);
    }
    if (g->stackTop > 0) return g->stack[--g->stackTop];
    int code = nextCode(&g->bits, stream, g->codeSize);
    if (code < 0) return code;
    if (code == g->clearCode) return restart(g, stream);
    if (code == g->endCode) return finish(g, stream);
    return expand(g, code);
}

// ---- the file up to the image ----

void failHeader() {
    qeLogWarning("qeReadGifHeader : failed to read GIF header.\n");
}

// Signature and logical screen: 0 or -1.
int readScreen(QeGifReader *g, FILE *stream) {
    uint8_t head[13];
    if (!readBytes(stream, head, sizeof head) || std::memcmp(head, "GIF", 3) != 0 ||
        (std::memcmp(head + 3, "87a", 3) != 0 && std::memcmp(head + 3, "89a", 3) != 0))
        return -1;
    g->screenWidth = little16(head + 6);
    g->screenHeight = little16(head + 8);
    int flags = head[10];
    if (!(flags & 0x80)) return 0;
    g->globalSize = 2 << (flags & 7);
    return readBytes(stream, g->globalTable, size_t(3 * g->globalSize)) ? 0 : -1;
}

// A Graphic Control block sets only the values its first sub-block holds.
int readGraphicControl(QeGifReader *g, FILE *stream) {
    uint8_t block[QE_GIF_BLOCK_MAX];
    int length = std::fgetc(stream);
    if (length == EOF || !readBytes(stream, block, size_t(length))) return -1;
    if (length == 0) return 0;
    g->disposal = block[0] >> 2 & 7;
    g->userInput = block[0] >> 1 & 1;
    if (length >= 3) g->delay = little16(block + 1);
    if (length >= 4 && (block[0] & 1)) g->transparent = block[3];
    return skipSubBlocks(stream);
}

int readExtension(QeGifReader *g, FILE *stream) {
    int label = std::fgetc(stream);
    if (label == EOF) return -1;
    return label == 0xF9 ? readGraphicControl(g, stream) : skipSubBlocks(stream);
}

// Skips to the image descriptor: 0 there, -1 at the trailer or the end of the file.
int findImage(QeGifReader *g, FILE *stream) {
    for (;;) {
        int c = std::fgetc(stream);
        if (c == EOF || c == ';') return -1;
        if (c == ',') return 0;
        if (c == '!' && readExtension(g, stream) != 0) return -1;
    }
}

void copyTable(const uint8_t *table, int size, uint8_t *red, uint8_t *green, uint8_t *blue) {
    for (int i = 0; i < QE_GIF_MAX_COLORS; ++i) {
        red[i] = i < size ? table[3 * i] : 0;
        green[i] = i < size ? table[3 * i + 1] : 0;
        blue[i] = i < size ? table[3 * i + 2] : 0;
    }
}

void startDecoder(QeGifReader *g, int codeSize) {
    g->initialSize = codeSize;
    g->clearCode = 1 << codeSize;
    g->endCode = g->clearCode + 1;
    g->codeSize = codeSize + 1;
    g->fresh = 1;
    g->stackTop = 0;
    initBits(&g->bits);
}

} // namespace

int qeReadGifHeader(QeGifReader *g, FILE *stream, int *width, int *height, uint8_t *red,
                    uint8_t *green, uint8_t *blue, int *transparentIndex, int *colorCount,
                    int *interlaced) {
    std::memset(g, 0, sizeof *g);
    g->transparent = -1;
    uint8_t descriptor[9], local[3 * QE_GIF_MAX_COLORS];
    if (readScreen(g, stream) != 0 || findImage(g, stream) != 0 ||
        !readBytes(stream, descriptor, sizeof descriptor)) {
        failHeader();
        return -1;
    }
    int flags = descriptor[8];
    int localSize = flags & 0x80 ? 2 << (flags & 7) : 0;
    if (localSize && !readBytes(stream, local, size_t(3 * localSize))) {
        failHeader();
        return -1;
    }
    // The colour count is that of the table the image is drawn with.
    g->colorCount = localSize ? localSize : g->globalSize;
    if (g->colorCount == 0) {
        qeLogWarning("qeReadGifHeader : GIF has no color table.\n");
        return -1;
    }
    int codeSize = std::fgetc(stream);
    if (codeSize == EOF) {
        failHeader();
        return -1;
    }
    if (codeSize < 1 || codeSize > GIF_MAX_CODE_SIZE) {
        qeLogWarning("qeReadGifHeader : invalid LZW code size %d.\n", codeSize);
        return -1;
    }
    copyTable(localSize ? local : g->globalTable, g->colorCount, red, green, blue);
    startDecoder(g, codeSize);
    *width = little16(descriptor + 4);
    *height = little16(descriptor + 6);
    *transparentIndex = g->transparent;
    *colorCount = g->colorCount;
    *interlaced = (flags & 0x40) != 0;
    return 0;
}

void ReadGifImage(QeGifReader *g, FILE *stream, uint8_t *row, int count, int skip) {
    if (!row) {
        qeLogWarning("ReadGifImage : no space for image data.\n");
        return;
    }
    if (skip) {
        while (decode(g, stream) >= 0) {
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        int value = decode(g, stream);
        if (value < 0) return;
        row[i] = uint8_t(value < g->colorCount ? value : 0);
    }
}
