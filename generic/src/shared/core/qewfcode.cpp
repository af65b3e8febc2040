// qewfcode.cpp: pieces of ANSI text to and from 16-bit characters.
#include "qewfcode.h"

#include "codepage.h"
#include "qealloc.h"

#include <cstring>
#include <vector>

QeCodeState *qeWFnewCodeState() {
    auto *s = static_cast<QeCodeState *>(qeMalloc(sizeof(QeCodeState)));
    if (s) *s = {};
    return s;
}

void qeWFdeleteCodeState(QeCodeState *state) {
    qeFree(state);
}

// Under Shift-JIS, the piece 41 83 converts 41 and holds 83; a next piece 41 is then read as 83
// 41, one character and two wide bytes. An empty piece leaves a held byte held.
size_t qeWFmbToWide(QeCodeState *state, const char *bytes, size_t length, uint8_t *wide) {
    if (!state || (!bytes && length) || !wide) return 0;
    std::vector<char> text;
    text.reserve(length + 1);
    if (state->pending) text.push_back(char(state->lead));
    text.insert(text.end(), bytes, bytes + length);
    // The held byte is now part of text, so the flag is cleared here and set again only if the
    // loop ends on a lone lead byte.
    state->pending = 0;
    // A lead byte without its trail in this piece waits for the next.
    size_t whole = 0;
    while (whole < text.size()) {
        if (!qeIsLeadByte(CP_ACP, uint8_t(text[whole]))) {
            ++whole;
        } else if (whole + 1 < text.size()) {
            whole += 2;
        } else {
            state->pending = 1;
            state->lead = uint8_t(text[whole]);
            break;
        }
    }
    if (whole == 0) return 0;
    // No character takes less than one byte, so whole elements are enough.
    std::vector<uint16_t> chars(whole);
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(whole), chars.data(), int(whole));
    for (int i = 0; i < n; ++i) {
        // Splitting by value keeps the low byte first whatever the byte order of the machine.
        wide[2 * i] = uint8_t(chars[size_t(i)] & 0xFF);
        wide[2 * i + 1] = uint8_t(chars[size_t(i)] >> 8);
    }
    return size_t(n) * 2;
}

size_t qeWFwideToMb(QeCodeState *, const uint8_t *wide, size_t wideBytes, char *out) {
    const size_t count = wideBytes / 2;
    if (!wide || !out || count == 0) return 0;
    std::vector<uint16_t> chars(count);
    for (size_t i = 0; i < count; ++i)
        chars[i] = uint16_t(wide[2 * i] | wide[2 * i + 1] << 8);
    // A character takes at most two bytes in these code pages, so wideBytes bounds the output.
    const int n = WideCharToMultiByte(CP_ACP, 0, chars.data(), int(count), out, int(wideBytes),
                                      nullptr, nullptr);
    return n > 0 ? size_t(n) : 0;
}
