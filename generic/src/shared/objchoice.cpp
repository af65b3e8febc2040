// objchoice.cpp: the Switch and LOD choice word and the child it names.
#include "objchoice.h"

#include "objext.h"
#include "qeobj.h"

#include <cstdint>

int qeGetSwitchObjNo(const QeObj *obj) {
    const auto *choice = static_cast<const int32_t *>(qeGetObjExtension(obj, QE_EXT_WHICH_CHILD));
    return choice ? *choice : QE_CHOICE_NONE;
}

QeObj *qeGetSwitchObjByNo(const QeObj *obj, int n) {
    if (!obj || n < 0) return nullptr;
    QeObjCell *cursor = obj->child.head;
    for (int i = 0; QeObj *child = qeNextQeObjInList(&cursor); ++i)
        if (i == n) return child;
    return nullptr;
}
