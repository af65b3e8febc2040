// pflex.cpp: the hand-written longest-match scanner.
//
// The input sits in one buffer that is refilled (and grown when a lexeme fills
// it) as scanning reaches its end; buf[end] is always 0, so the hot loops test
// a byte class and only look at the end when they meet a 0. All positions are
// indexes into the buffer, because a refill moves the bytes still needed to
// its front.
#include "pflex.h"

#include "frontend.h"
#include "message.h"
#include "pfkeyword.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfutil.h"
#include "qealloc.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

// What a byte does in the scanner's start state.
enum ByteClass : uint8_t {
    kStray,   // belongs to no token: skipped (0 is also the buffer's end mark)
    kSpace,   // blank, tab, CR, 0x1A and '~': skipped
    kNewline, // LF: skipped, counts a line
    kName,    // may begin a name (letters, _ ! $ % & + - / : ; < = > ? @, bytes >= 0x80)
    kNumber,  // digit or '.': begins a number, or continues a name
    kPunct,   // a one-byte token (brackets, quote, comma)
    kHash,    // '#': a header line or a comment
};

struct ByteTables {
    std::array<uint8_t, 256> cls{};   // ByteClass of each byte
    std::array<bool, 256> word{};     // continues a name or number run
    std::array<uint8_t, 256> punct{}; // token code of a one-byte token
};

constexpr ByteTables makeTables() {
    ByteTables t{};
    for (int c = 0; c < 256; ++c) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool sign = c != 0 && std::string_view("_!$%&+-/:;<=>?@").find(static_cast<char>(c)) !=
                                  std::string_view::npos;
        if (letter || sign || c >= 0x80) t.cls[c] = kName;
        if ((c >= '0' && c <= '9') || c == '.') t.cls[c] = kNumber;
        t.word[c] = t.cls[c] == kName || t.cls[c] == kNumber;
    }
    for (int c : {int{' '}, int{'\t'}, int{'\r'}, 0x1A, int{'~'}})
        t.cls[c] = kSpace;
    t.cls['\n'] = kNewline;
    t.cls['#'] = kHash;
    const std::pair<char, unsigned> one[] = {
        {'{', qePElexOB1}, {'}', qePElexCB1}, {'[', qePElexOB2}, {']', qePElexCB2},
        {'(', qePElexOB3}, {')', qePElexCB3}, {'"', qePElexDQC}, {',', qePElexCMA}};
    for (auto [c, code] : one) {
        t.cls[static_cast<unsigned char>(c)] = kPunct;
        t.punct[static_cast<unsigned char>(c)] = static_cast<uint8_t>(code);
    }
    return t;
}

constexpr ByteTables kBytes = makeTables();

// Words that are tokens of their own when they make up a whole run.
struct Keyword {
    std::string_view text; // the keyword
    unsigned code;         // its token code
};
constexpr Keyword kKeywords[] = {
    {"fields", qePElexXF1},  {"field", qePElexFLD},       {"exposedField", qePElexFLD},
    {"eventIn", qePElexEVT}, {"eventOut", qePElexEVT},    {"USE", qePElexUSE},
    {"PROTO", qePElexPRO},   {"EXTERNPROTO", qePElexEXT}, {"ROUTE", qePElexROU},
    {"TO", qePElexTOX},      {"IS", qePElexISX},          {"NULL", qePElexNUL},
};

constexpr size_t kFirstBufferSize = 64 * 1024; // input bytes of a fresh buffer
constexpr size_t kNothingHeld = static_cast<size_t>(-1);
constexpr size_t kKeptCommentMax = 255; // characters of the kept comment line

struct Scanner {
    FILE *file = nullptr;         // the open input, null when none
    uint64_t fileSize = 0;        // its size when opened
    uint64_t fileRead = 0;        // bytes read from it since it was opened
    uint64_t stray = 0;           // bytes skipped since it was opened that belong to no token
    char *buf = nullptr;          // cap + 1 bytes (qeMalloc); null until the first token
    size_t cap = 0;               // input bytes the buffer holds
    size_t pos = 0;               // next byte to scan
    size_t end = 0;               // end of the input read so far; buf[end] == 0
    bool atEof = false;           // the file has given its last byte
    bool failed = false;          // a fatal error ended scanning until the next reset
    size_t heldAt = kNothingHeld; // where the last lexeme's terminator stands
    char held = 0;                // the byte that terminator replaced
    uint32_t line = 1;            // current line
    char *fileFormat = nullptr;   // the kept first comment line (qeStrdup), null when none
    std::string quoted;           // gathering space of qePFreadDQC, reused
};

