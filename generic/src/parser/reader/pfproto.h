// pfproto.h: PROTO declarations. The reader reads "PROTO name [interface]
// { body }" as a parse node of type 80 holding a VpProto; its traversal makes
// the PROTO world (qeproto.h), enters the interface into it and cuts the
// body's parse nodes out of the file's node list, unbuilt: every instance
// builds them anew (pfunnode.h).
//
// A declaration whose name is one of the system's own extension nodes is
// diverted before any of that: to the extension's declaration hook when it
// has one, or skipped with its body, so the built-in node stays in force.
//
// The operations of the node parsers that a PROTO instance build needs, and
// the extension hooks, come through VpProtoSeams until those parsers register
// themselves; an absent member is answered as its comment says.
#pragma once

#include "pfclass.h"
#include "pfinterface.h"

#include <cstddef>

struct QeWorld;
struct VpNodeList;

// The record of a PROTO declaration's parse node; it begins with the
// interface as every declaration record does (pfinterface.h).
struct VpProto {
    VpProtoInterface iface; // eventIns, eventOuts, fields, exposedFields in file order
    VpMFIS isList;          // IS statements written in the PROTO node itself
};

// What PROTO declarations and instances need of the node-type parsers.
struct VpProtoSeams {
    // Declaration and instance hooks of the extension nodes (parse node ->
    // status). Absent: 0, the node is taken as handled.
    int (*worldInfoForProto)(VpNodeList *node);
    int (*worldInfoForInstance)(VpNodeList *node);
    int (*navigationInfoForProto)(VpNodeList *node);
    int (*navigationInfoForInstance)(VpNodeList *node);
    // Deletes the attribute-node record of a parse node's type and clears the
    // pointer. Absent: the pointer is only cleared (no parser made records).
    void (*deleteQeMwNode)(void **record, VpNodeList *node);
    // Copies a record's fields back into a parse node's record or a
    // traversal element. Absent: 0.
    int (*setQeMwNodeQe2Vp)(void *target, void *record);
    // The traversal element of an attribute node type, or null. Absent: null.
    void *(*getCurrentElementOfType)(int type);
};
// Installs the seams (copied); null removes them all.
void qePFsetProtoSeams(const VpProtoSeams *seams);
const VpProtoSeams &qePFprotoSeams();

// ---- the extension-node hook table ----

// The row of an extension node's name, -1 for another or a null name.
int qePFfindExtensionNode(const char *name);
// 1 when the row has a declaration hook.
int qePFhasExtensionProtoHook(int index);
// 1 when the row has an instance hook.
int qePFhasExtensionInstanceHook(int index);
// Call a row's hook with the parse node; the hook's status (0 without one).
int qePFcallExtensionProtoHook(VpNodeList *node, int index);
int qePFcallExtensionInstanceHook(VpNodeList *node, int index);

// ---- node class of type 80 ----

// A new record, the current parse node's IS list pointing at its IS list;
// null with "cannot allocate memory for VpProto.".
void *qePFnewProto();
void qePFfreeProto(void *record);
// IS statements to the IS list, declarations to the interface by kind;
// 0, or -1 outside VRML 2.0 and for another kind.
int qePFsetFieldProto(VpNodeList *node, VpFieldList *field);
int qePFsrhProto(VpFieldList *field);
// Builds the declaration (see above); -1 outside VRML 2.0.
int qePFtrvProto(VpNodeList *node);
// A declaration read from a file of another dialect than VRML 2.0 builds
// nothing: says so with its line and word ("PROTO", "EXTERNPROTO"); -1.
int qePFrefuseForeignDeclaration(const VpNodeList *node, const char *word);
const VpFieldTable *qePFgetProtoFieldTable();

// ---- shared with EXTERNPROTO declarations and instances ----

// Frees the four interface lists.
void qePFfreeProtoInterface(VpProtoInterface *iface);
// A new zeroed record of a declaration or instance node, made while that
// parse node is current: its IS-list pointer is cleared before and points to
// the record's isList after. Null with "cannot allocate memory for %s.".
void *qePFnewInterfaceRecord(size_t size, size_t isListOffset, const char *function,
                             const char *recordName);

// A declaration to the interface list of its kind: 0, -1 for another kind,
// -5 out of memory.
int qePFaddProtoDeclaration(VpProtoInterface *iface, const VpFieldList *field);
// Clears the per-instance value of every field and exposedField.
void qePFclearInstanceValues(VpProtoInterface *iface);
// The scene record of an SFNode default (a holder VpSFNode): its parse
// node's object, else its node record; a Shape's geometry instead of the
// Shape. Null without one.
void *qePFgetSFNodeRecord(const void *holder);
// Enters each event of a list with add (qeGFaddQeProtoEventIn / Out);
// 0 or the first failure.
int qePFenterProtoEvents(QeWorld *world, const VpMFEvent &list,
                         int (*add)(QeWorld *, const char *, int));
// An owned copy of an interface value (a holder of the copy-and-free table):
// SFNode shares its node, MFNode gives none. Null for none or out of memory.
void *qePFcopyInterfaceValue(uint32_t type, void *holder);
// Appends an entry with a copy of name and the holder (taken over); 0 or -5.
int qePFappendInterfaceField(VpMFField *list, uint32_t type, const char *name, void *holder);
// Cuts the body out of the node list after the PROTO node and returns its
// head (a copy of the PROTO node whose subtreeLast names the first body
// node); null without a body. nodeDefault: 9 / 10 when the interface holds
// an SFNode / MFNode default, else 0.
VpNodeList *qePFcutProtoBody(VpNodeList *node, int nodeDefault);

// Registers the classes of types 0, 80 and 81 in the node-class table.
void qePFregisterProtoClasses();
