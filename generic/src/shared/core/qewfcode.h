// qewfcode.h: text between the ANSI code page of the "A" calls (codepage.h:
// Shift-JIS under the Japanese language, else Western European) and 16-bit
// characters stored low byte first, in pieces: a lead byte that ends one
// piece is kept and completes its character with the next.
#pragma once

#include <cstddef>
#include <cstdint>

// The pending lead byte between pieces.
struct QeCodeState {
    int pending;  // 1 while a lead byte is held
    uint8_t lead; // the byte held
};

// A new state without a pending byte (qeMalloc); null without memory.
QeCodeState *qeWFnewCodeState();
void qeWFdeleteCodeState(QeCodeState *state);
// Converts length bytes (after a byte held from the last piece) into wide,
// which needs room for 2 * (length + 1) bytes; the wide bytes written (2 a
// character). A byte sequence the code page lacks becomes '?'. 0 for a null
// state, bytes or buffer.
size_t qeWFmbToWide(QeCodeState *state, const char *bytes, size_t length, uint8_t *wide);
// Converts wideBytes bytes of characters (an odd last byte is left) into out,
// which needs room for wideBytes bytes; the bytes written, 0 for an empty
// input. A character the code page lacks becomes '?'. The state is not used.
size_t qeWFwideToMb(QeCodeState *state, const uint8_t *wide, size_t wideBytes, char *out);
