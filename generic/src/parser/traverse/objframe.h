// objframe.h: the frame shared by the field setters and getters of the node
// types kept as scene objects (objfield.h, geomfield.h). Each handler is a
// table of its fields (id, data type, what the setter and the getter do with
// it) and two small functions that apply a value and hand out a stored one;
// the frame answers every row that does not reach those functions, so the
// messages and the refusals are the same everywhere.
#pragma once

#include "message.h"
#include "objext.h"
#include "qeobj.h"

#include <cstdint>
#include <span>

struct QeNode;

namespace qeframe {

// What a setter does with a field.
enum class Set : unsigned char {
    invalid,        // "invalid field kind"
    apply,          // the handler's apply function
    model,          // kept by the object model: message 211, 0
    notImplemented, // "changing ... is not implemented yet", -1
    notImplTight,   // the same, written without the blank after the colon
};
// What a getter does with a field.
enum class Get : unsigned char {
    invalid,        // "invalid field kind"
    give,           // the handler's give function
    model,          // kept by the object model: message 211, -1
    notImplemented, // "getting ... is not implemented yet", -1
};

struct FieldRow {
    int fieldId;       // field id
    int type;          // the field's data type
    Set set;           // what the setter does
    Get get;           // what the getter does
    unsigned only = 0; // the light kinds that have the field (kLight*); 0: every kind
};

// One handler's names and fields.
struct Handler {
    const char *setName;            // the setter's name in messages
    const char *getName;            // the getter's name in messages
    const char *typeName;           // node type name of message 211
    std::span<const FieldRow> rows; // its fields
    unsigned kind = 0;              // the light kind (rows with `only` are filtered by it)
};

// The field's name, "" for an unknown id.
const char *fieldName(int fieldId);
// The handler's row of the field, null when it has none.
const FieldRow *rowOf(const Handler &h, int fieldId);
// Logs format with the handler's name and the field's name: -1.
int refuse(const char *format, const char *name, int fieldId);
// The answer of a setting whose row does not reach the apply function: true
// with *result; false when the value is to be applied (its data type fits).
bool settleSet(const Handler &h, const FieldRow *row, int fieldId, int dataType, int *result);
// The same for a getter; on false *dataType holds the field's type.
bool settleGet(const Handler &h, const FieldRow *row, int fieldId, int *dataType, int *result);

// Runs a setting through the frame and, when it is to be applied, apply.
template <class Apply>
int dispatchSet(const Handler &h, int fieldId, int dataType, void *value, Apply apply) {
    int result;
    if (settleSet(h, rowOf(h, fieldId), fieldId, dataType, &result)) return result;
    return apply(fieldId, value);
}

// Runs a getting through the frame and, when a value is to be handed out, give.
template <class Give>
int dispatchGet(const Handler &h, int fieldId, int *dataType, void **value, Give give) {
    int result;
    if (settleGet(h, rowOf(h, fieldId), fieldId, dataType, &result)) return result;
    return give(fieldId, value);
}

inline QeObj *objOf(QeNode *node) {
    return reinterpret_cast<QeObj *>(node); // every object begins with its head
}

// Hands out a stored value: 0.
inline int handOut(void **value, void *at) {
    *value = at;
    return 0;
}

// The extension record of the kind, or null after "%s : fail to get extension node.".
template <class T> T *extensionOf(QeObj *obj, uint32_t kind, const char *name) {
    auto *data = static_cast<T *>(qeGetObjExtension(obj, kind));
    if (!data) qeLogWarning("%s : fail to get extension node.", name);
    return data;
}

// The renderer's part of the object destroyed and built again, each under
// the render lock (a field event may come while the view paints); the
// building's status.
void destructPart(QeObj *obj);
int constructPart(QeObj *obj);

// A change to what the renderer built for the object (built: the renderer
// holds a part of it): the part is destroyed before and built again after,
// and the building's status is the answer.
template <class Change> int rebuilding(QeObj *obj, bool built, Change change) {
    if (built) destructPart(obj);
    const int result = change();
    return built ? constructPart(obj) : result;
}
// The same keyed on the object's rendering pointer.
template <class Change> int rebuilding(QeObj *obj, Change change) {
    return rebuilding(obj, obj->rendering != nullptr, change);
}

// Replaces an owned text by a copy of text; the copy is made before the old
// text goes, so a text handed out by a getter can be set back. 0 or -1.
int replaceText(char **slot, const char *text, const char *setName, const char *what);

} // namespace qeframe
