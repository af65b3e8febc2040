// qeproto.cpp: PROTO interface entries, declarations, instances, PROTO worlds
// and the forwarding of instance fields to the IS-mapped inner nodes.
#include "qeproto.h"

#include "message.h"
#include "nodefield.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qedict.h"
#include "qeexprot.h"
#include "qeobj.h"
#include "urlhash.h"
#include "vrml.h"
#include "world.h"

#include <cstring>

namespace {

// ---- world operations and their defaults ----

void keepBody(VpNodeList *) {}

// The default hook does nothing, so a QeProto deleted before another hook is set leaves its body
// as it is.
const QeProtoWorldOps kDefaultOps = {keepBody};
// Held by value: qeSetProtoWorldOps copies the pointer out of the caller's table, which need not
// live on after the call. This table is shared by the whole process, while the forwarding state
// below is kept per thread.
QeProtoWorldOps worldOps = kDefaultOps;

// Nested instances the forwarding on this thread is inside.
thread_local int forwardDepth = 0;
// The forwarding on this thread pushes the values an instance is built with.
thread_local bool pushingBuilt = false;

// Whether fields of the node's type can be set once it is built. A node of
// another type (a Collision) took its IS values as it was built.
bool takesFieldValues(const QeNode *node) {
    // The call reports both accessors, but only the setter counts here: a type with a getter alone
    // gives false.
    const void *setter = nullptr, *getter = nullptr;
    return qeGFnodeFieldAccessInForce(node->vrmlType, &setter, &getter) && setter;
}

// Counts one level of forwarding for as long as the object lives, so that every return path gives
// the level back. It cannot be copied, since a copy would take away a level that was never added.
class Forwarding {
  public:
    Forwarding() { ++forwardDepth; }
    ~Forwarding() { --forwardDepth; }
    Forwarding(const Forwarding &) = delete;
    Forwarding &operator=(const Forwarding &) = delete;
};

const char *textOf(const QeDictionaryEntry *word) {
    // The result goes to a "%s" in a log message, which must not be given null.
    return word ? word->word : "";
}

// Compares word pointers, not texts. That works because the dictionary keeps one word per text, so
// the word passed in must come from qeRegisterWord.
QeProtoField *findWord(slist *list, const QeDictionaryEntry *word) {
    for (slist *c = nullptr; (c = qeNextSlist(list, c));) {
        auto *entry = static_cast<QeProtoField *>(c->data);
        if (entry->base.name == word) return entry;
    }
    return nullptr;
}

// The order decides when a name stands in more than one list: a field wins over an eventIn, and an
// eventIn over an eventOut.
QeProtoField *findAny(QeProtoInstance *instance, const QeDictionaryEntry *word) {
    if (QeProtoField *e = findWord(instance->fields, word)) return e;
    if (QeProtoField *e = findWord(instance->eventIns, word)) return e;
    return findWord(instance->eventOuts, word);
}

// The entry of one list named by the text; null when none or the name
// cannot be registered.
QeProtoField *lookupProtoField(slist *list, const char *name) {
    const QeDictionaryEntry *word = qeRegisterWord(name);
    if (!word) {
        qeLogWarning("lookupProtoField: fail to register the field name");
        return nullptr;
    }
    return findWord(list, word);
}

// Gives the entry delete the void pointer signature that qeFreeSlist calls for each element.
void deleteEntry(void *entry) {
    qeGFdeleteQeProtoField(static_cast<QeProtoField *>(entry));
}

// Appends deep copies of src's entries to *dst; false when one fails.
bool copyEntries(slist **dst, slist *src) {
    // On failure the copies already appended stay in *dst. The caller deletes the whole instance
    // then, and they go with it.
    for (slist *c = nullptr; (c = qeNextSlist(src, c));) {
        QeProtoField *copy = qeGFnewCopyQeProtoField(static_cast<QeProtoField *>(c->data));
        if (!copy) return false;
        // The copy is in no list yet, so nobody else would free it.
        if (!qeAppendSlist(dst, copy)) {
            qeGFdeleteQeProtoField(copy);
            return false;
        }
    }
    return true;
}

// A new entry appended to the list of the PROTO world's declaration.
int addEntry(slist **list, const char *name, int type, const void *value, int flag) {
    QeProtoField *entry = qeGFnewQeProtoField(name, type, value);
    if (!entry) return -1;
    // Set after the creation, because the init starts from an empty entry and takes no flag.
    entry->flag = flag;
    if (qeAppendSlist(list, entry)) return 0;
    qeGFdeleteQeProtoField(entry);
    return -1;
}

// The interface can only be built on a world that carries a QeProto, as qeGFnewQeWorldAsProto
// makes it; a main world fails the assertion.
QeProto *protoOf(QeWorld *protoWorld) {
    QE_ASSERT(protoWorld != nullptr && protoWorld->proto != nullptr);
    return protoWorld->proto;
}

// Whether the entry's mapping can be followed: an inner node, and for one
// whose fields are user-defined the inner field's word.
bool reachable(const QeProtoField *entry) {
    const QeNode *inner = entry->mappedNode;
    if (!inner) return false;
    // The fields of Script and PROTO nodes are found by word, so a mapping without a word leads
    // nowhere. For other types the field id is passed along as well, and a null word does not stop
    // the mapping.
    const bool userDefined = inner->vrmlType == qeGEvrmlScript || inner->vrmlType == qeGEvrmlPROTO;
    return !userDefined || entry->mappedName != nullptr;
}

// Maps the entry of the list named interfaceName; the entry, or null after
// the caller's message.
QeProtoField *addMapping(const char *caller, slist *list, const char *interfaceName,
                         QeNode *inner, const char *innerName, int innerFieldId) {
    QeProtoField *entry = lookupProtoField(list, interfaceName);
    if (!entry) {
        qeLogWarning("%s: a proto field named '%s' not found.", caller, interfaceName);
        return nullptr;
    }
    // An entry holds a single target. Mapping the same interface name a second time replaces the
    // node, word and id of the first mapping.
    entry->mappedNode = inner;
    const QeDictionaryEntry *word = nullptr;
    if (innerName && !(word = qeRegisterWord(innerName))) {
        qeLogWarning("%s: fail to register the mapped name.", caller);
        entry->mappedName = nullptr;
        return nullptr;
    }
    entry->mappedName = word;
    entry->mappedFieldId = innerFieldId;
    return entry;
}

// An event mapping: the entry of the instance's list mapped, no value pushed.
int addEventMapping(const char *caller, QeProtoInstance *instance, slist *QeProtoInstance::*list,
                    const char *interfaceName, QeNode *inner, const char *innerName,
                    int innerFieldId) {
    // The list comes as a pointer to member, so that eventIns and eventOuts can share this code
    // and the instance is touched only after the assertion.
    QE_ASSERT(instance != nullptr && interfaceName != nullptr && inner != nullptr);
    return addMapping(caller, instance->*list, interfaceName, inner, innerName, innerFieldId) ? 0
                                                                                             : -1;
}

// Entry point for a node that is itself a PROTO instance. When an inner node is such an instance,
// qeGFsetNodeField can lead back here and the value travels one level deeper. The cast needs a
// node that is the head of a QeProtoInstance, which holds because the pair is registered for
// qeGEvrmlPROTO only.
int setUserField(QeNode *node, const QeDictionaryEntry *name, int dataType, void *value) {
    return qeGFsetProtoInstanceFieldOrEventInOut(reinterpret_cast<QeProtoInstance *>(node), name,
                                                 dataType, value);
}
int getUserField(QeNode *node, const QeDictionaryEntry *name, int *dataType, void **value) {
    return qeGFmapGettingNodeFieldInProtoInstance(reinterpret_cast<QeProtoInstance *>(node), name,
                                                  dataType, value);
}

int removeInstance(QeProtoInstance *instance) {
    return qeGFdeleteQeProtoInstance(instance);
}

} // namespace

