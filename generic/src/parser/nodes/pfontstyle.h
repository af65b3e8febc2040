// pfontstyle.h: the FontStyle node module of both dialects. In VRML 2.0 a
// FontStyle stands in a Text's fontStyle field, gets its world record and is
// the current FontStyle while that Text is built; in VRML 1.0 it is the
// current FontStyle of the state for the AsciiText nodes that follow. The
// font part of a text leaf is filled from the current FontStyle.
#pragma once

#include "funmf.h"
#include "pfclass.h"
#include "pfinterface.h"

#include <cstdint>

struct QeFontStyle;
struct QeMwFontStyle;
struct QeObj;

// Defaults by the dialect of the node read: VRML 2.0 / VRML 1.0.
struct VpFontStyle {
    uint32_t family;      // 0 SERIF, 1 SANS, 2 TYPEWRITER; 0 / 0
    uint32_t horizontal;  // SFBool; 1 / 0
    QeMFString justify;   // "BEGIN" / empty
    char *language;       // owned; null / null
    uint32_t leftToRight; // SFBool; 1 / 0
    float size;           // 1.0 / 10.0
    float spacing;        // 1.0 / 0.0
    uint32_t style;       // bits: 1 PLAIN, 4 BOLD, 8 ITALIC; 1 / 1
    uint32_t topToBottom; // SFBool; 1 / 0
    VpMFIS isList;        // IS mappings
};

extern const VpNodeClass qePFnodeClassFontStyle;

// The element kind of the current FontStyle.
constexpr int kQePFfontStyleElement = 6;

// The VRML 2.0 traverse: the context check, the world record, the push.
int qePFtrvFontStyleMw(VpNodeList *node);
// Copies the current FontStyle into a text leaf's font part: size, family
// and style in both dialects, the rest for VRML 2.0 (dialect 1). 0 (also
// without a current FontStyle), -5 out of memory, -1 for another dialect.
int qePFsetQeFontStyle(QeFontStyle *font, int dialect);
// Attaches the current FontStyle's record to a text object; 0 without one.
int qePFattachFontStyleToShape(QeObj *obj);
// The record's fields from the parse record and back (the property table).
int setFontStyleVp2Qe(QeMwFontStyle *record, VpNodeList *node);
int setFontStyleQe2Vp(VpNodeList *node, QeMwFontStyle *record);
// The index of the first name of a family list the browser knows, told of
// nothing; 0 when it knows none.
int qePFpickFamily(const QeMFString *names);
// Lets the world's FontStyle records turn their keywords into the font
// part's codes.
void qePFregisterFontKeywords();
