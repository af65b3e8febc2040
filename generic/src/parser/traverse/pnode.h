// pnode.h: the frame every node module repeats: making a parse record tied to
// its parse node's IS list, the skip rule, the geometry traverse of both
// dialects, filling the texture and material parts of new leaves, storing
// field values and keywords, and the VRML 1.0 behaviour steps of a new
// object.
#pragma once

// The behaviour steps and the binding lookups that the frame's callers use.
#include "pbehave.h"
#include "pbinding.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfmfnode.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfsfnode.h"
#include "qealloc.h"

#include <cstddef>

struct QeObj;
struct QeRotateTrans;
struct QeTexture;
struct QeMaterial;

// The skip rule: the traversal goes on after the node and its subtree.
void qePFskipSubtree(VpNodeList *node);
// The DEF node for a USE, else the node itself (null for null).
VpNodeList *qePFresolveNode(VpNodeList *node);
// The current element of a node type, resolved; null when none is current.
VpNodeList *qePFresolvedElementOfType(int type);

// A new zeroed record R (which has a VpMFIS isList member) with the defaults
// of init, tied to the current parse node's IS-list pointer. Null after
// "cannot allocate memory for %s." under function, or when init fails.
// The addChildren and removeChildren events of a grouping record R: 0, or
// non-zero when one of them cannot be made.
template <class R> int qePFinitChildEvents(R *r) {
    if (qePFsetSFEvent(&r->addChildren, qeGEmfNode, "addChildren", 0) != 0) return -5;
    return qePFsetSFEvent(&r->removeChildren, qeGEmfNode, "removeChildren", 0);
}

// Frees what every grouping record R holds: IS statements, the child events
// and the children.
template <class R> void qePFclearGroupingRecord(R *r) {
    qePFfreeMFIS(&r->isList);
    qePFfreeSFEvent(&r->addChildren);
    qePFfreeSFEvent(&r->removeChildren);
    qePFfreeMFNode(&r->children);
}

// A parsed children list (the field's value) in place of the record's own.
inline void qePFtakeChildren(VpMFNode *children, const VpFieldList *field) {
    qePFfreeMFNode(children);
    *children = *static_cast<VpMFNode *>(field->value);
}

// The setField of a grouping record R: its IS statements and children here,
// every other field with a value through rest. -1 without record or value.
template <class R, int (*Rest)(R *, VpFieldList *)>
int qePFsetGroupingField(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<R *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    if (!field->value) return -1;
    if (field->fieldId != qeGEfieldChildren) return Rest(r, field);
    qePFtakeChildren(&r->children, field);
    return 0;
}

// Frees a record made by qePFnewModuleRecord, with what Clear frees inside it.
template <class R, void (*Clear)(R *)> void qePFdeleteModuleRecord(void *record) {
    auto *r = static_cast<R *>(record);
    if (!r) return;
    Clear(r);
    qeFree(r);
}

template <class R, int (*Init)(R *)>
void *qePFnewModuleRecord(const char *function, const char *recordName) {
    VpNodeList *node = qePFgetCurrentVpNodeList();
    auto *r = qeNew<R>();
    if (!r) {
        qePFprintError(function, "cannot allocate memory for %s.", recordName);
        return nullptr;
    }
    if (node) {
        node->isList = nullptr;
        qePFinitMFIS(&r->isList);
    }
    if (Init(r) != 0) {
        qeFree(r);
        return nullptr;
    }
    if (node) node->isList = &r->isList;
    return r;
}

// The steps of a geometry traverse that differ by node: the dialect
// conversion run first (null: none), the name its messages carry, and for
// the other nodes that make one object with leaves (lights, cameras, fog,
// sensors): whether they stand anywhere, what the new object needs before
// the steps that read its node type, and for the sensors, whose object is
// nothing without its leaf and which a VRML 1.0 file cannot give behaviour
// nodes, whether a node without leaf is skipped and whether the VRML 2.0
// steps serve both dialects.
struct VpGeometryTrv {
    int (*prepare)(VpNodeList *node);         // nonzero ends the traverse with that status
    const char *name;                         // function name of the traverse's messages
    bool anywhere = false;                    // no VRML 2.0 check of the Shape's geometry field
    void (*made)(VpNodeList *node) = nullptr; // runs on the new object; null: nothing
    bool needsLeaf = false;                   // no leaf: no object, skipped, 0
    bool steps20 = false;                     // the VRML 2.0 steps whatever the dialect
};
// The geometry traverse of both dialects: leaves, object, appearance or
// behaviour steps, placement, leaves to the object, trvRest; a failing
// trvRest deletes the object again. VRML 2.0 nodes outside a Shape's
// geometry field build nothing and are skipped, unless they stand anywhere.
int qePFtrvGeometry(VpNodeList *node, const VpGeometryTrv &how);
// The VRML 1.0 half alone, for the VRML 1.0 nodes that make an object
// whatever the file's dialect (cameras, AsciiText, AmbientSound).
int qePFtrvGeometry10(VpNodeList *node, const VpGeometryTrv &how);

// Placement of a node with a frame of its own (lights, viewpoints): the
// object's world and local transforms each become frame first, then what
// they were. Nothing without an object.
void qePFplaceInOwnFrame(VpNodeList *node, const QeRotateTrans &frame);
// Fills the texture part (by the node's dialect) and the material part of
// each leaf of the chain, first to last; the first failure deletes the whole
// chain (*chain null) and is returned.
int qePFsetLeafParts(VpNodeList *node, QeLeaf **chain);

