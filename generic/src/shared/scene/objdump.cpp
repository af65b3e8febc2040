// objdump.cpp: the debug dump of a scene object.
#include "objdump.h"

#include "evhandler.h"
#include "message.h"
#include "objext.h"
#include "objseam.h"
#include "objvalue.h"
#include "qeobj.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The declaration stands apart to carry QE_PRINTF. Its 2 and 3 are argument positions counted from
// 1: the format, then the first value it prints.
void add(std::string *out, const char *format, ...) QE_PRINTF(2, 3);
void add(std::string *out, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    *out += qeFormatV(format, ap);
    va_end(ap);
}

// The function line and the user-data line of a handler or timer.
void addFunction(std::string *out, int scriptType, const char *function) {
    // Only type 1 has its function printed, and a null one leaves the rest of the line blank. For
    // another type the function pointer is not read at all.
    if (scriptType == 1)
        add(out, "  function = (Tcl) %s\n", function ? function : "");
    else
        add(out, "  script type = unsupported??\n");
}
void addUserData(std::string *out, const char *userData) {
    if (userData)
        add(out, "  user data = %s\n", userData);
    else
        add(out, "  user data = null\n");
}

void addBox(std::string *out, const char *name, const QeSFVec3f &v) {
    add(out, "boundingCube.%s = (%f, %f, %f)\n", name, v.x, v.y, v.z);
}

// The 32-bit words the records are printed as.
int asWord(const void *p) {
    // Where pointers are wider than an int only the low 32 bits stay, so 0x100000010 prints as 16.
    // The number can tell records apart in a dump but cannot be turned back into an address.
    return static_cast<int>(reinterpret_cast<uintptr_t>(p));
}

// Appends the lines for one entry of the extension list. Most kinds print just the record's
// address; the choice word and the string values are read through the data pointer, so that
// pointer must match the kind. A kind without a case here, such as QE_EXT_INLINE, QE_EXT_COLLISION
// or QE_EXT_BOX, falls to the default line.
void addExtension(std::string *out, const QeObjExtension *e) {
    switch (e->kind) {
    case QE_EXT_KIN_BODY:
        add(out, "  qeZodevozuzuBody = %p\n", e->data);
        break;
    case QE_EXT_KIN_SEGMENT:
        add(out, "  qeZodevozuzuSegment = %p\n", e->data);
        break;
    case QE_EXT_KIN_POSITION:
        add(out, "  qeZodevozuzuPosition = %p\n", e->data);
        break;
    case QE_EXT_BOUNDING_BOX:
        add(out, "  qeRenderBoundingBox = %p\n", e->data);
        break;
    case QE_EXT_WHICH_CHILD:
        // A null record prints 0, the same as a choice of the first child; QE_CHOICE_NONE prints
        // as -1.
        add(out, "  qeSwitchWhichChild = %d\n", e->data ? *static_cast<int32_t *>(e->data) : 0);
        break;
    case QE_EXT_AUTH_ID:
        add(out, "  qeAuthInfoId = %p\n", e->data);
        break;
    case QE_EXT_SCRIPT:
        add(out, "  qeScriptNode = %p\n", e->data);
        break;
    case QE_EXT_OBJ_VALUES:
        add(out, "  qeObjectValue:\n");
        // Only a string's data can be printed as text. Each value of another type still gets a
        // line, including one marked QE_OBJVAL_DELETED that is still linked.
        for (auto *v = static_cast<const QeObjValue *>(e->data); v; v = v->next) {
            if (v->type == QE_OBJVAL_STRING)
                add(out, "    %s : %s\n", v->name, v->data ? static_cast<char *>(v->data) : "");
            else
                add(out, "    unsupported value type!!!\n");
        }
        break;
    case QE_EXT_LOD:
        // The number comes from the record's address, not from the ranges or centre in it.
        add(out, "  qeLODNode = %d\n", asWord(e->data));
        break;
    case QE_EXT_BILLBOARD:
        add(out, "  qeGEextBillboard = %d\n", asWord(e->data));
        break;
    default:
        add(out, "  undefined extension type!!!\n");
        break;
    }
}

