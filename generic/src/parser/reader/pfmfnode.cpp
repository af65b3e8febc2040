// pfmfnode.cpp: reading MFNode values and the helpers of their entry arrays.
#include "pfmfnode.h"

#include "pfclass.h"
#include "pflex.h"
#include "pfloop.h"
#include "pfmessage.h"
#include "pfnodelist.h"
#include "pfread.h"
#include "qealloc.h"
#include "vrml.h"

namespace {

using Build = VpMFBuild<VpMFNode>;

// The parse nodes made after *marker become one entry: they get owner as
// their parent where they have none, and the owner's subtree and the marker
// reach the list's tail. A statement that made no node adds nothing.
int enterNodes(Build &b, VpNodeList *owner, VpNodeList **marker) {
    VpNodeList *first = *marker ? (*marker)->next : qePFgetHeadVpNodeList();
    if (!first) return 0;
    uint32_t count = 0;
    for (VpNodeList *n = first; n; n = n->next, ++count)
        if (!n->parent) n->parent = owner;
    VpSFNode entry{count, first, 0};
    if (int status = qePFappendMF(b, &entry, 1, "allocMFNode", "VpMFNode"); status != 0)
        return status;
    *marker = qePFgetTailVpNodeList();
    if (owner) owner->subtreeLast = *marker;
    return 0;
}

// One element: a statement read by the reader loop, which may place a node
// there whatever the position flag of the owner says. The owner is the
// current node again afterwards.
int readElement(VpNodeList *owner) {
    int flag = qePFgetNodeFlag();
    qePFsetNodeFlag(0);
    int status = qePFreadLoop(2);
    qePFsetNodeFlag(flag);
    qePFsetCurrentVpNodeList(owner);
    return status;
}

int readElements(const VpFieldRead &read, Build &b, VpNodeList **marker) {
    bool more = true;
    bool inBracket = false;
    while (more) {
        VpToken t = qePFnextToken();
        if (qePFbeginsNodeStatement(t.code)) {
            qePFpushBack(t);
            if (int status = readElement(read.node); status != 0) return status;
            if (int status = enterNodes(b, read.node, marker); status != 0) return status;
            // The owner's block is over, the list's ']' with it.
            if (qePFvalueClosedItsOwner()) return 0;
            more = inBracket;
            continue;
        }
        switch (t.code) {
        case qePElexOB2:
            inBracket = true;
            break;
        case qePElexCB2:
            more = false;
            break;
        case qePElexCB1:
            // A '}' between the elements of a list closes none of its nodes:
            // one too many, as after a node name whose '{' is missing
            // ("geometry Box }"), whose skip took that '}' for its holder's.
            if (!inBracket) return qePFsyntaxError(read, t.line);
            qePFtellSkipped("Line %lu: a '}' that closes no node is skipped.",
                            static_cast<unsigned long>(t.line));
            break;
        case qePElexCMA:
            break;
        case qePElexNUL:
            more = inBracket;
            break;
        case qePElexEOF:
            return qePFendOfInput(read);
        default:
            return qePFsyntaxError(read, t.line);
        }
    }
    return 0;
}

// A ROUTE right after the value belongs to it, as one between its elements.
int readTrailingRoute(const VpFieldRead &read, Build &b, VpNodeList **marker) {
    VpToken t = qePFnextToken();
    if (t.code != qePElexROU) {
        qePFpushBack(t);
        return 0;
    }
    int status = qePFreadRouteStatement(t.line);
    qePFsetCurrentVpNodeList(read.node);
    return status == 0 ? enterNodes(b, read.node, marker) : status;
}

} // namespace

int qePFreadMFNode(VpNodeList *node, VpFieldList *field) {
    VpFieldRead read{node, field, "qePFreadMFNode"};
    Build b;
    // New nodes follow the list's tail, which is the owner itself unless the
    // owner already holds nodes from an earlier value.
    VpNodeList *marker = qePFgetTailVpNodeList();
    int status = 0;
    if (!qePFisExternProtoNode(node)) {
        status = readElements(read, b, &marker);
        if (status == 0 && !qePFvalueClosedItsOwner()) status = readTrailingRoute(read, b, &marker);
    }
    // Without a node, or for a VRML 1.0 declared field, nobody keeps the value.
    if (status == 0 && node && field->fieldId != qeGEfieldFields) {
        qePFfitMF(b);
        status = qePFsetFieldNode(node, field, &b.value);
        if (status == 0) return 0;
    }
    qePFfreeMFNode(&b.value);
    return status;
}

void qePFinitMFNode(VpMFNode *value) {
    *value = VpMFNode{};
}

void qePFfreeMFNode(VpMFNode *value) {
    qeFree(value->values);
    *value = VpMFNode{};
}

void qePFdeleteMFNode(VpMFNode *value) {
    if (!value) return;
    qePFfreeMFNode(value);
    qeFree(value);
}

VpMFNode *qePFcopyMFNode(const VpMFNode *value) {
    VpMFNode *copy = qeNew<VpMFNode>();
    if (!copy) {
        qePFprintError("qePFcopyMFNode", "cannot allocate memory for %s.", "VpMFNode");
        return nullptr;
    }
    *copy = *value;
    return copy;
}

VpMFNode *qePFshareMFNode(const VpMFNode *value) {
    VpMFNode *copy = qeNew<VpMFNode>();
    auto *entries = value && value->count > 0 ? qeNew<VpSFNode>(static_cast<size_t>(value->count))
                                              : nullptr;
    if (!copy || (value && value->count > 0 && !entries)) {
        qeFree(copy);
        qePFprintError("qePFshareMFNode", "cannot allocate memory for %s.", "VpMFNode");
        return nullptr;
    }
    for (int32_t i = 0; entries && i < value->count; ++i)
        entries[i] = value->values[i];
    *copy = VpMFNode{entries ? value->count : 0, entries};
    return copy;
}

int qePFsetParentMFNode(VpMFNode *value, VpNodeList *parent) {
    for (int32_t i = 0; i < value->count; ++i)
        if (value->values[i].node) value->values[i].node->parent = parent;
    return value->count > 0 ? 1 : 0;
}

int qePFcopyMFNodeForIS(VpMFNode *dst, const VpMFNode *src, VpNodeList *parent,
                        VpNodeList **oldParent) {
    *oldParent = nullptr;
    if (src->count < 1 || !src->values) return 0;
    auto *entries = qeNew<VpSFNode>(static_cast<size_t>(src->count));
    if (!entries) {
        qePFprintError("qePFcopyMFNodeForIS", "Can not allocate memory.");
        return -5;
    }
    for (int32_t i = 0; i < src->count; ++i)
        entries[i] = src->values[i];
    if (entries[0].node) *oldParent = entries[0].node->parent;
    VpMFNode copy{src->count, entries};
    qePFsetParentMFNode(&copy, parent);
    qePFfreeMFNode(dst);
    *dst = copy;
    return 0;
}
