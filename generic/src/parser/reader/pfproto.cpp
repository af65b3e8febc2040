// pfproto.cpp: PROTO declarations, the extension-node hook table and the
// registration of the PROTO classes.
#include "pfproto.h"

#include "pfclass.h"
#include "pfexprot.h"
#include "pfmessage.h"
#include "pfmfnode.h"
#include "mwscript.h"
#include "pfnodelist.h"
#include "pfread.h"
#include "pfsfnode.h"
#include "pftrav.h"
#include "pfunnode.h"
#include "pfurl.h"
#include "qealloc.h"
#include "qehash.h"
#include "qeproto.h"
#include "vrml.h"
#include "world.h"

#include <cstring>
#include <unordered_set>

namespace {

VpProtoSeams seams; // the node parsers' operations registered so far

// One row of the extension-node hook table: the seam members of its hooks
// (null: the row has none).
struct ExtensionRow {
    char name[24];                             // the node's name
    int (*VpProtoSeams::*declaration)(VpNodeList *); // declaration hook
    int (*VpProtoSeams::*instance)(VpNodeList *);    // instance hook
};
const ExtensionRow kExtensions[] = {
    {"Dazu_BindSharedNode", nullptr, nullptr},
    {"Dazu_Appearance", nullptr, nullptr},
    {"Dazu_NavigationInfo", &VpProtoSeams::navigationInfoForProto,
     &VpProtoSeams::navigationInfoForInstance},
    {"Dazu_WorldInfo", &VpProtoSeams::worldInfoForProto, &VpProtoSeams::worldInfoForInstance},
    {"Dazu_Viewpoint", nullptr, nullptr},
};
constexpr int kExtensionCount = static_cast<int>(std::size(kExtensions));

int callHook(int (*VpProtoSeams::*hook)(VpNodeList *), VpNodeList *node) {
    if (!hook) return 0;
    int (*fn)(VpNodeList *) = seams.*hook;
    return fn ? fn(node) : 0;
}

VpNodeList *afterSubtree(VpNodeList *node) {
    return node->subtreeLast ? node->subtreeLast->next : node->next;
}

const VpFieldTable kNoFields[] = {qePFfieldTableEnd};

// ---- entering the interface ----

// Marks that say where the body starts when the interface holds node values.
constexpr int kSFNodeDefault = 9;
constexpr int kMFNodeDefault = 10;

// The value an interface field enters the PROTO world with; *mark becomes
// the node-default mark of a non-empty node default.
const void *enteredValue(const VpSFField &f, int *mark) {
    if (f.type == qeGEsfNode) {
        auto *v = static_cast<const VpSFNode *>(f.value);
        if (v && v->node) *mark = kSFNodeDefault;
        return qePFgetSFNodeRecord(f.value);
    }
    if (f.type == qeGEmfNode) {
        auto *v = static_cast<const VpMFNode *>(f.value);
        if (v && v->count > 0) *mark = kMFNodeDefault;
        return nullptr;
    }
    return f.instanceValue ? f.instanceValue : f.value;
}

int enterFields(QeWorld *world, const VpMFField &list, int *mark) {
    for (int32_t i = 0; i < list.count; ++i) {
        const VpSFField &f = list.values[i];
        const void *value = enteredValue(f, mark);
        if (qeGFaddQeProtoField(world, f.name, static_cast<int>(f.type), value, 0) != 0) return -1;
    }
    return 0;
}

// The four lists in order; false with message 110 at the first failure.
bool enterInterface(QeWorld *world, VpNodeList *node, const VpProtoInterface &iface, int *mark) {
    using Enter = int (*)(QeWorld *, const VpProtoInterface &, int *);
    struct Step {
        const char *word; // the kind, for the message
        Enter enter;      // enters that list
    };
    static constexpr Step kSteps[] = {
        {"exposedField", [](QeWorld *w, const VpProtoInterface &i,
                            int *m) { return enterFields(w, i.exposedFields, m); }},
        {"field", [](QeWorld *w, const VpProtoInterface &i,
                     int *m) { return enterFields(w, i.fields, m); }},
        {"eventIn", [](QeWorld *w, const VpProtoInterface &i, int *) {
             return qePFenterProtoEvents(w, i.eventIns, qeGFaddQeProtoEventIn);
         }},
        {"eventOut", [](QeWorld *w, const VpProtoInterface &i, int *) {
             return qePFenterProtoEvents(w, i.eventOuts, qeGFaddQeProtoEventOut);
         }},
    };
    for (const Step &s : kSteps) {
        if (s.enter(world, iface, mark) == 0) continue;
        qePFprintNumberedMessage("trvProtoMW", 110, s.word, "PROTO",
                                 node->protoName ? node->protoName : "");
        return false;
    }
    return true;
}

// Steps 3 to 8 of a declaration, inside its element-stack level: 0, or the
// status a failure ends the traversal with.
int buildDeclaration(VpNodeList *node) {
    QeWorld *world = qeGFnewQeWorldAsProto(qePFgetCurrentQeWorld2(),
                                           node->protoName ? node->protoName : "",
                                           qePFgetQeUrlHash());
    if (!world) {
        qePFprintNumberedMessage("trvProtoMW", 111);
        return -1;
    }
    auto *proto = static_cast<VpProto *>(node->vpRecord);
    if (!proto) {
        qePFprintError2("trvProtoMW", "PROTO has no data, so it ignored.");
        return 0;
    }
    qePFclearInstanceValues(&proto->iface);
    if (qePFisLoadingExternProto())
        if (int status = qePFcreateExternProto(world, node); status != 0) return status;
    int mark = 0;
    if (!enterInterface(world, node, proto->iface, &mark)) return 0;
    world->proto->body = qePFcutProtoBody(node, mark);
    node->nextTraverse = node->next;
    return 0;
}

int trvProtoMW(VpNodeList *node) {
    node->nextTraverse = afterSubtree(node);
    int ext = qePFfindExtensionNode(node->protoName);
    if (ext >= 0) {
        if (int status = qePFcallExtensionProtoHook(node, ext); status != 0) return status;
        return 0;
    }
    // A declaration in a PROTO body is traversed again with each instance of
    // that body: its PROTO world and body were made the first time. Another
    // world would hide the first behind an empty body, and its head would
    // take the declaration from the first head, left naming it once freed.
    if (qePFisCutDeclaration(node) && node->protoDecl) {
        node->nextTraverse = node->next;
        return 0;
    }
    if (int status = qePFpushStackVpElement(0); status != 0) return status;
    int status = buildDeclaration(node);
    int popped = qePFpopStackVpElement();
    return status != 0 ? status : popped;
}

// ---- cutting out the body ----

// The first body node: after the PROTO node, past the interface's default
// nodes (which have a parent), one level below the PROTO node.
VpNodeList *firstBodyNode(VpNodeList *node, int mark) {
    VpNodeList *after = node->next;
    // An empty body leaves the next node of the PROTO's own level (or an outer
    // one) right after it: that node is no part of the body.
    if (!after || after->depth <= node->depth) return nullptr;
    if (mark != kSFNodeDefault && mark != kMFNodeDefault) return after;
    for (VpNodeList *n = after; n && n->depth > node->depth; n = n->next)
        if (n->depth == node->depth + 1 && !n->parent) return n;
    return nullptr;
}

// Whether the run from `from` on meets `first` and then, at or after it,
// `last`. A broken declaration can leave a subtree end that is no later node
// (the declaration itself, when an interface value read no node): cut at
// such an end, the body would keep the file's list running through its head,
// and the file would free the head the PROTO world owns.
bool runReaches(const VpNodeList *from, const VpNodeList *first, const VpNodeList *last) {
    const VpNodeList *n = from;
    while (n && n != first)
        n = n->next;
    while (n && n != last)
        n = n->next;
    return n != nullptr;
}

// A broken declaration can leave a body node whose subtree runs past the
// body's end, into the file's list, which goes with the file: the body's
// walks would read it freed. Such a subtree ends with the body.
void keepSubtreesInBody(VpNodeList *first, VpNodeList *last) {
    std::unordered_set<const VpNodeList *> body;
    for (VpNodeList *n = first; n; n = n->next)
        body.insert(n);
    for (VpNodeList *n = first; n; n = n->next)
        if (n->subtreeLast && !body.count(n->subtreeLast)) n->subtreeLast = last;
}

} // namespace

