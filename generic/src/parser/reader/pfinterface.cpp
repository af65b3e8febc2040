// pfinterface.cpp: interface declaration lists and the binding of IS
// statements to the enclosing PROTO's interface.
#include "pfinterface.h"

#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfread.h"
#include "qealloc.h"
#include "qeassert.h"

namespace {

// Grows values by one zeroed entry at index count; null with the message when
// the array cannot grow (the former entries are kept as they were).
template <class E>
E *growByOne(E **values, int32_t count, const char *function, const char *listName) {
    void *grown = qeRealloc(*values, (static_cast<size_t>(count) + 1) * sizeof(E));
    if (!grown) {
        qePFprintError2(function, "Can not allocate memory for %s.", listName);
        return nullptr;
    }
    *values = static_cast<E *>(grown);
    E *entry = *values + count;
    *entry = E{};
    return entry;
}

// The first entry of a list whose name equals name.
template <class E> E *findByName(E *values, int32_t count, const char *name) {
    for (int32_t i = 0; i < count; ++i)
        if (values[i].name && qeStrcmp(values[i].name, name) == 0) return &values[i];
    return nullptr;
}

const char *typeName(uint32_t type) {
    const char *name = qeGFgetDataTypeName(static_cast<int>(type));
    return name ? name : "";
}

// *slot = the holder the copy-and-free table makes of value. A type without a
// copy operation keeps no default (0, slot unchanged).
int copyValueCB(void **slot, void *value, uint32_t type) {
    const VpValueOps *ops = qePFgetValueOps(static_cast<int>(type));
    if (!ops) {
        qePFprintError2("copyValueCB", "'%s' is unsupported yet.", typeName(type));
        return 0;
    }
    *slot = ops->copy(value);
    return *slot ? 0 : -5;
}

// ---- the IS check ----

// The PROTO declaration that encloses the last parse node: walking back, each
// node shallower than the nodes seen so far encloses them.
VpNodeList *enclosingProto() {
    VpNodeList *n = qePFgetTailVpNodeList();
    if (!n) return nullptr;
    int depth = n->depth;
    for (n = n->prev; n; n = n->prev) {
        if (n->depth >= depth) continue;
        if (n->kind == qePEnodePROTO) return n;
        depth = n->depth;
    }
    return nullptr;
}

// The outcome of looking the interface name up in one list.
enum class Match { none, found, wrongType };

// What an IS statement looks for.
struct IsWanted {
    const char *name;  // the interface name
    const char *field; // the node field's name, for the messages
    uint32_t type;     // the node field's type, which the entry must have
    uint32_t line;     // the statement's line, for the messages
    uint32_t listType; // a list type the entry may have instead; 0 none
};

Match matchField(VpMFField *list, const IsWanted &w, const void **declaration) {
    const VpSFField *f = findByName(list->values, list->count, w.name);
    if (!f) return Match::none;
    if (f->type != w.type && (w.listType == 0 || f->type != w.listType)) {
        qePFprintNumberedMessage("cmpFieldName", 103, w.line, w.field, w.name);
        return Match::wrongType;
    }
    *declaration = f;
    return Match::found;
}

Match matchEvent(VpMFEvent *list, const IsWanted &w, const void **declaration) {
    const VpSFEvent *e = findByName(list->values, list->count, w.name);
    if (!e) return Match::none;
    if (e->type != w.type) {
        qePFprintNumberedMessage("cmpEventName", 104, w.line, w.field, w.name);
        return Match::wrongType;
    }
    *declaration = e;
    return Match::found;
}

// Where an IS statement is looked for, in this order, and the kind a match
// there gives.
struct Search {
    QeFieldKind kind;                                                           // of a match
    Match (*match)(VpProtoInterface *iface, const IsWanted &w, const void **d); // the lookup
};
constexpr Search kSearchOrder[] = {
    {qeGEkindField, [](VpProtoInterface *i, const IsWanted &w,
                       const void **d) { return matchField(&i->fields, w, d); }},
    {qeGEkindExposedField, [](VpProtoInterface *i, const IsWanted &w,
                              const void **d) { return matchField(&i->exposedFields, w, d); }},
    {qeGEkindEventIn, [](VpProtoInterface *i, const IsWanted &w,
                         const void **d) { return matchEvent(&i->eventIns, w, d); }},
    {qeGEkindEventOut, [](VpProtoInterface *i, const IsWanted &w,
                          const void **d) { return matchEvent(&i->eventOuts, w, d); }},
};

// An eventOut of the body mapped to an eventIn of the interface, or the
// reverse: the event would have to run against its direction. Told, and the
// mapping is left out.
bool againstDirection(const VpFieldList *is, QeFieldKind kind, const IsWanted &w) {
    const bool outToIn = is->kind == qePEkindEventOut && kind == qeGEkindEventIn;
    const bool inToOut = is->kind == qePEkindEventIn && kind == qeGEkindEventOut;
    if (!outToIn && !inToOut) return false;
    qePFtellSkipped("Line %lu: %s '%s' IS %s '%s': an event runs one way only; "
                    "the mapping is left out.",
                    static_cast<unsigned long>(w.line), outToIn ? "eventOut" : "eventIn", w.field,
                    outToIn ? "eventIn" : "eventOut", w.name);
    return true;
}

// Finds the interface entry an IS statement names and its kind.
int chkFieldTypeIS(const VpFieldList *is, const void **declaration, QeFieldKind *kind) {
    *declaration = nullptr;
    *kind = qeGEkindNone;
    IsWanted wanted{is->value ? static_cast<const char *>(is->value) : "", is->name ? is->name : "",
                    is->type, is->line, is->listType};
    VpNodeList *proto = enclosingProto();
    if (!proto) {
        qePFprintNumberedMessage("chkFieldTypeIS", 105, is->line, wanted.name);
        return -1;
    }
    auto *iface = static_cast<VpProtoInterface *>(proto->vpRecord);
    if (!iface) {
        qePFprintError2("chkFieldTypeIS", "Line %lu: PROTO has no data.",
                        static_cast<unsigned long>(is->line));
        return -1;
    }
    // An IS in a default value of an interface not yet closed (a broken
    // file) names nothing: the interface's lists may still grow under it.
    if (!iface->bodyBegun) {
        qePFprintNumberedMessage("chkFieldTypeIS", 105, is->line, wanted.name);
        return -1;
    }
    for (const Search &s : kSearchOrder) {
        Match m = s.match(iface, wanted, declaration);
        // An IS joining fields of two types is told and skipped as one to
        // an undeclared name is: the rest of the PROTO still stands.
        if (m == Match::wrongType) return qePFstatusISDropped;
        if (m == Match::found) {
            if (againstDirection(is, s.kind, wanted)) return qePFstatusISDropped;
            *kind = s.kind;
            return 0;
        }
    }
    qePFprintNumberedMessage("chkFieldTypeIS", 106, is->line, wanted.name);
    return qePFstatusISDropped;
}

} // namespace

