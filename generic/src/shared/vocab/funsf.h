// funsf.h: single-valued field values (SF values): the record of every SF
// type, their element arrays and the few operations on them.
//
// The arrays made here are also the element stores of the MF values.
#pragma once

#include <cstddef>
#include <cstdint>

struct QeDictionaryEntry;

typedef uint32_t QeSFBool;    // 0 false, 1 true
typedef float QeSFFloat;      // a float
typedef int32_t QeSFInt32;    // a signed 32-bit number
typedef void *QeSFNode;       // a node record, not owned by the value
typedef char *QeSFString;     // a zero-terminated text, owned by whoever holds the value
typedef double QeSFTime;      // seconds
typedef uint32_t QeSFBitMask; // a bit set
// The entry of the word in the global word dictionary, null for none.
typedef const QeDictionaryEntry *QeSFEnum;

struct QeSFColor {
    float r, g, b; // components 0..1
};

struct QeSFVec2f {
    float x, y; // components
};

struct QeSFVec3f {
    float x, y, z; // components
};

struct QeSFRotation {
    float x, y, z; // axis
    float angle;   // radians
};

struct QeSFImage {
    int32_t width;      // pixels a row
    int32_t height;     // rows
    int32_t components; // 1 grey, 2 grey-alpha, 3 RGB, 4 RGBA
    uint32_t *pixels;   // width x height words, first component most significant; owned
    uint32_t flag;      // 1 once initialised, copied with the record
    uint32_t second;    // a second word, copied with the record
};

struct QeSFMatrix {
    float m[16]; // a 4 x 4 matrix, row after row
};

// ---- element arrays ----
//
// qeGFnewSF<Type> (n): a zeroed array of n elements from qeMalloc; null without
// a message when n < 1; null with the warning "<function>: cannot allocate
// memory for QeSF<Type>." when memory runs out. qeGFdeleteSF<Type> (p) frees
// the array; null is ignored. qeGFdeleteSFImage also frees the pixels (below).
// The table of element types that have such a pair:
#define QE_SF_ARRAY_TYPES(X)                                                                       \
    X(BitMask)                                                                                     \
    X(Bool)                                                                                        \
    X(Color)                                                                                       \
    X(Float)                                                                                       \
    X(Int32)                                                                                       \
    X(Rotation)                                                                                    \
    X(Time)                                                                                        \
    X(Vec2f)                                                                                       \
    X(Vec3f)                                                                                       \
    X(Image)                                                                                       \
    X(Enum)                                                                                        \
    X(Matrix)                                                                                      \
    X(Node)

#define QE_SF_DECLARE_NEW(T) QeSF##T *qeGFnewSF##T(int n);
QE_SF_ARRAY_TYPES(QE_SF_DECLARE_NEW)
#undef QE_SF_DECLARE_NEW
#define QE_SF_DECLARE_DELETE(T) void qeGFdeleteSF##T(QeSF##T *p);
QE_SF_ARRAY_TYPES(QE_SF_DECLARE_DELETE)
#undef QE_SF_DECLARE_DELETE

// ---- record setters (each ignores a null record) ----

void qeGFinitSFColor(QeSFColor *p, float r, float g, float b);
void qeGFinitSFVec2f(QeSFVec2f *p, float x, float y);
void qeGFinitSFVec3f(QeSFVec3f *p, float x, float y, float z);
void qeGFinitSFRotation(QeSFRotation *p, float x, float y, float z, float angle);
// Stores the four values, flag 1 and second word 0; the pixel array passes to
// the record.
void qeGFinitSFImage(QeSFImage *p, int32_t width, int32_t height, int32_t components,
                     uint32_t *pixels);
// The global dictionary's entry of word (added when new); null for a null word
// and, after the warning "qeGFinitSFEnum : fail to register enum word.", when
// the word cannot be registered.
void qeGFinitSFEnum(QeSFEnum *p, const char *word);
// All 16 floats 0 (not the identity).
void qeGFinitSFMatrix(QeSFMatrix *p);

// ---- SFImage ----

// The most pixels an image may have (a 16384 x 16384 image): more is taken for
// a broken size rather than tried and left to fail as a fatal out-of-memory.
enum : int64_t { QE_SFIMAGE_MAX_PIXELS = int64_t(1) << 28 };

// Pixel count of a width x height image, computed in 64 bits: 0 and *count; -1
// with the warning "<caller> : invalid image size W x H." for a negative size
// or "<caller> : image size W x H is too large." beyond QE_SFIMAGE_MAX_PIXELS.
int qeGFgetSFImagePixelCount(const char *caller, int32_t width, int32_t height, size_t *count);
// Width, height and components 0; frees the pixels (pointer null); both words 0.
void qeGFclearSFImage(QeSFImage *p);
// Deep copy (both not null). dst's width and height are src's when at least 1,
// else 0; components and both words are copied. When src has pixels and the
// size is at least one pixel, dst gets a new array of width x height words
// (dst's former pixel pointer is replaced, not freed: dst is expected to hold
// none, e.g. a shallow copy of src). 0; -1 with "qeGFcopyMFImage : can not
// allocate memory." when the array cannot be had; -1 when src has pixels and a
// negative or too large size (dst then has size 0 x 0 and no pixels).
int qeGFcopySFImage(QeSFImage *dst, const QeSFImage *src);
