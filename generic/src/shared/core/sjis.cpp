// sjis.cpp: UTF-8 to the ANSI code page, through 16-bit characters.
#include "sjis.h"

#include "qealloc.h"
#include "qewfcode.h"
#include "utf8.h"

#include <cstring>
#include <vector>

char *qeUtf8ToSjis(const char *s) {
    if (!s) return nullptr;
    const size_t n = std::strlen(s);
    std::vector<uint8_t> wide(2 * n + 2);
    QeUtf8State decoder{};
    const size_t wideBytes =
        qeUtf8ToUcs2(&decoder, reinterpret_cast<const uint8_t *>(s), n, wide.data());
    // Every character gives at most as many bytes as its two wide ones.
    char *out = static_cast<char *>(qeMalloc(wideBytes + 1));
    if (!out) return nullptr;
    QeCodeState state{};
    const size_t written = qeWFwideToMb(&state, wide.data(), wideBytes, out);
    out[written] = '\0';
    return out;
}
