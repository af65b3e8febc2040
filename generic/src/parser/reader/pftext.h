// pftext.h: the readers of the field types that are not plain numbers:
// SFString and MFString, SFImage, SFEnum, SFBitMask and SFMatrix, and the
// helpers of their values.
//
// Every reader is (parse node or null, field) -> status, as pfread.h says. A
// brace never belongs to one of these values: it ends the value as an error
// and stays with the scanner, so a value cut short cannot swallow the end of
// its node.
//
// Values handed on: SFString the text itself (null for an EXTERNPROTO
// declaration), MFString a QeMFString, SFImage a QeSFImage, SFEnum the
// keyword's text as the scanner holds it (valid until the next token; the
// node converts it), SFBitMask a QeSFBitMask, SFMatrix a QeSFMatrix (row
// after row, starting from the identity).
//
// SFImage limits: width, height and the component count must not be
// negative, the component count is at most 4, and an image has at most
// QE_SFIMAGE_MAX_PIXELS pixels (a 16384 x 16384 image); a larger one ends with
// -5 as a failed allocation would. The pixel array grows as pixels arrive, so
// a short file cannot make the reader reserve a large one.
#pragma once

#include "funsf.h"
#include "pfrecord.h"

#include <cstdint>

struct VpNodeList;

int qePFreadSFString(VpNodeList *node, VpFieldList *field);
int qePFreadMFString(VpNodeList *node, VpFieldList *field);
int qePFreadSFImage(VpNodeList *node, VpFieldList *field);
int qePFreadSFEnum(VpNodeList *node, VpFieldList *field);
int qePFreadSFBitMask(VpNodeList *node, VpFieldList *field);
int qePFreadSFMatrix(VpNodeList *node, VpFieldList *field);

// *out = a new copy of the first length characters of text: 0; -5 with
// "Line %lu: Can not allocate memory for string.".
int qePFnewSFString(const char *text, uint32_t length, uint32_t line, char **out);
// Frees the text (null is ignored).
void qePFfreeSFString(char *text);

// *out = the image's pixels as bytes, width x height x components of them,
// each pixel's components one after another, most significant first: 0; 0
// with *out null for an image without pixels; -5 out of memory or beyond the
// reader's size limits.
int qePFconvSFImage(const QeSFImage *image, uint8_t **out);
// A new image record taking over image's size and pixels (its two further
// words 0); null out of memory.
QeSFImage *qePFcopySFImage(const QeSFImage *image);
// A copy of an enum keyword's text; null out of memory.
char *qePFcopySFEnum(const char *text);
