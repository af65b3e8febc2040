// pfclass.h: the node-class table: what the reader does with a node of each
// type. One row of nine operations per node type id (0-87, 0 the PROTO
// instance class); the reader makes, fills, looks up, traverses and deletes
// parse nodes only through the dispatchers below.
//
// The table starts empty and is filled by registration: each node-type parser
// registers its operations and its field table. A slot left null means the
// class has no such operation, and every dispatcher says what happens then.
// Registering a class also makes the parse-node list create and drop its
// records through this table.
#pragma once

#include "pfrecord.h"

#include <cstddef>
#include <cstdint>

struct VpNodeList;
struct QeObj;
struct QeLeaf;

// One row of a class's field table; a table ends with the row whose type is 0,
// conventionally qePFfieldTableEnd.
struct VpFieldTable {
    QePFfieldKind kind; // the reader's coding
    uint32_t type;      // field data type code; 0 ends the table
    uint32_t fieldId;   // field id of the vocabulary
    char name[32];      // field name, terminated
};
inline constexpr VpFieldTable qePFfieldTableEnd = {qePEkindField10, 0, 231, ""};

// The nine operations of a node class, in slot order.
struct VpNodeClass {
    void *(*newRecord)();                                  // 0: a new record, null out of memory
    void (*deleteRecord)(void *record);                    // 1: frees a record
    int (*setField)(VpNodeList *node, VpFieldList *field); // 2: takes field->value
    int (*srhField)(VpFieldList *field);                   // 3: kind, id and type by name
    int (*traverse)(VpNodeList *node);                     // 4: builds, sets nextTraverse
    int (*newLeaf)(VpNodeList *node);                      // 5: fills the leaf chain
    void (*setObjectMatrix)(VpNodeList *node);             // 6: own place into the object
    int (*trvRest)(VpNodeList *node);                      // 7: traversal after the children
    const VpFieldTable *(*getFieldTable)();                // 8: the first row of its table
};

// Registers the operations of a node type (copied); 0, or -1 for a type
// outside 0-87. Registering again replaces the row.
int qePFregisterNodeClass(int type, const VpNodeClass *ops);
// Empties every row.
void qePFclearNodeClasses();
// The row of a type in force; an empty row outside 0-87.
VpNodeClass qePFgetNodeClass(int type);

// What the dispatchers need of modules that register themselves later; a
// null member is an absent neighbour, and each dispatcher says what it does
// without it.
struct VpClassSeams {
    // The USE swap of the traversal: a USE node's DEF node is traversed in its
    // place, then the two are swapped back.
    void (*swapUse)(VpNodeList **save, VpNodeList **node);
    void (*restoreUse)(VpNodeList **node, VpNodeList **save);
    // The event handler attached to a VRML 1.0 node; nonzero stops its trvRest.
    int (*callEventHandler)(VpNodeList *node);
    // Registers the IS mappings of a VRML 2.0 node built inside a PROTO.
    int (*addMappingForProto)(QeObj *obj, VpNodeList *node);
};
// Installs the seams (copied); null removes them all.
void qePFsetClassSeams(const VpClassSeams *seams);
// The functions in force (for checks that every one was registered).
const VpClassSeams &qePFclassSeams();

// ---- dispatchers ----

// 1 when the type's class can make a record.
int qePFhasNewNode(int type);
// node->vpRecord = the class's new record: 0; -5 when it gives none; -1 with
// "'%s' is unsupported yet." when the class makes no records.
int qePFnewNode(VpNodeList *node);
// Frees node->vpRecord through its class (not for a PROTO declaration whose
// record has passed on, qePFisCutDeclaration), then clears it.
void qePFdeleteNode(VpNodeList *node);
// field->value = value, then the class's setField; 0 for a class without one.
// node and field must not be null; value may be.
int qePFsetFieldNode(VpNodeList *node, VpFieldList *field, void *value);
// Whether the node's class takes field values (has a setField): a value read
// for a node whose class takes none would belong to nobody.
bool qePFtakesFields(const VpNodeList *node);
// The class's field lookup; -1 with "'%s' is unsupported yet." without one.
int qePFsrhNode(VpNodeList *node, VpFieldList *field);
// The class's traverse; a USE that builds its own object traverses its DEF
// node in its place. Without a traverse operation nextTraverse = next, 0.
int qePFtraverseNode(VpNodeList *node);
// Clears the leaf chain and calls the class's newLeaf; without one
// "'%s' is unsupported yet." and 0. A builder that throws std::bad_alloc
// leaves the chain empty: "Line %lu: out of memory; the node is left out.", -5.
int qePFnewLeaf(VpNodeList *node);
// Hands the node's leaf chain to its object (qeAddLeaf): 0; -1 with "QeObj or
// QeLeaf pointer is NULL." when either is missing.
int qePFaddQeLeaf(VpNodeList *node);
// For ElevationGrid, Extrusion and IndexedFaceSet chains: solid 1 clears leaf
// flag 0x20 on every geometry leaf, any other value sets it. Other types:
// nothing.
void qePFsetQeLeafSolid(int type, QeLeaf *chain, int solid);
// The class's setObjectMatrix; without one the object's world transform is
// computed and cached.
void qePFsetQeObjMatrix(VpNodeList *node);
// VRML 1.0: with withHandler 1 the node's event handler first (a nonzero
// status is returned); then the class's trvRest (0 without one).
int qePFtrvRest10(VpNodeList *node, int withHandler);
// VRML 2.0: the class's trvRest (0 without one); on success the IS mappings of
// a node with an object are registered.
int qePFtrvRestMW(VpNodeList *node);
// The class's field table (PerspectiveCamera answers with Viewpoint's); null
// with "'%s' is unsupported yet." without one.
const VpFieldTable *qePFgetFieldInfo(int type);

// ---- field lookup ----

// The lookup every class follows over its table: the exact name gives the
// row's kind, id and type; otherwise a name "set_x" or "x_changed..." whose x
// is a row's name gives that row's id and type and keeps field->kind. 0, or
// -1 when not found.
int qePFsrhFieldTable(const VpFieldTable *table, VpFieldList *field);

// One row of a field table written as a constant (the name is cut to fit).
constexpr VpFieldTable qePFfieldRow(QePFfieldKind kind, uint32_t type, uint32_t id,
                                    const char *name) {
    VpFieldTable r{kind, type, id, {}};
    for (std::size_t i = 0; name[i] && i + 1 < sizeof r.name; ++i)
        r.name[i] = name[i];
    return r;
}
// A class's table and lookup operations over one constant table, for classes
// whose lookup is the common one.
template <const VpFieldTable *T> const VpFieldTable *qePFtableOf() {
    return T;
}
template <const VpFieldTable *T> int qePFsearchTable(VpFieldList *field) {
    return qePFsrhFieldTable(T, field);
}

// The IS-lookup flag: 1 while the reader looks up the field named before an
// IS, when a class may answer from another table.
void qePFsetISFlag(int flag);
int qePFgetISFlag();
