// mwattr.h: the attribute-node base QeMwAttrNode and the one frame that every
// attribute-node record kind is built on.
//
// A property node (Material, Color, Coordinate, a texture ...) exists once per
// world and is shared by every shape object that uses it: the world's list of
// the kind owns the record, and each object using it holds it in its slot of
// the kind and stands in the record's owner list. When an event changes a
// field, the record walks its owners and brings them up to date.
//
// Record kinds differ mostly by their fields, so each kind is described by a
// table (QeAttrKind: its fields with their storage, its messages, its slot and
// world list, and the few hooks where it behaves otherwise), and the common
// operations (new, init, delete, clear, new copy, copy, shallow copy, attach,
// detach, add to and remove from the world, set and get a field) run over that
// table once for all kinds. Each kind's named operations
// (qeGFnewQeMw<Kind> ...) are thin typed doors into the frame.
//
// Ownership rules the frame keeps for every kind:
// - a record never leaves an object's slot pointing at it once it is cleared
//   or deleted: clearing empties the slots of its owners that name it;
// - detaching empties the object's slot only when the slot names this record
//   (a deep copy lists the source's owners, whose slots name the source);
// - a shallow copy owns nothing (head, owner cells, arrays): clearing it frees
//   nothing shared, and its fields cannot be set, since that would write into
//   or reallocate its source's arrays.
#pragma once

#include "node.h"
#include "qelist.h"
#include "qeobj.h"

#include <cstddef>

struct QeWorld;

struct QeMwAttrNode {
    QeNode node;   // head; node.world is the world whose list holds the record, else null
    slist *owners; // objects using the record, each once; the cells are the record's
};

// ---- the base ----

// Inits the head with the type and no type name; no owners. 0, or -1 when the
// head cannot be initialised.
int qeGFinitQeMwAttrNode(QeMwAttrNode *node, int vrmlType);
// Frees the owner cells (not the objects; nothing on a shallow copy) and
// clears the head. 0.
int qeGFclearQeMwAttrNode(QeMwAttrNode *node);
// Copies the head, then gives dst its own list of src's owners in src's
// order. 0, or -1 when the head cannot be copied (the owners untouched).
int qeGFcopyQeMwAttrNode(QeMwAttrNode *dst, const QeMwAttrNode *src);
// dst shares src's head and owner cells. 0.
int qeGFshallowCopyQeMwAttrNode(QeMwAttrNode *dst, const QeMwAttrNode *src);
// Adds obj to the owners unless it is one already: 0; -1 with "%s : fail to
// add the owner." when the list cannot grow.
int qeGFattachAttrNodeToShape(QeObj *obj, QeMwAttrNode *node);
// Removes obj from the owners: 0; -1 with "%s : fail to find the owner." when
// obj is none.
int qeGFdetachAttrNodeFromShape(QeObj *obj, QeMwAttrNode *node);

// ---- kind tables ----

// How a field is held in its record.
enum class QeAttrStore : unsigned char {
    value,   // by value: an SF record, a flag or a pointer the record does not own
    mf,      // an MF value of the field's data type, owned
    image,   // an SFImage, owning its pixels
    urlList, // an MFUrlHash: its arrays owned, entries and texts the URL cache's
    text,    // an SFString: an owned text (char *), or null
};

struct QeAttrField {
    int fieldId;       // field id (vrml.h); 0 for a field events cannot reach
    int dataType;      // data type as a field (14 for a URL list)
    QeAttrStore store; // how the record holds it
    size_t offset;     // place in the record
    size_t size;       // bytes of its storage
    const void *init;  // value after init; null: zero (empty, no text). A value field: size
                       // bytes; an MF field: an MF value copied in; a text: the text
};

// The names of a kind's operations, as its messages give them.
struct QeAttrNames {
    const char *newName;    // new
    const char *addName;    // add to world
    const char *removeName; // remove from world
    const char *setName;    // set field
    const char *getName;    // get field
};

