// pfutil.cpp: number conversion, name helpers and the context checks.
//
// The number converters read into explicit 32-bit types: the texts of a world
// file are 32-bit values whatever the width of the machine's long, and the
// hexadecimal float form is a bit pattern copied, not a value converted.
#include "pfutil.h"

#include "boundcube.h"
#include "pflex.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "qealloc.h"
#include "vrml.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t kU32Max = 0xFFFFFFFFu;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A text of more than two characters that starts "0x" or "-0x".
bool isHexForm(const char *t) {
    return (t[0] == '0' && t[1] == 'x' && t[2]) || (t[0] == '-' && t[1] == '0' && t[2] == 'x');
}

// The 32 bits of a hexadecimal form; a '-' negates modulo 2^32. False without a
// digit or beyond 32 bits.
bool readHex(const char *t, uint32_t *bits) {
    bool negative = *t == '-';
    const char *p = t + (negative ? 3 : 2);
    uint64_t magnitude = 0;
    int digits = 0;
    for (int d; (d = hexValue(*p)) >= 0; ++p, ++digits) {
        magnitude = magnitude * 16 + static_cast<uint64_t>(d);
        if (magnitude > kU32Max) return false;
    }
    if (digits == 0) return false;
    uint32_t m = static_cast<uint32_t>(magnitude);
    *bits = negative ? 0u - m : m;
    return true;
}

// A decimal integer after optional white space and sign; trailing characters
// are ignored. False without a digit or when the magnitude passes 32 bits.
bool readDecimal(const char *t, bool *negative, uint64_t *magnitude) {
    while (isSpace(*t))
        ++t;
    *negative = *t == '-';
    if (*t == '-' || *t == '+') ++t;
    if (!isDigit(*t)) return false;
    uint64_t m = 0;
    for (; isDigit(*t); ++t) {
        m = m * 10 + static_cast<uint64_t>(*t - '0');
        if (m > kU32Max) return false;
    }
    *magnitude = m;
    return true;
}

// The number at the start of [t, last) after white space and sign, past its
// range becoming infinity (or zero for a tiny one), as the C library reads it.
template <class F> bool readReal(const char *t, const char *last, F *value) {
    while (t < last && isSpace(*t))
        ++t;
    bool plus = t < last && *t == '+';
    if (plus) ++t;
    if (plus && t < last && (*t == '+' || *t == '-')) return false;
    F v{};
    auto [end, ec] = std::from_chars(t, last, v);
    if (ec == std::errc::invalid_argument) return false;
    if (ec == std::errc::result_out_of_range) {
        // Only the direction is known: an exponent below zero or a leading
        // zero means too small, anything else too large.
        const char *e = static_cast<const char *>(std::memchr(t, 'e', end - t));
        if (!e) e = static_cast<const char *>(std::memchr(t, 'E', end - t));
        const char *digits = *t == '-' ? t + 1 : t;
        bool tiny = e ? e[1] == '-' : (*digits == '0' || *digits == '.');
        v = tiny ? F(0) : std::numeric_limits<F>::infinity();
        if (*t == '-') v = -v;
    }
    *value = v;
    return true;
}

// A finished node's box is made at once from what it holds (the parts a node
// set itself, an AmbientSound's box say, are kept).
int computeFinishedBox(QeObj *obj) {
    qeGetQeObjBoundingCube(obj);
    return 0;
}

int (*computeBoundingCube)(QeObj *obj) = computeFinishedBox;

int refuse(const char *function, const char *text) {
    qePFprintNumberedMessage(function, 127, text);
    return -1;
}

} // namespace

int qePFatoiInt32(const char *text, int32_t *value) {
    *value = 0;
    const char *t = text ? text : "";
    if (isHexForm(t)) {
        uint32_t bits = 0;
        if (!readHex(t, &bits)) return refuse("qePFatoiInt32", t);
        *value = static_cast<int32_t>(bits);
        return 0;
    }
    bool negative = false;
    uint64_t m = 0;
    if (!readDecimal(t, &negative, &m)) return refuse("qePFatoiInt32", t);
    if (m > (negative ? 0x80000000u : 0x7FFFFFFFu)) return refuse("qePFatoiInt32", t);
    *value =
        negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(m)) : static_cast<int32_t>(m);
    return 0;
}

int qePFatoiULong(const char *text, uint32_t *value) {
    *value = 0;
    const char *t = text ? text : "";
    if (isHexForm(t)) {
        if (!readHex(t, value)) return refuse("qePFatoiULong", t);
        return 0;
    }
    bool negative = false;
    uint64_t m = 0;
    if (!readDecimal(t, &negative, &m)) return refuse("qePFatoiULong", t);
    uint32_t u = static_cast<uint32_t>(m);
    *value = negative ? 0u - u : u;
    return 0;
}

