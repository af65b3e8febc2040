// pfread.h: field reading: the dispatch from a field's type code to its
// reader, the steps every field reader shares, the table of per-type copy and
// free operations that interface declarations keep default values with, and
// the growth of MF values while they are read.
//
// A reader pulls the value's tokens from the scanner, builds the value and
// hands it to the node through qePFsetFieldNode. Ownership: when the node's
// setField succeeds (for SFString and MFString also when it gives -11), what
// the value owns (arrays, texts, pixels) belongs to the node; on any failure,
// and for a value that is dropped, the reader frees it. A setField that fails
// must therefore neither keep nor free the value.
//
// Readers return 0, -1 (syntax or conversion error, with a numbered message),
// -5 (out of memory) or what setField returned. Values given to events end
// with 0 and nothing handed on.
#pragma once

#include "pfrecord.h"

#include <cstddef>
#include <cstdint>

struct VpNodeList;

// Reads one field value of field->type for node (which may be null); a type
// without reader reads nothing and gives 0.
int qePFreadField(VpNodeList *node, VpFieldList *field);

// What the readers need of modules that register themselves later; a null
// member is an absent neighbour.
struct VpReaderSeams {
    int (*readLoop)(int mode);                               // the reader loop; 1 reads one node
    int (*getNodeFlag)();                                    // the node-position flag
    void (*setNodeFlag)(int flag);                           //   and its setter
    int (*readMFNode)(VpNodeList *node, VpFieldList *field); // reader of MFNode values
    void *(*copyMFNode)(void *value);                        // a holder taking an MFNode over
    void (*freeMFNode)(void *holder);                        // frees such a holder
};
// Installs the seams (copied); null removes them all.
void qePFsetReaderSeams(const VpReaderSeams *seams);
const VpReaderSeams &qePFgetReaderSeams();

// ---- the copy-and-free table ----

// How an interface declaration keeps a parsed value as its default.
struct VpValueOps {
    void *(*copy)(void *value); // a new holder taking the value over; null on failure
    void (*free)(void *holder); // releases the holder and what it owns
};
// The row of a type code; null for codes without one (0, 25 and beyond, and
// MFNode until its reader is registered).
const VpValueOps *qePFgetValueOps(int type);

// ---- steps the readers share ----

// One token as the scanner gave it.
struct VpToken {
    unsigned code;    // QePFlexType
    const char *text; // lexeme, valid until the next scanner call
    uint32_t length;  // lexeme length
    uint32_t line;    // line of the token
};
VpToken qePFnextToken();
// Gives the token back to the scanner for the next reader.
void qePFpushBack(const VpToken &token);

// The field a reader is reading, for its messages.
struct VpFieldRead {
    VpNodeList *node;     // the parse node, or null
    VpFieldList *field;   // the parsed field
    const char *function; // the reader's own name
};

// A reader's own status: the value was for an event and is dropped (the
// reader then frees it and returns 0).
enum { qePFvalueDropped = 1 };

// Whether node is an EXTERNPROTO declaration (its interface has no values).
bool qePFisExternProtoNode(const VpNodeList *node);
// Whether the field is an eventIn or eventOut.
bool qePFisEventKind(const VpFieldList *field);
// "eventOut" or "eventIn" for the field's kind.
const char *qePFeventKindWord(const VpFieldList *field);
// The type name of node for messages ("" for null).
const char *qePFreadNodeName(const VpNodeList *node);

// A token that is not part of the value ends it; it goes back to the scanner.
// Events: verbose message 227 and qePFvalueDropped. Other kinds: message 219
// and -1.
int qePFrefuseToken(const VpFieldRead &read, const VpToken &token);
// Message 219 at line, -1.
int qePFsyntaxError(const VpFieldRead &read, uint32_t line);
// Message 222 naming the element type, -1.
int qePFelementError(const VpFieldRead &read, const char *typeName);
// Message 218, -1.
int qePFendOfInput(const VpFieldRead &read);

// Hands a finished value to the node. askEvent: first ask qePFisEventInOut,
// which drops a value given to a built-in event. A 'fields' declaration
// (field id 194) is read and dropped. *taken is set when the node now owns
// what the value owns. The status of setField, or 0 when dropped.
int qePFhandOnValue(const VpFieldRead &read, void *value, bool askEvent, bool *taken);

// ---- MF values while they are read ----

// An MF value being built: its array grows geometrically, and is cut to its
// count before it is handed on.
template <class MF> struct VpMFBuild {
    MF value{};       // count and elements so far
    int32_t room = 0; // elements the array has room for
    bool reserved = false; // room was asked for from the text still to come
};

// Grows the array of value to room for need elements (need * size bytes):
// 0, or -5 with "Can not allocate memory for <typeName>." under function.
int qePFgrowArray(void **values, int32_t *room, int64_t need, size_t size, const char *function,
                  const char *typeName);
// Cuts the array to count elements (kept as it is when that fails).
void qePFfitArray(void **values, int32_t *room, int32_t count, size_t size);

// Appends n elements; 0 or -5 (the value unchanged).
template <class MF>
int qePFappendMF(VpMFBuild<MF> &b, const typename MF::Element *elements, int32_t n,
                 const char *function, const char *typeName) {
    int64_t need = int64_t(b.value.count) + n;
    if (need > b.room) {
        void *values = b.value.values;
        if (int status =
                qePFgrowArray(&values, &b.room, need, sizeof *elements, function, typeName);
            status != 0)
            return status;
        b.value.values = static_cast<typename MF::Element *>(values);
    }
    for (int32_t i = 0; i < n; ++i)
        b.value.values[b.value.count + i] = elements[i];
    b.value.count += n;
    return 0;
}

template <class MF> void qePFfitMF(VpMFBuild<MF> &b) {
    void *values = b.value.values;
    qePFfitArray(&values, &b.room, b.value.count, sizeof *b.value.values);
    b.value.values = static_cast<typename MF::Element *>(values);
}
