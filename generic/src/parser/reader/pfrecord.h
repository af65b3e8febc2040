// pfrecord.h: the parsed-field record that the reader hands to the node
// classes, and the reader's coding of field kinds.
//
// Field kinds have two codings in this system: the reader's (field tables,
// parsed fields, PROTO interface lists: 3 eventOut, 4 eventIn) and the
// vocabulary's (QeFieldKind of vrml.h, kept with IS mappings: 3 eventIn,
// 4 eventOut). The reader's coding is a scoped enumeration so that the
// compiler refuses any mix of the two: neither converts to the other, nor to
// or from a plain number, without a cast written on purpose.
#pragma once

#include <cstdint>

// Field kinds in the reader's coding.
enum class QePFfieldKind : uint32_t {
    qePEkindField10 = 0,      // a VRML 1.0 field
    qePEkindExposedField = 1, // exposedField
    qePEkindField = 2,        // field
    qePEkindEventOut = 3,     // eventOut
    qePEkindEventIn = 4,      // eventIn
};
using enum QePFfieldKind;

// One field statement as the reader hands it to a node class.
struct VpFieldList {
    QePFfieldKind kind; // filled by the class's field lookup, or by a declaration keyword
    uint32_t fieldId;   // field id of the vocabulary; 231 (no name) when fresh
    uint32_t type;      // field data type code
    char *name;         // the field's name as written; not owned
    void *value;        // the value read, or for field id 177 ("IS") the interface name
    uint32_t line;      // source line of the statement
    uint32_t listType;  // a list type an IS may join the field to as well (a FontStyle's
                        // family: MFString); 0 none
};
