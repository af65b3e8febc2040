// objchoice.cpp: an object's shown and solid flags, the Switch and LOD
// choice word and the child it names.
#include "objchoice.h"

#include "message.h"
#include "objext.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <cstdint>

namespace {

bool isSwitchOrLod(const QeObj *obj) {
    return obj && (obj->node.vrmlType == qeGEvrmlSwitch || obj->node.vrmlType == qeGEvrmlLOD);
}

QeObj *firstChild(const QeObj *obj) {
    return obj->child.head ? obj->child.head->obj : nullptr;
}

// The flag of the object's shape leaf, or of its first child's when it has
// no leaf; 0 with the caller's message otherwise.
int shapeFlag(QeObj *obj, unsigned flag, const char *caller) {
    for (int depth = 0; obj && depth < 1000; ++depth) {
        if (obj->leaf) {
            if (qeIsShapeLeaf(obj->leaf)) return (obj->obj_flags & flag) ? 1 : 0;
            qeLogWarning("%s: not a shape object", caller);
            return 0;
        }
        if (!firstChild(obj)) break;
        obj = firstChild(obj);
        if (flag == QE_OBJ_VISIBLE && isSwitchOrLod(obj)) return (obj->obj_flags & flag) ? 1 : 0;
    }
    qeLogWarning("%s: not a leaf object", caller);
    return 0;
}

// A Switch or LOD with children; else false after the caller's message.
bool hasChoice(const QeObj *obj, const char *caller) {
    if (!isSwitchOrLod(obj)) {
        qeLogWarning("%s : not a switch object", caller);
        return false;
    }
    if (!obj->child.head) {
        qeLogWarning("%s : no child object", caller);
        return false;
    }
    return true;
}

} // namespace

int qeIsVisible(QeObj *obj) {
    if (!obj) {
        qeLogWarning("qeIsVisible: no object");
        return 0;
    }
    if (isSwitchOrLod(obj)) return (obj->obj_flags & QE_OBJ_VISIBLE) ? 1 : 0;
    return shapeFlag(obj, QE_OBJ_VISIBLE, "qeIsVisible");
}

int qeIsSolid(QeObj *obj) {
    return obj ? shapeFlag(obj, QE_OBJ_SOLID, "qeIsSolid") : 0;
}

int qeGetSwitchObjNum(QeObj *obj) {
    if (!hasChoice(obj, "qeGetSwitchObjNum")) return 0;
    int count = 0;
    for (QeObjCell *c = obj->child.head; c; c = c->next)
        ++count;
    return count;
}

int qeGetSwitchObjNo(QeObj *obj) {
    if (!hasChoice(obj, "qeGetSwitchObjNo")) return 0;
    const auto *choice = static_cast<const int32_t *>(qeGetObjExtension(obj, QE_EXT_WHICH_CHILD));
    if (!choice) {
        qeLogWarning("qeGetSwitchObjNo : no active object number");
        return QE_CHOICE_NONE;
    }
    return *choice;
}

QeObj *qeGetSwitchObjByNo(QeObj *obj, int n) {
    if (!hasChoice(obj, "qeGetSwitchObjByNo")) return nullptr;
    QeObjCell *cursor = obj->child.head;
    for (int i = 0; QeObj *child = qeNextQeObjInList(&cursor); ++i)
        if (i == n) return child;
    qeLogWarning("qeGetSwitchObjByNo : not such a object");
    return nullptr;
}
