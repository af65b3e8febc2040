// mwscript.cpp: Script entries and records, their interface lists, values and
// the delivery of events to and from a Script.
#include "mwscript.h"

#include "cascade.h"
#include "event.h"
#include "funmf.h"
#include "jfseam.h"
#include "message.h"
#include "nodefield.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qedict.h"
#include "qeftime.h"
#include "timesensor.h"
#include "vrml.h"
#include "world.h"

#include <cstring>

namespace {

// A null word gives an empty text, so the result can go straight into a message or a method name.
const char *textOf(const QeDictionaryEntry *word) {
    return word ? word->word : "";
}

// Whether the type's value is a block of its own (not SFNode, not SFString).
bool hasBlock(int type) {
    return type != qeGEsfNode && type != qeGEsfString;
}

// Compares word pointers, not texts, so the caller must pass the entry that qeRegisterWord gave
// for the name.
QeMwScriptField *findWord(slist *list, const QeDictionaryEntry *word) {
    for (slist *c = nullptr; (c = qeNextSlist(list, c));) {
        auto *entry = static_cast<QeMwScriptField *>(c->data);
        if (entry->name == word) return entry;
    }
    return nullptr;
}

// The three add functions call this before they append and refuse a word it finds. A name added
// through them therefore sits in one list at most, and the search order does not affect the
// result.
QeMwScriptField *findAny(QeMwScript *script, const QeDictionaryEntry *word) {
    if (QeMwScriptField *e = findWord(script->fields, word)) return e;
    if (QeMwScriptField *e = findWord(script->eventIns, word)) return e;
    return findWord(script->eventOuts, word);
}

// The entry named by the text in one list, or in all three for a null list;
// null when none, or after the caller's message when the name cannot be
// registered.
QeMwScriptField *lookup(const char *caller, QeMwScript *script, const char *name,
                        slist *QeMwScript::*list) {
    QE_ASSERT(script != nullptr && name != nullptr);
    const QeDictionaryEntry *word = qeRegisterWord(name);
    if (!word) {
        qeLogWarning("%s : fail to register a field name.", caller);
        return nullptr;
    }
    // The member pointer selects which of the script's lists is searched, which lets the four
    // public lookups share this body.
    return list ? findWord(script->*list, word) : findAny(script, word);
}

void deleteEntry(void *entry) {
    qeGFdeleteQeMwScriptField(static_cast<QeMwScriptField *>(entry));
}

// The madeNodes list holds bare MFNode values rather than entries, so the type has to be supplied
// here. The value is reported as dropped while its address is still valid, then freed; the nodes
// it names stay.
void deleteMadeNodes(void *value) {
    qeGFrecordDropped(value);
    qeGFfreeScriptValue(qeGEmfNode, value);
}

// A new entry named and typed, or null after the caller's message (-5: out of
// memory, also for a name that cannot be registered).
QeMwScriptField *makeEntry(const char *caller, const char *name, int type) {
    // Only the name and type are filled in here. A caller whose entry needs a value sets it before
    // appending.
    auto *entry = qeNew<QeMwScriptField>();
    if (!entry) {
        qeLogWarning("%s : cannot allocate memory.", caller);
        return nullptr;
    }
    entry->name = qeRegisterWord(name);
    entry->type = type;
    if (!entry->name) {
        qeLogWarning("%s : fail to register a field name.", caller);
        // Plain qeFree is enough, since the entry holds neither a name nor a value yet.
        qeFree(entry);
        return nullptr;
    }
    return entry;
}

// Appends the entry; -5 (the entry deleted) when the list cannot grow.
int append(slist **list, QeMwScriptField *entry) {
    // The list takes over the entry on success. On failure the entry is already gone, so callers
    // return this status directly and must not touch the entry again.
    if (qeAppendSlist(list, entry)) return 0;
    qeGFdeleteQeMwScriptField(entry);
    return -5;
}

// Replaces the block at dst by a copy of src, keeping dst's address: the copy
// is made aside first so that a failure leaves dst as it was, and what dst
// owned goes (copying into it would leak an MFString's texts or an image's
// pixels, and leave a longer MF value's surplus elements counted).
int replaceBlock(int type, void *dst, const void *src) {
    // Copying before clearing also allows src to be dst itself, or to lie inside what dst owns.
    void *copy = qeGFnewCopyQeVRMLField(type, src);
    if (!copy) return -1;
    clearQeMwEventValue(type, dst);
    std::memcpy(dst, copy, static_cast<size_t>(getVRMLFieldSize(type)));
    // The memcpy handed the copy's inner pointers to dst, so only the outer block is freed.
    // qeGFdeleteQeVRMLField here would also free the texts or elements that dst now uses.
    qeFree(copy);
    return 0;
}

// Bytes of one element of an MF value of element type sfType; 0 for the
// element types set1Value does not handle.
size_t elementSize(int sfType) {
    switch (sfType) {
    case qeGEsfBool:
    case qeGEsfFloat:
    case qeGEsfInt32:
        return 4;
    case qeGEsfTime:
    case qeGEsfVec2f:
        return 8;
    case qeGEsfColor:
    case qeGEsfVec3f:
        return 12;
    case qeGEsfRotation:
        return 16;
    default:
        return 0;
    }
}

double nowInSeconds() {
    QeFtime now{};
    qeGetCurrentFtime(&now);
    double seconds = 0;
    qeGFtimeToDouble(&seconds, &now);
    return seconds;
}

int deliverToEventIn(QeMwScript *script, QeMwScriptField *eventIn, const void *value) {
    // The value is stored before the method is invoked because the Java binding receives the
    // entry, not the value. If storing fails, the old value stays and no method is called.
    if (int status = qeGFsetScriptEventInValue(eventIn, value); status != 0) return status;
    double stamp = nowInSeconds();
    if (!script->scriptObject) return 0; // kept for the script once it runs
    return qeJFinvokeMethod(script, textOf(eventIn->name), eventIn, &stamp);
}

// The cast relies on the QeNode head being the first member of QeMwScript; moving it would break
// both wrappers.
int setUserField(QeNode *node, const QeDictionaryEntry *name, int dataType, void *value) {
    return qeGFsetScriptField(reinterpret_cast<QeMwScript *>(node), name, dataType, value);
}
int getUserField(QeNode *node, const QeDictionaryEntry *name, int *dataType, void **value) {
    return qeGFgetScriptField(reinterpret_cast<QeMwScript *>(node), name, dataType, value);
}

} // namespace