// Null brings the defaults back. A table whose freeBody is null changes nothing: the hook in force
// stays, it does not fall back to the default.
void qeSetProtoWorldOps(const QeProtoWorldOps *ops) {
    if (!ops) {
        worldOps = kDefaultOps;
        return;
    }
    if (ops->freeBody) worldOps.freeBody = ops->freeBody;
}

const QeProtoWorldOps &qeProtoWorldOps() {
    return worldOps;
}

// ---- interface entries ----

QeProtoField *qeGFnewQeProtoField(const char *name, int type, const void *value) {
    auto *entry = qeNew<QeProtoField>();
    if (!entry) {
        qeLogWarning("qeGFnewQeProtoField: can not allocate memory.");
        return nullptr;
    }
    // The delete also releases what the init had already put into the entry before it failed.
    if (qeGFinitQeProtoField(entry, name, type, value) != 0) {
        qeGFdeleteQeProtoField(entry);
        return nullptr;
    }
    return entry;
}

int qeGFinitQeProtoField(QeProtoField *entry, const char *name, int type, const void *value) {
    QE_ASSERT(entry != nullptr);
    *entry = QeProtoField{};
    // The base is set up without a name, which is registered as a separate step below. Only a
    // failure of this call makes the init fail; a name or value that cannot be taken is logged and
    // the result is still 0.
    if (qeGFinitQeMwScriptField(&entry->base, nullptr, type) != 0) return -1;
    if (name && !(entry->base.name = qeRegisterWord(name)))
        qeLogWarning("qeGFinitQeProtoField : fail to register the name.");
    // The entry gets a value of its own, built from the caller's. Events come here with a null
    // value.
    if (qeGFnewScriptValue(type, value, &entry->base.value) != 0)
        qeLogWarning(type == qeGEsfString ? "qeGFinitQeProtoField : fail to copy string."
                                          : "qeGFinitQeProtoField : fail to copy default value.");
    return 0;
}

