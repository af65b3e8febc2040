// pftext.cpp: the string, image, enum, bit-mask and matrix field readers.
#include "pftext.h"

#include "funmf.h"
#include "pflex.h"
#include "pfmessage.h"
#include "pfread.h"
#include "pfutil.h"
#include "qealloc.h"
#include "vrml.h"

#include <algorithm>
#include <cstring>

namespace {

// Image sizes, component counts and pixels must be integers; a token with a fraction is refused
// there, while matrices also take qePElexFLT.
bool isInteger(unsigned code) {
    return code == qePElexDEC || code == qePElexHEX;
}
bool isNumber(unsigned code) {
    return code == qePElexDEC || code == qePElexHEX || code == qePElexFLT;
}
// Tokens that can never be part of these values: the braces of the node around
// them, and the code of a failed scanner.
bool endsAnyValue(unsigned code) {
    return code == qePElexOB1 || code == qePElexCB1 || code == qePElexNone;
}

// A value given up for an event is no failure of the file: the reader returns 0 for it, and the
// caller goes on with the next statement.
int finish(int status) {
    return status == qePFvalueDropped ? 0 : status;
}

// For tokens that are wrong whatever the field's kind is. The token is given back first, so a
// closing brace is still there to end the node.
int refuseAlways(const VpFieldRead &read, const VpToken &t) {
    qePFpushBack(t);
    return qePFsyntaxError(read, t.line);
}

// A quoted string's body after its '"'; the end of input inside it is 218.
int readQuoted(const VpFieldRead &read, char **text) {
    int status = qePFreadDQC(text);
    // Only -1 means the input ended; other failures are passed on unchanged.
    return status == -1 ? qePFendOfInput(read) : status;
}

// ---- SFString ----

int readStringToken(const VpFieldRead &read, char **text) {
    for (;;) {
        VpToken t = qePFnextToken();
        if (t.code == qePElexDQC) return readQuoted(read, text);
        if (t.code == qePElexCMA) continue;
        if (t.code == qePElexEOF) return qePFendOfInput(read);
        // A quoted string has already been taken above, even for an event field; the event kind
        // matters here only for unquoted tokens.
        if (endsAnyValue(t.code) || qePFisEventKind(read.field)) return qePFrefuseToken(read, t);
        // An unquoted word, number or bracket is taken as the text.
        return qePFnewSFString(t.text, t.length, t.line, text);
    }
}

// ---- MFString ----

int appendText(VpMFBuild<QeMFString> &b, char *text) {
    int status = qePFappendMF(b, &text, 1, "allocMFString", "QeMFString");
    // On success the array holds the pointer and frees it later; after a failure nobody else has
    // it.
    if (status != 0) qeFree(text);
    return status;
}

// Runs once for a bare string, and up to the closing bracket after an opening one: [ "a", "b" ]
// takes five passes and appends two strings. On failure the strings read so far stay in b, and
// qePFreadMFString frees them.
int readStrings(const VpFieldRead &read, VpMFBuild<QeMFString> &b) {
    bool bracket = false;
    do {
        VpToken t = qePFnextToken();
        char *text = nullptr;
        int status = 0;
        if (t.code == qePElexOB2) {
            // Lists do not nest, so a second opening bracket is an error.
            if (bracket) return qePFsyntaxError(read, t.line);
            bracket = true;
        } else if (t.code == qePElexCB2) {
            bracket = false;
        } else if (t.code == qePElexDQC) {
            if ((status = readQuoted(read, &text)) == 0) status = appendText(b, text);
        } else if (t.code == qePElexEOF) {
            return qePFendOfInput(read);
        } else if (endsAnyValue(t.code)) {
            return refuseAlways(read, t);
        } else if (t.code != qePElexCMA) {
            status = qePFnewSFString(t.text, t.length, t.line, &text);
            if (status == 0) status = appendText(b, text);
        }
        if (status != 0) return status;
    } while (bracket);
    return 0;
}

// An EXTERNPROTO declaration reads no values but its own URL list.
bool readsMFString(const VpNodeList *node, const VpFieldList *field) {
    return !qePFisExternProtoNode(node) ||
           (field->fieldId == qeGEfieldUrl && field->kind == qePEkindField10);
}

// ---- SFImage ----

constexpr const char *kImageReader = "readSFImageWxHxNC"; // its messages' name

// Width, height and component count into whc. *event is set when the value
// was for an event and has been given up.
int readSFImageWxHxNC(const VpFieldRead &read, int32_t whc[3], bool *event) {
    // The same node and field, but messages name this reader instead of qePFreadSFImage.
    VpFieldRead size{read.node, read.field, kImageReader};
    // Follows the last number read, so that the range error below names the line where the sizes
    // stand.
    uint32_t line = read.field->line;
    // i moves on only when a number was stored; commas between the numbers are skipped.
    for (int i = 0; i < 3;) {
        VpToken t = qePFnextToken();
        if (isInteger(t.code)) {
            if (qePFatoiInt32(t.text, &whc[i]) != 0) return qePFsyntaxError(size, t.line);
            line = t.line;
            ++i;
        } else if (t.code == qePElexEOF) {
            return qePFendOfInput(size);
        } else if (t.code != qePElexCMA) {
            int status = qePFrefuseToken(size, t);
            *event = status == qePFvalueDropped;
            return finish(status);
        }
    }
    // A negative size or a component count past RGBA is no image.
    if (whc[0] < 0 || whc[1] < 0 || whc[2] < 0 || whc[2] > 4) return qePFsyntaxError(size, line);
    return 0;
}

int pixelsTooMany() {
    qePFprintError2("allocSFImagePixels", "Can not allocate memory for SFImage.");
    // An image beyond the limits fails with the same message and status as one that memory could
    // not hold.
    return -5;
}

// The number of pixels of a width x height image within the reader's limits:
// at most QE_SFIMAGE_MAX_PIXELS, and a byte count that fits 32 bits.
bool pixelCount(int64_t width, int64_t height, int64_t *count) {
    *count = width * height;
    // Sizes are below 2^31, so their product stays below 2^62 and fits. The pixel limit is tested
    // first, and the multiplication by 4 is reached only for counts that pass it.
    return *count <= QE_SFIMAGE_MAX_PIXELS && *count * 4 <= int64_t(UINT32_MAX);
}

// Reads the image's count pixels; the array grows as they come.
int readSFImagePixels(const VpFieldRead &read, int64_t count, QeSFImage *image) {
    VpFieldRead pixels{read.node, read.field, kImageReader};
    int32_t room = 0;
    for (int64_t n = 0; n < count;) {
        VpToken t = qePFnextToken();
        if (t.code == qePElexCMA) continue;
        if (t.code == qePElexEOF) return qePFendOfInput(pixels);
        if (!isInteger(t.code)) return refuseAlways(pixels, t);
        uint32_t word = 0;
        if (qePFatoiULong(t.text, &word) != 0) return qePFsyntaxError(pixels, t.line);
        // The array follows the pixels actually found, not the size the text announces. Each step
        // asks for twice the room plus 1024, capped at count: for 2000 pixels first 1024, then
        // 2000.
        if (n == room) {
            // The grow function takes a void pointer, so the array travels through this local and
            // is stored back only after success.
            void *array = image->pixels;
            int64_t need = std::min<int64_t>(count, int64_t(room) * 2 + 1024);
            if (qePFgrowArray(&array, &room, need, sizeof word, "allocSFImagePixels", "SFImage"))
                return -5;
            image->pixels = static_cast<uint32_t *>(array);
        }
        image->pixels[n++] = word;
    }
    void *array = image->pixels;
    // A count whose four-byte pixels fit 32 bits is below 2^30, so the cast to int32_t keeps its
    // value.
    qePFfitArray(&array, &room, static_cast<int32_t>(count), sizeof(uint32_t));
    image->pixels = static_cast<uint32_t *>(array);
    return 0;
}

int readImage(const VpFieldRead &read, QeSFImage *image, bool *event) {
    int32_t whc[3] = {};
    // Stops also with status 0 when the value was dropped for an event; the caller looks at event
    // to know that there is no image to hand on.
    if (int status = readSFImageWxHxNC(read, whc, event); status != 0 || *event) return status;
    int64_t count = 0;
    // Checked before anything is stored, so an image that is too large leaves the record empty.
    if (!pixelCount(whc[0], whc[1], &count)) return pixelsTooMany();
    image->width = whc[0];
    image->height = whc[1];
    image->components = whc[2];
    // Without pixels no further token is read, and the next statement stays untouched.
    return count > 0 ? readSFImagePixels(read, count, image) : 0;
}

// ---- SFBitMask ----

// One bit-mask keyword.
struct BitMaskName {
    // Compared before the characters, which keeps BUTTON apart from BUTTON_UP and the comparison
    // inside both texts.
    uint32_t length; // length of the name; 0 ends the table
    char name[20];   // the keyword
    uint32_t value;  // its bits
};
// One table serves several fields, so bits repeat: ALL and NONE are both 0x1. Some names are
// unions of others: KEY 0x3 is KEY_DOWN 0x1 with KEY_UP 0x2, and BUTTON 0x1F8 is BUTTON_UP 0xA8
// with BUTTON_DOWN 0x150. The entry of length 0 must stay last, because the search stops there.
constexpr BitMaskName kBitMaskNames[] = {
    {3, "ALL", 0x1},
    {5, "SIDES", 0x2},
    {6, "BOTTOM", 0x8},
    {3, "TOP", 0x4},
    {4, "NONE", 0x1},
    {4, "BOLD", 0x4},
    {6, "ITALIC", 0x8},
    {3, "KEY", 0x3},
    {6, "BUTTON", 0x1F8},
    {9, "BUTTON_UP", 0xA8},
    {11, "BUTTON_DOWN", 0x150},
    {8, "KEY_DOWN", 0x1},
    {6, "KEY_UP", 0x2},
    {9, "COLLISION", 0x4},
    {14, "LEFT_BUTTON_UP", 0x8},
    {16, "LEFT_BUTTON_DOWN", 0x10},
    {16, "MIDDLE_BUTTON_UP", 0x20},
    {18, "MIDDLE_BUTTON_DOWN", 0x40},
    {15, "RIGHT_BUTTON_UP", 0x80},
    {17, "RIGHT_BUTTON_DOWN", 0x100},
    {8, "WORLD_IN", 0x200},
    {9, "WORLD_OUT", 0x400},
    {13, "CREATE_NOTIFY", 0x800},
    {13, "DELETE_NOTIFY", 0x1000},
    {8, "TIME_OUT", 0x2000},
    {5, "FRAME", 0x4000},
    {4, "DRAG", 0x8000},
    {4, "PICK", 0x10000},
    {4, "GRAB", 0x20000},
    {7, "RELEASE", 0x40000},
    {12, "CREATE_WORLD", 0x80000},
    {13, "APPL_SPECIFIC", 0x100000},
    {6, "MYSELF", 0x200000},
    {13, "SET_ATTRIBUTE", 0x400000},
    {12, "IDLE_WARNING", 0x800000},
    {10, "DISCONNECT", 0x1000000},
    {12, "DELETE_WORLD", 0x2000000},
    {0, "", 0},
};

uint32_t str2QeSFBitMask(const char *text, uint32_t length, uint32_t line) {
    for (const BitMaskName *r = kBitMaskNames; r->length; ++r)
        if (r->length == length && std::memcmp(r->name, text, length) == 0) return r->value;
    // An unknown keyword is reported but does not fail the field: it adds no bits, and reading
    // goes on.
    qePFprintError2("str2QeSFBitMask", "Line %lu: Invalid SFBitMask value '%s'.",
                    static_cast<unsigned long>(line), text);
    return 0;
}

// Takes one bare keyword, or ORs together all keywords up to the closing parenthesis: SIDES and
// TOP in parentheses give 0x2 | 0x4 = 0x6. Other tokens between them are skipped, except braces,
// which are refused.
int readBitMask(const VpFieldRead &read, QeSFBitMask *value) {
    bool parenthesis = false;
    for (;;) {
        VpToken t = qePFnextToken();
        if (t.code == qePElexCHR) {
            *value |= str2QeSFBitMask(t.text, t.length, t.line);
            if (!parenthesis) return 0;
        } else if (t.code == qePElexOB3) {
            parenthesis = true;
        } else if (t.code == qePElexCB3) {
            return 0;
        } else if (t.code == qePElexEOF || t.code == qePElexNone) {
            // Ends with a bare -1; no message is printed at this point.
            return -1;
        } else if (endsAnyValue(t.code)) {
            return refuseAlways(read, t);
        }
    }
}

// ---- SFEnum ----

int readEnum(const VpFieldRead &read, const char **text) {
    // Skips anything before the first word, but stops at a brace so that the search cannot leave
    // the node.
    for (;;) {
        VpToken t = qePFnextToken();
        if (t.code == qePElexCHR) {
            *text = t.text;
            return 0;
        }
        if (t.code == qePElexEOF || t.code == qePElexNone) return -1;
        if (endsAnyValue(t.code)) return refuseAlways(read, t);
    }
}

// ---- SFMatrix ----

int readMatrix(const VpFieldRead &read, QeSFMatrix *m) {
    // Takes exactly 16 numbers. Brackets and commas are skipped wherever they stand, so they are
    // optional and need not match; a closing bracket after the last number is not read here.
    for (int i = 0; i < 16;) {
        VpToken t = qePFnextToken();
        if (isNumber(t.code)) {
            // A number that cannot be converted fails without a message of its own.
            if (qePFatoiFloat(t.text, &m->m[i]) != 0) return -1;
            ++i;
        } else if (t.code == qePElexEOF || t.code == qePElexNone) {
            return -1;
        } else if (t.code != qePElexCMA && t.code != qePElexOB2 && t.code != qePElexCB2) {
            // Only separators may stand between the numbers: skipping more
            // would run past the node's end into the statements after it.
            return refuseAlways(read, t);
        }
    }
    return 0;
}

QeSFMatrix identity() {
    QeSFMatrix m{};
    // Elements 0, 5, 10 and 15 are the diagonal of four rows of four. This is the value an
    // EXTERNPROTO declaration hands on, since no numbers are read for it.
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

} // namespace

int qePFreadSFString(VpNodeList *node, VpFieldList *field) {
    VpFieldRead read{node, field, "qePFreadSFString"};
    char *text = nullptr;
    if (!qePFisExternProtoNode(node)) {
        int status = readStringToken(read, &text);
        // A dropped event value ends here with 0, and nothing is handed on.
        if (status != 0) return finish(status);
    }
    bool taken = false;
    int status = qePFhandOnValue(read, text, true, &taken);
    // taken tells whether the text has found a new owner; if not, it is still this function's to
    // free, whatever the status.
    if (!taken) qeFree(text);
    return status;
}

int qePFreadMFString(VpNodeList *node, VpFieldList *field) {
    VpFieldRead read{node, field, "qePFreadMFString"};
    // Returns before any token is read: the event kind gives only a verbose message and status 0.
    if (qePFisEventKind(field)) {
        qePFprintVerboseMessage(read.function, 227, field->line, qePFreadNodeName(node),
                                field->name ? field->name : "", qePFeventKindWord(field));
        return 0;
    }
    VpMFBuild<QeMFString> b;
    int status = readsMFString(node, field) ? readStrings(read, b) : 0;
    bool taken = false;
    if (status == 0) {
        // Trims the spare room left from growing before the list is handed on.
        qePFfitMF(b);
        status = qePFhandOnValue(read, &b.value, true, &taken);
    }
    // Also reached after a failed read, where it frees the strings collected so far.
    if (!taken) qeGFclearMFString(&b.value);
    return status;
}

int qePFreadSFImage(VpNodeList *node, VpFieldList *field) {
    VpFieldRead read{node, field, "qePFreadSFImage"};
    QeSFImage image{};
    image.flag = 1;
    bool event = false;
    int status = qePFisExternProtoNode(node) ? 0 : readImage(read, &image, &event);
    bool taken = false;
    // Skipped for a dropped event as well as for a failure; in both cases the image is cleared
    // below.
    if (status == 0 && !event) status = qePFhandOnValue(read, &image, true, &taken);
    if (!taken) qeGFclearSFImage(&image);
    return status;
}

int qePFreadSFEnum(VpNodeList *node, VpFieldList *field) {
    VpFieldRead read{node, field, "qePFreadSFEnum"};
    const char *text = nullptr;
    if (!qePFisExternProtoNode(node))
        if (int status = readEnum(read, &text); status != 0) return status;
    bool taken = false;
    // The text is not a copy made here, so unlike the string reader there is nothing to free and
    // taken is not looked at.
    return qePFhandOnValue(read, const_cast<char *>(text), false, &taken);
}

int qePFreadSFBitMask(VpNodeList *node, VpFieldList *field) {
    VpFieldRead read{node, field, "qePFreadSFBitMask"};
    QeSFBitMask value = 0;
    if (!qePFisExternProtoNode(node))
        if (int status = readBitMask(read, &value); status != 0) return status;
    bool taken = false;
    return qePFhandOnValue(read, &value, false, &taken);
}

int qePFreadSFMatrix(VpNodeList *node, VpFieldList *field) {
    VpFieldRead read{node, field, "qePFreadSFMatrix"};
    // Starts as the identity and is overwritten number by number; a read that fails part way is
    // never handed on.
    QeSFMatrix m = identity();
    if (!qePFisExternProtoNode(node))
        if (int status = readMatrix(read, &m); status != 0) return status;
    bool taken = false;
    return qePFhandOnValue(read, &m, false, &taken);
}

// Makes a zero-terminated copy of length bytes, which the caller frees with qePFfreeSFString. *out
// is null after a failure, which returns -5.
int qePFnewSFString(const char *text, uint32_t length, uint32_t line, char **out) {
    *out = nullptr;
    // Widened before the 1 is added, so the largest 32-bit length does not wrap round to 0.
    char *copy = static_cast<char *>(qeMalloc(size_t(length) + 1));
    if (!copy) {
        qePFprintError2("qePFnewSFString", "Line %lu: Can not allocate memory for string.",
                        static_cast<unsigned long>(line));
        return -5;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    *out = copy;
    return 0;
}

void qePFfreeSFString(char *text) {
    qeFree(text);
}

// Unpacks each pixel word into one byte per component. The caller owns the new array of width *
// height * components bytes; *out stays null on failure and for an image without pixels.
int qePFconvSFImage(const QeSFImage *image, uint8_t **out) {
    *out = nullptr;
    int64_t count = 0;
    int components = image->components;
    // Nothing to convert is no failure: the status is 0 and *out is null, so callers must test the
    // pointer too.
    if (!image->pixels || image->width < 1 || image->height < 1 || components < 1) return 0;
    // At most four components fit one 32-bit word. This bound also keeps the shift below at 24 or
    // less and the byte count within what pixelCount has checked.
    if (components > 4 || !pixelCount(image->width, image->height, &count)) {
        qePFprintError2("qePFconvSFImage", "Can not allocate memory for SFImage.");
        return -5;
    }
    auto *bytes = static_cast<uint8_t *>(qeMalloc(static_cast<size_t>(count) * components));
    if (!bytes) {
        qePFprintError2("qePFconvSFImage", "Can not allocate memory for SFImage.");
        return -5;
    }
    uint8_t *b = bytes;
    // The highest component comes first: with three components 0xFF8040 becomes FF, 80, 40, and
    // with one component only the low byte is taken.
    for (int64_t p = 0; p < count; ++p)
        for (int c = components - 1; c >= 0; --c)
            *b++ = static_cast<uint8_t>(image->pixels[p] >> (8 * c));
    *out = bytes;
    return 0;
}

QeSFImage *qePFcopySFImage(const QeSFImage *image) {
    QeSFImage *copy = qeNew<QeSFImage>();
    if (!copy) {
        qePFprintError("qePFcopySFImage", "cannot allocate memory for %s.", "QeSFImage");
        return nullptr;
    }
    copy->width = image->width;
    copy->height = image->height;
    copy->components = image->components;
    // The pointer is copied and not the array, so both images share the same pixels. The flag
    // member is not carried over.
    copy->pixels = image->pixels;
    return copy;
}

char *qePFcopySFEnum(const char *text) {
    char *copy = text ? qeStrdup(text) : nullptr;
    // A null text ends here as well, with the same message and null result as a failed allocation.
    if (!copy) qePFprintError2("qePFcopySFEnum", "Can not allocate memory for QeSFEnum.");
    return copy;
}