// ---- values ----

int qeGFnewScriptValue(int type, const void *value, void **out) {
    *out = nullptr;
    // A node is shared by pointer and never copied, which is why qeGFfreeScriptValue leaves it
    // alone. The const is cast away only because entries hold plain void pointers.
    if (type == qeGEsfNode) {
        *out = const_cast<void *>(value);
        return 0;
    }
    // A null value is a valid result with status 0, so callers that require a value must check for
    // null themselves.
    if (!value) return 0;
    *out = type == qeGEsfString ? qeStrdup(static_cast<const char *>(value))
                                : qeGFnewCopyQeVRMLField(type, value);
    // The value is known to be non-null by now, so a null result can only mean that the copy
    // failed.
    return *out ? 0 : -5;
}

// The type must be the one the value was made with, since it alone decides between leaving a node,
// freeing a text and deleting a typed block.
void qeGFfreeScriptValue(int type, void *value) {
    if (!value || type == qeGEsfNode) return;
    if (type == qeGEsfString)
        qeFree(value);
    else
        qeGFdeleteQeVRMLField(type, value);
}

// ---- entries ----

QeMwScriptField *qeGFnewQeMwScriptField(const char *name, int type) {
    auto *entry = qeNew<QeMwScriptField>();
    if (!entry) {
        qeLogWarning("qeGFnewQeMwScriptField : cannot allocate memory.");
        return nullptr;
    }
    // Init stores a null name and value before it tries to register the name, so the entry can be
    // deleted even when init fails.
    if (qeGFinitQeMwScriptField(entry, name, type) != 0) {
        qeGFdeleteQeMwScriptField(entry);
        return nullptr;
    }
    return entry;
}

