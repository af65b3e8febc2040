// pfinterface.h: the interfaces that PROTO, EXTERNPROTO and Script nodes and
// PROTO instances declare (fields with their default values, eventIns and
// eventOuts), and the IS statements that bind a field of a node inside a PROTO
// body to an entry of that PROTO's interface.
//
// Every list grows by exactly one entry per add, keeps file order and is
// searched from its first entry, so the first of two entries with the same
// name wins. An add that fails keeps the list's former entries (in the grown
// array when the growth worked) and counts no half-made entry.
//
// IS mappings keep their kind in the vocabulary's coding (QeFieldKind:
// 3 eventIn, 4 eventOut), not in the reader's (QePFfieldKind: 3 eventOut,
// 4 eventIn); the two are distinct types.
#pragma once

#include "pfrecord.h"
#include "vrml.h"

#include <cstdint>

struct QeHash;
struct VpNodeList;

// One event of an interface.
struct VpSFEvent {
    uint32_t type;     // field data type code
    char *name;        // event name, owned
    uint32_t declared; // 1 when declared in an interface, 0 for a node's built-in event
};

struct VpMFEvent {
    int32_t count;     // entries in use
    VpSFEvent *values; // the entries; may hold one more, zeroed, after a failed add
};

// One field or exposedField of an interface.
struct VpSFField {
    uint32_t type;       // field data type code
    char *name;          // field name, owned
    void *value;         // default value: the copy-and-free table's holder, owned; null for none
    void *instanceValue; // the value a PROTO instance gives for this entry; not owned
};

struct VpMFField {
    int32_t count;     // entries in use
    VpSFField *values; // the entries; may hold one more, zeroed, after a failed add
};

// One IS statement: a node field bound to an interface entry.
struct VpSFIS {
    uint32_t type;           // data type of the node field
    char *fieldName;         // the node field's name, owned
    char *interfaceName;     // the name after IS, owned
    QeFieldKind kind;        // kind of the matched entry, the vocabulary's coding
    const void *declaration; // the matched VpSFField (kinds 1, 2) or VpSFEvent (3, 4); not owned
    uint32_t line;           // source line of the statement
};

struct VpMFIS {
    int32_t count;  // entries in use
    VpSFIS *values; // the entries; may hold one more, zeroed, after a failed add
};

// How the record of a PROTO or EXTERNPROTO declaration node begins: the IS
// check reads the enclosing PROTO's interface through it.
struct VpProtoInterface {
    VpMFEvent eventIns;      // eventIn declarations, file order
    VpMFEvent eventOuts;     // eventOut declarations
    VpMFField fields;        // field declarations with their defaults
    VpMFField exposedFields; // exposedField declarations with their defaults
    bool bodyBegun;          // the body's '{' was read: only from then on may IS bind here,
                             // as the lists no longer grow and move their entries
    QeHash *names;           // every name declared so far, owned; null before the first
};

// ---- events ----

void qePFinitSFEvent(VpSFEvent *event);
// Frees the name and zeroes the entry.
void qePFfreeSFEvent(VpSFEvent *event);
// Copies name, stores type and flag: 0; -5 (entry zeroed) when the copy fails.
int qePFsetSFEvent(VpSFEvent *event, uint32_t type, const char *name, uint32_t declared);
// A new entry set as above; null out of memory.
VpSFEvent *qePFnewSFEvent(uint32_t type, const char *name, uint32_t declared);
void qePFinitMFEvent(VpMFEvent *list);
// Frees every entry and the array; count 0.
void qePFfreeMFEvent(VpMFEvent *list);
// Appends the declared event of the parsed field (its type and name): 0 or -5.
int qePFaddMFEvent(VpMFEvent *list, const VpFieldList *field);
// The type of the first event of that name, 0 when none.
uint32_t qePFgetMFEventType(const VpMFEvent *list, const char *name);

// ---- fields ----

void qePFinitSFField(VpSFField *field);
// Releases the default value through the copy-and-free table.
void qePFfreeSFFieldValue(VpSFField *field);
// The default value, the name; zeroes the entry.
void qePFfreeSFField(VpSFField *field);
// Zeroes the entry, stores type and a copy of name; a value becomes the
// default through the copy-and-free table (which takes over what the value
// owns). A type without a copy operation keeps no default: "'%s' is
// unsupported yet." and 0. 0; -5 with the entry freed.
int qePFsetSFField(VpSFField *field, uint32_t type, const char *name, void *value);
// A new entry set as above; null out of memory (the value is then not taken).
VpSFField *qePFnewSFField(uint32_t type, const char *name, void *value);
void qePFinitMFField(VpMFField *list);
// Frees every entry, last to first, and the array; count 0.
void qePFfreeMFField(VpMFField *list);
// Appends the parsed field (type, name, value taken over): 0 or -5.
int qePFaddMFField(VpMFField *list, const VpFieldList *field);
// The type of the first field of that name, 0 when none.
uint32_t qePFgetMFFieldType(const VpMFField *list, const char *name);
// Gives the first field of that name its per-instance value: 0, -1 when none.
int qePFsetMFFieldInstanceValue(VpMFField *list, const char *name, void *value);

// ---- IS mappings ----

void qePFinitSFIS(VpSFIS *is);
// Frees both names and zeroes the entry.
void qePFfreeSFIS(VpSFIS *is);
// Stores type and line and copies both names: 0; -5 with the names freed.
int qePFsetSFIS(VpSFIS *is, uint32_t type, const char *fieldName, const char *interfaceName,
                uint32_t line);
// A new entry set as above; null out of memory.
VpSFIS *qePFnewSFIS(uint32_t type, const char *fieldName, const char *interfaceName, uint32_t line);
void qePFinitMFIS(VpMFIS *list);
void qePFfreeMFIS(VpMFIS *list);
// Binds the IS statement of the parsed field (its name, type and line, the
// interface name as its value) to the interface of the enclosing PROTO, found
// from the last parse node of the file backwards, and appends it with the
// kind and the entry it matched. Not added: numbered message 105 outside any
// PROTO, "Line %lu: PROTO has no data." for a PROTO without record; -1. A
// name the interface lacks gets numbered message 106, one it declares with
// another type 103 (a field) or 104 (an event), naming the node's field and
// the interface's; each gives qePFstatusISDropped: the field keeps its value
// and the file goes on, as for an unknown field. Out of memory -5.
int qePFaddMFIS(VpMFIS *list, const VpFieldList *field);
inline constexpr int qePFstatusISDropped = 1;
