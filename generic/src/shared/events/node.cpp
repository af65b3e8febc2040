// node.cpp: the node head: reset, init, clear, deep and shallow copy.
#include "node.h"

#include "message.h"
#include "nodeuse.h"
#include "qealloc.h"
#include "qeassert.h"

#include <atomic>

namespace {

int removeNothing(QeProtoInstance *) {
    return 0;
}
QeProtoInstance *copyNothing(const QeProtoInstance *) {
    return nullptr;
}

QeProtoInstanceOps protoOps = {removeNothing, copyNothing};

std::atomic<QeRecordDropHook> dropHook{nullptr}; // read by every thread that clears nodes

// Forgets the pointers a shallow copy borrowed, so that what follows treats
// the head as owning nothing.
void dropBorrowed(QeNode *node) {
    node->typeName = nullptr;
    node->routes = QeMFRoute{};
    for (char *&c : node->comment)
        c = nullptr;
    node->protoInstance = nullptr;
    node->shared = 0;
}

// A copy of a text that may be null: true when done (null for null).
bool copyText(const char *src, char **out) {
    *out = src ? qeStrdup(src) : nullptr;
    return *out != nullptr || src == nullptr;
}

// Replaces dst's text by a copy of src's; the old one goes only once the copy
// is made, since src may share it.
bool replaceText(char **dst, const char *src) {
    char *copy;
    if (!copyText(src, &copy)) return false;
    qeFree(*dst);
    *dst = copy;
    return true;
}

int copyRoutes(QeNode *dst, const QeNode *src) {
    QeMFRoute copy{};
    if (int status = qeGFcopyQeMFRoute(&copy, &src->routes); status != 0) {
        qeLogWarning("qeGFcopyQeNode : fail to copy routes.");
        return status;
    }
    // A source without routes leaves the destination's routes as they are.
    if (copy.count == 0) return 0;
    qeGFclearQeMFRoute(&dst->routes);
    dst->routes = copy;
    return 0;
}

int copyProtoInstance(QeNode *dst, const QeNode *src) {
    QeProtoInstance *copy = nullptr;
    if (src->protoInstance) {
        copy = protoOps.newCopy(src->protoInstance);
        if (!copy) {
            qeLogWarning("%s : fail to new copy QeProtoInstance.", "qeGFcopyQeNode");
            return -5;
        }
    }
    protoOps.remove(dst->protoInstance);
    dst->protoInstance = copy;
    return 0;
}

} // namespace

void qeGFsetRecordDropHook(QeRecordDropHook hook) {
    dropHook.store(hook);
}

void qeGFrecordDropped(const void *record) {
    if (QeRecordDropHook hook = dropHook.load(std::memory_order_relaxed)) hook(record);
}

void qeGFsetProtoInstanceOps(const QeProtoInstanceOps *ops) {
    protoOps.remove = ops && ops->remove ? ops->remove : removeNothing;
    protoOps.newCopy = ops && ops->newCopy ? ops->newCopy : copyNothing;
}

const QeProtoInstanceOps &qeGFprotoInstanceOps() {
    return protoOps;
}

void qeGFresetQeNode(QeNode *node) {
    QE_ASSERT(node != nullptr);
    node->vrmlType = 0;
    node->versionType = 0;
    node->useMark = 0;
    node->world = nullptr;
    dropBorrowed(node);
    qeGFinitQeMFRoute(&node->routes, 0);
    node->extra[0] = node->extra[1] = 0;
}

int qeGFinitQeNode(QeNode *node, int vrmlType, const char *typeName) {
    qeGFresetQeNode(node);
    node->vrmlType = vrmlType;
    if (!copyText(typeName, &node->typeName)) {
        qeLogWarning("%s : fail to copy string.", "qeGFinitQeNode");
        return -5;
    }
    return 0;
}

int qeGFclearQeNode(QeNode *node) {
    QE_ASSERT(node != nullptr);
    qeGFrecordDropped(node);
    qeGFunlinkUse(node);
    if (!node->shared) {
        qeFree(node->typeName);
        qeGFclearQeMFRoute(&node->routes);
        for (char *c : node->comment)
            qeFree(c);
        protoOps.remove(node->protoInstance);
    }
    qeGFresetQeNode(node);
    return 0;
}

int qeGFcopyQeNode(QeNode *dst, const QeNode *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (dst == src) return 0;
    if (dst->shared) dropBorrowed(dst);
    dst->vrmlType = src->vrmlType;
    dst->versionType = src->versionType;
    dst->useMark = src->useMark;
    if (!replaceText(&dst->typeName, src->typeName)) {
        qeLogWarning("%s : fail to copy type name.", "qeGFcopyQeNode");
        return -5;
    }
    if (int status = copyRoutes(dst, src); status != 0) return status;
    for (int i = 0; i < QE_NODE_COMMENTS; ++i) {
        if (!replaceText(&dst->comment[i], src->comment[i])) {
            qeLogWarning("%s : fail to copy string.", "qeGFcopyQeNode");
            return -5;
        }
    }
    return copyProtoInstance(dst, src);
}

int qeGFshallowCopyQeNode(QeNode *dst, const QeNode *src) {
    QE_ASSERT(dst != nullptr && src != nullptr);
    if (dst == src) return 0;
    // What dst owned would otherwise be lost: the copy is marked as owning
    // nothing. Keep dst's world and extra words, as a deep copy does.
    QeWorld *world = dst->world;
    const uint32_t extra[2] = {dst->extra[0], dst->extra[1]};
    qeGFclearQeNode(dst);
    dst->world = world;
    dst->extra[0] = extra[0];
    dst->extra[1] = extra[1];
    dst->vrmlType = src->vrmlType;
    dst->versionType = src->versionType;
    dst->useMark = src->useMark;
    dst->typeName = src->typeName;
    qeGFshallowCopyQeMFRoute(&dst->routes, &src->routes);
    for (int i = 0; i < QE_NODE_COMMENTS; ++i)
        dst->comment[i] = src->comment[i];
    dst->protoInstance = src->protoInstance;
    dst->shared = 1;
    return 0;
}