int qeGFinitQeMwScriptField(QeMwScriptField *entry, const char *name, int type) {
    // The entry is overwritten without freeing anything, so one that already holds a value must be
    // cleared first.
    QE_ASSERT(entry != nullptr);
    *entry = QeMwScriptField{nullptr, type, nullptr};
    // An unnamed entry is allowed and counts as success.
    if (!name) return 0;
    entry->name = qeRegisterWord(name);
    if (entry->name) return 0;
    qeLogWarning("qeGFinitQeMwScriptField : fail to register a field name.");
    return -1;
}

int qeGFclearQeMwScriptField(QeMwScriptField *entry) {
    QE_ASSERT(entry != nullptr);
    // The order matters: the entry is reported as dropped while it is still intact, and its type
    // is needed to free the value, so the fields are zeroed last.
    qeGFrecordDropped(entry);
    qeUnregisterWord(entry->name);
    qeGFfreeScriptValue(entry->type, entry->value);
    *entry = QeMwScriptField{};
    return 0;
}

int qeGFdeleteQeMwScriptField(QeMwScriptField *entry) {
    if (!entry) return 0;
    int status = qeGFclearQeMwScriptField(entry);
    qeFree(entry);
    return status;
}

int qeGFcopyQeMwScriptField(QeMwScriptField *dst, const QeMwScriptField *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    void *value = nullptr;
    // On failure value is still null, so dst ends up with a name and type but no value and can be
    // deleted. What dst held before is overwritten, not freed.
    const int status = qeGFnewScriptValue(src->type, src->value, &value);
    *dst = QeMwScriptField{src->name, src->type, value};
    return status == 0 ? 0 : -1;
}

QeMwScriptField *qeGFnewCopyQeMwScriptField(const QeMwScriptField *src) {
    QE_ASSERT(src != nullptr);
    auto *entry = qeNew<QeMwScriptField>();
    if (!entry) {
        qeLogWarning("qeGFnewCopyQeMwScriptField: can not allocate memory.");
        return nullptr;
    }
    if (qeGFcopyQeMwScriptField(entry, src) != 0) {
        qeGFdeleteQeMwScriptField(entry);
        return nullptr;
    }
    return entry;
}

int qeGFshallowCopyQeMwScriptField(QeMwScriptField *dst, const QeMwScriptField *src) {
    // Both entries then point at the same value. Unless it is an SFNode, only one of them may be
    // cleared, or the value would be freed twice.
    QE_ASSERT(dst != nullptr && src != nullptr);
    *dst = *src;
    return 0;
}

// ---- Script records ----

QeMwScript *qeGFnewQeMwScript(const char *url, int scriptType, int mustEvaluate,
                              int directOutput) {
    auto *script = qeNew<QeMwScript>();
    if (!script) {
        qeLogWarning("qeGFnewQeMwScript : cannot allocate memory.");
        return nullptr;
    }
    // A failure is only noted in ok, so the remaining members are set before the shared error path
    // deletes the record. The url is not copied once the head has failed.
    bool ok = qeGFinitQeNode(&script->node, qeGEvrmlScript, nullptr) == 0;
    script->node.versionType = 1;
    if (ok && url) {
        script->url = qeStrdup(url);
        ok = script->url != nullptr;
    }
    script->scriptType = scriptType;
    script->mustEvaluate = mustEvaluate;
    script->directOutput = directOutput;
    if (!ok) {
        qeLogWarning("qeGFnewQeMwScript : cannot allocate memory.");
        qeGFdeleteQeMwScript(script);
        return nullptr;
    }
    return script;
}

