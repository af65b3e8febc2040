// pfsfnode.cpp: SFNode values and the parsed-field record.
#include "pfsfnode.h"

#include "pfclass.h"
#include "pflex.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfread.h"
#include "qealloc.h"
#include "vrml.h"

namespace {

// Message 228: a node given to an event.
int nodeForEvent(const VpFieldRead &read) {
    const VpFieldList *f = read.field;
    qePFprintNumberedMessage(read.function, 228, f->line, qePFreadNodeName(read.node),
                             f->name ? f->name : "", qePFeventKindWord(f));
    return -1;
}

// Reads up to the value's first token: *isNull stays true for NULL, and a
// node's first token is given back for the reader loop.
int findValue(const VpFieldRead &read, bool *isNull) {
    // End of input is tested before the event kind, so an event field at the end of the text
    // reports the missing input and not message 228.
    for (;;) {
        VpToken t = qePFnextToken();
        if (qePFbeginsNodeStatement(t.code)) {
            // Given back before the event check, so the token is still unread for whoever reads on
            // after the failure.
            qePFpushBack(t);
            if (qePFisEventKind(read.field)) return nodeForEvent(read);
            *isNull = false;
            return 0;
        }
        if (t.code == qePElexCMA) continue;
        if (t.code == qePElexNUL) return 0;
        if (t.code == qePElexEOF) return qePFendOfInput(read);
        if (qePFisEventKind(read.field)) return nodeForEvent(read);
        return qePFsyntaxError(read, t.line);
    }
}

// Reads one node statement through the reader loop and makes value of the
// parse nodes it created; they follow the list's tail from before.
int readValueNode(const VpFieldRead &read, VpSFNode *value) {
    const VpReaderSeams &seams = qePFgetReaderSeams();
    if (!seams.readLoop) {
        qePFprintError(read.function, "'%s' is unsupported yet.", "SFNode");
        return -1;
    }
    // Nodes are appended to the list, so the tail taken now marks where this value's nodes will
    // begin. A null tail means the list was empty, and the first node is then the list's head.
    VpNodeList *before = qePFgetTailVpNodeList();
    int flag = seams.getNodeFlag ? seams.getNodeFlag() : 0;
    // The nested loop starts with the flag at 0. The caller's flag is put back before status is
    // looked at, so a failed read restores it too.
    if (seams.setNodeFlag) seams.setNodeFlag(0);
    int status = seams.readLoop(1);
    if (seams.setNodeFlag) seams.setNodeFlag(flag);
    // The nested loop may leave another node current; the fields that follow belong to read.node
    // again.
    if (read.node) qePFsetCurrentVpNodeList(read.node);
    if (status != 0) return status;
    VpNodeList *first = before ? before->next : qePFgetHeadVpNodeList();
    uint32_t count = 0;
    // Nested values finish first and have already set their nodes' parents, so only nodes still
    // without one are given read.node. For a Shape holding an Appearance and a Cone the count is
    // 3, and only the Shape gets its parent here.
    for (VpNodeList *n = first; n; n = n->next, ++count)
        if (!n->parent) n->parent = read.node;
    *value = VpSFNode{count, count ? first : nullptr, 0};
    return 0;
}

} // namespace

void qePFinitFieldList(VpFieldList *field) {
    *field = VpFieldList{};
    field->fieldId = qeGEfieldEmpty;
}

void qePFinitFieldListName(VpFieldList *field, char *buffer) {
    qePFinitFieldList(field);
    buffer[0] = '\0';
    field->name = buffer;
}

int qePFreadSFNode(VpNodeList *node, VpFieldList *field) {
    VpFieldRead read{node, field, "qePFreadSFNode"};
    VpSFNode value{};
    bool isNull = true;
    // An EXTERNPROTO declaration has no value in the text: no token is taken and the empty value
    // is handed on.
    if (!qePFisExternProtoNode(node)) {
        if (int status = findValue(read, &isNull); status != 0) return status;
        if (!isNull)
            if (int status = readValueNode(read, &value); status != 0) return status;
    }
    if (!node) return 0;
    int status = qePFsetFieldNode(node, field, &value);
    // The list's tail is now the last node read for this field, so node's subtree reaches at least
    // that far. A failed set leaves the old end.
    if (status == 0) node->subtreeLast = qePFgetTailVpNodeList();
    return status;
}

void qePFinitSFNode(VpSFNode *value) {
    *value = VpSFNode{};
}

void qePFfreeSFNode(VpSFNode *value) {
    // Nodes read from the file have owned 0 and stay with the file's node list.
    if (value->owned != 1) return;
    if (VpNodeList *node = value->node) {
        // The class record goes first, while the node it hangs on is still whole; then the names,
        // then the node itself.
        qePFdeleteNode(node);
        qeFree(node->defName);
        qeFree(node->protoName);
        qeFree(node);
    }
    *value = VpSFNode{};
}

VpSFNode *qePFcopySFNode(const VpSFNode *value) {
    VpSFNode *copy = qeNew<VpSFNode>();
    if (!copy) {
        qePFprintError2("qePFcopySFNode", "Can not allocate memory for VpSFNode.");
        return nullptr;
    }
    *copy = *value;
    return copy;
}

int qePFsetDefaultSFNode(VpSFNode *value, int type, int dialect) {
    if (value->count > 0) return 0;
    VpNodeList *node = nullptr;
    if (int status = qePFallocVpNodeList(&node); status != 0) return status;
    node->type = type;
    node->dialect = dialect;
    node->kind = qePEnodeNULL;
    // The record is the new node's: its dialect and IS list, not the reader's
    // current node's.
    VpNodeList *reading = qePFswapCurrentVpNodeList(node);
    // The current node is swapped back straight after this call, before the result is tested, so a
    // failure leaves the reader where it was.
    const int made = qePFnewNode(node);
    qePFswapCurrentVpNodeList(reading);
    if (made != 0) {
        // value is assigned only at the very end, so on this path it is still empty and the bare
        // node is all there is to release.
        qeFree(node);
        return made;
    }
    node->parent = qePFuncheckedParent();
    *value = VpSFNode{1, node, 1};
    return 0;
}

bool qePFbeginsNodeStatement(unsigned code) {
    switch (code) {
    case qePElexCHR:
    case qePElexUSE:
    case qePElexPRO:
    case qePElexROU:
    case qePElexDF1:
    case qePElexDF2:
        return true;
    default:
        return false;
    }
}