Scanner s;

void fatal(const char *what) {
    qeFatalError("yy_fatal_error: %s", what);
    s.failed = true;
}

// Puts back the byte that the last lexeme's terminator replaced.
void restoreHeld() {
    if (s.heldAt == kNothingHeld) return;
    s.buf[s.heldAt] = s.held;
    s.heldAt = kNothingHeld;
}

// Terminates the lexeme [from, from + len) in place and returns it.
const char *terminate(size_t from, size_t len) {
    s.heldAt = from + len;
    s.held = s.buf[s.heldAt];
    s.buf[s.heldAt] = '\0';
    return s.buf + from;
}

void dropBuffer() {
    qeFree(s.buf);
    s.buf = nullptr;
    s.cap = s.pos = s.end = 0;
    s.atEof = s.failed = false;
    s.heldAt = kNothingHeld;
}

bool createBuffer() {
    s.buf = static_cast<char *>(qeMalloc(kFirstBufferSize + 1));
    if (!s.buf) {
        fatal("out of dynamic memory in yy_create_buffer()");
        return false;
    }
    s.cap = kFirstBufferSize;
    s.pos = s.end = 0;
    s.atEof = s.file == nullptr;
    return true;
}

// The buffer made to hold at least minCap input bytes: doubled, or raised by an
// eighth where doubling would overflow.
bool grow(size_t minCap, const char *failure) {
    size_t cap = s.cap;
    while (cap < minCap) {
        size_t next = cap <= (static_cast<size_t>(-1) - 1) / 2 ? cap * 2 : cap + cap / 8;
        if (next <= cap) {
            fatal(failure);
            return false;
        }
        cap = next;
    }
    char *b = static_cast<char *>(qeRealloc(s.buf, cap + 1));
    if (!b) {
        fatal(failure);
        return false;
    }
    s.buf = b;
    s.cap = cap;
    return true;
}

// Keeps the bytes from keep on (moved to the front) and reads more input behind
// them; returns how far they moved, so that callers can shift their indexes.
size_t fill(size_t keep) {
    if (s.atEof || s.failed) return 0;
    if (keep) {
        std::memmove(s.buf, s.buf + keep, s.end - keep);
        s.end -= keep;
        s.pos -= keep;
    }
    if (s.end == s.cap && !grow(s.cap + 1, "fatal error - scanner input buffer overflow"))
        return keep;
    size_t n = std::fread(s.buf + s.end, 1, s.cap - s.end, s.file);
    s.fileRead += n;
    if (n == 0) {
        if (std::ferror(s.file)) fatal("input in flex scanner failed");
        s.atEof = true;
    }
    s.end += n;
    s.buf[s.end] = '\0';
    return keep;
}

// The UTF-8 byte-order mark that some editors write before the header is no
// part of the file: read as a name, it stood before the header as a statement
// of its own, which a VRML 1.0 file refused.
void skipByteOrderMark() {
    static constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
    unsigned char head[sizeof kMark];
    if (std::fread(head, 1, sizeof head, s.file) == sizeof head &&
        std::memcmp(head, kMark, sizeof kMark) == 0) {
        s.fileRead = sizeof kMark;
        return;
    }
    std::rewind(s.file);
}

// The byte off places after the token start (s.pos), reading on as needed; -1
// past the end of input.
int peek(size_t off) {
    while (s.pos + off >= s.end) {
        if (s.atEof || s.failed) return -1;
        fill(s.pos);
    }
    return static_cast<unsigned char>(s.buf[s.pos + off]);
}

