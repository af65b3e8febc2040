// pfclass.cpp: the node-class table, its dispatchers and the field lookup.
#include "pfclass.h"

#include "objtrans.h"
#include "pfloop.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfunnode.h"
#include "qeassert.h"
#include "qeleaf.h"
#include "vrml.h"

#include <cstring>
#include <new>
#include <string_view>

namespace {

// Holds one row of operations per node type and routes the reader's work on a node to the row of
// its type. Registration copies a row in and hooks the parse-node list to the table; after that,
// records are made, filled, traversed, given leaves and deleted through the dispatchers. Each
// dispatcher looks up the row, tests the slot it needs and falls back to its own default when the
// slot is null. Table, seams and IS flag are file-wide state shared by all callers, so
// registration has to precede reading.
constexpr int kRows = qeGEvrmlMax + 1; // node type ids 0-87

VpNodeClass table[kRows]; // filled by registration; zero rows have no operations
VpClassSeams seams;       // the neighbours registered so far
int isLookup = 0;         // the IS-lookup flag

// The row of a type, null outside the table.
const VpNodeClass *row(int type) {
    // Ids 0 and 87 are inside; -1 and 88 give null, which callers test before touching a slot.
    return type >= 0 && type < kRows ? &table[type] : nullptr;
}

const char *typeName(int type) {
    // The result goes to a %s, which must not be given a null pointer.
    const char *name = qeGFgetVrmlTypeName(type);
    return name ? name : "";
}

void unsupported(const char *function, int type) {
    qePFprintError(function, "'%s' is unsupported yet.", typeName(type));
}

// The parse-node list creates and drops records through the table.
int newNodeHook(VpNodeList *node) {
    return qePFnewNode(node);
}
void deleteNodeHook(VpNodeList *node) {
    qePFdeleteNode(node);
}

// A row's name as text, never read past its 32 bytes.
std::string_view rowName(const VpFieldTable &r) {
    return {r.name, strnlen(r.name, sizeof r.name)};
}

const VpFieldTable *findRow(const VpFieldTable *t, std::string_view name) {
    // The walk stops only at a row of type 0, so every table needs that end row. The end row
    // itself is never compared, so an empty name finds nothing there.
    for (; t->type != 0; ++t)
        if (rowName(*t) == name) return t;
    return nullptr;
}

// The name a "set_" or "_changed" form stands for; false when it is neither.
bool eventBaseName(std::string_view name, std::string_view *base) {
    // Only the first underscore is looked at. "point_changed" gives "point", but "a_b_changed" is
    // refused because "_b_changed" follows that underscore. "set_" is tested first, so
    // "set_x_changed" gives "x_changed".
    size_t underscore = name.find('_');
    if (underscore == std::string_view::npos) return false;
    if (name.starts_with("set_")) {
        *base = name.substr(4);
        return true;
    }
    if (name.substr(underscore).starts_with("_changed")) {
        *base = name.substr(0, underscore);
        return true;
    }
    return false;
}

// Leaf types whose "solid" field reaches their leaves.
bool hasSolidLeaves(int type) {
    return type == qeGEvrmlElevationGrid || type == qeGEvrmlExtrusion ||
           type == qeGEvrmlIndexedFaceSet;
}

constexpr uint32_t kLeafNotSolid = 0x20; // leaf flag: both faces drawn

} // namespace

int qePFregisterNodeClass(int type, const VpNodeClass *ops) {
    if (!row(type)) return -1;
    // Null ops empties the row. The hooks below are set again on each registration, which changes
    // nothing after the first.
    table[type] = ops ? *ops : VpNodeClass{};
    VpNodeClassHooks hooks{newNodeHook, deleteNodeHook};
    qePFsetNodeClassHooks(&hooks);
    return 0;
}

VpNodeClass qePFgetNodeClass(int type) {
    const VpNodeClass *r = row(type);
    return r ? *r : VpNodeClass{};
}

// Seams and parse-node hooks stay installed; making a node afterwards reports its type as
// unsupported.
void qePFclearNodeClasses() {
    for (VpNodeClass &r : table)
        r = VpNodeClass{};
}

void qePFsetClassSeams(const VpClassSeams *s) {
    seams = s ? *s : VpClassSeams{};
}

const VpClassSeams &qePFclassSeams() {
    return seams;
}

int qePFhasNewNode(int type) {
    const VpNodeClass *r = row(type);
    return r && r->newRecord ? 1 : 0;
}

int qePFnewNode(VpNodeList *node) {
    const VpNodeClass *r = row(node->type);
    if (!r || !r->newRecord) {
        unsupported("qePFnewNode", node->type);
        return -1;
    }
    node->vpRecord = r->newRecord();
    return node->vpRecord ? 0 : -5;
}

void qePFdeleteNode(VpNodeList *node) {
    const VpNodeClass *r = row(node->type);
    // A record that has passed on is not freed here, yet the pointer is still cleared below, so a
    // second call on the node finds nothing to free.
    bool passedOn = qePFisCutDeclaration(node);
    if (r && r->deleteRecord && node->vpRecord && !passedOn) r->deleteRecord(node->vpRecord);
    node->vpRecord = nullptr;
}

int qePFsetFieldNode(VpNodeList *node, VpFieldList *field, void *value) {
    QE_ASSERT(node != nullptr && field != nullptr);
    // Stored before the class is consulted: with no setField the result is still 0 and the value
    // stays in the field, taken by nobody. qePFtakesFields lets a caller find out beforehand.
    field->value = value;
    const VpNodeClass *r = row(node->type);
    return r && r->setField ? r->setField(node, field) : 0;
}

bool qePFtakesFields(const VpNodeList *node) {
    const VpNodeClass *r = row(node->type);
    return r && r->setField;
}

