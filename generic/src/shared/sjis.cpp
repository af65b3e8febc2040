// sjis.cpp: UTF-8 to Shift-JIS over iconv.
#include "sjis.h"

#include "qealloc.h"

#include <cstring>
#include <iconv.h>
#include <memory>

namespace {
struct IconvCloser {
    void operator()(void *cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
} // namespace

char *qeUtf8ToSjis(const char *s) {
    if (!s || !*s) return nullptr;
    iconv_t raw = iconv_open("SHIFT_JIS", "UTF-8");
    if (raw == reinterpret_cast<iconv_t>(-1)) return nullptr;
    std::unique_ptr<void, IconvCloser> cd(raw);
    // No character grows: one to four UTF-8 bytes give one or two in Shift-JIS.
    size_t inLeft = std::strlen(s);
    size_t outLeft = inLeft;
    char *out = static_cast<char *>(qeMalloc(inLeft + 1));
    if (!out) return nullptr;
    char *in = const_cast<char *>(s);
    char *at = out;
    if (iconv(raw, &in, &inLeft, &at, &outLeft) == static_cast<size_t>(-1) ||
        iconv(raw, nullptr, nullptr, &at, &outLeft) == static_cast<size_t>(-1)) {
        qeFree(out);
        return nullptr;
    }
    *at = '\0';
    return out;
}