// Offset (from the token start) of the first byte after the run of name and
// number bytes that begins off places after it.
size_t runEnd(size_t off) {
    size_t p = s.pos + off;
    for (;;) {
        const unsigned char *b = reinterpret_cast<const unsigned char *>(s.buf);
        while (kBytes.word[b[p]])
            ++p;
        if (p < s.end || s.atEof || s.failed) return p - s.pos;
        p -= fill(s.pos);
    }
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(unsigned char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// DEC, HEX or FLT when the whole run is that number, else 0 (the run is a name).
unsigned numberCode(const unsigned char *t, size_t n) {
    if (n > 2 && t[0] == '0' && t[1] == 'x') {
        for (size_t i = 2; i < n; ++i)
            if (!isHexDigit(t[i])) return 0;
        return qePElexHEX;
    }
    size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    size_t first = i;
    while (i < n && isDigit(t[i]))
        ++i;
    bool digits = i > first;
    if (i == n) return digits ? unsigned{qePElexDEC} : 0u;
    if (t[i] == '.') {
        ++i;
        while (i < n && isDigit(t[i]))
            ++i;
    } else if (!digits) {
        return 0;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
        size_t expFirst = j;
        while (j < n && isDigit(t[j]))
            ++j;
        if (j == expFirst) return 0;
        i = j;
    }
    return i == n ? unsigned{qePElexFLT} : 0u; // digits alone only reach here with an exponent
}

unsigned keywordCode(const char *t, size_t n) {
    for (const Keyword &k : kKeywords)
        if (k.text.size() == n && std::memcmp(k.text.data(), t, n) == 0) return k.code;
    return 0;
}

// After a run "DEF": white space and a name make a DF1 lexeme, white space and
// '"' a DF2 lexeme; otherwise the run is the plain name DEF. Sets len.
unsigned defLexeme(size_t &len) {
    size_t off = 3;
    int c;
    while ((c = peek(off)) == ' ' || c == '\t' || c == '\r' || c == '\n')
        ++off;
    len = 3;
    if (off == 3) return qePElexCHR;
    if (c == '"') {
        len = off + 1;
        return qePElexDF2;
    }
    if (c >= 0 && kBytes.word[c]) {
        size_t e = runEnd(off);
        // A lone digit or point is a number, not a name.
        if (e - off >= 2 || kBytes.cls[c] == kName) {
            len = e;
            return qePElexDF1;
        }
    }
    return qePElexCHR;
}

// A name, number, keyword or DEF lexeme at s.pos; sets len.
unsigned wordToken(size_t &len) {
    len = runEnd(0);
    const char *t = s.buf + s.pos;
    if (kBytes.cls[static_cast<unsigned char>(t[0])] == kNumber || t[0] == '+' || t[0] == '-') {
        unsigned code = numberCode(reinterpret_cast<const unsigned char *>(t), len);
        return code ? code : unsigned{qePElexCHR};
    }
    if (len == 3 && std::memcmp(t, "DEF", 3) == 0) return defLexeme(len);
    unsigned code = keywordCode(t, len);
    return code ? code : unsigned{qePElexCHR};
}

// Matches word at off (from the token start) and moves off past it.
bool expect(size_t &off, const char *word) {
    for (; *word; ++word, ++off)
        if (peek(off) != static_cast<unsigned char>(*word)) return false;
    return true;
}

// Moves off past blanks and tabs; false when there was none.
bool blanks(size_t &off) {
    size_t from = off;
    for (int c; (c = peek(off)) == ' ' || c == '\t';)
        ++off;
    return off > from;
}

// The header code of the line starting at the '#' at s.pos, 0 when it is no
// header; len becomes the header's length up to its line end.
unsigned headerCode(size_t &len) {
    size_t off = 1;
    if (!expect(off, "VRML") || !blanks(off)) return 0;
    size_t versionAt = off;
    unsigned code = 0;
    if (expect(off, "V1.0")) {
        if (blanks(off) && expect(off, "ascii")) code = qePElexV10;
    } else if (off = versionAt; expect(off, "V2.0")) {
        if (blanks(off) && expect(off, "utf8")) code = qePElexV20;
    } else if (off = versionAt; expect(off, "Draft")) {
        blanks(off);
        int draft = expect(off, "#") ? peek(off++) : -1;
        if (draft >= '1' && draft <= '3' && blanks(off) && expect(off, "V2.0") && blanks(off) &&
            expect(off, "utf8"))
            code = qePElexVD1 + static_cast<unsigned>(draft - '1');
    }
    if (!code) return 0;
    for (int c; (c = peek(off)) != -1 && c != '\n';)
        ++off;
    len = off;
    return code;
}

// Scans to the next token: its code, start and length; s.pos ends after it.
unsigned nextToken(size_t &start, size_t &len) {
    len = 0;
    if (!s.buf && !createBuffer()) return qePElexNone;
    for (;;) {
        start = s.pos;
        if (s.failed) return qePElexNone;
        const unsigned char c = static_cast<unsigned char>(s.buf[s.pos]);
        switch (kBytes.cls[c]) {
        case kSpace:
        case kNewline: {
            // Indentation comes in runs: skip a run in one go.
            const unsigned char *b = reinterpret_cast<const unsigned char *>(s.buf);
            size_t p = s.pos;
            for (uint8_t k; (k = kBytes.cls[b[p]]) == kSpace || k == kNewline; ++p)
                if (k == kNewline) ++s.line;
            s.pos = p;
            break;
        }
        case kStray:
            if (c != 0 || s.pos < s.end) {
                ++s.pos;
                ++s.stray;
            } else {
                if (s.atEof) return qePElexEOF;
                fill(s.pos);
            }
            break;
        case kPunct:
            len = 1;
            ++s.pos;
            return kBytes.punct[c];
        case kName:
        case kNumber: {
            unsigned code = wordToken(len);
            start = s.pos;
            if (s.failed) {
                len = 0;
                return qePElexNone;
            }
            s.pos += len;
            return code;
        }
        case kHash: {
            unsigned code = headerCode(len);
            start = s.pos;
            if (s.failed) return qePElexNone;
            if (code) {
                s.pos += len;
                int refused = qePFsetVRMLVersionType(static_cast<int>(code), terminate(start, len));
                restoreHeld(); // qePFyylex terminates the lexeme it hands on
                if (refused) return qePElexNone;
                len = 0;
                break;
            }
            ++s.pos;
            if (qePFyySkipComment() != 0) {
                start = s.pos;
                return s.failed ? qePElexNone : qePElexEOF;
            }
            break;
        }
        }
    }
}

// ---- the numeric list readers' fast path ----

// Skips white space and commas from p, counting lines into line; the first
// byte that is neither.
const unsigned char *skipSeparators(const unsigned char *p, uint32_t &line) {
    for (uint8_t k; (k = kBytes.cls[*p]) == kSpace || k == kNewline || *p == ','; ++p)
        if (k == kNewline) ++line;
    return p;
}

// Whether a number may begin at the byte c.
bool startsNumber(unsigned char c) {
    return isDigit(c) || c == '.' || c == '+' || c == '-';
}

// The plain float at p: the byte after it, or null when the token path must
// read it (not a decimal number, refused, or running to the end of what is
// buffered). The digits are gathered while the number is scanned; a form the
// short conversion cannot take goes to the converter of the token path.
const unsigned char *plainFloat(const unsigned char *p, const unsigned char *last, float *out) {
    const unsigned char *from = p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint64_t digits = 0;
    const unsigned char *digitsFrom = p;
    for (; isDigit(*p); ++p)
        digits = digits * 10 + (*p - '0');
    size_t count = static_cast<size_t>(p - digitsFrom), fraction = 0;
    if (*p == '.') {
        const unsigned char *fractionFrom = ++p;
        for (; isDigit(*p); ++p)
            digits = digits * 10 + (*p - '0');
        fraction = static_cast<size_t>(p - fractionFrom);
        count += fraction;
    }
    if (count == 0) return nullptr; // a point alone, which the converter refuses
    if (kBytes.word[*p]) {
        // An exponent, or a name: the whole run must be a decimal number.
        while (kBytes.word[*p])
            ++p;
        if (p >= last) return nullptr;
        const size_t n = static_cast<size_t>(p - from);
        if (numberCode(from, n) != qePElexFLT) return nullptr;
        return qePFdecimalFloat(reinterpret_cast<const char *>(from), n, out) ? p : nullptr;
    }
    if (p >= last) return nullptr;
    // Beyond 19 digits the gathered value has wrapped.
    if (count <= 19 && qePFshortDecimalFloat(digits, fraction, negative, out)) return p;
    return qePFdecimalFloat(reinterpret_cast<const char *>(from), static_cast<size_t>(p - from),
                            out)
               ? p
               : nullptr;
}

// The plain Int32 at p (a sign and at most ten digits, in range): the byte
// after it, or null when the token path must read it.
const unsigned char *plainInt32(const unsigned char *p, const unsigned char *last, int32_t *out) {
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const unsigned char *digitsFrom = p;
    uint64_t m = 0;
    for (; isDigit(*p); ++p) {
        if (p - digitsFrom == 10) return nullptr;
        m = m * 10 + (*p - '0');
    }
    if (p == digitsFrom || kBytes.word[*p] || p >= last) return nullptr;
    if (m > (negative ? 0x80000000u : 0x7FFFFFFFu)) return nullptr;
    *out = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(m)) : static_cast<int32_t>(m);
    return p;
}

// Reads whole elements of components numbers each with plain (p, last, out),
// committing the position and line after each; the count read.
template <class V, class Plain> int scanElements(V *out, int components, int max, Plain plain) {
    restoreHeld();
    if (!s.buf || s.failed) return 0;
    const unsigned char *b = reinterpret_cast<const unsigned char *>(s.buf);
    const unsigned char *last = b + s.end;
    const unsigned char *p = b + s.pos;
    uint32_t line = s.line;
    int read = 0;
    for (; read < max; ++read, out += components) {
        int i = 0;
        for (; i < components; ++i) {
            p = skipSeparators(p, line);
            if (!startsNumber(*p) || !(p = plain(p, last, &out[i]))) break;
        }
        if (i < components) break;
        s.pos = static_cast<size_t>(p - b);
        s.line = line;
    }
    return read;
}

} // namespace