int qeGFclearQeMwScript(QeMwScript *script) {
    QE_ASSERT(script != nullptr);
    // The script's shutdown may still read its fields and send its eventOuts.
    qeJFshutdownScript(script);
    if (qeGFclearQeNode(&script->node) != 0) return -1;
    qeFree(script->url);
    script->url = nullptr;
    // These two are not owned, so they are only forgotten, whereas the url above is freed.
    script->localFile = nullptr;
    script->urlEntry = nullptr;
    script->mustEvaluate = 0;
    script->directOutput = 0;
    script->scriptType = 2;
    qeFreeSlist(&script->fields, deleteEntry);
    qeFreeSlist(&script->eventIns, deleteEntry);
    qeFreeSlist(&script->eventOuts, deleteEntry);
    qeFreeSlist(&script->madeNodes, deleteMadeNodes);
    return 0;
}

int qeGFdeleteQeMwScript(QeMwScript *script) {
    if (!script) return 0;
    int status = qeGFclearQeMwScript(script);
    qeFree(script);
    return status;
}

int qeGFaddScript(QeWorld *world, QeMwScript *script) {
    QE_ASSERT(world != nullptr && script != nullptr);
    // The world is set before the append and taken back if that fails, so a failed call leaves the
    // script without a world.
    script->node.world = world;
    if (qeAppendSlist(&world->scriptNodes, script)) return 0;
    qeLogWarning("%s : fail to add a MwScript.", "qeGFaddScript");
    script->node.world = nullptr;
    // Should the failed append have left a cell for the script, it is removed, so the world's list
    // cannot point at a record the caller may go on to delete.
    slist *cell = nullptr;
    if (qeFindSlist(world->scriptNodes, script, nullptr, &cell))
        qeRemoveSlist(&world->scriptNodes, &cell);
    return -1;
}

// ---- declaring the interface ----

int qeGFaddScriptField(QeMwScript *script, const char *name, int type, const void *value) {
    QE_ASSERT(script != nullptr && name != nullptr);
    const QeDictionaryEntry *word = qeRegisterWord(name);
    if (!word) {
        qeLogWarning("qeGFaddScriptField : fail to register a field name.");
        return -5;
    }
    // A taken name gives -5 here, but -1 for eventIns and eventOuts.
    if (findAny(script, word)) return -5;
    // This has to be checked here because qeGFnewScriptValue accepts null. An SFFloat without a
    // value is refused, while an SFString or SFNode without one is added with null.
    if (!value && hasBlock(type)) {
        qeLogWarning("qeGFaddScriptField : no value for '%s'.", name);
        return -1;
    }
    QeMwScriptField *entry = makeEntry("qeGFaddScriptField", name, type);
    if (!entry) return -5;
    if (qeGFnewScriptValue(type, value, &entry->value) != 0) {
        qeGFdeleteQeMwScriptField(entry);
        return -5;
    }
    return append(&script->fields, entry);
}

int qeGFaddScriptEventIn(QeMwScript *script, const char *name, int type) {
    QE_ASSERT(script != nullptr && name != nullptr);
    // The bounds are inclusive and are tested before the name, so a bad type gives -5 even when
    // the name is also taken.
    if (type < qeGEsfBool || type > qeGEsfImage) {
        const char *typeName = qeGFgetDataTypeName(type);
        qeLogWarning("%s : field type '%s' is invalid.", "qeGFaddScriptEventIn",
                     typeName ? typeName : "");
        return -5;
    }
    const QeDictionaryEntry *word = qeRegisterWord(name);
    if (!word) {
        qeLogWarning("qeGFaddScriptEventIn : fail to register a field name.");
        return -5;
    }
    if (findAny(script, word)) return -1;
    QeMwScriptField *entry = makeEntry("qeGFaddScriptEventIn", name, type);
    if (!entry) return -5;
    // The empty block gives readers something to read before the first event arrives. It also
    // means later events replace the contents in place, so the address holds from the start.
    if (hasBlock(type)) {
        entry->value = qeGFnewQeVRMLField(type);
        if (!entry->value) {
            qeGFdeleteQeMwScriptField(entry);
            return -5;
        }
    }
    return append(&script->eventIns, entry);
}