// Callback for visitTimeOutHandlersOfObj. The visitor hands arg through untyped, so it must be the
// std::string pointer that dumpText passes.
void addTimer(const QeTimeOutView *t, void *arg) {
    auto *out = static_cast<std::string *>(arg);
    addFunction(out, t->scriptType, t->function);
    addUserData(out, t->userData);
    add(out, "  expire = %d sec %d milli_sec\n", t->expireSeconds, t->expireMillis);
    add(out, "  cycle = %d\n", t->cycle);
    if (t->mode == 0)
        add(out, "  task type = sporadic\n");
    else if (t->mode == 1)
        add(out, "  task type = periodic\n");
    else
        add(out, "  task type = undefined\n");
}

// Builds the whole text in memory, so the log and the file get the same dump. obj must not be
// null: its fields are read at once, and qeDebugDumpQeObj checks it first.
std::string dumpText(const QeObj *obj) {
    std::string out;
    add(&out, "<pQeObj = %p>\n", static_cast<const void *>(obj));
    add(&out, "id = %d\n", obj->id);
    add(&out, "world = %p\n", static_cast<void *>(obj->node.world));
    add(&out, "parent = %p\n", static_cast<void *>(obj->parent));
    add(&out, "child = %p\n", static_cast<void *>(obj->child.head));
    add(&out, "event handlers:\n");
    for (const QeEventHandler *h = obj->qeEventHandlerList; h; h = h->next) {
        addFunction(&out, h->scriptType, h->function);
        // The mask prints in hex without a prefix: 0x200 appears as 200.
        add(&out, "  event type = %x\n", h->kindMask);
        addUserData(&out, h->userData);
    }
    // Empty slots print too, so a dump has QE_NODE_COMMENTS comment entries whichever are set.
    for (int i = 0; i < QE_NODE_COMMENTS; ++i) {
        if (obj->node.comment[i])
            add(&out, "comment[%d] = '%s'\n", i, obj->node.comment[i]);
        else
            add(&out, "comment[%d] = null\n", i);
    }
    addBox(&out, "local_min", obj->boundingCube.local_min);
    addBox(&out, "local_max", obj->boundingCube.local_max);
    addBox(&out, "p_local_min", obj->boundingCube.p_local_min);
    addBox(&out, "p_local_max", obj->boundingCube.p_local_max);
    add(&out, "extensions:\n");
    for (const QeObjExtension *e = obj->extensions; e; e = e->next)
        addExtension(&out, e);
    add(&out, "obj_flags = %x\n", obj->obj_flags);
    add(&out, "rendering = %p\n", obj->rendering);
    add(&out, "timeout handlers:\n");
    // The visitor takes a non-const object, hence the cast. The timers' lines land in out during
    // this call, so their heading has to be added before it.
    qeObjSeam().visitTimeOutHandlersOfObj(const_cast<QeObj *>(obj), addTimer, &out);
    qeObjSeam().dumpLeaves(obj, &out);
    return out;
}

} // namespace

void qeDebugDumpQeObj(const char *path, const QeObj *obj) {
    if (!obj) return;
    const std::string text = dumpText(obj);
    if (!path) {
        // The text goes through "%s" because names and user data may hold percent signs, which
        // would be read as conversions if the text were the format.
        qeLogWarning("%s", text.c_str());
        return;
    }
    // Append mode keeps earlier dumps and creates a missing file, but not a missing directory.
    FILE *f = std::fopen(path, "a");
    if (!f) {
        qeLogWarning("qeDebugDumpQeObj : can not open '%s'.", path);
        return;
    }
    std::fputs(text.c_str(), f);
    std::fclose(f);
}