// ---- events ----

void qePFinitSFEvent(VpSFEvent *event) {
    *event = VpSFEvent{};
}

void qePFfreeSFEvent(VpSFEvent *event) {
    qeFree(event->name);
    *event = VpSFEvent{};
}

int qePFsetSFEvent(VpSFEvent *event, uint32_t type, const char *name, uint32_t declared) {
    QE_ASSERT(event != nullptr && name != nullptr);
    char *copy = qeStrdup(name);
    if (!copy) {
        *event = VpSFEvent{};
        qePFprintError2("qePFsetSFEvent", "Can not allocate memory for VpSFEvent.");
        return -5;
    }
    *event = VpSFEvent{type, copy, declared};
    return 0;
}

VpSFEvent *qePFnewSFEvent(uint32_t type, const char *name, uint32_t declared) {
    VpSFEvent *event = qeNew<VpSFEvent>();
    if (!event) {
        qePFprintError2("qePFnewSFEvent", "Can not allocate memory for VpSFEvent.");
        return nullptr;
    }
    if (qePFsetSFEvent(event, type, name, declared) != 0) {
        qeFree(event);
        return nullptr;
    }
    return event;
}

void qePFinitMFEvent(VpMFEvent *list) {
    *list = VpMFEvent{};
}

void qePFfreeMFEvent(VpMFEvent *list) {
    for (int32_t i = list->count; i-- > 0;)
        qePFfreeSFEvent(&list->values[i]);
    qeFree(list->values);
    *list = VpMFEvent{};
}

int qePFaddMFEvent(VpMFEvent *list, const VpFieldList *field) {
    QE_ASSERT(list != nullptr && field != nullptr);
    VpSFEvent *entry = growByOne(&list->values, list->count, "qePFaddMFEvent", "VpMFEvent");
    if (!entry) return -5;
    if (int status = qePFsetSFEvent(entry, field->type, field->name ? field->name : "", 1);
        status != 0)
        return status;
    ++list->count;
    return 0;
}

uint32_t qePFgetMFEventType(const VpMFEvent *list, const char *name) {
    QE_ASSERT(list != nullptr && name != nullptr);
    const VpSFEvent *e = findByName(list->values, list->count, name);
    return e ? e->type : 0;
}

// ---- fields ----

void qePFinitSFField(VpSFField *field) {
    *field = VpSFField{};
}

void qePFfreeSFFieldValue(VpSFField *field) {
    const VpValueOps *ops = qePFgetValueOps(static_cast<int>(field->type));
    if (ops && field->value) ops->free(field->value);
    field->value = nullptr;
}

void qePFfreeSFField(VpSFField *field) {
    qePFfreeSFFieldValue(field);
    qeFree(field->name);
    *field = VpSFField{};
}