int qeGFclearQeProtoField(QeProtoField *entry) {
    QE_ASSERT(entry != nullptr);
    entry->flag = 0;
    // The inner node is only pointed to, so the pointer is dropped and the node itself left alone.
    entry->mappedNode = nullptr;
    entry->mappedFieldId = 0;
    qeUnregisterWord(entry->mappedName);
    entry->mappedName = nullptr;
    // The base goes last and its status is the result of the whole clear.
    return qeGFclearQeMwScriptField(&entry->base);
}

int qeGFdeleteQeProtoField(QeProtoField *entry) {
    if (!entry) return 0;
    qeGFclearQeProtoField(entry);
    qeFree(entry);
    return 0;
}

int qeGFcopyQeProtoField(QeProtoField *dst, const QeProtoField *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    const int status = qeGFcopyQeMwScriptField(&dst->base, &src->base);
    // The mapping is taken over as it stands, so both entries lead to the same inner node. This
    // happens even when the base copy failed; the status tells the caller.
    dst->mappedNode = src->mappedNode;
    dst->mappedName = src->mappedName;
    dst->mappedFieldId = src->mappedFieldId;
    dst->flag = src->flag;
    return status;
}

QeProtoField *qeGFnewCopyQeProtoField(const QeProtoField *src) {
    QE_ASSERT(src != nullptr);
    auto *entry = qeNew<QeProtoField>();
    if (!entry) {
        qeLogWarning("qeGFnewCopyQeProtoField: can not allocate memory.");
        return nullptr;
    }
    // A copy that fails halfway is deleted and not handed out, so the caller gets a full entry or
    // null.
    if (qeGFcopyQeProtoField(entry, src) != 0) {
        qeGFdeleteQeProtoField(entry);
        return nullptr;
    }
    return entry;
}

// ---- QeProto ----

QeProto *qeGFnewQeProto(QeWorld *owner, const char *name) {
    auto *proto = qeNew<QeProto>();
    if (!proto) {
        qeLogWarning("qeGFnewQeProto: can not allocate memory.");
        return nullptr;
    }
    proto->owner = owner;
    // A PROTO must have a name: null fails here in the same way as a name that cannot be
    // registered. The lists are still empty then, so the delete has little to undo.
    if (!name || !(proto->name = qeRegisterWord(name))) {
        qeLogWarning("qeGFinitQeProto : fail to register its name.");
        qeGFdeleteQeProto(proto);
        return nullptr;
    }
    return proto;
}

// Frees what the declaration owns: the entries of the three lists, the EXTERNPROTO record and,
// through the hook, the body. The owner world is only pointed to and stays.
int qeGFdeleteQeProto(QeProto *proto) {
    if (!proto) return 0;
    proto->owner = nullptr;
    qeUnregisterWord(proto->name);
    qeFreeSlist(&proto->fields, deleteEntry);
    qeFreeSlist(&proto->eventIns, deleteEntry);
    qeFreeSlist(&proto->eventOuts, deleteEntry);
    qeGFdeleteQeExternProto(proto->externProto);
    // The hook is called only for a declaration that has a body, so it need not check for null.
    if (proto->body) worldOps.freeBody(proto->body);
    qeFree(proto);
    return 0;
}

