// gifread.h: the GIF reader of the GIF converter: it reads a file up to the
// data of its first image, then decodes that image's LZW codes into pixel
// values row by row.
//
// All state lives in the caller's QeGifReader, so that conversions on several
// threads never meet. Hostile files are expected: the reader refuses code
// sizes it cannot decode, never reads past the bits it holds, stops on loops
// in the code table, and gives 0 for a pixel value outside the colour table.
#pragma once

#include <cstdint>
#include <cstdio>

enum {
    QE_GIF_MAX_COLORS = 256,  // entries of the largest colour table
    QE_GIF_MAX_CODES = 4096,  // codes of 12 bits, the widest there are
    QE_GIF_STACK_SIZE = 8192, // pixel values of one code waiting to be handed out
    QE_GIF_BLOCK_MAX = 255,   // bytes of a data sub-block
};

// Where the next LZW code comes from: the current data sub-block, with the
// last two bytes of the one before in front for a code that straddles them.
struct QeGifBits {
    uint8_t buffer[2 + QE_GIF_BLOCK_MAX]; // bytes held
    int byteEnd;                          // bytes of buffer in use, at least 2
    int bitPos;                           // the next bit to take
    int endOfData;                        // the image data has ended: no more sub-blocks
    int zeroBlockSeen;                    // the last sub-block read had length 0
};

// One decoding: the Graphic Control values met before the image, and the
// LZW decoder.
struct QeGifReader {
    int screenWidth;                            // the logical screen
    int screenHeight;                           // (see screenWidth)
    uint8_t globalTable[3 * QE_GIF_MAX_COLORS]; // global colour table, R, G, B per entry
    int globalSize;                             // its entries, 0 when the file has none
    int transparent;                            // transparent colour index, -1 for none
    int disposal;                               // Graphic Control: disposal method
    int userInput;                              // Graphic Control: wait for user input
    int delay;                                  // Graphic Control: delay in 1/100 s
    int colorCount;                             // entries of the image's colour table
    int initialSize;                            // LZW code size of the image (1..11)
    int clearCode;                              // 2^initialSize: resets the table
    int endCode;                                // clearCode + 1: ends the image data
    int codeSize;                               // bits of the next code
    int nextFree;                               // the next table entry to fill
    int sizeLimit;                              // nextFree at which codes grow a bit
    int fresh;                                  // the next code starts the data as after a clear
    int firstCode;                              // the first value of the last string
    int previousCode;                           // the code read before
    int stackTop;                               // values waiting on the stack
    uint16_t prefix[QE_GIF_MAX_CODES];          // each code's string less its last value
    uint16_t suffix[QE_GIF_MAX_CODES];          // each code's last value
    uint16_t stack[QE_GIF_STACK_SIZE];          // a string's values, last first
    QeGifBits bits;                             // the code source
};

// Reads stream up to the data of the first image and readies the decoder:
// the image's size, its colour table (entries beyond colorCount are 0),
// the transparent index (-1 for none), the colour count and whether the
// rows are interlaced. 0, or -1 with a warning.
int qeReadGifHeader(QeGifReader *gif, FILE *stream, int *width, int *height, uint8_t *red,
                    uint8_t *green, uint8_t *blue, int *transparentIndex, int *colorCount,
                    int *interlaced);
// Decodes count pixel values into row; the values after an early end of the
// data keep what row held. With skip set, reads to the end of the image data
// instead and stores nothing.
void ReadGifImage(QeGifReader *gif, FILE *stream, uint8_t *row, int count, int skip);