void qePFsetProtoSeams(const VpProtoSeams *s) {
    seams = s ? *s : VpProtoSeams{};
}

const VpProtoSeams &qePFprotoSeams() {
    return seams;
}

// ---- the extension-node hook table ----

int qePFfindExtensionNode(const char *name) {
    if (!name) return -1;
    for (int i = 0; i < kExtensionCount; ++i)
        if (std::strcmp(kExtensions[i].name, name) == 0) return i;
    return -1;
}

int qePFhasExtensionProtoHook(int index) {
    return index >= 0 && index < kExtensionCount && kExtensions[index].declaration ? 1 : 0;
}

int qePFhasExtensionInstanceHook(int index) {
    return index >= 0 && index < kExtensionCount && kExtensions[index].instance ? 1 : 0;
}

int qePFcallExtensionProtoHook(VpNodeList *node, int index) {
    return qePFhasExtensionProtoHook(index) ? callHook(kExtensions[index].declaration, node) : 0;
}

int qePFcallExtensionInstanceHook(VpNodeList *node, int index) {
    return qePFhasExtensionInstanceHook(index) ? callHook(kExtensions[index].instance, node) : 0;
}

// ---- node class of type 80 ----

void *qePFnewProto() {
    return qePFnewInterfaceRecord(sizeof(VpProto), offsetof(VpProto, isList), "qePFnewProto",
                                  "VpProto");
}