// ---- instances ----

QeProtoInstance *qeGFnewQeProtoInstance(const char *typeName) {
    auto *instance = qeNew<QeProtoInstance>();
    if (!instance || qeGFinitQeNode(&instance->node, qeGEvrmlPROTO, typeName) != 0) {
        qeLogWarning("qeGFnewQeProtoInstance: can not allocate memory.");
        qeFree(instance);
        return nullptr;
    }
    return instance;
}

// The head is cleared first, then the entries and the laterObjs are freed. The inner nodes that
// the entries are mapped to are not deleted through them.
int qeGFdeleteQeProtoInstance(QeProtoInstance *instance) {
    if (!instance) return 0;
    qeGFclearQeNode(&instance->node);
    qeFreeSlist(&instance->fields, deleteEntry);
    qeFreeSlist(&instance->eventIns, deleteEntry);
    qeFreeSlist(&instance->eventOuts, deleteEntry);
    qeFreeSlist(&instance->laterObjs, [](void *obj) { qeDeleteQeObj(static_cast<QeObj *>(obj)); });
    qeFree(instance);
    return 0;
}

QeProtoInstance *qeGFnewCopyQeProtoInstance(const QeProtoInstance *src) {
    QE_ASSERT(src != nullptr);
    QeProtoInstance *copy = qeGFnewQeProtoInstance(src->node.typeName);
    if (!copy) {
        qeLogWarning("qeGFnewCopyQeProtoInstance: can not allocate memory.");
        return nullptr;
    }
    // The chain stops at the first failure. The lists filled up to then hang on copy already, so
    // one delete frees them all. laterObjs are not copied, and the copied entries keep pointing to
    // the inner nodes of src.
    if (qeGFcopyQeNode(&copy->node, &src->node) != 0 || !copyEntries(&copy->fields, src->fields) ||
        !copyEntries(&copy->eventIns, src->eventIns) ||
        !copyEntries(&copy->eventOuts, src->eventOuts)) {
        qeGFdeleteQeProtoInstance(copy);
        return nullptr;
    }
    return copy;
}

// ---- PROTO worlds ----

QeWorld *qeGFnewQeWorldAsProto(QeWorld *main, const char *name, QeUrlHash *urlEntry) {
    QE_ASSERT(main != nullptr && name != nullptr);
    QeWorld *world = qeNewWorld(nullptr);
    if (!world) {
        qeLogWarning("qeGFnewQeWorldAsProto : fail to create a new world.");
        return nullptr;
    }
    // The new world gets an entry in its own URL hash, made from the absolute URL and the local
    // file of the one passed in. Without urlEntry, ownUrlHash stays as qeNewWorld left it.
    if (urlEntry)
        world->ownUrlHash = qeNewUrlHashEntry(world->urlHash, qeGetAbsUrlOfUrlHash(urlEntry),
                                              qeGetLocalFilenameOfUrlHash(urlEntry), 4,
                                              QE_URL_NO_BASE);
    // main is recorded as the owner of the declaration, while the declaration itself hangs on the
    // new world.
    world->proto = qeGFnewQeProto(main, name);
    // Put at the front, so a search meets the latest declaration of a name first. From here on
    // main's list holds the world, and qeGFdeleteProtoWorlds deletes it.
    if (!world->proto || !qePrependSlist(&main->protoWorlds, world)) {
        qeLogWarning("qeGFnewQeWorldAsProto : fail to create new proto info.");
        qeDeleteWorld(world);
        return nullptr;
    }
    return world;
}

namespace {

// The newest PROTO world of main whose QeProto matches the name's word, or
// null after the caller's message.
template <class Match>
QeWorld *findProtoWorld(QeWorld *main, const char *name, const char *missing, Match matches) {
    QE_ASSERT(main != nullptr && name != nullptr);
    const QeDictionaryEntry *word = qeRegisterWord(name);
    if (!word) {
        qeLogWarning("findProtoWorld: fail to register the field name");
        return nullptr;
    }
    // The front of the list is the newest world. If a name is declared twice, the later
    // declaration is found and the earlier one is hidden.
    for (slist *c = nullptr; (c = qeNextSlist(main->protoWorlds, c));) {
        auto *world = static_cast<QeWorld *>(c->data);
        if (world->proto && matches(*world->proto, word)) return world;
    }
    // missing is used as the format, so a caller must pass a text with exactly one "%s" for the
    // name.
    qeLogWarning(missing, name);
    return nullptr;
}

} // namespace