int qePFsetSFField(VpSFField *field, uint32_t type, const char *name, void *value) {
    QE_ASSERT(field != nullptr && name != nullptr);
    *field = VpSFField{};
    field->type = type;
    field->name = qeStrdup(name);
    if (!field->name) {
        qePFprintError2("qePFsetSFField", "Can not allocate memory for VpSFField.");
        return -5;
    }
    if (!value) return 0;
    if (int status = copyValueCB(&field->value, value, type); status != 0) {
        qePFfreeSFField(field);
        return status;
    }
    return 0;
}

VpSFField *qePFnewSFField(uint32_t type, const char *name, void *value) {
    QE_ASSERT(name != nullptr && value != nullptr);
    VpSFField *field = qeNew<VpSFField>();
    if (!field) {
        qePFprintError2("qePFnewSFField", "Can not allocate memory for VpSFField.");
        return nullptr;
    }
    if (qePFsetSFField(field, type, name, value) != 0) {
        qeFree(field);
        return nullptr;
    }
    return field;
}

void qePFinitMFField(VpMFField *list) {
    *list = VpMFField{};
}

void qePFfreeMFField(VpMFField *list) {
    for (int32_t i = list->count; i-- > 0;)
        qePFfreeSFField(&list->values[i]);
    qeFree(list->values);
    *list = VpMFField{};
}

int qePFaddMFField(VpMFField *list, const VpFieldList *field) {
    QE_ASSERT(list != nullptr && field != nullptr);
    VpSFField *entry = growByOne(&list->values, list->count, "qePFaddMFField", "VpMFField");
    if (!entry) return -5;
    if (int status =
            qePFsetSFField(entry, field->type, field->name ? field->name : "", field->value);
        status != 0)
        return status;
    ++list->count;
    return 0;
}

uint32_t qePFgetMFFieldType(const VpMFField *list, const char *name) {
    QE_ASSERT(list != nullptr && name != nullptr);
    const VpSFField *f = findByName(list->values, list->count, name);
    return f ? f->type : 0;
}

int qePFsetMFFieldInstanceValue(VpMFField *list, const char *name, void *value) {
    QE_ASSERT(list != nullptr && name != nullptr);
    VpSFField *f = findByName(list->values, list->count, name);
    if (!f) return -1;
    f->instanceValue = value;
    return 0;
}

// ---- IS mappings ----

void qePFinitSFIS(VpSFIS *is) {
    *is = VpSFIS{};
}

void qePFfreeSFIS(VpSFIS *is) {
    qeFree(is->fieldName);
    qeFree(is->interfaceName);
    *is = VpSFIS{};
}

int qePFsetSFIS(VpSFIS *is, uint32_t type, const char *fieldName, const char *interfaceName,
                uint32_t line) {
    QE_ASSERT(is != nullptr && fieldName != nullptr && interfaceName != nullptr);
    is->type = type;
    is->line = line;
    is->fieldName = qeStrdup(fieldName);
    is->interfaceName = is->fieldName ? qeStrdup(interfaceName) : nullptr;
    if (!is->interfaceName) {
        qeFree(is->fieldName);
        is->fieldName = nullptr;
        return -5;
    }
    return 0;
}

VpSFIS *qePFnewSFIS(uint32_t type, const char *fieldName, const char *interfaceName,
                    uint32_t line) {
    QE_ASSERT(fieldName != nullptr && interfaceName != nullptr);
    VpSFIS *is = qeNew<VpSFIS>();
    if (!is) {
        qePFprintError2("qePFnewSFIS", "Can not allocate memory for VpSFIS.");
        return nullptr;
    }
    if (qePFsetSFIS(is, type, fieldName, interfaceName, line) != 0) {
        qeFree(is);
        return nullptr;
    }
    return is;
}

void qePFinitMFIS(VpMFIS *list) {
    *list = VpMFIS{};
}

void qePFfreeMFIS(VpMFIS *list) {
    for (int32_t i = list->count; i-- > 0;)
        qePFfreeSFIS(&list->values[i]);
    qeFree(list->values);
    *list = VpMFIS{};
}

int qePFaddMFIS(VpMFIS *list, const VpFieldList *field) {
    QE_ASSERT(list != nullptr && field != nullptr);
    const void *declaration = nullptr;
    QeFieldKind kind = qeGEkindNone;
    if (int status = chkFieldTypeIS(field, &declaration, &kind); status != 0) return status;
    VpSFIS *entry = growByOne(&list->values, list->count, "qePFaddMFIS", "VpMFIS");
    if (!entry) return -5;
    const char *interfaceName = static_cast<const char *>(field->value);
    if (int status = qePFsetSFIS(entry, field->type, field->name ? field->name : "",
                                 interfaceName ? interfaceName : "", field->line);
        status != 0)
        return status;
    entry->kind = kind;
    entry->declaration = declaration;
    ++list->count;
    return 0;
}