int qeGFaddScriptEventOut(QeMwScript *script, const char *name, int type) {
    QE_ASSERT(script != nullptr && name != nullptr);
    const QeDictionaryEntry *word = qeRegisterWord(name);
    if (!word) {
        qeLogWarning("qeGFaddScriptEventOut : fail to register a field name.");
        return -1;
    }
    if (findAny(script, word)) return -1;
    // The type is not checked and no value is made: qeGFsendScriptEventOut passes each value on
    // without storing it in the entry.
    QeMwScriptField *entry = makeEntry("qeGFaddScriptEventOut", name, type);
    if (!entry) return -5;
    return append(&script->eventOuts, entry);
}

// ---- lookup ----

QeMwScriptField *qeGFlookupScriptField(QeMwScript *script, const char *name) {
    return lookup("qeGFlookupScriptField", script, name, &QeMwScript::fields);
}

QeMwScriptField *qeGFlookupScriptEventIn(QeMwScript *script, const char *name) {
    return lookup("qeGFlookupScriptEventIn", script, name, &QeMwScript::eventIns);
}

QeMwScriptField *qeGFlookupScriptEventOut(QeMwScript *script, const char *name) {
    return lookup("qeGFlookupScriptEventOut", script, name, &QeMwScript::eventOuts);
}

QeMwScriptField *qeGFlookupScriptFieldOrEventInOut(QeMwScript *script, const char *name) {
    return lookup("qeGFlookupScriptFieldOrEventInOut", script, name, nullptr);
}

// ---- values ----

int qeGFsetScriptFieldValue(QeMwScriptField *entry, const void *value) {
    QE_ASSERT(entry != nullptr);
    // Two cases need a fresh value: SFNode and SFString, whose value is the pointer itself, and a
    // block type whose entry has no block yet.
    if (!hasBlock(entry->type) || !entry->value) {
        QE_ASSERT(value != nullptr || !hasBlock(entry->type));
        void *copy = nullptr;
        if (qeGFnewScriptValue(entry->type, value, &copy) != 0) return -1;
        // The old value goes only after the copy succeeded, so a failure changes nothing and an
        // entry may be set from its own text. For an SFString, a pointer read from the entry
        // earlier is no longer valid after this.
        qeGFfreeScriptValue(entry->type, entry->value);
        entry->value = copy;
        return 0;
    }
    QE_ASSERT(value != nullptr);
    return replaceBlock(entry->type, entry->value, value);
}

int qeGFsetScriptEventInValue(QeMwScriptField *eventIn, const void *value) {
    return qeGFsetScriptFieldValue(eventIn, value);
}

int qeGFgetScriptFieldValue(QeMwScriptField *entry, int *type, void **value) {
    // The pointer handed out still belongs to the entry, so the caller must not free it.
    QE_ASSERT(entry != nullptr && type != nullptr && value != nullptr);
    *type = entry->type;
    *value = entry->value;
    return 0;
}

int qeGFgetScriptEventInValue(QeMwScriptField *eventIn, int *type, void **value) {
    return qeGFgetScriptFieldValue(eventIn, type, value);
}

int qeGFset1ValueOfScriptField(QeMwScriptField *entry, const void *value, int index) {
    QE_ASSERT(entry != nullptr);
    const int sfType = qeGFgetSFTypeOfMF(entry->type);
    if (sfType == 0) return -1;
    // MFNode is accepted before the index is looked at, so even an index out of range gives 0
    // here.
    if (sfType == qeGEsfNode) return 0;
    // Every MF record begins with its count and its element array.
    auto *mf = static_cast<QeMFFloat *>(entry->value);
    // The value never grows: with a count of 3, indexes 0 to 2 are accepted and 3 is refused.
    if (!mf || index < 0 || index >= mf->count) return -1;
    if (sfType == qeGEsfString) {
        char *text = nullptr;
        // The new text is copied before the old one is freed, so running out of memory leaves the
        // element as it was. A null value stores a null text.
        if (value && !(text = qeStrdup(static_cast<const char *>(value)))) return -1;
        char *&slot = static_cast<QeMFString *>(entry->value)->values[index];
        qeFree(slot);
        slot = text;
        return 0;
    }
    const size_t size = elementSize(sfType);
    if (size == 0 || !value) return -1;
    // The array is addressed in bytes because the element type is known only at run time. For an
    // MFVec3f, index 2 starts at 2 * 12 = 24 bytes.
    void *element = reinterpret_cast<char *>(mf->values) + static_cast<size_t>(index) * size;
    return qeGFcopyQeVRMLField(sfType, element, value) == 0 ? 0 : -1;
}

