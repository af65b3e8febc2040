// objvalue.cpp: named values of scene objects, kept in extension kind 7.
#include "objvalue.h"

#include "message.h"
#include "objext.h"
#include "qealloc.h"
#include "qeobj.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The text result of the calling thread, valid until its next call.
thread_local std::string textResult;

bool isNumber(int type) {
    return type == QE_OBJVAL_LONG || type == QE_OBJVAL_INT || type == QE_OBJVAL_FLOAT;
}
bool isValueType(int type) {
    return isNumber(type) || type == QE_OBJVAL_STRING;
}

QeObjValue *listOf(const QeObj *obj) {
    return static_cast<QeObjValue *>(qeGetObjExtension(obj, QE_EXT_OBJ_VALUES));
}

// Matches type and name together. The null test on the name passes over emptied slots, and
// comparing first characters spares most strcmp calls.
QeObjValue *findValue(QeObjValue *list, int type, const char *name) {
    for (QeObjValue *v = list; v; v = v->next)
        if (v->name && v->type == type && v->name[0] == name[0] && std::strcmp(v->name, name) == 0)
            return v;
    return nullptr;
}

const char *textOf(const QeObjValue *v) {
    // Large enough for the longest number: the greatest float in "%f" takes a sign, 39 digits, the
    // point and 6 decimals, 47 characters and the terminator.
    char buf[64] = "";
    if (!v->data) {
        textResult.clear();
        return textResult.c_str();
    }
    switch (v->type) {
    case QE_OBJVAL_LONG:
        // The value is stored in 32 bits whatever the width of long, so it is read as int32_t and
        // widened only for "%ld".
        std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(*static_cast<int32_t *>(v->data)));
        break;
    case QE_OBJVAL_INT:
        std::snprintf(buf, sizeof buf, "%d", *static_cast<int32_t *>(v->data));
        break;
    case QE_OBJVAL_FLOAT:
        std::snprintf(buf, sizeof buf, "%f", static_cast<double>(*static_cast<float *>(v->data)));
        break;
    default:
        textResult = static_cast<const char *>(v->data);
        return textResult.c_str();
    }
    textResult = buf;
    return textResult.c_str();
}

void freeValue(QeObjValue *v) {
    qeFree(v->data);
    qeFree(v->name);
    qeFree(v);
}

} // namespace

void *qeObjValueStr2Ptr(int type, const char *text) {
    if (type == QE_OBJVAL_STRING) {
        if (!text) text = "";
        if (std::strlen(text) > QE_OBJVAL_MAX_STRING) {
            qeLogWarning("_qeObjValueStr2Ptr: string variable length too long.");
            return nullptr;
        }
        return qeStrdup(text);
    }
    // A number with a null text still gets its block, left as qeMalloc zeroed it, so it reads 0.
    // Text after the digits is ignored ("12abc" gives 12), and a float text that does not parse
    // leaves the 0.
    if (!isNumber(type)) return nullptr;
    auto *block = static_cast<int32_t *>(qeMalloc(sizeof(int32_t)));
    if (!block || !text) return block;
    if (type == QE_OBJVAL_LONG)
        *block = static_cast<int32_t>(std::atol(text));
    else if (type == QE_OBJVAL_INT)
        *block = std::atoi(text);
    else
        std::sscanf(text, "%f", reinterpret_cast<float *>(block));
    return block;
}

void *qeCopyObjectValueData(int type, const void *data) {
    // The length limit is not applied here, only in qeObjValueStr2Ptr.
    if (type == QE_OBJVAL_STRING) return qeStrdup(data ? static_cast<const char *>(data) : "");
    if (!isNumber(type) || !data) return nullptr;
    void *block = qeMalloc(sizeof(int32_t));
    if (block) std::memcpy(block, data, sizeof(int32_t));
    return block;
}

QeObjValue *qeNewObjectValue(QeObjValue *list, int type, const char *name, int writable) {
    // The name is copied before a slot is chosen, so running out of memory leaves the list as it
    // was.
    char *copy = qeStrdup(name ? name : "");
    if (!copy) return nullptr;
    QeObjValue *v = nullptr;
    // The walk stops before the last record, so an empty last slot is taken only after another
    // value has been appended behind it. A slot that is taken keeps its next pointer and thus its
    // place in the list.
    for (QeObjValue *s = list; s && s->next; s = s->next) {
        if (s->type == QE_OBJVAL_DELETED) {
            v = s;
            break;
        }
    }
    if (!v && !(v = qeNew<QeObjValue>())) {
        qeFree(copy);
        return nullptr;
    }
    v->name = copy;
    v->type = type;
    v->writable = writable;
    return v;
}

