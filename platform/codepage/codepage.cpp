// codepage.cpp: the code-page conversions over iconv, one converter a
// direction and code page per thread (a converter keeps state and is not to
// be shared between threads).
#include "codepage.h"

#include "langid.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

enum Direction { TO_WIDE = 0, TO_BYTES = 1 };

// The iconv name of a code page; null for one we do not know.
const char *iconvName(unsigned cp) {
    return cp == CP_SJIS ? "CP932" : cp == CP_WESTERN ? "CP1252" : nullptr;
}

unsigned resolve(unsigned cp) {
    return cp == CP_ACP ? qeAnsiCodePage() : cp;
}

// The thread's converters, kept for its life.
struct Converters {
    iconv_t cd[2][2] = {{iconv_t(-1), iconv_t(-1)}, {iconv_t(-1), iconv_t(-1)}}; // [direction][932?0:1]
    ~Converters() {
        for (auto &row : cd)
            for (iconv_t c : row)
                if (c != iconv_t(-1)) iconv_close(c);
    }
};
thread_local Converters converters;

iconv_t converter(Direction d, unsigned cp) {
    iconv_t &c = converters.cd[d][cp == CP_SJIS ? 0 : 1];
    if (c == iconv_t(-1))
        c = d == TO_WIDE ? iconv_open("UTF-16LE", iconvName(cp)) : iconv_open(iconvName(cp), "UTF-16LE");
    if (c != iconv_t(-1)) iconv(c, nullptr, nullptr, nullptr, nullptr);
    return c;
}

// How many input bytes the unit at p takes that the converter cannot take:
// a lead byte and its trail, or a surrogate pair.
typedef size_t (*UnitSize)(unsigned cp, const char *p, size_t left);

size_t byteUnit(unsigned cp, const char *p, size_t left) {
    return qeIsLeadByte(cp, uint8_t(*p)) && left >= 2 ? 2 : 1;
}

size_t wideUnit(unsigned, const char *p, size_t left) {
    if (left < 2) return left;
    uint16_t c, next;
    std::memcpy(&c, p, 2);
    if (c >= 0xD800 && c < 0xDC00 && left >= 4) {
        std::memcpy(&next, p + 2, 2);
        if (next >= 0xDC00 && next < 0xE000) return 4;
    }
    return 2;
}

// Runs the converter over the whole input, putting `bad` (its bytes) for
// each unit it cannot take. The output bytes; *replaced when a unit was.
std::string convert(iconv_t cd, unsigned cp, const char *in, size_t inLeft, const char *bad,
                    size_t badSize, UnitSize unit, bool *replaced) {
    std::string out(inLeft * 2 + 8, '\0');
    char *from = const_cast<char *>(in);
    size_t done = 0;
    while (inLeft > 0) {
        char *to = out.data() + done;
        size_t toLeft = out.size() - done;
        const size_t r = iconv(cd, &from, &inLeft, &to, &toLeft);
        done = out.size() - toLeft;
        if (r != size_t(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ, or EINVAL for a unit cut short: it becomes the default.
        if (out.size() - done < badSize) out.resize(out.size() * 2 + badSize);
        std::memcpy(out.data() + done, bad, badSize);
        done += badSize;
        const size_t n = std::min(unit(cp, from, inLeft), inLeft);
        from += n, inLeft -= n;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        *replaced = true;
    }
    out.resize(done);
    return out;
}

} // namespace

unsigned qeAnsiCodePage() {
    return (GetUserDefaultLangID() & 0x3FF) == LANG_JAPANESE ? CP_SJIS : CP_WESTERN;
}

int qeIsLeadByte(unsigned cp, uint8_t byte) {
    if (resolve(cp) != CP_SJIS) return 0;
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 1 : 0;
}

int MultiByteToWideChar(unsigned codePage, unsigned, const char *text, int count, uint16_t *wide,
                        int wideCount) {
    const unsigned cp = resolve(codePage);
    if (!text || !iconvName(cp) || wideCount < 0 || (wideCount > 0 && !wide)) return 0;
    const size_t n = count < 0 ? std::strlen(text) + 1 : size_t(count);
    iconv_t cd = converter(TO_WIDE, cp);
    if (cd == iconv_t(-1)) return 0;
    bool replaced = false;
    const std::string out = convert(cd, cp, text, n, "?\0", 2, byteUnit, &replaced);
    const int chars = int(out.size() / 2);
    if (wideCount == 0) return chars;
    if (chars > wideCount) return 0;
    std::memcpy(wide, out.data(), out.size());
    return chars;
}

int WideCharToMultiByte(unsigned codePage, unsigned, const uint16_t *wide, int count, char *text,
                        int size, const char *, int *usedDefault) {
    const unsigned cp = resolve(codePage);
    if (usedDefault) *usedDefault = 0;
    if (!wide || !iconvName(cp) || size < 0 || (size > 0 && !text)) return 0;
    size_t n = 0;
    if (count < 0) {
        while (wide[n])
            ++n;
        ++n;
    } else {
        n = size_t(count);
    }
    iconv_t cd = converter(TO_BYTES, cp);
    if (cd == iconv_t(-1)) return 0;
    bool replaced = false;
    const std::string out =
        convert(cd, cp, reinterpret_cast<const char *>(wide), n * 2, "?", 1, wideUnit, &replaced);
    if (usedDefault) *usedDefault = replaced ? 1 : 0;
    if (size == 0) return int(out.size());
    if (int(out.size()) > size) return 0;
    std::memcpy(text, out.data(), out.size());
    return int(out.size());
}
