// pfnumber.h: the readers of the boolean and numeric field types, single and
// multiple: SFBool, SFInt32, SFFloat, SFTime, the vectors SFColor, SFVec2f,
// SFVec3f, SFRotation, and their MF forms.
//
// Every reader is (parse node or null, field) -> status, as pfread.h says.
// Single values are written without brackets; an MF value is one element, or
// a bracketed list. The numeric MF readers are the reader's hot path: they
// collect elements in a small buffer on the stack and append it to the
// value's array, which grows geometrically, so a long list costs a few dozen
// allocations whatever its length.
#pragma once

#include "pfrecord.h"

struct VpNodeList;

int qePFreadSFBool(VpNodeList *node, VpFieldList *field);
int qePFreadSFInt32(VpNodeList *node, VpFieldList *field);
int qePFreadSFFloat(VpNodeList *node, VpFieldList *field);
int qePFreadSFTime(VpNodeList *node, VpFieldList *field);

int qePFreadSFColor(VpNodeList *node, VpFieldList *field);
int qePFreadSFVec2f(VpNodeList *node, VpFieldList *field);
int qePFreadSFVec3f(VpNodeList *node, VpFieldList *field);
int qePFreadSFRotation(VpNodeList *node, VpFieldList *field);

// The single number value (SFBool, SFInt32, SFFloat, SFTime or a vector)
// that its reader hands on to its node at this moment, as the file writes
// it: its numbers joined by single blanks, so that a note can quote the
// value (1e39, which no float holds). Null at any other time, and for a text
// longer than 95 bytes.
const char *qePFwrittenValue();

// Buffered: 900 numbers (300 colours or vectors, 450 2-D vectors) per flush.
int qePFreadMFInt32(VpNodeList *node, VpFieldList *field);
int qePFreadMFFloat(VpNodeList *node, VpFieldList *field);
int qePFreadMFColor(VpNodeList *node, VpFieldList *field);
int qePFreadMFVec2f(VpNodeList *node, VpFieldList *field);
int qePFreadMFVec3f(VpNodeList *node, VpFieldList *field);

// Element by element. MFBool refuses any other token; MFTime and MFRotation
// skip names and other stray tokens inside the list, and a comma after one to
// three rotation components completes the rotation with zeros.
int qePFreadMFBool(VpNodeList *node, VpFieldList *field);
int qePFreadMFTime(VpNodeList *node, VpFieldList *field);
int qePFreadMFRotation(VpNodeList *node, VpFieldList *field);