int qeAppendObjectValue(QeObjValue *list, QeObjValue *value) {
    QeObjValue *last = list;
    for (; last; last = last->next) {
        // A value that took over an empty slot is already linked; appending it again would close
        // the list into a ring.
        if (last == value) return 0;
        if (!last->next) break;
    }
    // With a null list nothing is linked, so the caller has to register the first value as the
    // head itself.
    if (last) last->next = value;
    return 0;
}

void qeDeleteObjectValues(QeObjValue *list) {
    while (list) {
        QeObjValue *next = list->next;
        freeValue(list);
        list = next;
    }
}

void qeDeleteObjectValuesOfObject(QeObj *obj) {
    // The list is reached through the extension, so it has to be fetched before the extension is
    // unregistered.
    qeDeleteObjectValues(listOf(obj));
    qeUnregisterObjExtension(obj, QE_EXT_OBJ_VALUES);
}

const char *qeNewObjValue(QeObj *obj, int type, const char *name, const char *text, int writable) {
    if (!obj || !name || !text || !isValueType(type)) return nullptr;
    QeObjValue *list = listOf(obj);
    if (findValue(list, type, name)) {
        qeLogWarning("qeNewObjValue:[%s] already exists.", name);
        return nullptr;
    }
    // The data is made before the record, so a refused text neither takes a slot nor lengthens the
    // list. The text may be this thread's last text result, since it is copied before textOf
    // overwrites that buffer.
    void *data = qeObjValueStr2Ptr(type, text);
    if (!data) {
        qeLogWarning("%s:[%s] can't alloc.", "qeNewValue", name);
        return nullptr;
    }
    QeObjValue *v = qeNewObjectValue(list, type, name, writable);
    if (!v) {
        qeFree(data);
        qeLogWarning("%s:[%s] can't alloc.", "qeNewValue", name);
        return nullptr;
    }
    v->data = data;
    // The first value becomes the registered head. Without a list there was no slot to reuse, so
    // the record is new and can be freed whole when registering fails.
    if (!list) {
        if (qeRegisterObjExtension(obj, QE_EXT_OBJ_VALUES, v) != 0) {
            freeValue(v);
            qeLogWarning("qeNewValue:[%s] fail.", "qeRegisterObjExtension");
            return nullptr;
        }
    } else {
        qeAppendObjectValue(list, v);
    }
    return textOf(v);
}

const char *qeGetObjValue(QeObj *obj, int type, const char *name) {
    if (!obj || !name) return nullptr;
    QeObjValue *list = listOf(obj);
    // Only an object without a list is logged; a name missing from an existing list gives null
    // silently.
    if (!list) {
        qeLogWarning("can't find variable[%s].", name);
        return nullptr;
    }
    QeObjValue *v = findValue(list, type, name);
    return v ? textOf(v) : nullptr;
}

const char *qeSetObjValue(QeObj *obj, int type, const char *name, const char *text) {
    if (!obj || !name) return nullptr;
    // The text is converted before the old data is touched, so a refused text leaves the value as
    // it was. The new block belongs to this function until it is stored in the value, hence the
    // free on refusal.
    void *data = qeObjValueStr2Ptr(type, text);
    if (!data) {
        qeLogWarning("%s:[%s] can't alloc.", "qeSetObjValue", name);
        return nullptr;
    }
    QeObjValue *v = findValue(listOf(obj), type, name);
    if (v && !v->writable) qeLogWarning("_qeSetObjValue:[%s] permision denied.", name);
    if (!v || !v->writable) {
        qeLogWarning("can't find variable[%s].", name);
        qeFree(data);
        return nullptr;
    }
    qeFree(v->data);
    v->data = data;
    return textOf(v);
}

int qeDeleteObjValue(QeObj *obj, int type, const char *name) {
    QeObjValue *v = obj && name ? findValue(listOf(obj), type, name) : nullptr;
    if (!v) {
        qeLogWarning("can't find variable[%s].", name ? name : "");
        return -1;
    }
    qeFree(v->data);
    qeFree(v->name);
    // The record stays linked, so the registered head pointer remains valid even when the first
    // value is deleted, and the values behind it stay reachable. The null name hides the slot from
    // findValue.
    v->data = nullptr;
    v->name = nullptr;
    v->type = QE_OBJVAL_DELETED;
    return 0;
}
