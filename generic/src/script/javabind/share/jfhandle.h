// jfhandle.h: the table of handles through which native records travel to
// Java. Java keeps 32-bit ints, and a native address does not fit in one here,
// so Java gets a handle instead: a positive number naming a slot of this table
// and the slot's generation. A handle Java hands back is checked before use:
// one the table never gave, one whose record was dropped, and one of another
// kind of record are all refused, never dereferenced.
#pragma once

#include <cstdint>

// What a handle names; a lookup names the kind it expects.
enum QeJFHandleKind {
    QE_JF_HANDLE_THREAD = 1,   // a worker thread being started (jfthread.h)
    QE_JF_HANDLE_ARGUMENT = 2, // the argument of such a thread's function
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
