// objframe.cpp: the answers of the field frame that do not reach a handler's
// own functions, and the renderer calls of a rebuild.
#include "objframe.h"

#include "msgtable.h"
#include "objseam.h"
#include "qealloc.h"
#include "vrml.h"
#include "worldseam.h"

namespace qeframe {

namespace {

// The render lock for one scope; the renderer is never entered without it.
struct RenderLock {
    // Held until the enclosing scope ends, so a value returned from a renderer call is obtained
    // before the unlock.
    RenderLock() { qeWorldSeam().lockRender(); }
    ~RenderLock() { qeWorldSeam().unlockRender(); }
    // A copy would unlock a second time for a single lock.
    RenderLock(const RenderLock &) = delete;
    RenderLock &operator=(const RenderLock &) = delete;
};

} // namespace

const char *fieldName(int fieldId) {
    const char *name = qeGFgetFieldName(fieldId);
    return name ? name : "";
}

const FieldRow *rowOf(const Handler &h, int fieldId) {
    // The first matching row wins. With only = 6, a handler of kind 2 matches (6 & 2 = 2) and one
    // of kind 1 does not; kind 0 matches just the rows whose only is 0.
    for (const FieldRow &r : h.rows)
        if (r.fieldId == fieldId && (r.only == 0 || (r.only & h.kind))) return &r;
    return nullptr;
}

int refuse(const char *format, const char *name, int fieldId) {
    qeLogWarning(format, name, fieldName(fieldId));
    return -1;
}

bool settleSet(const Handler &h, const FieldRow *row, int fieldId, int dataType, int *result) {
    // A missing row counts as invalid, and only apply leaves the switch, so row is never null
    // below it.
    const Set set = row ? row->set : Set::invalid;
    switch (set) {
    case Set::invalid:
        *result = refuse("%s : invalid field kind. '%s'", h.setName, fieldId);
        return true;
    case Set::model:
        // Answered before the type check, so a value of any data type gets 0 here.
        qeGFverboseMessageLog(211, h.typeName, fieldName(fieldId));
        *result = 0;
        return true;
    case Set::notImplemented:
        *result = refuse("%s : changing '%s' is not implemented yet.", h.setName, fieldId);
        return true;
    case Set::notImplTight:
        *result = refuse("%s :changing '%s' is not implemented yet.", h.setName, fieldId);
        return true;
    case Set::apply:
        break;
    }
    // A value of another type would be read as the wrong record.
    if (dataType != row->type) {
        qeLogWarning("%s : data type %d does not fit '%s'.", h.setName, dataType,
                     fieldName(fieldId));
        *result = -1;
        return true;
    }
    return false;
}

bool settleGet(const Handler &h, const FieldRow *row, int fieldId, int *dataType, int *result) {
    // When this returns true, *dataType is left untouched.
    const Get get = row ? row->get : Get::invalid;
    *result = -1;
    switch (get) {
    case Get::invalid:
        refuse("%s : invalid field kind '%s'", h.getName, fieldId);
        return true;
    case Get::model:
        qeGFverboseMessageLog(211, h.typeName, fieldName(fieldId));
        return true;
    case Get::notImplemented:
        refuse("%s : getting '%s' is not implemented yet.", h.getName, fieldId);
        return true;
    case Get::give:
        break;
    }
    *dataType = row->type;
    return false;
}

void destructPart(QeObj *obj) {
    // The lock is released on return, so the change that rebuilding makes between the two calls
    // does not run under it.
    RenderLock lock;
    qeObjSeam().renderDestructPartInViewer(obj);
}

int constructPart(QeObj *obj) {
    RenderLock lock;
    return qeObjSeam().renderConstructPartInViewer(obj);
}

int replaceText(char **slot, const char *text, const char *setName, const char *what) {
    // A null text is stored as an empty string.
    char *copy = qeStrdup(text ? text : "");
    if (!copy) {
        qeLogWarning("%s : fail to copy a %s.", setName, what);
        // The old text stays in the slot, still owned.
        return -1;
    }
    // Pointers to the old text handed out earlier are invalid from here on, text included if it
    // was one.
    qeFree(*slot);
    *slot = copy;
    return 0;
}

} // namespace qeframe