void qePFfreeProto(void *record) {
    auto *proto = static_cast<VpProto *>(record);
    if (!proto) return;
    qePFfreeMFIS(&proto->isList);
    qePFfreeProtoInterface(&proto->iface);
    qeFree(proto);
}

void qePFfreeProtoInterface(VpProtoInterface *iface) {
    qePFfreeMFField(&iface->exposedFields);
    qePFfreeMFField(&iface->fields);
    qePFfreeMFEvent(&iface->eventOuts);
    qePFfreeMFEvent(&iface->eventIns);
    qeDeleteHash(iface->names);
    iface->names = nullptr;
}

void *qePFnewInterfaceRecord(size_t size, size_t isListOffset, const char *function,
                             const char *recordName) {
    VpNodeList *current = qePFgetCurrentVpNodeList();
    if (current) current->isList = nullptr;
    void *record = qeMalloc(size);
    if (!record) {
        qePFprintError(function, "cannot allocate memory for %s.", recordName);
        return nullptr;
    }
    if (current) current->isList = static_cast<char *>(record) + isListOffset;
    return record;
}

namespace {

// Whether the interface declares the name already: 1 or 0, -5 without memory
// for the index of its names.
int declaredBefore(VpProtoInterface *iface, const char *name) {
    if (!iface->names) {
        if (int status = qeNewHash(61, &iface->names, qeHashText); status != 0) return status;
        qeLetHashGrow(iface->names);
    }
    return qeLookupHashEntry(iface->names, name, static_cast<uint32_t>(std::strlen(name)),
                             nullptr) == 0;
}

// A declaration dropped: its default value goes as the list would have let
// it go, taken over and freed through the copy-and-free table.
void dropValue(const VpFieldList *field) {
    const bool hasValue = field->kind == qePEkindExposedField || field->kind == qePEkindField;
    const VpValueOps *ops = hasValue ? qePFgetValueOps(static_cast<int>(field->type)) : nullptr;
    if (!ops || !field->value) return;
    if (void *holder = ops->copy(field->value)) ops->free(holder);
}

int addByKind(VpProtoInterface *iface, const VpFieldList *field) {
    switch (field->kind) {
    case qePEkindExposedField:
        return qePFaddMFField(&iface->exposedFields, field);
    case qePEkindField:
        return qePFaddMFField(&iface->fields, field);
    case qePEkindEventOut:
        return qePFaddMFEvent(&iface->eventOuts, field);
    case qePEkindEventIn:
        return qePFaddMFEvent(&iface->eventIns, field);
    default:
        return -1;
    }
}

} // namespace

