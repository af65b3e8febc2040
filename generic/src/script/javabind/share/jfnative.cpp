// jfnative.cpp: the field natives over the Script model, the node field
// setters and getters and the queue of deferred settings.
#include "jfnative.h"

#include "fieldqueue.h"
#include "funmf.h"
#include "jffield.h"
#include "jfhandle.h"
#include "message.h"
#include "mwscript.h"
#include "nodefield.h"
#include "pfclass.h"
#include "qealloc.h"
#include "qedict.h"
#include "qejf.h"
#include "vrml.h"
#include "world.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Until qeJFsetThreadServices installs something else, any caller counts as one of the world's own
// threads, so nothing is locked and settings are applied directly instead of being queued.
int ownByDefault(QeWorld *) {
    return 1;
}
void lockNothing(QeInstance *) {}

// Shared by all natives here. No member is ever null, because qeJFsetThreadServices puts a default
// in place of a missing function; the calls below rely on that and do not test.
QeJFThreadServices services = {ownByDefault, lockNothing, lockNothing};

// A Java string's copy, freed with the holder.
struct JavaText {
    char *text; // qeMalloc copy, null for a null string
    // A null Java string leaves text null, so users must test text before reading it.
    explicit JavaText(jref s) : text(s ? qeJFgetStringCopy(qeJFgetEnv(), s) : nullptr) {}
    ~JavaText() { qeFree(text); }
    JavaText(const JavaText &) = delete;
    JavaText &operator=(const JavaText &) = delete;
};

// The Script node owning a field handle's entry, through the handle's owner.
QeNode *scriptOfValueOwner(void *owner) {
    if (!owner) return nullptr;
    // A value's owner is either a Script field entry or a node. The field kind is tried first,
    // since an entry is no node itself: its Script is the owner kept with the entry's handle.
    if (int32_t field = qeJFfindRecordHandle(owner, QE_JF_HANDLE_FIELD)) {
        void *script = nullptr;
        qeJFrecordOf(field, QE_JF_HANDLE_FIELD, &script);
        return static_cast<QeNode *>(script);
    }
    // The owner must still have a live node handle; otherwise the result is null and Access::value
    // refuses the value.
    return qeJFfindRecordHandle(owner, QE_JF_HANDLE_NODE) ? static_cast<QeNode *>(owner) : nullptr;
}

// What one native works on: the records its handles name, with the world's
// objects held when the calling thread is none of the world's own. Each
// handle is looked up again once the objects are held, so that a record
// deleted meanwhile is not used.
class Access {
  public:
    explicit Access(const char *caller) : caller_(caller) {}
    ~Access() {
        // The objects stay held until the native returns, so the records found through this Access
        // can be used up to then. The natives declare their Access first, which makes it the last
        // local to be destroyed.
        if (locked_) services.unlockObjects(locked_);
    }
    Access(const Access &) = delete;
    Access &operator=(const Access &) = delete;

    // The node of a handle; null with a warning.
    QeNode *node(int32_t handle) {
        auto *n = static_cast<QeNode *>(qeJFrecordOf(handle, QE_JF_HANDLE_NODE, nullptr));
        // The first lookup is needed to learn the node's world, whose objects enter() then holds.
        // The second confirms that the handle still names the same node, since another thread may
        // have dropped it before the hold was taken.
        if (n && enter(n) && qeJFrecordOf(handle, QE_JF_HANDLE_NODE, nullptr) == n) return n;
        return refuse("node", handle);
    }
    // The Script field entry of a handle with its Script and type; null with a warning.
    QeMwScriptField *field(int32_t handle, QeNode **script) {
        void *owner = nullptr;
        auto *f = static_cast<QeMwScriptField *>(qeJFrecordOf(handle, QE_JF_HANDLE_FIELD, &owner));
        // The owner of a field handle is the Script given to qeJFfieldHandle. It may be cast to a
        // node because a Script record begins with its QeNode.
        auto *s = static_cast<QeNode *>(owner);
        if (f && s && enter(s) && qeJFrecordOf(handle, QE_JF_HANDLE_FIELD, nullptr) == f) {
            *script = s;
            return f;
        }
        return refuse("field", handle);
    }
    // The value of a handle with its type; null with a warning.
    void *value(int32_t handle, int *type) {
        void *owner = nullptr;
        // The first lookup also writes *type, which becomes 0 when the handle is not live, so a
        // caller that compares types must still test the returned pointer.
        void *v = qeJFrecordOf(handle, QE_JF_HANDLE_VALUE, &owner, type);
        QeNode *n = scriptOfValueOwner(owner);
        if (v && n && enter(n) && qeJFrecordOf(handle, QE_JF_HANDLE_VALUE, nullptr) == v) return v;
        return refuse("value", handle);
    }
    // The caller is one of the world's own threads.
    bool own() const { return own_; }
    const char *caller() const { return caller_; }

