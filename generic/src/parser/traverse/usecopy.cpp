// usecopy.cpp: linking the copies of USEs to their DEF nodes.
#include "usecopy.h"

#include "mwappear.h"
#include "mwshap.h"
#include "nodeuse.h"
#include "pfnodelist.h"
#include "qeobj.h"
#include "vrml.h"

#include <utility>
#include <vector>

namespace {

// What a DEF node had built when a USE began to build it again.
struct Original {
    QeObj *obj;     // its object, or null
    QeNode *record; // its record, or null
};

// The copies under way, innermost last; the traversal runs on one thread at
// a time.
std::vector<Original> open;

int childCount(const QeObj *obj) {
    int n = 0;
    for (const QeObjCell *c = obj->child.head; c; c = c->next)
        ++n;
    return n;
}

// One pair of heads, when both are there, distinct and of one type.
bool linkPair(QeNode *a, QeNode *b) {
    if (!a || !b || a == b || a->vrmlType != b->vrmlType) return false;
    qeGFlinkUse(a, b);
    return true;
}

// An Appearance's members (the members a USE of it built again); each record
// begins with its head.
void linkMembers(const QeMwAppearance *a, const QeMwAppearance *b) {
    const std::pair<void *, void *> members[] = {
        {a->material, b->material},
        {a->imageTexture, b->imageTexture},
        {a->movieTexture, b->movieTexture},
        {a->pixelTexture, b->pixelTexture},
        {a->textureTransform, b->textureTransform},
    };
    for (const auto &[x, y] : members)
        linkPair(static_cast<QeNode *>(x), static_cast<QeNode *>(y));
}

// Links the heads of a copy with those of the DEF node's object, pair by
// pair: the objects, the records in their slots and their children in order,
// as one traversal of the same nodes built both. A slot naming one record in
// both is that record, shared. Where the children differ in number, part of
// the copy was not built (the budget of copies ran out) and the pairs below
// are not known: that branch stays unlinked.
void linkObjects(QeObj *def, QeObj *copy) {
    std::vector<std::pair<QeObj *, QeObj *>> pairs;
    if (def && copy) pairs.emplace_back(def, copy);
    while (!pairs.empty()) {
        auto [a, b] = pairs.back();
        pairs.pop_back();
        if (!linkPair(&a->node, &b->node)) continue;
        for (int s = 0; s < QE_OBJ_ATTR_SLOTS; ++s)
            linkPair(a->attrNodes[s], b->attrNodes[s]);
        if (childCount(a) != childCount(b)) continue;
        for (QeObjCell *x = a->child.head, *y = b->child.head; x && y; x = x->next, y = y->next)
            if (x->obj && y->obj) pairs.emplace_back(x->obj, y->obj);
    }
}

// The records of a DEF node and of its copy: a Shape's stand for the object
// its geometry built, which may hang on the Shape's parent; an Appearance's
// hold members built again.
void linkRecords(QeNode *def, QeNode *copy) {
    if (!linkPair(def, copy)) return;
    if (def->vrmlType == qeGEvrmlShape) {
        linkObjects(reinterpret_cast<QeMwShape *>(def)->owner,
                    reinterpret_cast<QeMwShape *>(copy)->owner);
    } else if (def->vrmlType == qeGEvrmlAppearance || def->vrmlType == qeGEvrmlDazu_Appearance) {
        linkMembers(reinterpret_cast<QeMwAppearance *>(def),
                    reinterpret_cast<QeMwAppearance *>(copy));
    }
}

} // namespace

void qePFbeginUseCopy(const VpNodeList *def) {
    open.push_back({def->qeObj, static_cast<QeNode *>(def->mwNode)});
}

void qePFendUseCopy(VpNodeList *def, QeObj *copy, void *copyRecord) {
    if (open.empty()) return;
    const Original original = open.back();
    open.pop_back();
    def->mwNode = original.record;
    if (!open.empty()) return;
    // A DEF node whose own place built nothing (an Appearance outside any
    // Shape) takes its first use's record: the later uses are linked to that.
    if (!original.obj && !original.record) def->mwNode = copyRecord;
    linkObjects(original.obj, copy);
    linkRecords(original.record, static_cast<QeNode *>(copyRecord));
}

void qePFlinkUseRecord(const VpNodeList *node, QeNode *record) {
    if (node->kind != qePEnodeUSE || !node->defNode || !open.empty()) return;
    // A DEF node whose own place built no record (a Material outside any
    // Appearance) takes its first use's: the later uses are linked to that.
    VpNodeList *def = node->defNode;
    if (!def->mwNode && !def->qeObj) {
        def->mwNode = record;
        return;
    }
    linkPair(static_cast<QeNode *>(def->mwNode), record);
}

bool qePFbuildingUseCopy() {
    return !open.empty();
}