// The names of a kind whose operations are called qeGFnewQeMw<Kind>,
// qeGFadd<Kind>ToWorld, qeGFremove<Kind>FromWorld, qeGFset<Kind>Field and
// qeGFget<Kind>Field.
#define QE_ATTR_KIND_NAMES(Kind)                                                                   \
    QeAttrNames {                                                                                  \
        "qeGFnewQeMw" #Kind, "qeGFadd" #Kind "ToWorld", "qeGFremove" #Kind "FromWorld",            \
            "qeGFset" #Kind "Field", "qeGFget" #Kind "Field"                                       \
    }

struct QeAttrKind {
    int vrmlType;              // node type id of the kind
    size_t size;               // bytes of the record
    int slot;                  // the owners' slot (QeObjAttrSlot)
    slist *QeWorld::*list;     // the world's list of the kind
    const QeAttrField *fields; // the fields, in record order
    int fieldCount;            // number of fields
    QeAttrNames names;         // operation names for the messages
    const char *addFailed;     // "%s : fail to add a <Kind> to world." (the kind's wording)
    const char *noWorld;       // removing a record of no world: "%s : ..." with removeName
    const char *setInvalid;    // a field the kind lacks: "%s ... %s" with setName, field name
    const char *getInvalid;    // the same for get
    const char *newCopyFailed; // whole text when a new copy gets no memory; null: new's message
    bool notifyAfterInvalid;   // a field the kind lacks still refreshes the owners
    // Stores a value into a field in place of the frame's storing; *hint goes
    // to notify. Null: the frame stores by the field's storage.
    int (*store)(QeMwAttrNode *node, const QeAttrField &field, const void *value, int *hint);
    // Brings the owners up to date after a field change; its result is the
    // setter's. Null: nothing to do.
    int (*notify)(QeMwAttrNode *node, int hint);
    // Runs after a successful attach; its result is the attach's. Null: 0.
    int (*attached)(QeObj *obj, QeMwAttrNode *node);
    // Runs first when a record that owns its values is cleared, while its
    // owners are still listed: what else names the record lets go of it.
    // Null: nothing.
    void (*cleared)(QeMwAttrNode *node) = nullptr;
};

// A field of record R: id, data type, storage, member, value after init.
#define QE_ATTR_FIELD(R, id, type, store, member, init)                                            \
    QeAttrField {                                                                                  \
        id, type, QeAttrStore::store, offsetof(R, member), sizeof(R::member), init                 \
    }

// ---- the frame: the common operations over a kind's table ----

// A new record, initialised; null after "%s : can not allocate memory." with
// newName, or when init fails (nothing is left).
QeMwAttrNode *qeGFnewAttrRecord(const QeAttrKind &kind);
// The base with the kind's type, every field at its initial value. 0 or -1;
// -5 when a field cannot be made (the fields made before it are freed again).
int qeGFinitAttrRecord(const QeAttrKind &kind, QeMwAttrNode *node);
// Clear, then free; the clear's result. A null record gives 0.
int qeGFdeleteAttrRecord(const QeAttrKind &kind, QeMwAttrNode *node);
// Empties the slots of the owners that name the record, frees the owner
// cells and the fields (a shallow copy frees nothing) and clears the head. 0.
int qeGFclearAttrRecord(const QeAttrKind &kind, QeMwAttrNode *node);
// A new record holding a deep copy of src; null on failure.
QeMwAttrNode *qeGFnewCopyAttrRecord(const QeAttrKind &kind, const QeMwAttrNode *src);
// dst becomes a deep copy of src: head, owners (dst's former owners lose
// their slot where it names dst) and fields, each field's storage its own.
// 0; -1 when the head cannot be copied; a field's failure status (the fields
// before it copied, the later ones as they were).
int qeGFcopyAttrRecord(const QeAttrKind &kind, QeMwAttrNode *dst, const QeMwAttrNode *src);
// dst shares src's head, owners and field storage, after freeing what dst
// owned. 0.
int qeGFshallowCopyAttrRecord(const QeAttrKind &kind, QeMwAttrNode *dst, const QeMwAttrNode *src);
// Base attach, then obj's slot of the kind holds the record; then the kind's
// attached hook. 0, -1 (slot untouched), or the hook's result.
int qeGFattachAttrRecord(const QeAttrKind &kind, QeObj *obj, QeMwAttrNode *node);
// Base detach, then obj's slot is emptied if it names the record. 0, or -1
// with the slot unchanged.
int qeGFdetachAttrRecord(const QeAttrKind &kind, QeObj *obj, QeMwAttrNode *node);
// Appends the record to the world's list of the kind and sets its world: 0;
// -1 after addFailed (the record then of no world and in no list).
int qeGFaddAttrRecordToWorld(const QeAttrKind &kind, QeWorld *world, QeMwAttrNode *node);
// Takes the record out of its world's list (the caller owns it then): 0; -1
// after noWorld for a record of no world, or -1 quietly when the list lacks it.
int qeGFremoveAttrRecordFromWorld(const QeAttrKind &kind, QeMwAttrNode *node);
// Stores the value (a pointer to a value of dataType) in the field and
// notifies the owners; the notification's result, or the store's failure
// status. A field the kind lacks, or a data type other than the field's,
// logs setInvalid and gives -1 without notifying (a lacking field notifies
// all the same when the kind says so). A shallow copy refuses with "%s : the
// record shares its values with another; it cannot be changed." and -1.
int qeGFsetAttrRecordField(const QeAttrKind &kind, QeMwAttrNode *node, int fieldId, int dataType,
                           const void *value);