// The value an IS mapping of a field or exposedField takes: the PROTO
// instance's, else the interface default; null for other kinds, an unmatched
// mapping or an interface without value.
const void *qePFisValue(const VpSFIS &is);

// The rest of a VRML 2.0 geometry traverse: the current Appearance onto the
// node's object; messages under name. 0 for VRML 1.0 and without object.
int qePFtrvRestGeometry(VpNodeList *node, const char *name);

// A field stored by value: its id, place and size in the record.
struct VpValueField {
    uint32_t id;       // field id
    std::size_t at;    // offset in the record
    std::size_t bytes; // bytes copied from the read value
};
// The row of a field kept whole in member of record R.
#define QE_PF_VALUE_FIELD(R, id, member)                                                           \
    VpValueField {                                                                                 \
        id, offsetof(R, member), sizeof(R::member)                                                 \
    }
// Copies the read value of a listed field into the record: 0; -1 for a field
// not listed or without value.
int qePFstoreValueField(const VpValueField *fields, std::size_t n, void *record,
                        const VpFieldList *field);
template <std::size_t N>
int qePFstoreValueField(const VpValueField (&fields)[N], void *record, const VpFieldList *field) {
    return qePFstoreValueField(fields, N, record, field);
}

// A field read as a keyword and stored as its code.
struct VpKeywordField {
    uint32_t id;                                 // field id
    std::size_t at;                              // offset of its u32 code in the record
    int (*convert)(const char *text, int *code); // the keyword converter
};
// Converts the keyword of a listed field into its code in the record: the
// converter's answer (the converter says what an unknown keyword leaves in
// the code); -1 for a field not listed or without record.
int qePFstoreKeywordField(const VpKeywordField *fields, std::size_t n, void *record,
                          const VpFieldList *field);
template <std::size_t N>
int qePFstoreKeywordField(const VpKeywordField (&fields)[N], void *record,
                          const VpFieldList *field) {
    return qePFstoreKeywordField(fields, N, record, field);
}

// The traverse of a VRML 1.0 state node: the node becomes the current element
// of the kind and the traversal goes on with the next node. 0, or the push's
// failure.
int qePFtrvPushElement(VpNodeList *node, int kind);

// The VRML 1.0 behaviour steps of a new object, failures reported under
// name (the event-handler step's under handlerName when given) and passed
// over: 1 when a pending handler is for the creation event.
int qePFbehaviourSteps(VpNodeList *node, const char *name, const char *handlerName = nullptr);

// A node value read into a field: it replaces the old one, and a node the
// old value made itself goes with it (no leak, no double ownership).
void qePFstoreSFNode(VpSFNode *dst, const VpSFNode &value);
// Whether the value holds a node.
bool qePFholdsNode(const VpSFNode &value);
// The record of a child node value, through a USE, when the node is of the
// type the field takes; null for none. A node of another type (a Box given as
// texture coordinates, a PROTO instance) has a record of another layout: read
// as an R, its bytes gave counts and pointers of nothing.
template <class R> const R *qePFchildRecord(const VpSFNode &child, int type) {
    if (!qePFholdsNode(child)) return nullptr;
    const VpNodeList *node = qePFresolveNode(child.node);
    return node->type == type ? static_cast<const R *>(node->vpRecord) : nullptr;
}

// The fields of a record whose fields all hold nodes (Shape, Appearance):
// Member(r, id) is the value of field id, null for another id; table names
// the fields for the IS mappings.
template <class R, VpSFNode *(*Member)(R *, uint32_t)>
int qePFsetSFNodeField(VpNodeList *node, VpFieldList *field) {
    auto *r = static_cast<R *>(node->vpRecord);
    if (!r) return -1;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&r->isList, field);
    VpSFNode *dst = Member(r, field->fieldId);
    if (!dst || !field->value) return -1;
    qePFstoreSFNode(dst, *static_cast<const VpSFNode *>(field->value));
    return 0;
}
template <class R, VpSFNode *(*Member)(R *, uint32_t)>
void qePFsetSFNodeISValues(R *r, const VpFieldTable *table) {
    for (int32_t i = 0; i < r->isList.count; ++i) {
        const VpSFIS &is = r->isList.values[i];
        const auto *value = static_cast<const VpSFNode *>(qePFisValue(is));
        if (!value) continue;
        for (const VpFieldTable *row = table; row->type != 0; ++row)
            if (qeStreq(row->name, is.fieldName))
                if (VpSFNode *dst = Member(r, row->fieldId)) qePFstoreSFNode(dst, *value);
    }
}

// The Dazu_Appearance in force applied to the node's new object and leaves.
int qePFsetQeDazuAppearance(VpNodeList *node);

// The VRML 1.0 texture part of a leaf (ptexture2.cpp): the texture matrix and
// coordinates, then the movie of the current Movie2, else the picture of the
// current Texture2, else the picture and mask of the current
// TransparentTexture2. A picture that cannot be had, or a Texture2 and a
// TransparentTexture2 current together, is reported and leaves the leaf
// untextured (0); -5 when memory runs out.
int qePFsetQeTexture(QeTexture *texture);
