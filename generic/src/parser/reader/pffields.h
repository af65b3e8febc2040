// pffields.h: the 'fields' declaration of VRML 1.0, with which a file
// declares the fields of a node so that their values can be read, as in
//   fields [ SFFloat width, MFString names ]
//
// The declarations of the latest statement are kept for the rest of the
// parse; a value read through them is read and dropped (field id 194).
#pragma once

#include "pfrecord.h"

struct VpNodeList;

// Reads a 'fields' statement after its keyword, in place of the declarations
// kept so far: type names and field names alternate up to the closing ']'.
// 0; -1 with numbered message 218 at the end of input, or 102 for an unknown
// type name; -5.
int qePFreadFieldsXF1();
// Forgets the declarations.
void qePFclearFieldsXF1();
// Reads the value of a field the node's class does not know, when the node is
// a VRML 1.0 node and the field is declared: the first declaration of the
// name gives its type and field id 194. The read's status; -13 when the field
// is not declared (or the node is not VRML 1.0).
int qePFreadDeclaredField(VpNodeList *node, VpFieldList *field);