// A name is declared once: the IS bindings search the lists from their first
// entry, while the instances copy them last entry first, so a second entry of
// a name gave the instances its default and the body the first's. The first
// declaration stands for all of them; a later one is told and dropped.
int qePFaddProtoDeclaration(VpProtoInterface *iface, const VpFieldList *field) {
    if (field->kind < qePEkindExposedField || field->kind > qePEkindEventIn || !field->name)
        return addByKind(iface, field);
    const int before = declaredBefore(iface, field->name);
    if (before < 0) return before;
    if (before) {
        qePFtellSkipped("Line %lu: '%s' is declared twice; the first declaration is kept.",
                        static_cast<unsigned long>(field->line), field->name);
        dropValue(field);
        return 0;
    }
    const int status = addByKind(iface, field);
    if (status != 0) return status;
    return qeNewHashEntry(iface->names, field->name,
                          static_cast<uint32_t>(std::strlen(field->name)), iface);
}

int qePFsetFieldProto(VpNodeList *node, VpFieldList *field) {
    auto *proto = static_cast<VpProto *>(node->vpRecord);
    if (node->dialect != qePEversion20 || !proto) return -1;
    if (field->fieldId == qeGEfieldIS) return qePFaddMFIS(&proto->isList, field);
    // A declaration after the body began (a broken file) would grow the lists
    // the body's IS statements point into.
    if (proto->iface.bodyBegun) {
        qePFtellSkipped("Line %lu: a declaration after the PROTO's body is refused.",
                        static_cast<unsigned long>(field->line));
        return -1;
    }
    return qePFaddProtoDeclaration(&proto->iface, field);
}

int qePFsrhProto(VpFieldList *field) {
    return qePFsrhFieldTable(kNoFields, field);
}

int qePFrefuseForeignDeclaration(const VpNodeList *node, const char *word) {
    qePFtellSkipped("Line %lu: a VRML 1.0 file has no %s; the world is not built.",
                    static_cast<unsigned long>(node->line), word);
    return -1;
}

int qePFtrvProto(VpNodeList *node) {
    if (node->dialect != qePEversion20) return qePFrefuseForeignDeclaration(node, "PROTO");
    return trvProtoMW(node);
}

const VpFieldTable *qePFgetProtoFieldTable() {
    return kNoFields;
}

// ---- shared helpers ----

int qePFenterProtoEvents(QeWorld *world, const VpMFEvent &list,
                         int (*add)(QeWorld *, const char *, int)) {
    for (int32_t i = 0; i < list.count; ++i)
        if (int s = add(world, list.values[i].name, static_cast<int>(list.values[i].type)); s)
            return s;
    return 0;
}

void *qePFcopyInterfaceValue(uint32_t type, void *holder) {
    if (!holder || type == qeGEmfNode) return nullptr;
    if (type == qeGEsfNode) {
        const VpValueOps *ops = qePFgetValueOps(qeGEsfNode);
        return ops ? ops->copy(holder) : nullptr;
    }
    // Every other holder has the form of the vocabulary's own values.
    void *copy = nullptr;
    qeGFnewScriptValue(static_cast<int>(type), holder, &copy);
    return copy;
}

int qePFappendInterfaceField(VpMFField *list, uint32_t type, const char *name, void *holder) {
    char *copy = qeStrdup(name ? name : "");
    void *grown = copy ? qeRealloc(list->values, (list->count + 1u) * sizeof(VpSFField)) : nullptr;
    if (!grown) {
        qeFree(copy);
        VpSFField lost{type, nullptr, holder, nullptr};
        qePFfreeSFFieldValue(&lost);
        qePFprintError2("qePFappendInterfaceField", "Can not allocate memory for VpMFField.");
        return -5;
    }
    list->values = static_cast<VpSFField *>(grown);
    list->values[list->count++] = VpSFField{type, copy, holder, nullptr};
    return 0;
}