// The field's data type and a pointer to its value in the record (a URL list
// gives its texts, an MFString; a text field gives the text itself): 0; a field the kind lacks logs getInvalid,
// gives data type 0, a null pointer and -1.
int qeGFgetAttrRecordField(const QeAttrKind &kind, QeMwAttrNode *node, int fieldId, int *dataType,
                           void **value);

// ---- helpers of the kinds ----

// Stores the value in the field by the field's storage, as the setter does
// for a kind without a store hook (a hook may hand the plain fields back
// here). 0, or the storage's failure status.
int qeGFstoreAttrField(QeMwAttrNode *node, const QeAttrField &field, const void *value);

// dst (an MF value of type) becomes a copy of src, reusing dst's array; an
// empty src empties dst. 0, or -5 (dst then empty).
int qeGFreplaceMFValue(int type, void *dst, const void *src);
// The name of a field id for messages ("" for an id without a name).
const char *qeGFattrFieldName(int fieldId);
// The node type name of an object for messages ("" when it has none).
const char *qeGFattrOwnerTypeName(const QeObj *obj);
// Detaches obj from the record in its slot (the default of the object
// services' detachAttrNode; the caller empties the slot).
void qeGFdetachAttrNodeInSlot(QeObj *obj, int slot);

// The declarations of a kind's common operations, which take and give its
// record type QeMw<Kind>: qeGFdeleteQeMw<Kind>, qeGFclearQeMw<Kind>,
// qeGFnewCopyQeMw<Kind>, qeGFcopyQeMw<Kind>, qeGFshallowCopyQeMw<Kind>,
// qeGFattach<Kind>ToShape, qeGFdetach<Kind>FromShape, qeGFadd<Kind>ToWorld,
// qeGFremove<Kind>FromWorld, qeGFset<Kind>Field and qeGFget<Kind>Field. The
// setter and getter take the head (QeNode), as the per-type field table calls
// them. New and init are declared by each kind (Color's take colours).
#define QE_ATTR_DECLARE_OPS(Kind)                                                                  \
    int qeGFdeleteQeMw##Kind(QeMw##Kind *node);                                                    \
    int qeGFclearQeMw##Kind(QeMw##Kind *node);                                                     \
    QeMw##Kind *qeGFnewCopyQeMw##Kind(const QeMw##Kind *src);                                      \
    int qeGFcopyQeMw##Kind(QeMw##Kind *dst, const QeMw##Kind *src);                                \
    int qeGFshallowCopyQeMw##Kind(QeMw##Kind *dst, const QeMw##Kind *src);                         \
    int qeGFattach##Kind##ToShape(QeObj *obj, QeMw##Kind *node);                                   \
    int qeGFdetach##Kind##FromShape(QeObj *obj, QeMw##Kind *node);                                 \
    int qeGFadd##Kind##ToWorld(QeWorld *world, QeMw##Kind *node);                                  \
    int qeGFremove##Kind##FromWorld(QeMw##Kind *node);                                             \
    int qeGFset##Kind##Field(QeNode *node, int fieldId, int dataType, void *value);                \
    int qeGFget##Kind##Field(QeNode *node, int fieldId, int *dataType, void **value);

