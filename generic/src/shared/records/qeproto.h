// qeproto.h: PROTO records. A PROTO declaration defines a node type by an
// interface and a body of ordinary nodes; the scene model keeps each one as a
// world of its own (a PROTO world, whose proto is set) holding a QeProto:
// the interface, and the body as the reader's parse nodes, built anew for
// every instance. Each instance is a QeProtoInstance (node type 80) with its
// own copy of the interface, in which each entry remembers the inner node and
// field an IS statement of the body mapped it to. Setting, getting and
// routing a field of an instance is forwarded along that mapping.
//
// The declaring world keeps its PROTO worlds newest first, so a later
// declaration of a name hides an earlier one.
#pragma once

#include "mwscript.h"
#include "node.h"
#include "qelist.h"

struct QeDictionaryEntry;
struct QeExternProto;
struct QeUrlHash;
struct QeWorld;
struct VpNodeList;

// Nested instances a forwarding or a route resolution follows before it
// gives up: real bodies nest a few levels, and a mapping loop must not
// exhaust the stack.
enum { QE_PROTO_MAX_NESTING = 32 };

// One interface entry of a PROTO or of an instance.
struct QeProtoField {
    QeMwScriptField base;                // name word, type and value (no value for events)
    QeNode *mappedNode;                  // inner node of the IS mapping, not owned; null unmapped
    const QeDictionaryEntry *mappedName; // inner field's word for a Script or instance; else null
    int mappedFieldId;                   // inner field id (1 for a Script or instance)
    int flag;                            // 1 when taken over from an EXTERNPROTO's definition
};

struct QeProto {
    QeWorld *owner;                // world the PROTO was declared in, not owned
    const QeDictionaryEntry *name; // word of the PROTO's name
    slist *fields;                 // QeProtoField: exposedFields, then fields; owned
    slist *eventIns;               // QeProtoField; owned
    slist *eventOuts;              // QeProtoField; owned
    VpNodeList *body;              // the body's parse nodes, owned; null while none
    QeExternProto *externProto;    // set for a PROTO read for an EXTERNPROTO; owned
};

struct QeProtoInstance {
    QeNode node;      // head: type 80, type name = the PROTO's name
    slist *fields;    // QeProtoField copies, owned
    slist *eventIns;  // QeProtoField copies, owned
    slist *eventOuts; // QeProtoField copies, owned
    slist *laterObjs; // the body's objects after the first, owned: they run
                      // (routes reach them) but only the first is drawn
};

// What PROTO worlds need of the reader; a null member keeps its default (in
// brackets).
struct QeProtoWorldOps {
    // Frees a body's parse nodes [nothing: without the reader no body exists].
    void (*freeBody)(VpNodeList *body);
};
// Installs the operations given (null members leave those in force); null
// restores every default.
void qeSetProtoWorldOps(const QeProtoWorldOps *ops);
// The functions in force (for checks that every one was registered).
const QeProtoWorldOps &qeProtoWorldOps();

// ---- interface entries ----

// A new entry; null with "qeGFnewQeProtoField: can not allocate memory.".
QeProtoField *qeGFnewQeProtoField(const char *name, int type, const void *value);
// Name word, type, an owned value by type (null when none given), no mapping,
// flag 0. 0; a name, string or value that cannot be had is logged
// ("qeGFinitQeProtoField : fail to register the name." / "... fail to copy
// string." / "... fail to copy default value.") and left null, still 0.
int qeGFinitQeProtoField(QeProtoField *entry, const char *name, int type, const void *value);
// Zeroes the mapping and flag, frees the value, releases the name; 0.
int qeGFclearQeProtoField(QeProtoField *entry);
// Clears and frees; null is ignored. 0.
int qeGFdeleteQeProtoField(QeProtoField *entry);
// Deep copy of the base entry, then the mapping and flag as they are: a copy
// maps to the same inner node. 0, or -1 when the value cannot be copied.
int qeGFcopyQeProtoField(QeProtoField *dst, const QeProtoField *src);
// A new copy; null with "qeGFnewCopyQeProtoField: can not allocate memory.".
QeProtoField *qeGFnewCopyQeProtoField(const QeProtoField *src);

// ---- QeProto ----

// A new record; null with "qeGFnewQeProto: can not allocate memory." or
// "qeGFinitQeProto : fail to register its name.".
QeProto *qeGFnewQeProto(QeWorld *owner, const char *name);
// Frees the entries, the extern record and the body with the record; null is
// ignored. 0.
int qeGFdeleteQeProto(QeProto *proto);

// ---- instances ----