  private:
    // Decides the caller's side once, holding the objects off the world's threads.
    bool enter(QeNode *n) {
        // The lock is taken at most once per Access, to match the single unlock in the destructor.
        // sendEventInWithQeMFNode, for one, looks up a node and then a value under the same hold.
        if (entered_) return true;
        entered_ = true;
        QeWorld *world = n->world;
        QeInstance *inst = world ? world->instance : nullptr;
        // A node without a world or an instance has no objects to hold, so its caller is treated
        // as one of the world's own threads.
        own_ = !inst || services.isMainThread(world) != 0;
        if (!own_) {
            services.lockObjects(inst);
            locked_ = inst;
        }
        return true;
    }
    // The nullptr_t result converts to whatever pointer type the calling lookup returns, so
    // node(), field() and value() can all end with it.
    std::nullptr_t refuse(const char *what, int32_t handle) {
        qeLogWarning("%s : %d names no live %s.", caller_, handle, what);
        return nullptr;
    }

    const char *caller_;          // the native, for warnings
    bool entered_ = false;        // the side is decided
    bool own_ = true;             // on one of the world's own threads
    QeInstance *locked_ = nullptr; // the instance whose objects are held
};

// A field value as the getters give it.
struct Value {
    bool found = false;    // the field was read
    int type = 0;          // its type code
    // An SFNode is given as the node pointer itself and an SFString as its characters; for the
    // other types this points to the data. It can be null although found is true, as with an empty
    // SFNode.
    void *value = nullptr; // the value in the setters' convention; null for none
};

Value readField(QeMwScriptField *f, int purpose) {
    Value v;
    // A purpose other than these three reads nothing: found stays false, the type 0 and the value
    // null.
    if (purpose == QE_JF_EVENT_OUT || purpose == QE_JF_FIELD)
        v.found = qeGFgetScriptFieldValue(f, &v.type, &v.value) == 0;
    else if (purpose == QE_JF_EVENT_IN)
        v.found = qeGFgetScriptEventInValue(f, &v.type, &v.value) == 0;
    return v;
}

Value readByName(QeNode *node, jref name) {
    Value v;
    JavaText text(name);
    // The null test comes first, so a null name is not passed to the node model and ends in the
    // same warning as a field that cannot be read.
    if (text.text && qeGFgetNodeFieldNamedWithString(node, text.text, &v.type, &v.value) == 0) {
        v.found = true;
        return v;
    }
    qeLogWarning("Error in getFieldValueByName:");
    qeLogVerbose("Can't access filed [%s]", text.text ? text.text : "(null)");
    return v;
}

// A Script field's value through its handle.
Value fieldValue(Access &a, int32_t field, int purpose) {
    QeNode *script = nullptr;
    QeMwScriptField *f = a.field(field, &script);
    // A refused handle yields an empty Value (not found, type 0, null value), which the converters
    // below turn into 0, 0.0 or null without testing the handle again.
    return f ? readField(f, purpose) : Value{};
}

// A node's named field through the node's handle.
Value namedValue(Access &a, int32_t node, jref name) {
    QeNode *n = a.node(node);
    return n ? readByName(n, name) : Value{};
}

// The value's first word: for an SFNode the type id of the node it holds.
int32_t firstWord(const Value &v) {
    if (!v.value) return 0;
    int32_t word = 0;
    // A string may be shorter than four bytes, so no more than its characters and terminator are
    // copied. For "ab" that is three bytes, and the fourth stays 0 from the initialisation of
    // word.
    if (v.type == qeGEsfString) {
        std::memcpy(&word, v.value, std::min<size_t>(std::strlen(static_cast<char *>(v.value)) + 1,
                                                     sizeof word));
        return word;
    }
    // memcpy reads the word whatever the real type and alignment of the value are, which a cast to
    // an int32_t pointer would not allow.
    std::memcpy(&word, v.value, sizeof word);
    return word;
}

double asDouble(const Value &v) {
    if (!v.value) return 0.0;
    switch (v.type) {
    case qeGEsfFloat:
        return *static_cast<const float *>(v.value);
    case qeGEsfInt32:
        return *static_cast<const int32_t *>(v.value);
    case qeGEsfTime:
        return *static_cast<const double *>(v.value);
    }
    qeLogWarning("native_vrml_Field_getValue : invalid type (%d)", v.type);
    return 0.0;
}

// Null stands both for a field that is no SFString and for one without a value, so Java cannot
// tell the two apart.
jref asString(const Value &v) {
    if (v.type != qeGEsfString || !v.value) return nullptr;
    const auto *text = static_cast<const char *>(v.value);
    return qeJFnewString(qeJFgetEnv(), text, static_cast<int>(std::strlen(text)));
}

// The node of an SFNode as its handle, any other value as a value handle of its owner.
int32_t nodeOrValueHandle(const Value &v, void *owner) {
    // An empty SFNode becomes 0, the same number valueNodeOf reads back as the empty SFNode.
    if (!v.value) return 0;
    if (v.type == qeGEsfNode) return qeJFnodeHandle(static_cast<QeNode *>(v.value));
    // The value handle goes when owner is dropped, so owner must be the field entry or node that
    // holds the value. Those are also the two kinds of owner scriptOfValueOwner can trace when the
    // handle comes back.
    return qeJFrecordHandle(v.value, QE_JF_HANDLE_VALUE, owner, v.type);
}