void qePFclearInstanceValues(VpProtoInterface *iface) {
    for (VpMFField *list : {&iface->fields, &iface->exposedFields})
        for (int32_t i = 0; i < list->count; ++i)
            list->values[i].instanceValue = nullptr;
}

void *qePFgetSFNodeRecord(const void *holder) {
    auto *value = static_cast<const VpSFNode *>(holder);
    VpNodeList *node = value ? value->node : nullptr;
    if (!node) return nullptr;
    if (node->type == qeGEvrmlShape) {
        // The Shape stands for its geometry: the first of its values built.
        for (VpNodeList *n = node->next; n && n->depth > node->depth; n = n->next)
            if (n->parent == node && (n->qeObj || n->mwNode))
                return n->qeObj ? static_cast<void *>(n->qeObj) : n->mwNode;
        return nullptr;
    }
    return node->qeObj ? static_cast<void *>(node->qeObj) : node->mwNode;
}

VpNodeList *qePFcutProtoBody(VpNodeList *node, int nodeDefault) {
    VpNodeList *head = nullptr;
    if (qePFallocVpNodeList(&head) != 0) return nullptr;
    if (qePFcpyVpNodeList(head, node) != 0) {
        qeFree(head);
        return nullptr;
    }
    head->next = node->next;
    head->lastUse = node->lastUse;
    head->defNode = node->defNode;
    head->parent = node->parent;
    head->vpRecord = node->vpRecord;
    head->isList = node->isList;
    // A declaration without a body node (the body never closed, an empty or
    // broken one) has none: its nodes stay in the file's list, which frees
    // them, inside the declaration's subtree, which no traversal enters.
    VpNodeList *first = node->subtreeLast ? firstBodyNode(node, nodeDefault) : nullptr;
    if (first && !runReaches(node->next, first, node->subtreeLast)) first = nullptr;
    if (!first) head->next = nullptr;
    head->subtreeLast = first;
    if (VpNodeList *last = first ? node->subtreeLast : nullptr) {
        VpNodeList *after = last->next;
        last->next = nullptr;
        if (after) after->prev = node;
        node->next = after;
        if (last == qePFgetTailVpNodeList()) qePFsetTailVpNodeList(node);
        if (head->next) head->next->prev = head;
        node->subtreeLast = nullptr;
        keepSubtreesInBody(head->next, last);
    }
    node->mwNode = nullptr;
    node->qeObj = nullptr;
    node->leafChain = nullptr;
    node->depth = -2;
    node->recordPassedOn = true;
    // The declaration goes with its file, the head with the PROTO world:
    // each names the other until the first of them goes.
    node->protoDecl = head;
    head->protoDecl = node;
    qePFnoteCutDeclaration(node);
    return head;
}

void qePFregisterProtoClasses() {
    const VpNodeClass proto{qePFnewProto,  qePFfreeProto, qePFsetFieldProto,
                            qePFsrhProto,  qePFtrvProto,  nullptr,
                            nullptr,       nullptr,       qePFgetProtoFieldTable};
    const VpNodeClass externProto{qePFnewExternProto,  qePFfreeExternProto,
                                  qePFsetFieldExternProto, qePFsrhExternProto,
                                  qePFtrvExternProto,  nullptr,
                                  nullptr,             nullptr,
                                  qePFgetExternProtoFieldTable};
    const VpNodeClass instance{qePFnewUnNode, qePFfreeUnNode, qePFsetFieldUnNode,
                               qePFsrhUnNode, qePFtrvUnNode,  nullptr,
                               nullptr,       nullptr,        qePFgetUnNodeFieldTable};
    qePFregisterNodeClass(qeGEvrmlPROTO, &proto);
    qePFregisterNodeClass(qeGEvrmlEXTERNPROTO, &externProto);
    qePFregisterNodeClass(0, &instance);
}