// A new instance with three empty lists; null with "qeGFnewQeProtoInstance:
// can not allocate memory.".
QeProtoInstance *qeGFnewQeProtoInstance(const char *typeName);
// Frees the head's parts and every entry with the record; null is ignored. 0.
int qeGFdeleteQeProtoInstance(QeProtoInstance *instance);
// A new deep copy: head and every entry, in order; the entries still map to
// the source's inner nodes. Null with "qeGFnewCopyQeProtoInstance: can not
// allocate memory." or when a copy fails.
QeProtoInstance *qeGFnewCopyQeProtoInstance(const QeProtoInstance *instance);

// ---- PROTO worlds ----

// A new PROTO world for the declaration name in main: its own URL-cache entry
// is a copy of urlEntry's absolute URL and local file (so URLs in the body
// resolve against the declaring file), its QeProto is new, and it goes first
// in main's PROTO world list. Null with "qeGFnewQeWorldAsProto : fail to
// create a new world." or "... fail to create new proto info.".
QeWorld *qeGFnewQeWorldAsProto(QeWorld *main, const char *name, QeUrlHash *urlEntry);
// The newest PROTO world of main named name; null with "qeGFfindQeWorldAsProto:
// cannot find PROTO named %s".
QeWorld *qeGFfindQeWorldAsProto(QeWorld *main, const char *name);
// The newest PROTO world of main whose extern record carries name and either
// no '#' name or a '#' name equal to the PROTO's own name; worlds without an
// extern record are skipped. Null with "qeGFfindQeWorldAsExternProto: cannot
// find EXTERNPROTO named %s".
QeWorld *qeGFfindQeWorldAsExternProto(QeWorld *main, const char *name);
// Deletes the world's PROTO worlds (with the world deleter) and its own
// QeProto; the world's deletion calls it.
void qeGFdeleteProtoWorlds(QeWorld *world);

// ---- building the interface (on a PROTO world) ----

// A new field entry with a copy of value and the flag; 0 or -1.
int qeGFaddQeProtoField(QeWorld *protoWorld, const char *name, int type, const void *value,
                        int flag);
// A new eventIn or eventOut entry without value; 0 or -1.
int qeGFaddQeProtoEventIn(QeWorld *protoWorld, const char *name, int type);
int qeGFaddQeProtoEventOut(QeWorld *protoWorld, const char *name, int type);

// ---- IS mappings (while an instance's body is built) ----

// Maps the instance's field named interfaceName to the inner node's field
// (innerName: its word for a Script or instance, else null; innerFieldId its
// id) and, unless the inner node is a Transform, pushes the entry's value into
// it at once. An entry without value (an MFNode one among them) pushes
// nothing. 0; -1 with "qeGFaddMappingForProtoField: a proto field named '%s'
// not found." or "... fail to register the mapped name." (the entry then
// keeps the node and pushes nothing).
int qeGFaddMappingForProtoField(QeProtoInstance *instance, const char *interfaceName,
                                QeNode *inner, const char *innerName, int innerFieldId);
// The same on the eventIns and eventOuts, without the push.
int qeGFaddMappingForProtoEventIn(QeProtoInstance *instance, const char *interfaceName,
                                  QeNode *inner, const char *innerName, int innerFieldId);
int qeGFaddMappingForProtoEventOut(QeProtoInstance *instance, const char *interfaceName,
                                   QeNode *inner, const char *innerName, int innerFieldId);

// ---- instance fields ----

// The entry named name (fields, then eventIns, then eventOuts); null when
// none, or with "qeGFlookupProtoInstanceFieldOrEventInOut: fail to register
// event name".
QeProtoField *qeGFlookupProtoInstanceFieldOrEventInOut(QeProtoInstance *instance,
                                                       const char *name);
// Sets the inner field the entry named by the word maps to; the inner
// setter's status. 0 when the name is unknown or unmapped; -1 with
// "qeGFsetProtoInstanceFieldOrEventInOut : '%s' is of type '%s', not '%s'."
// when dataType is not the entry's type, or past QE_PROTO_MAX_NESTING nested
// instances.
int qeGFsetProtoInstanceFieldOrEventInOut(QeProtoInstance *instance,
                                          const QeDictionaryEntry *name, int dataType,
                                          void *value);
// The same for a value the instance's nodes are built with: a node that
// cannot take a field once built (its type has no setter, as a Collision)
// took its IS value as it was built, and is passed over without a line,
// through nested instances too.
int qeGFpushProtoInstanceValue(QeProtoInstance *instance, const QeDictionaryEntry *name,
                               int dataType, void *value);
// The inner node's own value of the field the entry maps to; the inner
// getter's status, -1 when the name is unknown or unmapped.
int qeGFmapGettingNodeFieldInProtoInstance(QeProtoInstance *instance,
                                           const QeDictionaryEntry *name, int *dataType,
                                           void **value);

// Registers the instance operations of node heads (delete, copy) and the
// field access of node type 80.
void qeGFregisterProtoRecords();
