// mwfont.h: the FontStyle record (node type 43) and the fields of Text
// objects (node type 69).
//
// A Text node becomes an object whose first leaf is an AsciiText leaf; the
// leaf's font part is what the renderer draws the text with. Its FontStyle is
// a record on the attribute-node frame (mwattr.h), attached to the object's
// FontStyle slot and owned by the world's FontStyle list; a DEF'd FontStyle
// used by several Text nodes has all of them as owners. A field change is
// copied into the font part of every owner's leaf, and an owner already drawn
// has its renderer part rebuilt.
//
// The font part keeps the family and the style as codes of the reader's
// keyword converters, which the reader installs here (the core cannot call
// the reader); until it does, those codes stay as they are.
#pragma once

#include "funmf.h"
#include "mwattr.h"

#include <cstdint>

struct QeMwFontStyle {
    QeMwAttrNode base;   // attribute-node base, node type 43
    char *family;        // owned text; "SERIF"
    int32_t horizontal;  // SFBool; 1
    QeMFString justify;  // justify keywords; one entry "BEGIN"
    char *language;      // owned text; ""
    int32_t leftToRight; // SFBool; 1
    float size;          // SFFloat; 1.0
    float spacing;       // SFFloat; 1.0
    char *style;         // owned text; "PLAIN"
    int32_t topToBottom; // SFBool; 1
};

// New (null after "%s : can not allocate memory.", or when init fails) and
// init: the defaults above; 0, or -5 when a default text cannot be made (what
// was made is freed again).
QeMwFontStyle *qeGFnewQeMwFontStyle();
int qeGFinitQeMwFontStyle(QeMwFontStyle *node);

// The common operations (mwattr.h); the slot is the object's FontStyle slot,
// the list the world's FontStyle list. Copies make their own texts and
// justify, shallow copies share them.
//
// Set: family 47, style 126 and language 72 (SFString: the text itself, a
// new copy is stored; -1 when it cannot be made, the old text kept), justify
// 69 (MFString), horizontal 61, leftToRight 73 and topToBottom 134 (SFBool),
// size 113 and spacing 118 (SFFloat). Every owner is then notified
// (notifyTextChangeFontStyle) and the last notification's result is the
// setter's (0 without owners). Another field, or a data type not the field's,
// logs "%s : invalid field kind '%s'" and gives -1 without notifying anyone.
// Get: the text itself for a text field, else a pointer into the record.
QE_ATTR_DECLARE_OPS(FontStyle)
// The field setter the world's field access uses: qeGFsetFontStyleField, and
// the family also as a list of names (MFString, as a PROTO field mapped to it
// with IS may be): the name the reader's picker chooses is set ("SERIF" for
// an empty list, the first name without a picker).
int qeGFsetFontStyleFieldOrList(QeNode *node, int fieldId, int dataType, void *value);

// Brings a Text object's leaf up to date with the FontStyle in its slot: a
// drawn object loses its renderer part first and gets it back after; the
// bounding cube is marked stale; the font part takes size, family and style
// codes (kept when the converter does not know the text, or the style code is
// 0), the three booleans, copies of language and justify, and spacing. 0; -1
// when a copy or the rebuild fails (the part is rebuilt all the same). A
// Text object without an AsciiText leaf or without a FontStyle gives 0.
int notifyTextChangeFontStyle(QeObj *textObj);

// The keyword converters of font families ("SERIF" 0 ...) and style words
// (a bit mask): 0 and the code, or nonzero for an unknown text.
typedef int (*QeFontFamilyConverter)(const char *text, int *code);
typedef int (*QeFontStyleConverter)(const char *text, uint32_t *mask);
// The picker of a family list: the index of the name to draw with (the first
// the reader knows, without a word about the others); names has one or more.
typedef int (*QeFontFamilyPicker)(const QeMFString *names);
// Installs them; null takes one back (its codes then stay as they are; a
// list then gives its first name).
void qeGFsetFontKeywordConverters(QeFontFamilyConverter family, QeFontStyleConverter style,
                                  QeFontFamilyPicker pickFamily);
// The converters in force.
struct QeFontKeywordConverters {
    QeFontFamilyConverter family;  // family words
    QeFontStyleConverter style;    // style words
    QeFontFamilyPicker pickFamily; // family lists
};
QeFontKeywordConverters qeGFfontKeywordConverters();

// The Text object's fields. Set: without a leaf, "%s : 'Text' node has no
// leaf data." and 0. The bounding cube is marked stale. string (125, MFString)
// replaces the leaf's strings; a drawn object loses its renderer part first
// and the text is built again (rwSetAsciiText), whose result is the setter's;
// else 0 (-5 when the strings cannot be copied; they are then empty).
// fontStyle, length and maxExtent log "%s : changing '%s' is not implemented
// yet." and give -1; another field (or string with another data type) logs
// "%s : invalid field kind. '%s'" and gives -1.
// Get: data type 0 and a null value to start; without a leaf the same
// message as set and 0; string gives MFString and the leaf's strings, 0; the
// three others "%s : getting '%s' is not implemented yet.", another field
// "%s : invalid field kind '%s'", both -1.
int qeGFsetTextField(QeNode *obj, int fieldId, int dataType, void *value);
int qeGFgetTextField(QeNode *obj, int fieldId, int *dataType, void **value);
