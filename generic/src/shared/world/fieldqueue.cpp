// fieldqueue.cpp: deferred field settings, their queue per world and the
// queue lock.
#include "fieldqueue.h"

#include "funmf.h"
#include "message.h"
#include "node.h"
#include "nodefield.h"
#include "qealloc.h"
#include "qeassert.h"
#include "vrml.h"
#include "world.h"

#include <mutex>

namespace {

// Not recursive: a thread that holds it and tries to take it again would hang, which is why no
// setter runs while it is held.
std::mutex queueLock; // guards the setting queue of every world

// The setting's own copy of a value, in the convention of the setters.
bool copyValue(int dataType, const void *value, void **out) {
    switch (dataType) {
    // The pointer itself is the value. Null is a legal SFNode, so this case returns at once
    // instead of reaching the null test below, which would count it as a failed copy.
    case qeGEsfNode:
        *out = const_cast<void *>(value);
        return true;
    case qeGEsfString:
        *out = qeStrdup(static_cast<const char *>(value));
        break;
    default:
        *out = qeGFnewCopyQeVRMLField(dataType, value);
    }
    return *out != nullptr;
}

// Frees a detached list of settings; the worst release status.
int freeSettings(slist **list) {
    // The walk steps from cell to cell, so it frees only the settings; the cells go afterwards,
    // when nothing needs them to find the next one.
    int result = 0;
    for (slist *c = nullptr; (c = qeNextSlist(*list, c));)
        if (deleteQeQueuedSettingInfo(static_cast<QeQueuedSettingInfo *>(c->data)) != 0)
            result = -1;
    qeFreeSlist(list, nullptr);
    return result;
}

} // namespace

// Queueing and passes take this same mutex themselves, so the holder must call neither before
// unlocking; clearing the queue takes no lock and can be called in between.
void qeLockFieldSettingQueue() {
    queueLock.lock();
}

void qeUnlockFieldSettingQueue() {
    queueLock.unlock();
}

QeQueuedSettingInfo *newQeQueuedSettingInfo(QeNode *node, const char *fieldName, int dataType,
                                            const void *value) {
    auto *setting = qeNew<QeQueuedSettingInfo>();
    if (!setting) {
        qeLogWarning("%s : can not allocate memory.", "newQeQueuedSettingInfo");
        return nullptr;
    }
    setting->node = node;
    setting->dataType = dataType;
    setting->fieldName = qeStrdup(fieldName);
    // The type is already stored at this point because the deletion uses it to choose how the
    // value is released.
    if (!setting->fieldName || !copyValue(dataType, value, &setting->value)) {
        deleteQeQueuedSettingInfo(setting);
        return nullptr;
    }
    return setting;
}

int deleteQeQueuedSettingInfo(QeQueuedSettingInfo *setting) {
    if (!setting) return 0;
    int status = 0;
    setting->node = nullptr;
    qeFree(setting->fieldName);
    // Mirrors the three cases of the copying: text is plain memory, a node is left alone because
    // the setting never owned it, and other values need the release for their type.
    if (setting->dataType == qeGEsfString)
        qeFree(setting->value);
    else if (setting->dataType != qeGEsfNode && setting->value)
        status = qeGFdeleteQeVRMLField(setting->dataType, setting->value);
    qeFree(setting);
    return status;
}

int qeGFqueueSettingNodeFieldNamedWithString(QeNode *node, const char *fieldName, int dataType,
                                             const void *value) {
    static const char *const caller = "qeGFqueueSettingNodeFieldNamedWithString";
    // Must come before the world test, which dereferences the node.
    if (qeGFrejectNamedSetting(caller, node, fieldName, dataType, value)) return -1;
    if (!node->world) {
        qeLogWarning("%s : node is in no world.", caller);
        return -1;
    }
    // Built before the lock is taken: the copies need no lock, and the task
    // thread waits the less.
    QeQueuedSettingInfo *setting = newQeQueuedSettingInfo(node, fieldName, dataType, value);
    if (!setting) return -1;
    std::lock_guard<std::mutex> hold(queueLock);
    // Until the append succeeds the setting belongs to this function, so a failure has to free it
    // here.
    if (!qeAppendSlist(&node->world->settingQueue, setting)) {
        deleteQeQueuedSettingInfo(setting);
        return -1;
    }
    return 0;
}

int qeGFprocessSettingNodeFieldNamedWithString(QeWorld *world) {
    QE_ASSERT(world != nullptr);
    slist *pending;
    {
        // Detaching the list keeps the lock brief and fixes what this pass covers. With A and B
        // queued, a setter run by A may queue C: it starts a new list on the world, this pass ends
        // after B, and C waits for the next one.
        std::lock_guard<std::mutex> hold(queueLock);
        pending = world->settingQueue;
        world->settingQueue = nullptr;
    }
    int result = 0;
    for (slist *c = nullptr; (c = qeNextSlist(pending, c));) {
        auto *s = static_cast<QeQueuedSettingInfo *>(c->data);
        if (qeGFsetNodeFieldNamedWithString(s->node, s->fieldName, s->dataType, s->value) != 0)
            result = -1;
    }
    if (freeSettings(&pending) != 0) result = -1;
    return result;
}

int qeGFclearFieldSettingQueue(QeWorld *world) {
    QE_ASSERT(world != nullptr);
    // Emptying goes through the world's own pointer, so the queue can be used again afterwards; a
    // failed release is not reported.
    freeSettings(&world->settingQueue);
    return 0;
}