int qePFyyscanFloats(float *out, int components, int max) {
    return scanElements(out, components, max, plainFloat);
}

int qePFyyscanInt32s(int32_t *out, int max) {
    return scanElements(out, 1, max, plainInt32);
}

int qePFyyopen(const char *path) {
    qeFree(s.fileFormat);
    s.fileFormat = nullptr;
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    dropBuffer();
    if (!path) return -1;
    // A device or a pipe never ends (or never begins): only a regular file
    // is read.
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    s.file = std::fopen(path, "rb");
    s.fileSize = static_cast<uint64_t>(st.st_size);
    s.fileRead = s.stray = 0;
    if (!s.file) return -1;
    skipByteOrderMark();
    return 0;
}

uint64_t qePFyystrayBytes() {
    return s.stray;
}

uint64_t qePFyyremaining() {
    if (!s.file || s.fileRead > s.fileSize) return 0;
    return s.fileSize - s.fileRead + (s.end - s.pos);
}

void qePFyyclose() {
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    dropBuffer();
    qeFree(s.fileFormat);
    s.fileFormat = nullptr;
}

void qePFyyreset() {
    s.line = 1;
    dropBuffer();
}

unsigned qePFyylex(const char **text, uint32_t *length, uint32_t *line) {
    restoreHeld();
    size_t start = 0, len = 0;
    unsigned code = nextToken(start, len);
    const char *t = s.buf ? terminate(start, len) : "";
    if (text) *text = t;
    if (length) *length = static_cast<uint32_t>(len);
    if (line) *line = s.line;
    return code;
}