int qePFatoiFloat(const char *text, float *value) {
    *value = 0.0f;
    const char *t = text ? text : "";
    if (isHexForm(t)) {
        uint32_t bits = 0;
        if (!readHex(t, &bits)) return refuse("qePFatoiFloat", t);
        std::memcpy(value, &bits, sizeof bits);
        return 0;
    }
    if (!readReal(t, t + std::strlen(t), value)) {
        *value = 0.0f;
        return refuse("qePFatoiFloat", t);
    }
    return 0;
}

bool qePFdecimalFloat(const char *text, size_t length, float *value) {
    return readReal(text, text + length, value);
}

int qePFatoiTime(const char *text, double *value) {
    *value = 0.0;
    const char *t = text ? text : "";
    if (isHexForm(t)) {
        uint32_t bits = 0;
        if (!readHex(t, &bits)) return refuse("qePFatoiTime", t);
        std::memcpy(value, &bits, sizeof bits);
        return 0;
    }
    if (!readReal(t, t + std::strlen(t), value)) {
        *value = 0.0;
        return refuse("qePFatoiTime", t);
    }
    return 0;
}

const char *qePFskipSpace(const char *text) {
    for (;; ++text) {
        if (*text == '\n')
            qePFincLineNo();
        else if (*text != '\t' && *text != '\r' && *text != ' ')
            return text;
    }
}

const char *qePFgetToken(char *dst, const char *text, const char *delimiters, size_t dstSize) {
    size_t n = std::strcspn(text, delimiters);
    if (dst && dstSize > 0) {
        size_t copied = n < dstSize - 1 ? n : dstSize - 1;
        std::memcpy(dst, text, copied);
        dst[copied] = '\0';
    }
    return text[n] ? text + n + 1 : text + n;
}

int qePFallocName(char **dst, const char *text, size_t length) {
    char *name = static_cast<char *>(qeMalloc(length + 1));
    if (!name) return -5;
    std::memcpy(name, text, length);
    name[length] = '\0';
    *dst = name;
    return 0;
}

int qePFstrdupDEF(char **dst, const char *name) {
    *dst = qeStrdup(name ? name : "");
    if (*dst) return 0;
    qePFprintError("qePFstrdupDEF", "cannot allocate memory for DEF name.");
    return -5;
}

void qePFunescapeText(char *text) {
    if (!text) return;
    char *to = text;
    for (const char *p = text; *p; ++p)
        *to++ = *p == '\\' && p[1] ? *++p : *p;
    *to = '\0';
}

int qePFjudgeTravNode(VpNodeList *node, const char *parentNodeName, const char *fieldName) {
    if (node->parent == qePFuncheckedParent()) return 1;
    const char *wanted = parentNodeName ? parentNodeName : "";
    const char *field = fieldName ? fieldName : "";
    if (node->parent) {
        const VpNodeList *parent = node->parent;
        bool isInstance = parent->protoName && parent->protoName[0];
        if (isInstance || std::strcmp(qePFnodeTypeName(parent), wanted) == 0) return 1;
        qePFprintNumberedMessage("qePFjudgeTravNode", 210, node->line, qePFnodeTypeName(node),
                                 wanted, field);
        return 0;
    }
    if (!node->defName || !node->defName[0])
        qePFprintNumberedMessage("qePFjudgeTravNode", 210, node->line, qePFnodeTypeName(node),
                                 wanted, field);
    return 0;
}

int qePFisEventInOut(VpNodeList *node, VpFieldList *field) {
    if (node->dialect != qePEversion20) return 0;
    if (node->kind == qePEnodePROTO || node->kind == qePEnodeEXTERNPROTO) return 0;
    if (node->type == qeGEvrmlScript || (node->type >= 80 && node->type <= 87)) return 0;
    const char *what = field->kind == qePEkindEventOut  ? "eventOut"
                       : field->kind == qePEkindEventIn ? "eventIn"
                                                        : nullptr;
    if (!what) return 0;
    qePFprintNumberedMessage("qePFisEventInOut", 226, field->line, qePFnodeTypeName(node),
                             field->name ? field->name : "", what);
    return -1;
}

void qePFupdateBoundingCube(VpNodeList *node) {
    if (node && node->qeObj && computeBoundingCube) computeBoundingCube(node->qeObj);
}

void qePFsetBoundingCubeFunction(int (*compute)(QeObj *obj)) {
    computeBoundingCube = compute;
}

int qePFsetNodeSource(void *worldNode, int code, uint32_t line, QeUrlHash *urlHash) {
    return 0;
}
