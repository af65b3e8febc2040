// jfhandle.h: the table of handles through which native records travel to
// Java. Java keeps 32-bit ints, and a native address does not fit in one here,
// so Java gets a handle instead: a positive number naming a slot of this table
// and the slot's generation. A handle Java hands back is checked before use:
// one the table never gave, one whose record was dropped, and one of another
// kind of record are all refused, never dereferenced.
//
// Scene records (nodes, Script field entries, field values) get one handle
// each, the same number however often Java asks, and lose it when the record
// goes: the node model tells the table when a node head or a Script field
// entry is cleared (node.h), and a value's handle goes with its owner's.
#pragma once

#include <cstdint>

// What a handle names; a lookup names the kind it expects.
enum QeJFHandleKind {
    QE_JF_HANDLE_THREAD = 1,   // a worker thread being started (jfthread.h)
    QE_JF_HANDLE_ARGUMENT = 2, // the argument of such a thread's function
    QE_JF_HANDLE_NODE = 3,     // a scene node (a record beginning with QeNode)
    QE_JF_HANDLE_FIELD = 4,    // a Script field entry (QeMwScriptField); owner: its Script
    QE_JF_HANDLE_VALUE = 5,    // a field value; owner: the node or field entry holding it
};

enum { QE_JF_HANDLE_SLOTS = (1 << 20) - 1 }; // live handles at most

// A new handle for object (not null) of that kind; 0 when the table is full or
// object is null.
int32_t qeJFnewHandle(void *object, int kind);
// The object of a live handle of that kind, else null.
void *qeJFhandleObject(int32_t handle, int kind);
// The object of a live handle of that kind, dropping the handle in the same
// step: of two threads taking one handle, exactly one gets the object. Null
// when the handle is not live or of another kind.
void *qeJFtakeHandle(int32_t handle, int kind);
// Drops a live handle; 0, or -1 when it is not live.
int qeJFdropHandle(int32_t handle);
// How many handles are live.
int qeJFhandleCount();

// The one handle of a scene record of kind NODE, FIELD or VALUE, made on the
// first ask: the record keeps its number until it or its owner (may be null)
// is dropped. type: the field type code of a field or value (kept with the
// first handle). 0 for a null record, another kind, or a full table.
int32_t qeJFrecordHandle(void *record, int kind, void *owner, int type = 0);
// The record of a live handle of that kind, its owner in *owner and its type
// in *type (each when not null); null when the handle is not live or of
// another kind.
void *qeJFrecordOf(int32_t handle, int kind, void **owner, int *type = nullptr);
// The live handle the record has as that kind, else 0 (none is made).
int32_t qeJFfindRecordHandle(const void *record, int kind);
// Drops the handles of record and of everything it owns; the hook the node
// model calls, installed with the first record handle.
void qeJFdropRecordHandles(const void *record);
