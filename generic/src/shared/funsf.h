// funsf.h: single-valued field values (SF values): the record of every SF
// type, their element arrays and the few operations on them.
//
// The arrays made here are also the element stores of the MF values.
#pragma once

#include <cstdint>

struct QeDictionaryEntry;

typedef uint32_t QeSFBool;   // 0 false, 1 true
typedef float QeSFFloat;     // a float
typedef int32_t QeSFInt32;   // a signed 32-bit number
typedef void *QeSFNode;      // a node record, not owned by the value
typedef char *QeSFString;    // a zero-terminated text, owned by whoever holds the value
typedef double QeSFTime;     // seconds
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