QeWorld *qeGFfindQeWorldAsProto(QeWorld *main, const char *name) {
    return findProtoWorld(main, name, "qeGFfindQeWorldAsProto: cannot find PROTO named %s",
                          [](const QeProto &proto, const QeDictionaryEntry *word) {
                              return proto.name == word;
                          });
}

QeWorld *qeGFfindQeWorldAsExternProto(QeWorld *main, const char *name) {
    return findProtoWorld(main, name,
                          "qeGFfindQeWorldAsExternProto: cannot find EXTERNPROTO named %s",
                          [](const QeProto &proto, const QeDictionaryEntry *word) {
                              const QeExternProto *ext = proto.externProto;
                              // The record must carry the EXTERNPROTO's own name. With a text
                              // after '#', the PROTO must have that name too: for a URL ending in
                              // "#Knob" only the PROTO named Knob matches. Without one, the first
                              // world whose record has the name is taken.
                              if (!ext || !ext->definition || ext->name != word) return false;
                              // Words are unique per text: equal words, equal texts.
                              return !ext->sharpName || ext->sharpName == ext->definition->name;
                          });
}

void qeGFdeleteProtoWorlds(QeWorld *world) {
    QE_ASSERT(world != nullptr);
    qeFreeSlist(&world->protoWorlds,
                [](void *protoWorld) { qeDeleteWorld(static_cast<QeWorld *>(protoWorld)); });
    // The PROTO worlds declared inside this one go before its own declaration. A main world has no
    // proto, and the delete ignores null.
    qeGFdeleteQeProto(world->proto);
    // With the pointer at null, a second call has no declaration left to free.
    world->proto = nullptr;
}

// ---- building the interface ----

int qeGFaddQeProtoField(QeWorld *protoWorld, const char *name, int type, const void *value,
                        int flag) {
    QE_ASSERT(name != nullptr);
    return addEntry(&protoOf(protoWorld)->fields, name, type, value, flag);
}

int qeGFaddQeProtoEventIn(QeWorld *protoWorld, const char *name, int type) {
    QE_ASSERT(name != nullptr);
    // An event has neither a default value nor a flag, hence null and 0.
    return addEntry(&protoOf(protoWorld)->eventIns, name, type, nullptr, 0);
}

int qeGFaddQeProtoEventOut(QeWorld *protoWorld, const char *name, int type) {
    QE_ASSERT(name != nullptr);
    return addEntry(&protoOf(protoWorld)->eventOuts, name, type, nullptr, 0);
}

// ---- IS mappings ----

int qeGFaddMappingForProtoField(QeProtoInstance *instance, const char *interfaceName,
                                QeNode *inner, const char *innerName, int innerFieldId) {
    QE_ASSERT(instance != nullptr && interfaceName != nullptr && inner != nullptr);
    // The mapping must be stored before the value is pushed, as the push looks the entry up again
    // by its word and follows the mapping it finds there.
    QeProtoField *entry = addMapping("qeGFaddMappingForProtoField", instance->fields,
                                     interfaceName, inner, innerName, innerFieldId);
    if (!entry) return -1;
    // A Transform takes its IS values when it is built. An entry without a
    // value (MFNode entries carry none) has nothing to push, and no setter is
    // handed a null value.
    if (inner->vrmlType != qeGEvrmlTransform && entry->base.value)
        qeGFpushProtoInstanceValue(instance, entry->base.name, entry->base.type, entry->base.value);
    // The result tells only whether the mapping was made. A push that fails does not change it.
    return 0;
}

int qeGFaddMappingForProtoEventIn(QeProtoInstance *instance, const char *interfaceName,
                                  QeNode *inner, const char *innerName, int innerFieldId) {
    return addEventMapping("qeGFaddMappingForProtoEventIn", instance, &QeProtoInstance::eventIns,
                           interfaceName, inner, innerName, innerFieldId);
}

int qeGFaddMappingForProtoEventOut(QeProtoInstance *instance, const char *interfaceName,
                                   QeNode *inner, const char *innerName, int innerFieldId) {
    return addEventMapping("qeGFaddMappingForProtoEventOut", instance, &QeProtoInstance::eventOuts,
                           interfaceName, inner, innerName, innerFieldId);
}