int qeGFgetSFTypeOfMF(int type) {
    // Each MF code directly follows its SF code, so 6 gives 5. An SF code such as 5 gives 0, which
    // is no type code.
    return qeGFisMFType(type) ? type - 1 : 0;
}

int qeGFisMFType(int type) {
    // Parity separates the two kinds within the range, MF codes being even.
    return type >= qeGEmfBool && type <= qeGEmfVec3f && type % 2 == 0 ? 1 : 0;
}

// ---- events ----

int qeGFsetScriptField(QeMwScript *script, const QeDictionaryEntry *name, int dataType,
                       void *value) {
    QE_ASSERT(script != nullptr && name != nullptr);
    QeMwScriptField *entry = findAny(script, name);
    if (!entry) return -1;
    // The setters below copy by the entry's own type and never see dataType, so a mismatch has to
    // be stopped here.
    if (entry->type != dataType) {
        const char *given = qeGFgetDataTypeName(dataType);
        qeLogWarning("qeGFsetScriptField : '%s' is of type '%s', not '%s'.", textOf(name),
                     qeGFgetDataTypeName(entry->type), given ? given : "?");
        return -1;
    }
    if (!value && hasBlock(dataType)) return -1;
    // The list holding the entry decides what happens to the value; whatever is in neither of the
    // first two lists is an eventOut.
    if (findWord(script->fields, name) == entry) return qeGFsetScriptFieldValue(entry, value);
    if (findWord(script->eventIns, name) == entry) return deliverToEventIn(script, entry, value);
    return qeGFsendScriptEventOut(script, entry, value);
}

int qeGFgetScriptField(QeMwScript *script, const QeDictionaryEntry *name, int *type,
                       void **value) {
    QE_ASSERT(script != nullptr && name != nullptr);
    // EventOuts are left out because their entries hold no value to return.
    QeMwScriptField *entry = findWord(script->fields, name);
    if (!entry) entry = findWord(script->eventIns, name);
    if (!entry) return -1;
    return qeGFgetScriptFieldValue(entry, type, value);
}

int qeGFsendScriptEventOut(QeMwScript *script, QeMwScriptField *eventOut, const void *value) {
    QE_ASSERT(script != nullptr && eventOut != nullptr);
    // A null SFNode is a value (no node); the event takes nothing else null.
    if (!value && eventOut->type != qeGEsfNode) return -1;
    QeMwEvent event;
    qeGFinitQeMwEvent(&event);
    event.name = eventOut->name;
    // A Script's entries have no fixed field code, so the event carries the user-defined one and
    // its name tells which entry it comes from.
    event.fieldId = qeGEfieldUserDefined;
    int status = qeGFsetEventValue(&event, eventOut->type, value) == 0 ? 0 : -1;
    if (status == 0 && qeGFsendEvent(&script->node, &event) != 0) status = -1;
    // Reached on success and on failure alike, so a value stored in the event is released even
    // when a delivery failed.
    qeGFreleaseQeMwEventValue(&event);
    return status;
}

void qeGFregisterScriptFieldAccess() {
    // The wrappers cast the node without checking its type, so they may be registered for the
    // Script type only.
    qeGFregisterUserFieldAccess(qeGEvrmlScript, setUserField, getUserField);
}
