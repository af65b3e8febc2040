// objvalue.h: named values of scene objects: typed values (long, int, float,
// short text) that scripts and applets hang on an object by name, read and
// write as text. The list is the object's extension of kind 7.
//
// A name and a type together are the key. Deleting a value leaves an empty
// slot that a later value may take. Misuse (a missing or duplicate name, a text
// too long, a read-only value) is logged and answered with null or -1; it never
// ends the instance, since scripts can provoke it.
//
// The text results live in a buffer of the calling thread until its next call.
#pragma once

#include <cstdint>

struct QeObj;

enum : int {
    QE_OBJVAL_LONG = 0,    // 32-bit, "%ld"
    QE_OBJVAL_INT = 1,     // 32-bit, "%d"
    QE_OBJVAL_FLOAT = 2,   // float, "%f"
    QE_OBJVAL_STRING = 3,  // text of at most 255 characters
    QE_OBJVAL_DELETED = 4, // an empty slot
};

enum { QE_OBJVAL_MAX_STRING = 255 }; // longest text value

// One named value.
struct QeObjValue {
    void *data;       // owned: 4 bytes for the numbers, a text for strings; null when empty
    char *name;       // owned; null in an empty slot
    int type;         // QE_OBJVAL_*
    int writable;     // 0 read-only
    QeObjValue *next; // following value
};

// ---- by text, on an object ----

// Creates the value from the text; its text form, or null (null object, name
// or text; "qeNewObjValue:[%s] already exists."; a text that cannot be made a
// value: "qeNewValue:[%s] can't alloc."; "qeNewValue:[qeRegisterObjExtension]
// fail.").
const char *qeNewObjValue(QeObj *obj, int type, const char *name, const char *text, int writable);
// The text form of the value, or null ("can't find variable[%s]." when the
// object has no values at all).
const char *qeGetObjValue(QeObj *obj, int type, const char *name);
// Gives a writable value the data of the text; its new text form, or null
// ("qeSetObjValue:[%s] can't alloc.", "_qeSetObjValue:[%s] permision
// denied.", "can't find variable[%s].").
const char *qeSetObjValue(QeObj *obj, int type, const char *name, const char *text);
// Empties the value's slot; 0, or -1 with "can't find variable[%s].".
int qeDeleteObjValue(QeObj *obj, int type, const char *name);
// Frees every value and unregisters the list.
void qeDeleteObjectValuesOfObject(QeObj *obj);

// ---- records ----

// Frees a list.
void qeDeleteObjectValues(QeObjValue *list);
// A record of that type and name (without data): the first empty slot of the
// list before its last value, else a new record; null out of memory.
QeObjValue *qeNewObjectValue(QeObjValue *list, int type, const char *name, int writable);
// Appends the value unless it is in the list already; 0.
int qeAppendObjectValue(QeObjValue *list, QeObjValue *value);
// A copy of a value's data: 4 bytes for the numbers, the text (the empty text
// for none) for strings; null out of memory or for another type.
void *qeCopyObjectValueData(int type, const void *data);
// The data of a text: atol, atoi, "%f" or a copy of the text (at most 255
// characters: "_qeObjValueStr2Ptr: string variable length too long."); null
// when refused or out of memory.
void *qeObjValueStr2Ptr(int type, const char *text);