jref intoArray(const char *caller, const Value &v, int type, jref array, uint8_t nested) {
    // This also covers a refused handle, which Access has already warned about. Here caller is the
    // complete message, not just a name.
    if (!v.found) {
        qeLogWarning("%s", caller);
        return nullptr;
    }
    // The copy below reads the value as the type Java asked for, so a field of another type has to
    // be turned away before it.
    if (v.type != type) {
        qeLogWarning("%s : the field is of type %d, not %d.", caller, v.type, type);
        return nullptr;
    }
    qeJFsetFieldToJavaObj(type, v.value, array, nested);
    return array;
}

// The row of the node type's field table of that name, else null.
const VpFieldTable *descriptorOf(const QeNode *node, const char *name) {
    // A null node or name leaves row null, which skips the loop and returns null.
    const VpFieldTable *row = node && name ? qePFgetFieldInfo(node->vrmlType) : nullptr;
    // The table ends at a row with type 0 or an empty name. Comparing first letters in the loop
    // spares a strcmp for most rows that do not match.
    for (; row && row->type != 0 && row->name[0]; ++row)
        if (row->name[0] == name[0] && std::strcmp(row->name, name) == 0) return row;
    return nullptr;
}

// A built-in field of another type than Java says would be copied as the
// wrong type: such a setting is refused. User-defined fields (Script, PROTO)
// are checked by their setters.
bool typeFits(const QeNode *node, const char *name, int type) {
    if (node->vrmlType == qeGEvrmlScript || node->vrmlType == qeGEvrmlPROTO) return true;
    const char *base = name;
    std::string stripped;
    // An event's name is reduced to its field's name before the lookup: set_translation and
    // translation_changed both become translation. The string stripped is declared outside the if
    // because base points into it until descriptorOf returns.
    if (std::strncmp(name, "set_", 4) == 0) base = name + 4;
    if (const char *changed = std::strstr(base, "_changed")) {
        stripped.assign(base, changed);
        base = stripped.c_str();
    }
    const VpFieldTable *row = descriptorOf(node, base);
    // A name without a row passes here and is left for the setter to accept or reject.
    if (!row || static_cast<int>(row->type) == type) return true;
    qeLogWarning("qeJFsetNodeFieldByName : '%s' is of type %d, not %d.", name,
                 static_cast<int>(row->type), type);
    return false;
}

// One scalar value of any SF type, as Java's double gives it.
union Scalar {
    // All members share one address, so a pointer to the union serves as the value pointer for
    // whichever type was stored. The field's type decides which member is read through it.
    float f;      // SFFloat
    double d;     // SFTime
    int32_t i;    // every other type
    uint32_t b;   // SFBool
    char bytes[8];
};

