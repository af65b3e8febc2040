// utf8.cpp: the UTF-8 and UCS-2 stream converter. Runs of ASCII, the bulk of
// world text, are widened eight bytes at a time.
#include "utf8.h"

#include "qealloc.h"

#include <cstring>

namespace {

// The top bit of each of eight bytes: a word that shares no bit with it is all ASCII, whatever the
// machine's byte order.
constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;

// Widens the leading ASCII bytes of in (whole groups of 8); their count.
size_t widenAscii(const uint8_t *in, size_t length, uint8_t *out) {
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        // One byte of 0x80 or above leaves its whole group to the caller, so the count may be 0
        // even when the first bytes are ASCII.
        if (word & HIGH_BITS) break;
        for (size_t k = 0; k < 8; ++k) {
            out[2 * (i + k)] = in[i + k];
            out[2 * (i + k) + 1] = 0;
        }
    }
    return i;
}

void put(uint8_t *out, size_t *n, uint32_t c) {
    out[(*n)++] = uint8_t(c & 0xFF);
    out[(*n)++] = uint8_t(c >> 8 & 0xFF);
}

} // namespace

QeUtf8State *qeUtf8NewConverter() {
    auto *s = static_cast<QeUtf8State *>(qeMalloc(sizeof(QeUtf8State)));
    if (s) *s = {};
    return s;
}

int qeUtf8ResetConverter(QeUtf8State *state) {
    if (!state) return -1;
    *state = {};
    return 0;
}

void qeUtf8DeleteConverter(QeUtf8State *state) {
    qeFree(state);
}

size_t qeUtf8ToUcs2(QeUtf8State *state, const uint8_t *in, size_t length, uint8_t *out) {
    if (!state || !in || !out) return 0;
    size_t n = 0, i = 0;
    while (i < length) {
        // Only between sequences: while continuation bytes are expected, an ASCII byte is consumed
        // as one of them.
        if (state->expect == 0 && in[i] < 0x80) {
            const size_t run = widenAscii(in + i, length - i, out + n);
            // With no full ASCII group ahead, the byte falls through to the single-byte path, so
            // the loop still advances.
            if (run) {
                i += run, n += 2 * run;
                continue;
            }
        }
        const uint8_t b = in[i++];
        if (state->expect) {
            // Each continuation byte adds six bits: E3 81 82 gives 3, then 0xC1, then 0x3042,
            // written as 42 30.
            state->value = state->value << 6 | (b & 63u);
            if (--state->expect == 0) put(out, &n, state->value);
        } else if ((b & 0xE0) == 0xC0) {
            state->expect = 1;
            state->value = b & 31u;
        } else if ((b & 0xF0) == 0xE0) {
            state->expect = 2;
            state->value = b & 15u;
        } else {
            put(out, &n, b);
        }
    }
    return n;
}

size_t qeUcs2ToUtf8(QeUtf8State *state, const uint8_t *in, size_t length, uint8_t *out) {
    if (!state || !in || !out) return 0;
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        // A character is encoded only once its high byte arrives; an odd last byte waits in the
        // state for the next call.
        if (!state->held) {
            state->held = 1;
            state->low = in[i];
            continue;
        }
        state->held = 0;
        const uint32_t low = state->low, high = in[i];
        if (high == 0 && low < 0x80) {
            // A high byte up to 7 fits the two-byte form: 0x00E9 gives C3 A9. Above that three
            // bytes are needed: 0x3042 gives E3 81 82.
            out[n++] = uint8_t(low);
        } else if (high > 7) {
            out[n++] = uint8_t(0xE0 | high >> 4);
            out[n++] = uint8_t(0x80 | (high & 15) << 2 | low >> 6);
            out[n++] = uint8_t(0x80 | (low & 63));
        } else {
            out[n++] = uint8_t(0xC0 | high << 2 | low >> 6);
            out[n++] = uint8_t(0x80 | (low & 63));
        }
    }
    return n;
}