int qePFsrhNode(VpNodeList *node, VpFieldList *field) {
    const VpNodeClass *r = row(node->type);
    if (!r || !r->srhField) {
        unsupported("qePFsrhNode", node->type);
        return -1;
    }
    return r->srhField(field);
}

int qePFtraverseNode(VpNodeList *node) {
    // nextTraverse is not set on this path, so the status must be checked before following it.
    if (qePFstopRequested()) return -1;
    VpNodeList *save = nullptr;
    // Both seams are required, since a swap without its restore would leave the nodes exchanged.
    bool swapped = qePFisUseObjectNode(node) && seams.swapUse && seams.restoreUse;
    // Nothing has been swapped yet, so this way out needs no restore; the walk simply goes on at
    // the next node.
    if (swapped && !qePFtakeUseCopy(node)) {
        node->nextTraverse = node->next;
        return 0;
    }
    // The swap may change which node the local pointer names, so the row is looked up only
    // afterwards. The restore runs whatever status the traverse gave.
    if (swapped) seams.swapUse(&save, &node);
    const VpNodeClass *r = row(node->type);
    int status = 0;
    if (r && r->traverse)
        status = r->traverse(node);
    else
        node->nextTraverse = node->next;
    if (swapped) seams.restoreUse(&node, &save);
    return status;
}

int qePFnewLeaf(VpNodeList *node) {
    node->leafChain = nullptr;
    const VpNodeClass *r = row(node->type);
    if (!r || !r->newLeaf) {
        unsupported("qePFnewLeaf", node->type);
        // Returns 0 although no leaf was made, so a caller has to look at leafChain and not just
        // at the status.
        return 0;
    }
    // A builder's standard containers throw when memory runs out: the node
    // is left without leaves, as for any failed build, and the world goes on.
    try {
        return r->newLeaf(node);
    } catch (const std::bad_alloc &) {
        node->leafChain = nullptr;
        qePFtellSkipped("Line %lu: out of memory; the node is left out.",
                        static_cast<unsigned long>(node->line));
        return -5;
    }
}

int qePFaddQeLeaf(VpNodeList *node) {
    if (!node->qeObj || !node->leafChain) {
        qePFprintError("qePFaddQeLeaf", "QeObj or QeLeaf pointer is NULL.");
        return -1;
    }
    qeAddLeaf(node->qeObj, 0, node->leafChain);
    // The object has the chain now; clearing the pointer keeps a second call from adding the same
    // leaves again.
    node->leafChain = nullptr;
    return 0;
}

void qePFsetQeLeafSolid(int type, QeLeaf *chain, int solid) {
    if (!hasSolidLeaves(type)) return;
    for (QeLeaf *leaf = chain; leaf; leaf = leaf->next) {
        // Other leaves in the chain are passed over, because the cast below holds only for shape
        // leaves.
        if (!qeIsShapeLeaf(leaf)) continue;
        uint32_t &flags = static_cast<QeShapeLeaf *>(leaf)->flags;
        // Just this bit changes: flags 0x23 become 0x03 for solid 1, and 0x03 become 0x23 for
        // solid 0.
        if (solid == 1)
            flags &= ~kLeafNotSolid;
        else
            flags |= kLeafNotSolid;
    }
}

void qePFsetQeObjMatrix(VpNodeList *node) {
    const VpNodeClass *r = row(node->type);
    if (r && r->setObjectMatrix) {
        r->setObjectMatrix(node);
    } else if (node->qeObj) {
        // The result is dropped on purpose: the call is made for the transform it caches in the
        // object.
        QeRotateTrans world;
        getQeObjWRT(&world, node->qeObj);
    }
}

int qePFtrvRest10(VpNodeList *node, int withHandler) {
    if (withHandler == 1 && seams.callEventHandler)
        if (int status = seams.callEventHandler(node); status != 0) return status;
    const VpNodeClass *r = row(node->type);
    return r && r->trvRest ? r->trvRest(node) : 0;
}

int qePFtrvRestMW(VpNodeList *node) {
    const VpNodeClass *r = row(node->type);
    int status = r && r->trvRest ? r->trvRest(node) : 0;
    // A failed trvRest is returned before any mapping is registered; other dialects and nodes
    // without an object end here too.
    if (status != 0 || node->dialect != qePEversion20 || !node->qeObj) return status;
    if (!seams.addMappingForProto) return 0;
    status = seams.addMappingForProto(node->qeObj, node);
    if (status != 0) qePFprintError("qePFtrvRestMW", "qePFaddMappingForProto( ) failed.");
    return status;
}

const VpFieldTable *qePFgetFieldInfo(int type) {
    // Only the lookup is redirected; the message below still names the type that was asked for.
    const VpNodeClass *r = row(type == qeGEvrmlPerspectiveCamera ? qeGEvrmlViewpoint : type);
    if (!r || !r->getFieldTable) {
        unsupported("qePFgetFieldInfo", type);
        return nullptr;
    }
    return r->getFieldTable();
}

int qePFsrhFieldTable(const VpFieldTable *t, VpFieldList *field) {
    std::string_view name = field->name ? field->name : "";
    const VpFieldTable *found = findRow(t, name);
    if (found) {
        // The exact name is tried first and alone sets the kind. "set_point" over a row "point"
        // takes that row's id and type and leaves the caller's kind. When nothing matches, the
        // field is unchanged.
        field->kind = found->kind;
    } else {
        std::string_view base;
        if (!eventBaseName(name, &base) || !(found = findRow(t, base))) return -1;
    }
    field->fieldId = found->fieldId;
    field->type = found->type;
    return 0;
}

void qePFsetISFlag(int flag) {
    // A plain store without nesting: whoever sets the flag must also put it back.
    isLookup = flag;
}

int qePFgetISFlag() {
    return isLookup;
}
