// pfutil.h: helpers the reader and the field readers share: number conversion
// with the hexadecimal forms, name copies, white-space skipping, the check that
// a node stands in the right field of the right parent, and the check that no
// value is given to an event.
#pragma once

#include "pfrecord.h"

#include <cstddef>
#include <cstdint>

struct VpNodeList;
struct QeObj;
struct QeUrlHash;

// Number conversion: (text, &value) -> 0, or -1 with value 0 and numbered
// message 127. A text of more than two characters that starts "0x" or "-0x" is
// hexadecimal: up to 32 bits of digits, the sign negating modulo 2^32 (so
// "0xFFFFFFFF" is -1 as an Int32). Other texts are decimal, with leading white
// space and a sign allowed and trailing characters ignored:
//   Int32: -2147483648 to 2147483647;
//   ULong: 0 to 4294967295, a negative value wrapping modulo 2^32;
//   Float: a float (past its range: infinity or zero); hex gives the bits;
//   Time:  a double; hex fills the first 32 bits (the rest zero).
// A decimal or a hex value outside those 32 bits is refused.
int qePFatoiInt32(const char *text, int32_t *value);
int qePFatoiULong(const char *text, uint32_t *value);
int qePFatoiFloat(const char *text, float *value);
int qePFatoiTime(const char *text, double *value);

// What qePFatoiFloat gives for the decimal text [text, text + length), without
// a message: false where it would refuse the text.
bool qePFdecimalFloat(const char *text, size_t length, float *value);

// The float nearest to digits / 10^fractionDigits, negated when negative, as
// the correctly rounding conversion of its text gives it, for digits below 2^53
// and at most 8 fraction digits; false for others. One division in double is
// enough there: rounding its quotient to float could only go wrong if the
// decimal lay, without being one, within the division's error (half a double
// ulp, 2^(e-53) for a value in [2^e, 2^(e+1))) of a midpoint between two
// floats. Midpoints are odd multiples of 2^(e-24); a decimal differs from one
// by at least 10^-k where they are integers (e >= 24, and digits < 2^53 makes
// that more than the error), else by at least 2^(e-24) / 10^k (more than the
// error while 10^k < 2^29).
inline bool qePFshortDecimalFloat(uint64_t digits, size_t fractionDigits, bool negative,
                                  float *value) {
    constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (digits >= (uint64_t{1} << 53) || fractionDigits > 8) return false;
    const float f = static_cast<float>(static_cast<double>(digits) / kPowers[fractionDigits]);
    *value = negative ? -f : f;
    return true;
}

// The first character that is not a tab, LF, CR or blank; each LF skipped adds
// a line to the scanner's count.
const char *qePFskipSpace(const char *text);
// Copies the part of text before the first delimiter into dst (cut to
// dstSize - 1 characters, always terminated); the position after that
// delimiter, or the end of text when there is none.
const char *qePFgetToken(char *dst, const char *text, const char *delimiters, size_t dstSize);
// *dst = a new text of the first length characters of text; 0 or -5.
int qePFallocName(char **dst, const char *text, size_t length);
// *dst = a copy of name ("" for null); 0 or -5.
int qePFstrdupDEF(char **dst, const char *name);
// The value of a string as the file writes it, in place: a backslash makes
// the character after it text (\" one quote, \\ one backslash) and goes. The
// reader keeps strings as written, for the values that read escapes of
// their own; what shows a string as text resolves them with this.
void qePFunescapeText(char *text);

// Whether a node may be traversed where it stands, the field fieldName of a
// parentNodeName node: 1 yes; 0 with numbered message 210 when its parent is
// of another type, or when it stands at the top level without a DEF name (a
// DEF'd top-level node is only a definition: 0 without a message). A node
// whose parent is unchecked, or whose parent is a PROTO instance, passes.
int qePFjudgeTravNode(VpNodeList *node, const char *parentNodeName, const char *fieldName);
// 0, or -1 with numbered message 226 when the file gives a value to an eventIn
// or eventOut of a VRML 2.0 node (PROTO and EXTERNPROTO declarations, Script
// and the types 80 to 87 declare events and pass).
int qePFisEventInOut(VpNodeList *node, VpFieldList *field);

// Recomputes the bounding cube of the node's object, when it has one.
void qePFupdateBoundingCube(VpNodeList *node);
// Replaces the recomputation (the scene model's boxes, boundcube.h, from the
// start); null recomputes nothing.
void qePFsetBoundingCubeFunction(int (*compute)(QeObj *obj));

// Node parsers record where a node came from; nothing keeps it. 0.
int qePFsetNodeSource(void *worldNode, int code, uint32_t line, QeUrlHash *urlHash);
