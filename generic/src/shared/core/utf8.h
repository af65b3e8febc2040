// utf8.h: a byte stream between UTF-8 and 16-bit characters stored low byte
// first (UCS-2), with the state kept between calls so that a sequence may be
// split across them.
//
// Decoding is lenient, as the system always decoded: two- and three-byte
// sequences are decoded without checking their continuation bytes, and every
// other byte (ASCII, a stray continuation byte, a four-byte lead and above)
// stands for itself.
#pragma once

#include <cstddef>
#include <cstdint>

// The converter's state: zero when new or reset.
struct QeUtf8State {
    uint32_t expect; // decoding: continuation bytes still expected
    uint32_t value;  // decoding: the value so far
    uint32_t held;   // encoding: 1 while a low byte is held
    uint32_t low;    // encoding: that byte
};

// A new, reset state (qeMalloc); null without memory.
QeUtf8State *qeUtf8NewConverter();
// Zeroes the state; null is refused (-1), else 0.
int qeUtf8ResetConverter(QeUtf8State *state);
void qeUtf8DeleteConverter(QeUtf8State *state);
// Decodes length bytes of in into out, which needs room for 2 * length
// bytes; the bytes written (even). 0 for a null state.
size_t qeUtf8ToUcs2(QeUtf8State *state, const uint8_t *in, size_t length, uint8_t *out);
// Encodes length bytes of characters (a pair may be split across calls) into
// out, which needs room for 3 * length / 2 + 1 bytes; the bytes written. 0
// for a null state.
size_t qeUcs2ToUtf8(QeUtf8State *state, const uint8_t *in, size_t length, uint8_t *out);