// ---- instance fields ----

QeProtoField *qeGFlookupProtoInstanceFieldOrEventInOut(QeProtoInstance *instance,
                                                       const char *name) {
    QE_ASSERT(instance != nullptr && name != nullptr);
    // Turns the text into its word once, so that the search through the three lists only compares
    // pointers.
    const QeDictionaryEntry *word = qeRegisterWord(name);
    if (!word) {
        qeLogWarning("qeGFlookupProtoInstanceFieldOrEventInOut: fail to register event name");
        return nullptr;
    }
    return findAny(instance, word);
}

int qeGFsetProtoInstanceFieldOrEventInOut(QeProtoInstance *instance,
                                          const QeDictionaryEntry *name, int dataType,
                                          void *value) {
    QE_ASSERT(instance != nullptr);
    QeProtoField *entry = findAny(instance, name);
    // An unknown name or an entry without a usable mapping counts as done: nothing is set and the
    // result is 0. The getter below gives -1 in the same case, as it has no value to return.
    if (!entry || !reachable(entry)) return 0;
    // Java and by-name callers reach here: a value of another type would be
    // taken by the inner setter as one of the entry's type.
    if (dataType != entry->base.type) {
        // The name can be null for a type number that is not known; "?" then stands in for it in
        // the message.
        const char *given = qeGFgetDataTypeName(dataType);
        qeLogWarning("qeGFsetProtoInstanceFieldOrEventInOut : '%s' is of type '%s', not '%s'.",
                     textOf(name), qeGFgetDataTypeName(entry->base.type), given ? given : "?");
        return -1;
    }
    // Stops instances that are mapped to each other in a circle from recursing without end. The
    // outermost call sees depth 0, so QE_PROTO_MAX_NESTING levels get through and the next one is
    // refused with -1.
    if (forwardDepth >= QE_PROTO_MAX_NESTING) return -1;
    // While built values are pushed, an inner node whose type has no setter is passed over with 0.
    // In a later set the same node goes on to qeGFsetNodeField, whose status is returned.
    if (pushingBuilt && !takesFieldValues(entry->mappedNode)) return 0;
    // Needs a name: an unnamed object would be destroyed at the end of this line, and the level
    // would be given back before the inner call runs.
    Forwarding nested;
    return qeGFsetNodeField(entry->mappedNode, entry->mappedName, entry->mappedFieldId, dataType,
                            value);
}

int qeGFpushProtoInstanceValue(QeProtoInstance *instance, const QeDictionaryEntry *name,
                               int dataType, void *value) {
    // Only the call that turned the flag on turns it off. A push started inside another one would
    // otherwise end the outer push's special treatment too early. The flag stays on through all
    // nested instances, so the check for a setter applies at each level.
    const bool outermost = !pushingBuilt;
    pushingBuilt = true;
    const int status = qeGFsetProtoInstanceFieldOrEventInOut(instance, name, dataType, value);
    if (outermost) pushingBuilt = false;
    return status;
}

int qeGFmapGettingNodeFieldInProtoInstance(QeProtoInstance *instance,
                                           const QeDictionaryEntry *name, int *dataType,
                                           void **value) {
    QE_ASSERT(instance != nullptr && dataType != nullptr && value != nullptr);
    QeProtoField *entry = findAny(instance, name);
    // Unlike the setter there is no type check: *dataType is filled by the inner getter and tells
    // the caller what *value is.
    if (!entry || !reachable(entry) || forwardDepth >= QE_PROTO_MAX_NESTING) return -1;
    // Reading counts on the same depth as setting, so a get made during a set adds to the levels
    // already in use.
    Forwarding nested;
    return qeGFgetNodeField(entry->mappedNode, entry->mappedName, entry->mappedFieldId, dataType,
                            value);
}

void qeGFregisterProtoRecords() {
    // Static because only the address is handed over: the table must outlive this call.
    static const QeProtoInstanceOps ops = {removeInstance, qeGFnewCopyQeProtoInstance};
    qeGFsetProtoInstanceOps(&ops);
    // Makes PROTO instances answer the general field access by word. This is what lets a value
    // pass from an outer instance into an instance nested in its body.
    qeGFregisterUserFieldAccess(qeGEvrmlPROTO, setUserField, getUserField);
}
