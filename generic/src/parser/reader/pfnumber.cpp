// pfnumber.cpp: the boolean and numeric field readers, generated from a few
// templates that differ by element type and converter.
#include "pfnumber.h"

#include "funmf.h"
#include "pfkeyword.h"
#include "pflex.h"
#include "pfread.h"
#include "pfutil.h"
#include "qealloc.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

namespace {

bool isInteger(unsigned code) {
    return code == qePElexDEC || code == qePElexHEX;
}
bool isNumber(unsigned code) {
    return code == qePElexDEC || code == qePElexHEX || code == qePElexFLT;
}
bool isName(unsigned code) {
    return code == qePElexCHR;
}
bool isBoolToken(unsigned code) {
    return code == qePElexDEC || code == qePElexCHR;
}
bool isBrace(unsigned code) {
    return code == qePElexOB1 || code == qePElexCB1;
}

int toBool(const char *text, QeSFBool *value) {
    int code = 0;
    int status = qePFstr2SFBool(text, &code);
    *value = static_cast<QeSFBool>(code);
    return status;
}

// The reader's status once the value is done with: a dropped value is no
// failure.
int finish(int status) {
    return status == qePFvalueDropped ? 0 : status;
}

// A token no reader of this kind takes, and that always fails the value.
int refuseAlways(const VpFieldRead &read, const VpToken &t) {
    qePFpushBack(t);
    return qePFsyntaxError(read, t.line);
}

// The punctuation of an MF value: '[' opens the list (a second one is a
// syntax error), ']' closes it, a comma is skipped, and the end of input fails
// the value. 1 when t was such a token and is taken, 0 when it is none, else
// the reader's failure status.
int listPunctuation(const VpFieldRead &read, const VpToken &t, bool &bracket) {
    switch (t.code) {
    case qePElexOB2:
        if (bracket) return qePFsyntaxError(read, t.line);
        bracket = true;
        return 1;
    case qePElexCB2:
        bracket = false;
        return 1;
    case qePElexCMA:
        return 1;
    case qePElexEOF:
        return qePFendOfInput(read);
    default:
        return 0;
    }
}

// ---- the value as the file writes it ----

// The single value being read, as written, while it is handed on to its node.
struct WrittenValue {
    char text[96]; // its tokens joined by single blanks
    size_t length; // bytes of text
    bool whole;    // every token fitted
    bool handing;  // the value is being handed on now
};
thread_local WrittenValue tWritten{};

// Collects the tokens of one value and hands the value on with them.
struct Written {
    Written() {
        tWritten.length = 0;
        tWritten.whole = true;
    }
    void add(const VpToken &t) {
        const size_t blank = tWritten.length ? 1 : 0;
        if (tWritten.length + blank + t.length >= sizeof tWritten.text) {
            tWritten.whole = false;
            return;
        }
        if (blank) tWritten.text[tWritten.length++] = ' ';
        std::memcpy(tWritten.text + tWritten.length, t.text, t.length);
        tWritten.length += t.length;
    }
    int handOn(const VpFieldRead &read, void *value) {
        tWritten.text[tWritten.length] = '\0';
        tWritten.handing = true;
        bool taken = false;
        const int status = qePFhandOnValue(read, value, true, &taken);
        tWritten.handing = false;
        return status;
    }
};

// ---- single numbers ----

// How a single-number reader takes its token.
template <class V> struct SingleKind {
    const char *function;              // the reader's name
    bool (*accepts)(unsigned code);    // the tokens that carry the value
    int (*convert)(const char *, V *); // their converter, 0 or -1
    bool failureEndsValue;             // a failed conversion is a token that ends the value
};

template <class V> int readSingle(VpNodeList *node, VpFieldList *field, const SingleKind<V> &k) {
    VpFieldRead read{node, field, k.function};
    V value{};
    Written written;
    while (!qePFisExternProtoNode(node)) {
        VpToken t = qePFnextToken();
        if (t.code == qePElexCMA) continue;
        if (t.code == qePElexEOF) return qePFendOfInput(read);
        if (!k.accepts(t.code)) return finish(qePFrefuseToken(read, t));
        if (k.convert(t.text, &value) == 0) {
            written.add(t);
            break;
        }
        if (k.failureEndsValue) return finish(qePFrefuseToken(read, t));
        return qePFsyntaxError(read, t.line);
    }
    return written.handOn(read, &value);
}

const SingleKind<QeSFBool> kSFBool{"qePFreadSFBool", isName, toBool, true};
const SingleKind<QeSFInt32> kSFInt32{"qePFreadSFInt32", isInteger, qePFatoiInt32, false};
const SingleKind<QeSFFloat> kSFFloat{"qePFreadSFFloat", isNumber, qePFatoiFloat, false};
const SingleKind<QeSFTime> kSFTime{"qePFreadSFTime", isNumber, qePFatoiTime, false};

// ---- vectors ----

// A vector type: its record is K floats.
template <class E> struct VectorKind {
    const char *function; // the reader's name
    const char *typeName; // "SFColor" ...; named in message 222
};
template <class E> constexpr int kComponents = sizeof(E) / sizeof(float);

template <class E> int readVector(VpNodeList *node, VpFieldList *field, const VectorKind<E> &k) {
    VpFieldRead read{node, field, k.function};
    float c[kComponents<E>] = {};
    Written written;
    for (int i = 0; i < kComponents<E> && !qePFisExternProtoNode(node);) {
        VpToken t = qePFnextToken();
        if (isNumber(t.code)) {
            if (qePFatoiFloat(t.text, &c[i]) != 0) return qePFsyntaxError(read, t.line);
            written.add(t);
            ++i;
        } else if (t.code == qePElexEOF) {
            return qePFendOfInput(read);
        } else if (t.code != qePElexCMA) {
            if (qePFisEventKind(field)) return finish(qePFrefuseToken(read, t));
            qePFpushBack(t);
            return qePFelementError(read, k.typeName);
        }
    }
    E value;
    static_assert(sizeof value == sizeof c);
    std::memcpy(&value, c, sizeof value);
    return written.handOn(read, &value);
}

const VectorKind<QeSFColor> kSFColor{"qePFreadSFColor", "SFColor"};
const VectorKind<QeSFVec2f> kSFVec2f{"qePFreadSFVec2f", "SFVec2f"};
const VectorKind<QeSFVec3f> kSFVec3f{"qePFreadSFVec3f", "SFVec3f"};
const VectorKind<QeSFRotation> kSFRotation{"qePFreadSFRotation", "SFRotation"};

// ---- buffered MF values ----

// What a buffered MF reader needs to know of its type.
struct BufferedKind {
    const char *function;    // the reader's name
    const char *allocName;   // the append's name in its message
    const char *typeName;    // "QeMFFloat" ...
    const char *elementName; // "SFVec3f" ...; named in message 222
};

// Reads one element whose first token is t. Numbers of one component convert
// directly (a failure has the converter's message only); vectors read their
// further components here.
int readElement(const VpFieldRead &, const BufferedKind &, const VpToken &t, QeSFInt32 *e) {
    return qePFatoiInt32(t.text, e);
}
int readElement(const VpFieldRead &, const BufferedKind &, const VpToken &t, QeSFFloat *e) {
    return qePFatoiFloat(t.text, e);
}
template <class E>
int readElement(const VpFieldRead &read, const BufferedKind &k, const VpToken &first, E *e) {
    float c[kComponents<E>] = {};
    if (qePFatoiFloat(first.text, &c[0]) != 0) return qePFsyntaxError(read, first.line);
    for (int i = 1; i < kComponents<E>;) {
        VpToken t = qePFnextToken();
        if (isNumber(t.code)) {
            if (qePFatoiFloat(t.text, &c[i]) != 0) return -1;
            ++i;
        } else if (t.code == qePElexEOF) {
            return qePFendOfInput(read);
        } else if (t.code != qePElexCMA) {
            qePFpushBack(t);
            return qePFelementError(read, k.elementName);
        }
    }
    std::memcpy(e, c, sizeof *e);
    return 0;
}

template <class MF> bool startsElement(unsigned code) {
    return std::is_same_v<MF, QeMFInt32> ? isInteger(code) : isNumber(code);
}

// Reads the plain elements that follow straight from the scanner's buffer, at
// most max; the count read. What they do not take is read token by token.
int scanPlain(QeSFInt32 *out, int max) {
    return qePFyyscanInt32s(out, max);
}
template <class E> int scanPlain(E *out, int max) {
    static_assert(std::is_standard_layout_v<E> && sizeof(E) == kComponents<E> * sizeof(float));
    return qePFyyscanFloats(reinterpret_cast<float *>(out), kComponents<E>, max);
}

// A list that has grown past a megabyte, with a megabyte or more of text
// still to come, gets room at once for as many more elements as that text
// could hold (every number a digit and a separator), up to a bound: the room
// is only reserved, and its pages are touched as the elements come, where
// growing it step by step touched and copied as much again. The list is cut
// to its count once read. The many short lists of a large file never ask
// (a mapping of their own would cost each more to give back than to fill),
// and a list asks once. The room is never less than the heap hands out
// from its own pages, which it would clear whole: it is a mapping of its
// own, untouched.
constexpr uint64_t kReserveAfter = uint64_t(1) << 20;   // bytes of list and of text
constexpr uint64_t kLeastReserved = uint64_t(32) << 20; // bytes of room at least
constexpr uint64_t kMostReserved = uint64_t(256) << 20; // bytes of room at most

template <class MF> void reserveFromText(VpMFBuild<MF> &b) {
    using E = typename MF::Element;
    const uint64_t count = uint64_t(b.value.count);
    if (b.reserved || count * sizeof(E) < kReserveAfter) return;
    b.reserved = true;
    const uint64_t remaining = qePFyyremaining();
    if (remaining < kReserveAfter) return;
    constexpr uint64_t kLeastText =
        2 * uint64_t(std::is_same_v<MF, QeMFInt32> ? 1 : kComponents<E>);
    const uint64_t room = std::min<uint64_t>(
        {std::max(count + remaining / kLeastText, kLeastReserved / sizeof(E) + 1),
         kMostReserved / sizeof(E), INT32_MAX});
    if (room <= uint64_t(b.room)) return;
    if (void *values = qeTryReserve(room * sizeof(E))) {
        std::memcpy(values, b.value.values, count * sizeof(E));
        qeFree(b.value.values);
        b.value.values = static_cast<E *>(values);
        b.room = static_cast<int32_t>(room);
    }
}

// Reads the elements into b: one, or a bracketed list.
template <class MF>
int readBufferedElements(const VpFieldRead &read, const BufferedKind &k, VpMFBuild<MF> &b) {
    using E = typename MF::Element;
    constexpr int kBuffer = 3600 / sizeof(E); // elements collected between appends
    E buffer[kBuffer];
    int used = 0;
    bool bracket = false;
    do {
        // Inside a list the plain elements come straight from the buffer; the
        // tokens read what they stop at.
        if (bracket) used += scanPlain(&buffer[used], kBuffer - used);
        if (used < kBuffer) {
            VpToken t = qePFnextToken();
            if (startsElement<MF>(t.code)) {
                if (int status = readElement(read, k, t, &buffer[used]); status != 0) return status;
                ++used;
            } else if (int step = listPunctuation(read, t, bracket); step <= 0) {
                return step < 0 ? step : qePFrefuseToken(read, t);
            }
        }
        if (used == kBuffer) {
            reserveFromText(b);
            if (int status = qePFappendMF(b, buffer, used, k.allocName, k.typeName)) return status;
            used = 0;
        }
    } while (bracket);
    return used ? qePFappendMF(b, buffer, used, k.allocName, k.typeName) : 0;
}

template <class MF>
int handOnMF(const VpFieldRead &read, VpMFBuild<MF> &b, int status, void (*clear)(MF *),
             bool askEvent) {
    bool taken = false;
    if (status == 0) {
        qePFfitMF(b);
        status = qePFhandOnValue(read, &b.value, askEvent, &taken);
    }
    if (!taken) clear(&b.value);
    return finish(status);
}

template <class MF>
int readBuffered(VpNodeList *node, VpFieldList *field, const BufferedKind &k, void (*clear)(MF *)) {
    VpFieldRead read{node, field, k.function};
    VpMFBuild<MF> b;
    int status = qePFisExternProtoNode(node) ? 0 : readBufferedElements(read, k, b);
    return handOnMF(read, b, status, clear, true);
}

const BufferedKind kMFInt32{"qePFreadMFInt32", "allocMFInt32", "QeMFInt32", "SFInt32"};
const BufferedKind kMFFloat{"qePFreadMFFloat", "allocMFFloat", "QeMFFloat", "SFFloat"};
const BufferedKind kMFColor{"qePFreadMFColor", "allocMFColor", "QeMFColor", "SFColor"};
const BufferedKind kMFVec2f{"qePFreadMFVec2f", "allocMFVec2f", "QeMFVec2f", "SFVec2f"};
const BufferedKind kMFVec3f{"qePFreadMFVec3f", "allocMFVec3f", "QeMFVec3f", "SFVec3f"};

// ---- element-by-element MF values ----

int readBoolElements(const VpFieldRead &read, VpMFBuild<QeMFBool> &b) {
    bool bracket = false;
    do {
        VpToken t = qePFnextToken();
        if (isBoolToken(t.code)) {
            QeSFBool value = 0;
            if (toBool(t.text, &value) != 0) return -1;
            if (int status = qePFappendMF(b, &value, 1, "allocMFBool", "QeMFBool")) return status;
        } else if (int step = listPunctuation(read, t, bracket); step <= 0) {
            return step < 0 ? step : refuseAlways(read, t);
        }
    } while (bracket);
    return 0;
}

// The tokens MFTime and MFRotation do not take: a stray token inside the
// list is skipped, but a brace belongs to the node around the value and ends
// it as an error; the end of input and a failed scanner end it silently.
int strayToken(const VpFieldRead &read, const VpToken &t, bool *skip) {
    *skip = false;
    if (t.code == qePElexEOF || t.code == qePElexNone) return -1;
    if (isBrace(t.code)) return refuseAlways(read, t);
    *skip = true;
    return 0;
}

int readTimeElements(const VpFieldRead &read, VpMFBuild<QeMFTime> &b) {
    bool bracket = false;
    for (;;) {
        VpToken t = qePFnextToken();
        if (isNumber(t.code)) {
            QeSFTime value = 0;
            if (qePFatoiTime(t.text, &value) != 0) return -1;
            if (int status = qePFappendMF(b, &value, 1, "allocMFTime", "QeMFTime")) return status;
            if (!bracket) return 0;
        } else if (t.code == qePElexOB2) {
            bracket = true;
        } else if (t.code == qePElexCB2) {
            return 0;
        } else if (t.code != qePElexCMA) {
            bool skip = false;
            if (int status = strayToken(read, t, &skip); !skip) return status;
        }
    }
}

int readRotationElements(const VpFieldRead &read, VpMFBuild<QeMFRotation> &b) {
    bool bracket = false;
    float c[4] = {};
    int have = 0; // components of the rotation being read
    auto complete = [&]() {
        QeSFRotation r{c[0], c[1], c[2], c[3]};
        c[0] = c[1] = c[2] = c[3] = 0;
        have = 0;
        return qePFappendMF(b, &r, 1, "allocMFRotation", "QeMFRotation");
    };
    for (;;) {
        VpToken t = qePFnextToken();
        bool completed = false;
        if (isNumber(t.code)) {
            if (qePFatoiFloat(t.text, &c[have]) != 0) return -1;
            completed = ++have == 4;
        } else if (t.code == qePElexCMA) {
            completed = have > 0;
        } else if (t.code == qePElexOB2) {
            bracket = true;
        } else if (t.code == qePElexCB2) {
            return 0; // a rotation still pending is dropped
        } else {
            bool skip = false;
            if (int status = strayToken(read, t, &skip); !skip) return status;
        }
        if (completed) {
            if (int status = complete()) return status;
            if (!bracket) return 0;
        }
    }
}

// An element-by-element reader: what it reads, and the clear of its value.
template <class MF>
int readElementwise(VpNodeList *node, VpFieldList *field, const char *function,
                    int (*elements)(const VpFieldRead &, VpMFBuild<MF> &), void (*clear)(MF *)) {
    VpFieldRead read{node, field, function};
    VpMFBuild<MF> b;
    // An EXTERNPROTO interface has no values: reading on would take the
    // declarations that follow for the value.
    int status = qePFisExternProtoNode(node) ? 0 : elements(read, b);
    return handOnMF(read, b, status, clear, false);
}

} // namespace