void qePFyyunput(const char *text, uint32_t length) {
    restoreHeld();
    if (!text || length == 0) return;
    if (!s.buf && !createBuffer()) return;
    if (s.failed) return;
    if (s.pos >= length) {
        std::memmove(s.buf + s.pos - length, text, length);
        s.pos -= length;
        return;
    }
    // No room before the cursor: move the unread bytes back to make it. The
    // text may lie among them, so it is copied first.
    std::string copy(text, length);
    size_t rest = s.end - s.pos;
    if (rest + length > s.cap && !grow(rest + length, "flex scanner push-back overflow")) return;
    std::memmove(s.buf + length, s.buf + s.pos, rest);
    std::memcpy(s.buf, copy.data(), length);
    s.pos = 0;
    s.end = length + rest;
    s.buf[s.end] = '\0';
}

int qePFyyinput() {
    restoreHeld();
    if (!s.buf && !createBuffer()) return -1;
    if (s.failed) return -1;
    while (s.pos >= s.end) {
        if (s.atEof || s.failed) return -1;
        fill(s.pos);
    }
    return static_cast<unsigned char>(s.buf[s.pos++]);
}

int qePFgetc() {
    int c;
    while ((c = qePFyyinput()) == '\r') {
    }
    if (c == '\n') ++s.line;
    return c;
}

