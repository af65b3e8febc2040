// pfrecord.h: small records the reader's modules hand to one another: the
// parsed-field record of a field statement and the event entry of a node's
// interface.
#pragma once

#include <cstdint>

// Field kinds in the reader's coding (the vocabulary swaps 3 and 4).
enum QePFfieldKind : uint32_t {
    qePEkindField10 = 0,      // a VRML 1.0 field
    qePEkindExposedField = 1, // exposedField
    qePEkindField = 2,        // field
    qePEkindEventOut = 3,     // eventOut
    qePEkindEventIn = 4,      // eventIn
};

// One field statement as the reader hands it to a node class.
struct VpFieldList {
    uint32_t kind;    // QePFfieldKind, filled by the class's field lookup
    uint32_t fieldId; // field id of the vocabulary; 231 (no name) when fresh
    uint32_t type;    // field data type code
    char *name;       // the field's name as written; not owned
    void *value;      // the value read, or for field id 177 ("IS") the interface name
    uint32_t line;    // source line of the statement
};

// One event of a node's interface.
struct VpSFEvent {
    uint32_t type;     // field data type code
    char *name;        // event name, owned
    uint32_t declared; // 1 when declared in an interface, 0 for a node's built-in event
};