int qePFreadSFBool(VpNodeList *node, VpFieldList *field) {
    return readSingle(node, field, kSFBool);
}
int qePFreadSFInt32(VpNodeList *node, VpFieldList *field) {
    return readSingle(node, field, kSFInt32);
}
int qePFreadSFFloat(VpNodeList *node, VpFieldList *field) {
    return readSingle(node, field, kSFFloat);
}
int qePFreadSFTime(VpNodeList *node, VpFieldList *field) {
    return readSingle(node, field, kSFTime);
}

int qePFreadSFColor(VpNodeList *node, VpFieldList *field) {
    return readVector(node, field, kSFColor);
}
int qePFreadSFVec2f(VpNodeList *node, VpFieldList *field) {
    return readVector(node, field, kSFVec2f);
}
int qePFreadSFVec3f(VpNodeList *node, VpFieldList *field) {
    return readVector(node, field, kSFVec3f);
}
int qePFreadSFRotation(VpNodeList *node, VpFieldList *field) {
    return readVector(node, field, kSFRotation);
}

int qePFreadMFInt32(VpNodeList *node, VpFieldList *field) {
    return readBuffered<QeMFInt32>(node, field, kMFInt32, qeGFclearMFInt32);
}
int qePFreadMFFloat(VpNodeList *node, VpFieldList *field) {
    return readBuffered<QeMFFloat>(node, field, kMFFloat, qeGFclearMFFloat);
}
int qePFreadMFColor(VpNodeList *node, VpFieldList *field) {
    return readBuffered<QeMFColor>(node, field, kMFColor, qeGFclearMFColor);
}
int qePFreadMFVec2f(VpNodeList *node, VpFieldList *field) {
    return readBuffered<QeMFVec2f>(node, field, kMFVec2f, qeGFclearMFVec2f);
}
int qePFreadMFVec3f(VpNodeList *node, VpFieldList *field) {
    return readBuffered<QeMFVec3f>(node, field, kMFVec3f, qeGFclearMFVec3f);
}

int qePFreadMFBool(VpNodeList *node, VpFieldList *field) {
    return readElementwise<QeMFBool>(node, field, "qePFreadMFBool", readBoolElements,
                                     qeGFclearMFBool);
}
int qePFreadMFTime(VpNodeList *node, VpFieldList *field) {
    return readElementwise<QeMFTime>(node, field, "qePFreadMFTime", readTimeElements,
                                     qeGFclearMFTime);
}
int qePFreadMFRotation(VpNodeList *node, VpFieldList *field) {
    return readElementwise<QeMFRotation>(node, field, "qePFreadMFRotation", readRotationElements,
                                         qeGFclearMFRotation);
}

const char *qePFwrittenValue() {
    return tWritten.handing && tWritten.whole ? tWritten.text : nullptr;
}