void qePFincLineNo() {
    ++s.line;
}

const char *qePFgetVRMLFileFormat() {
    return s.fileFormat;
}

int qePFyySkipComment() {
    restoreHeld();
    if (!s.buf && !createBuffer()) return -1;
    if (s.failed) return -1;
    if (s.fileFormat) {
        // Only the line end matters: look for it a buffer at a time.
        for (;;) {
            const void *nl = std::memchr(s.buf + s.pos, '\n', s.end - s.pos);
            if (nl) {
                s.pos = static_cast<size_t>(static_cast<const char *>(nl) - s.buf) + 1;
                ++s.line;
                return 0;
            }
            s.pos = s.end;
            if (s.atEof || s.failed) return -1;
            fill(s.pos);
        }
    }
    char kept[kKeptCommentMax + 1] = "#";
    size_t n = 1;
    int c;
    while ((c = qePFyyinput()) >= 0) {
        if (n < kKeptCommentMax) kept[n++] = static_cast<char>(c);
        if (c == '\n') {
            ++s.line;
            break;
        }
    }
    kept[n] = '\0';
    s.fileFormat = qeStrdup(kept);
    if (!s.fileFormat) {
        qePFprintError("qePFyySkipComment", "cannot allocate memory for VRML file format.");
        return -5;
    }
    return c < 0 ? -1 : 0;
}

int qePFyySkipBlock(int depth) {
    for (;;) {
        int c = qePFyyinput();
        if (c < 0) return -1;
        if (c == '{') {
            ++depth;
        } else if (c == '\n') {
            ++s.line;
        } else if (c == '}') {
            if (depth <= 1) return 0;
            --depth;
        }
    }
}

int qePFreadDQC(char **out) {
    *out = nullptr;
    s.quoted.clear();
    // A backslash makes the character after it text: the '"' of \" stays in
    // the string, and the second backslash of \\ escapes nothing, so the
    // quote after "C:\\" closes it.
    bool escaped = false;
    for (;;) {
        int c = qePFgetc();
        if (c < 0) return -1;
        if (c == '"' && !escaped) break;
        try {
            s.quoted.push_back(static_cast<char>(c));
        } catch (const std::bad_alloc &) { // a string longer than the memory left
            s.quoted = std::string();
            qePFprintError("allocSTR", "Can not allocate memory for string.");
            return -5;
        }
        escaped = c == '\\' && !escaped;
    }
    char *value = static_cast<char *>(qeMalloc(s.quoted.size() + 1));
    if (!value) {
        qePFprintError("allocSTR", "Can not allocate memory for string.");
        return -5;
    }
    std::memcpy(value, s.quoted.data(), s.quoted.size());
    value[s.quoted.size()] = '\0';
    *out = value;
    return 0;
}

void qePFprintToken(const char *text, uint32_t length, unsigned code, uint32_t line) {
    std::string dump = qeFormat("lineno: %lu\nyytype: %s\nyyleng: %u\nyytext: %s\n\n",
                                static_cast<unsigned long>(line), qePFlexTypeName(code),
                                static_cast<unsigned>(length), text ? text : "");
    qeSysDebugOutput(dump.c_str());
}