// Converting a double outside the int range is undefined in C++, so the ends are clamped and NaN
// becomes 0. Otherwise the fraction is cut toward zero: 2.9 gives 2, -2.9 gives -2, and 3e9 gives
// 2147483647.
int32_t truncated(double d) {
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (d <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

Scalar scalarOf(int type, double value) {
    Scalar s{};
    // The member written must be the one the setter will read for this type. A double stored where
    // a float is expected would be read as half of its bytes.
    if (type == qeGEsfFloat)
        s.f = static_cast<float>(value);
    else if (type == qeGEsfTime)
        s.d = value;
    else
        s.i = truncated(value);
    return s;
}

// Sets through a field handle; the value must be of the field's type.
void setByField(Access &a, int32_t node, int32_t field, int purpose, int type, void *value) {
    QeNode *script = nullptr;
    QeMwScriptField *f = a.field(field, &script);
    if (!f) return;
    // Java passes the node and the field separately, so they must be shown to belong together. A
    // stale node handle looks up as null and fails this test too.
    if (qeJFrecordOf(node, QE_JF_HANDLE_NODE, nullptr) != script) {
        qeLogWarning("%s : node %d is not the Script of field %d.", a.caller(), node, field);
        return;
    }
    // The value travels as an untyped pointer that is later read as f->type, so a mismatch would
    // read the wrong bytes or too many of them.
    if (f->type != type) {
        qeLogWarning("%s : the field is of type %d, not %d.", a.caller(), f->type, type);
        return;
    }
    qeJFsetFieldValue(f, script, purpose, value);
}

void setByName(Access &a, int32_t node, jref name, int type, void *value) {
    QeNode *n = a.node(node);
    JavaText text(name);
    // A refused node has been warned about by Access; a null name ends the call silently.
    if (!n || !text.text) return;
    qeJFsetNodeFieldByName(n, text.text, type, value);
}

// An MF value of one element holding value (an SF value of the MF's element type).
void *oneValueMF(int mfType, int sfType, const void *value) {
    void *mf = qeGFnewQeVRMLField(mfType);
    if (!mf) return nullptr;
    // The MF value is handled as a count and a byte pointer, so one piece of code can fill it for
    // any element type once the element's size is known.
    auto *any = static_cast<QeMFValue<char> *>(mf);
    // An MFString holds pointers to its strings, so its element size is that of a pointer.
    int size = sfType == qeGEsfString ? static_cast<int>(sizeof(char *)) : getVRMLFieldSize(sfType);
    any->values = static_cast<char *>(qeMalloc(static_cast<size_t>(size)));
    if (!any->values) {
        // Nothing else has been allocated yet, so freeing the MF record alone is enough.
        qeFree(mf);
        return nullptr;
    }
    any->count = 1;
    if (sfType == qeGEsfString) {
        // The MF gets its own copy of the string because it and the caller's value are freed
        // separately. A null value becomes an empty string; the other types need a value that is
        // not null.
        char *copy = qeStrdup(value ? static_cast<const char *>(value) : "");
        std::memcpy(any->values, &copy, sizeof copy);
    } else {
        std::memcpy(any->values, value, static_cast<size_t>(size));
    }
    return mf;
}

// Sets element index of an MF Script field, or sends a one-element MF from its eventOut.
void set1Value(Access &a, int mfType, int index, void *value, int32_t node, int32_t field,
               int purpose) {
    QeNode *script = nullptr;
    QeMwScriptField *f = a.field(field, &script);
    if (!f) return;
    // The field must have exactly the MF type Java named, since value is laid out for that type's
    // elements, and node must be the Script that owns it.
    if (f->type != mfType || qeJFrecordOf(node, QE_JF_HANDLE_NODE, nullptr) != script) {
        qeLogWarning("%s : field %d is no %d field of node %d.", a.caller(), field, mfType, node);
        return;
    }
    int sfType = qeGFgetSFTypeOfMF(mfType);
    // An eventOut carries a whole MF value, so the element is wrapped in an MF of count 1 and
    // index plays no part.
    if (purpose == QE_JF_EVENT_OUT) {
        void *one = oneValueMF(mfType, sfType, value);
        if (one) qeJFsetFieldValue(f, script, purpose, one);
        // The temporary MF remains this function's to free, whatever the sending returned.
        qeJFfreeFieldValue(mfType, one);
    } else if (purpose == QE_JF_FIELD) {
        // This writes to the field entry directly and not through qeJFsetFieldValue, so it is not
        // queued for a caller off the world's threads; it runs under the hold that Access took.
        qeGFset1ValueOfScriptField(f, value, index);
    }
}

// The natives' table: name, signature, function.
#define QE_NATIVE(name, sig)                                                                       \
    { #name, sig, reinterpret_cast<void *>(native_dazu_diri_QeApi_##name) }
// The cast to a void pointer hides the parameters from the compiler, so a signature and its
// function must be changed together. For example (IDIII)V of setValueValue stands for int type,
// double value, then the ints node, field and purpose, with no result.
const JRINativeMethod fieldNatives[] = {
    QE_NATIVE(getValueObj, "(IIILjava/lang/Object;Z)Ljava/lang/Object;"),
    QE_NATIVE(getValueObjByName, "(ILjava/lang/String;IILjava/lang/Object;Z)Ljava/lang/Object;"),
    QE_NATIVE(getValue, "(III)D"),
    QE_NATIVE(getValueByName, "(ILjava/lang/String;II)D"),
    QE_NATIVE(getValueBool, "(II)Z"),
    QE_NATIVE(getValueBoolByName, "(Ljava/lang/String;II)Z"),
    QE_NATIVE(getValueString, "(II)Ljava/lang/String;"),
    QE_NATIVE(getValueStringByName, "(Ljava/lang/String;II)Ljava/lang/String;"),
    QE_NATIVE(getQeNodeOfField, "(II)I"),
    QE_NATIVE(getQeNodeOfFieldByName, "(Ljava/lang/String;II)I"),
    QE_NATIVE(getNodeFieldTypeByName, "(Ljava/lang/String;I)I"),
    QE_NATIVE(qeGetFieldTypeByName, "(Ljava/lang/String;I)I"),
    QE_NATIVE(getFieldPurposeByName, "(ILjava/lang/String;)I"),
    QE_NATIVE(getFieldSize, "(II)I"),
    QE_NATIVE(getFieldSizeByName, "(ILjava/lang/String;I)I"),
    QE_NATIVE(getQeNodeSize, "(II)I"),
    QE_NATIVE(getQeNodeFromQeMFNodeByIndex, "(III)I"),
    QE_NATIVE(getQeNodeType, "(I)I"),
    QE_NATIVE(getNodeTypeOfQeObj, "(I)I"),
    QE_NATIVE(getNodeNameOfQeObj, "(I)Ljava/lang/String;"),
    QE_NATIVE(setValueObj, "(ILjava/lang/Object;IIIZI)V"),
    QE_NATIVE(setValueObjByName, "(ILjava/lang/Object;ILjava/lang/String;IZII)V"),
    QE_NATIVE(setValueValue, "(IDIII)V"),
    QE_NATIVE(setValueValueByName, "(IDILjava/lang/String;II)V"),
    QE_NATIVE(setValueBool, "(ZIII)V"),
    QE_NATIVE(setValueBoolByName, "(ZILjava/lang/String;II)V"),
    QE_NATIVE(setValueNode, "(IIIIIZ)V"),
    QE_NATIVE(setValueNodeByName, "(IIILjava/lang/String;IZI)V"),
    QE_NATIVE(set1ValueObj, "(IILjava/lang/Object;IIII)V"),
    QE_NATIVE(set1ValueValue, "(IIDIII)V"),
    QE_NATIVE(set1ValueBool, "(ZIIII)V"),
    QE_NATIVE(sendEventInWithQeMFNode, "(ILjava/lang/String;II)V"),
    QE_NATIVE(doubleEquals, "(DD)Z"),
};
#undef QE_NATIVE

} // namespace

// A null table, or a null member of one, restores the default for what is missing, which keeps the
// members of services callable.
void qeJFsetThreadServices(const QeJFThreadServices *s) {
    services.isMainThread = s && s->isMainThread ? s->isMainThread : ownByDefault;
    services.lockObjects = s && s->lockObjects ? s->lockObjects : lockNothing;
    services.unlockObjects = s && s->unlockObjects ? s->unlockObjects : lockNothing;
}

// This is a reference to the table in use, so a later qeJFsetThreadServices shows through it.
const QeJFThreadServices &qeJFthreadServices() {
    return services;
}

int qeJFisWorldThread(QeWorld *world) {
    return services.isMainThread(world);
}

// held records whether the lock was taken here: it stays null for a missing world, a world without
// an instance, or one of the world's own threads, and then the destructor unlocks nothing.
QeJFObjectsHeld::QeJFObjectsHeld(QeWorld *world)
    : held(world && world->instance && !services.isMainThread(world) ? world->instance
                                                                     : nullptr) {
    if (held) services.lockObjects(held);
}

QeJFObjectsHeld::~QeJFObjectsHeld() {
    if (held) services.unlockObjects(held);
}

// Nodes have no owner: their handles go when the node itself is dropped. A null node gives 0.
int32_t qeJFnodeHandle(QeNode *node) {
    return qeJFrecordHandle(node, QE_JF_HANDLE_NODE, nullptr);
}

// Making the Script the owner means that dropping the Script also drops its fields' handles, and
// with those the handles of the fields' values.
int32_t qeJFfieldHandle(QeMwScriptField *field, QeMwScript *script) {
    if (!field || !script) return 0;
    return qeJFrecordHandle(field, QE_JF_HANDLE_FIELD, script, field->type);
}

// Applies a value to a Script field according to purpose, or queues it when the caller is none of
// the world's own threads. Returns -1 for a missing field or node, or a node that is no Script;
// otherwise the result of the function it calls, or 0 when there is nothing to do.
int qeJFsetFieldValue(QeMwScriptField *field, QeNode *node, int purpose, void *value) {
    if (!field || !node || node->vrmlType != qeGEvrmlScript) return -1;
    auto *script = reinterpret_cast<QeMwScript *>(node);
    QeWorld *world = node->world;
    if (world && world->instance && !services.isMainThread(world)) {
        // The queue takes the field by name, so an entry without a name cannot be queued. The
        // purpose is not passed along, and an exposedField setting is dropped with 0, just as the
        // switch below does nothing for it.
        if (purpose == QE_JF_EXPOSED_FIELD || !field->name) return 0;
        return qeGFqueueSettingNodeFieldNamedWithString(node, field->name->word, field->type, value);
    }
    switch (purpose) {
    case QE_JF_EVENT_OUT:
        return qeGFsendScriptEventOut(script, field, value);
    case QE_JF_EVENT_IN:
        return qeGFsetScriptField(script, field->name, field->type, value);
    case QE_JF_FIELD:
        return qeGFsetScriptFieldValue(field, value);
    }
    return 0;
}

// The type check comes before the choice of path, so a queued setting has passed the same test as
// a direct one. A null argument or a type that does not fit gives -1.
int qeJFsetNodeFieldByName(QeNode *node, const char *name, int type, void *value) {
    if (!node || !name || !typeFits(node, name, type)) return -1;
    QeWorld *world = node->world;
    if (world && world->instance && !services.isMainThread(world))
        return qeGFqueueSettingNodeFieldNamedWithString(node, name, type, value);
    return qeGFsetNodeFieldNamedWithString(node, name, type, value);
}

// The position in the array is the kind of a row in the node type's field table: kind 3, for
// example, gives QE_JF_EVENT_OUT. Reordering the entries changes the mapping. Negative kinds and
// those past the end have no purpose.
int qeJFpurposeOfKind(int kind) {
    static const int purposes[] = {QE_JF_NO_PURPOSE, QE_JF_EXPOSED_FIELD, QE_JF_FIELD,
                                   QE_JF_EVENT_OUT, QE_JF_EVENT_IN};
    return kind >= 0 && kind < static_cast<int>(std::size(purposes)) ? purposes[kind]
                                                                     : QE_JF_NO_PURPOSE;
}

const JRINativeMethod *qeJFfieldNatives(int *count) {
    *count = static_cast<int>(std::size(fieldNatives));
    // The table is static, so the pointer stays valid for the life of the program.
    return fieldNatives;
}

// ---- reading ----

jref native_dazu_diri_QeApi_getValueObj(QeJNIEnv, jref, int32_t type, int32_t field,
                                        int32_t purpose, jref array, uint8_t nested) {
    Access a("vrml_Field_getValueObj");
    // The value is copied into Java's array while a still holds the objects; letting a go out of
    // scope earlier would leave the copy unprotected off the world's threads.
    return intoArray("vrml_Field_getValueObj:can't get field", fieldValue(a, field, purpose), type,
                     array, nested);
}

jref native_dazu_diri_QeApi_getValueObjByName(QeJNIEnv, jref, int32_t type, jref name,
                                              int32_t node, int32_t, jref array, uint8_t nested) {
    // The ByName readers ignore the purpose Java passes, since the name alone selects what is
    // read.
    Access a("vrml_Field_getValueObjByName");
    return intoArray("vrml_Field_getValueObjByName:can't get field", namedValue(a, node, name),
                     type, array, nested);
}

double native_dazu_diri_QeApi_getValue(QeJNIEnv, jref, int32_t, int32_t field, int32_t purpose) {
    Access a("native_vrml_Field_getValue");
    return asDouble(fieldValue(a, field, purpose));
}

double native_dazu_diri_QeApi_getValueByName(QeJNIEnv, jref, int32_t, jref name, int32_t node,
                                             int32_t) {
    Access a("native_vrml_Field_getValueByName");
    return asDouble(namedValue(a, node, name));
}

uint8_t native_dazu_diri_QeApi_getValueBool(QeJNIEnv, jref, int32_t field, int32_t purpose) {
    Access a("getValueBool");
    // The test looks at the value's first four bytes without checking that the field is an SFBool.
    return firstWord(fieldValue(a, field, purpose)) != 0;
}

uint8_t native_dazu_diri_QeApi_getValueBoolByName(QeJNIEnv, jref, jref name, int32_t node,
                                                  int32_t) {
    Access a("getValueBoolByName");
    return firstWord(namedValue(a, node, name)) != 0;
}

jref native_dazu_diri_QeApi_getValueString(QeJNIEnv, jref, int32_t field, int32_t purpose) {
    Access a("getValueString");
    return asString(fieldValue(a, field, purpose));
}

jref native_dazu_diri_QeApi_getValueStringByName(QeJNIEnv, jref, jref name, int32_t node,
                                                 int32_t) {
    Access a("getValueStringByName");
    return asString(namedValue(a, node, name));
}

int32_t native_dazu_diri_QeApi_getQeNodeOfField(QeJNIEnv, jref, int32_t field, int32_t purpose) {
    Access a("getQeNodeOfField");
    QeNode *script = nullptr;
    QeMwScriptField *f = a.field(field, &script);
    // The field entry owns a value handle made here, so that handle goes when the entry or its
    // Script is dropped.
    return f ? nodeOrValueHandle(readField(f, purpose), f) : 0;
}

int32_t native_dazu_diri_QeApi_getQeNodeOfFieldByName(QeJNIEnv, jref, jref name, int32_t node,
                                                      int32_t) {
    Access a("getQeNodeOfFieldByName");
    QeNode *n = a.node(node);
    return n ? nodeOrValueHandle(readByName(n, name), n) : 0;
}

int32_t native_dazu_diri_QeApi_getNodeFieldTypeByName(QeJNIEnv, jref, jref name, int32_t node) {
    Access a("getNodeFieldTypeByName");
    // The result is the first word of the field's value, which for an SFNode is the type id of the
    // node it holds. The type code of the field itself comes from qeGetFieldTypeByName.
    return firstWord(namedValue(a, node, name));
}

int32_t native_dazu_diri_QeApi_qeGetFieldTypeByName(QeJNIEnv, jref, jref name, int32_t node) {
    Access a("qeGetFieldTypeByName");
    // Handle 0 skips the lookup and so gives 0 without a warning. The name has to match the table
    // exactly, because set_ and _changed are not stripped here as they are in typeFits.
    QeNode *n = node ? a.node(node) : nullptr;
    JavaText text(name);
    const VpFieldTable *row = n ? descriptorOf(n, text.text) : nullptr;
    return row ? static_cast<int32_t>(row->type) : 0;
}

int32_t native_dazu_diri_QeApi_getFieldPurposeByName(QeJNIEnv, jref, int32_t node, jref name) {
    Access a("getFieldPurposeByName");
    QeNode *n = node ? a.node(node) : nullptr;
    JavaText text(name);
    const VpFieldTable *row = n ? descriptorOf(n, text.text) : nullptr;
    // A row's kind is numbered differently from the purposes Java uses, hence the translation. A
    // missing node, name or row gives QE_JF_NO_PURPOSE.
    return row ? qeJFpurposeOfKind(static_cast<int>(row->kind)) : QE_JF_NO_PURPOSE;
}

int32_t native_dazu_diri_QeApi_getFieldSize(QeJNIEnv, jref, int32_t field, int32_t purpose) {
    Access a("getFieldSize");
    Value v = fieldValue(a, field, purpose);
    // A refused handle arrives here as type 0 with a null value.
    return qeJFfieldValueCount(v.type, v.value);
}

int32_t native_dazu_diri_QeApi_getFieldSizeByName(QeJNIEnv, jref, int32_t node, jref name,
                                                  int32_t) {
    Access a("getFieldSizeByName");
    Value v = namedValue(a, node, name);
    return qeJFfieldValueCount(v.type, v.value);
}

int32_t native_dazu_diri_QeApi_getQeNodeSize(QeJNIEnv, jref, int32_t value, int32_t type) {
    Access a("getQeNodeSize");
    int kept = 0;
    void *v = a.value(value, &kept);
    // The type kept with the handle must equal the one Java names, or the record would be counted
    // as a value of another type.
    return v && kept == type ? qeJFfieldValueCount(type, v) : 0;
}

int32_t native_dazu_diri_QeApi_getQeNodeFromQeMFNodeByIndex(QeJNIEnv, jref, int32_t value,
                                                            int32_t index, int32_t type) {
    if (type != qeGEmfNode) return 0;
    Access a("getQeNodeFromQeMFNodeByIndex");
    int kept = 0;
    auto *mf = static_cast<QeMFNode *>(a.value(value, &kept));
    // The null test must come before mf->count is read. With a count of 3 the valid indices are 0
    // to 2; an empty MFNode has none, so any index gives 0.
    if (!mf || kept != qeGEmfNode || index < 0 || index >= mf->count || !mf->values) return 0;
    return qeJFnodeHandle(static_cast<QeNode *>(mf->values[index]));
}

int32_t native_dazu_diri_QeApi_getQeNodeType(QeJNIEnv, jref, int32_t node) {
    // 0 is the empty SFNode, which has no type, so it is answered without the warning a refused
    // handle gets.
    if (!node) return 0;
    Access a("getQeNodeType");
    QeNode *n = a.node(node);
    return n ? n->vrmlType : 0;
}

int32_t native_dazu_diri_QeApi_getNodeTypeOfQeObj(QeJNIEnv, jref, int32_t node) {
    if (!node) return 0;
    Access a("getNodeTypeOfQeObj");
    QeNode *n = a.node(node);
    return n ? n->vrmlType : 0;
}

jref native_dazu_diri_QeApi_getNodeNameOfQeObj(QeJNIEnv, jref, int32_t node) {
    if (!node) {
        qeLogWarning("dazu_diri_QeApi_getNodeNameOfQeObj: specified Node is null.");
        return nullptr;
    }
    Access a("dazu_diri_QeApi_getNodeNameOfQeObj");
    QeNode *n = a.node(node);
    if (!n) return nullptr;
    const char *name = qeJFnodeTypeName(n);
    if (!name) {
        qeLogWarning("dazu_diri_QeApi_getNodeNameOfQeObj: undefined type name");
        return nullptr;
    }
    return qeJFnewString(qeJFgetEnv(), name, static_cast<int>(std::strlen(name)));
}

// ---- writing ----

void native_dazu_diri_QeApi_setValueObj(QeJNIEnv, jref, int32_t type, jref object, int32_t node,
                                        int32_t field, int32_t purpose, uint8_t nested,
                                        int32_t count) {
    Access a("setValueObj");
    // The value is built from the Java object before any objects are held, because Access takes
    // the lock at its first lookup, inside setByField.
    void *value = qeJFallocqeObject(type, object, nested, count);
    if (!value) {
        qeLogWarning("qeJFallocqeObject failed");
        return;
    }
    setByField(a, node, field, purpose, type, value);
    // setByField returns normally when it refuses a handle or a type, so the value is freed on
    // those paths as well.
    qeJFfreeFieldValue(type, value);
}

void native_dazu_diri_QeApi_setValueObjByName(QeJNIEnv, jref, int32_t type, jref object,
                                              int32_t node, jref name, int32_t, uint8_t nested,
                                              int32_t count, int32_t) {
    Access a("setValueObjByName");
    void *value = qeJFallocqeObject(type, object, nested, count);
    if (!value) {
        qeLogWarning("qeJFallocqeObject failed");
        return;
    }
    setByName(a, node, name, type, value);
    qeJFfreeFieldValue(type, value);
}

void native_dazu_diri_QeApi_setValueValue(QeJNIEnv, jref, int32_t type, double value, int32_t node,
                                          int32_t field, int32_t purpose) {
    Access a("setValueValue");
    // The type Java names chooses the member that is filled, and setByField then refuses the
    // setting unless the field has that very type.
    Scalar s = scalarOf(type, value);
    setByField(a, node, field, purpose, type, &s);
}

void native_dazu_diri_QeApi_setValueValueByName(QeJNIEnv, jref, int32_t type, double value,
                                                int32_t node, jref name, int32_t, int32_t) {
    Access a("setValueValueByName");
    Scalar s = scalarOf(type, value);
    setByName(a, node, name, type, &s);
}

void native_dazu_diri_QeApi_setValueBool(QeJNIEnv, jref, uint8_t value, int32_t node,
                                         int32_t field, int32_t purpose) {
    Access a("setValueBool");
    Scalar s{};
    // Any nonzero byte from Java is stored as exactly 1.
    s.b = value ? 1 : 0;
    setByField(a, node, field, purpose, qeGEsfBool, &s);
}

void native_dazu_diri_QeApi_setValueBoolByName(QeJNIEnv, jref, uint8_t value, int32_t node,
                                               jref name, int32_t, int32_t) {
    Access a("setValueBoolByName");
    Scalar s{};
    s.b = value ? 1 : 0;
    setByName(a, node, name, qeGEsfBool, &s);
}

// The node of an SFNode value: 0 is the empty SFNode; any other handle must
// name a live node.
bool valueNodeOf(const char *caller, int32_t handle, QeNode **out) {
    *out = handle ? static_cast<QeNode *>(qeJFrecordOf(handle, QE_JF_HANDLE_NODE, nullptr))
                  : nullptr;
    if (handle && !*out) qeLogWarning("%s : %d names no live node.", caller, handle);
    // Handle 0 succeeds with *out null, which is how callers tell an empty SFNode from a handle
    // that was refused.
    return !handle || *out;
}

void native_dazu_diri_QeApi_setValueNode(QeJNIEnv, jref, int32_t, int32_t valueNode, int32_t node,
                                         int32_t field, int32_t purpose, uint8_t) {
    Access a("setValueNode");
    QeNode *value = nullptr;
    if (valueNodeOf(a.caller(), valueNode, &value))
        setByField(a, node, field, purpose, qeGEsfNode, value);
}

void native_dazu_diri_QeApi_setValueNodeByName(QeJNIEnv, jref, int32_t type, int32_t valueNode,
                                               int32_t node, jref name, int32_t, uint8_t,
                                               int32_t) {
    Access a("setValueNodeByName");
    QeNode *value = nullptr;
    // The type from Java is ignored, as the value can only be an SFNode. The node pointer itself
    // is passed as the value, not its address.
    if (valueNodeOf(a.caller(), valueNode, &value)) setByName(a, node, name, qeGEsfNode, value);
}

void native_dazu_diri_QeApi_set1ValueObj(QeJNIEnv, jref, int32_t type, int32_t index, jref object,
                                         int32_t node, int32_t field, int32_t purpose,
                                         int32_t count) {
    Access a("set1ValueObj");
    int sfType = qeGFgetSFTypeOfMF(type);
    // A type without an element type gives sfType 0, and then no value is built and the call ends
    // with the warning below.
    void *value = sfType ? qeJFallocqeObject(sfType, object, 0, count) : nullptr;
    if (!value) {
        qeLogWarning("qeJFallocqeObject failed");
        return;
    }
    set1Value(a, type, index, value, node, field, purpose);
    qeJFfreeFieldValue(sfType, value);
}

void native_dazu_diri_QeApi_set1ValueValue(QeJNIEnv, jref, int32_t type, int32_t index,
                                           double value, int32_t node, int32_t field,
                                           int32_t purpose) {
    Access a("set1ValueValue");
    int sfType = qeGFgetSFTypeOfMF(type);
    if (!sfType) return;
    // The conversion follows the element type, not the MF type: 2.9 sent to an MFInt32 is stored
    // as 2.
    Scalar s = scalarOf(sfType, value);
    set1Value(a, type, index, &s, node, field, purpose);
}

void native_dazu_diri_QeApi_set1ValueBool(QeJNIEnv, jref, uint8_t, int32_t, int32_t, int32_t,
                                          int32_t) {}

void native_dazu_diri_QeApi_sendEventInWithQeMFNode(QeJNIEnv, jref, int32_t node, jref name,
                                                    int32_t value, int32_t) {
    // A null name or a 0 handle ends the call silently, before Access could warn.
    if (!name || !node || !value) return;
    Access a("sendEventInWithQeMFNode");
    QeNode *n = a.node(node);
    int type = 0;
    void *v = n ? a.value(value, &type) : nullptr;
    JavaText text(name);
    // The value handle may name a value of any type, so the kept type has to be MFNode before v is
    // passed on as one.
    if (!v || type != qeGEmfNode || !text.text) return;
    qeJFsetNodeFieldByName(n, text.text, qeGEmfNode, v);
}

// Equality is what is left when neither number is smaller: 0.0 equals -0.0, and a NaN on either
// side gives 1, where == would give 0.
uint8_t native_dazu_diri_QeApi_doubleEquals(QeJNIEnv, jref, double a, double b) {
    return !(a < b || a > b);
}