// New and init of a kind without arguments: qeGFnewQeMw<Kind> () and
// qeGFinitQeMw<Kind> (node), over the kind table `table`.
#define QE_ATTR_DEFINE_NEW_INIT(Kind, table)                                                       \
    QeMw##Kind *qeGFnewQeMw##Kind() {                                                              \
        return reinterpret_cast<QeMw##Kind *>(qeGFnewAttrRecord(table));                           \
    }                                                                                              \
    int qeGFinitQeMw##Kind(QeMw##Kind *node) {                                                     \
        QE_ASSERT(node != nullptr);                                                                \
        return qeGFinitAttrRecord(table, &node->base);                                             \
    }

// The common operations' definitions over the kind table `table` (in the
// kind's source file).
#define QE_ATTR_DEFINE_OPS(Kind, table)                                                            \
    int qeGFdeleteQeMw##Kind(QeMw##Kind *node) {                                                   \
        return node ? qeGFdeleteAttrRecord(table, &node->base) : 0;                                \
    }                                                                                              \
    int qeGFclearQeMw##Kind(QeMw##Kind *node) {                                                    \
        QE_ASSERT(node != nullptr);                                                                \
        return qeGFclearAttrRecord(table, &node->base);                                            \
    }                                                                                              \
    QeMw##Kind *qeGFnewCopyQeMw##Kind(const QeMw##Kind *src) {                                     \
        QE_ASSERT(src != nullptr);                                                                 \
        return reinterpret_cast<QeMw##Kind *>(qeGFnewCopyAttrRecord(table, &src->base));           \
    }                                                                                              \
    int qeGFcopyQeMw##Kind(QeMw##Kind *dst, const QeMw##Kind *src) {                               \
        QE_ASSERT(dst != nullptr && src != nullptr);                                               \
        return qeGFcopyAttrRecord(table, &dst->base, &src->base);                                  \
    }                                                                                              \
    int qeGFshallowCopyQeMw##Kind(QeMw##Kind *dst, const QeMw##Kind *src) {                        \
        QE_ASSERT(dst != nullptr && src != nullptr);                                               \
        return qeGFshallowCopyAttrRecord(table, &dst->base, &src->base);                           \
    }                                                                                              \
    int qeGFattach##Kind##ToShape(QeObj *obj, QeMw##Kind *node) {                                  \
        QE_ASSERT(obj != nullptr && node != nullptr);                                              \
        return qeGFattachAttrRecord(table, obj, &node->base);                                      \
    }                                                                                              \
    int qeGFdetach##Kind##FromShape(QeObj *obj, QeMw##Kind *node) {                                \
        QE_ASSERT(obj != nullptr && node != nullptr);                                              \
        return qeGFdetachAttrRecord(table, obj, &node->base);                                      \
    }                                                                                              \
    int qeGFadd##Kind##ToWorld(QeWorld *world, QeMw##Kind *node) {                                 \
        QE_ASSERT(world != nullptr && node != nullptr);                                            \
        return qeGFaddAttrRecordToWorld(table, world, &node->base);                                \
    }                                                                                              \
    int qeGFremove##Kind##FromWorld(QeMw##Kind *node) {                                            \
        QE_ASSERT(node != nullptr);                                                                \
        return qeGFremoveAttrRecordFromWorld(table, &node->base);                                  \
    }                                                                                              \
    int qeGFset##Kind##Field(QeNode *node, int fieldId, int dataType, void *value) {               \
        QE_ASSERT(node != nullptr && node->vrmlType == (table).vrmlType);                          \
        return qeGFsetAttrRecordField(table, reinterpret_cast<QeMwAttrNode *>(node), fieldId,      \
                                      dataType, value);                                            \
    }                                                                                              \
    int qeGFget##Kind##Field(QeNode *node, int fieldId, int *dataType, void **value) {             \
        QE_ASSERT(node != nullptr && node->vrmlType == (table).vrmlType);                          \
        return qeGFgetAttrRecordField(table, reinterpret_cast<QeMwAttrNode *>(node), fieldId,      \
                                      dataType, value);                                            \
    }
