// pftrav.cpp: grouping traversals, the USE swap, objects of parse nodes, the
// pending scale and the VRML 1.0 element stack.
#include "pftrav.h"

#include "nodename.h"
#include "objtrans.h"
#include "pfclass.h"
#include "pfmessage.h"
#include "pfmfnode.h"
#include "pfnodelist.h"
#include "pfsfnode.h"
#include "pfunnode.h"
#include "pbehave.h"
#include "ptrans10.h"
#include "ptransform.h"
#include "pfutil.h"
#include "qealloc.h"
#include "qeobj.h"
#include "qert.h"
#include "usecopy.h"
#include "vrml.h"
#include "world.h"

#include <array>
#include <set>
#include <vector>

namespace {

// One element of a list; kinds 0 and 1 own their transform.
struct Element {
    void *data; // the element's data
};

// A frame: one list per kind, its newest element last.
struct Frame {
    std::array<std::vector<Element>, qePEelementKinds> lists; // by kind
};

struct TraversalState {
    QeWorld *world = nullptr;    // the parse's world (first slot)
    QeWorld *world2 = nullptr;   // the same world (second slot)
    bool scalePending = false;   // a scale waits for the next object
    QeSFVec3f scale{1, 1, 1};    // that scale
    std::vector<Frame> frames;   // the element stack, top last
    int depth = 0;               // grouping levels open
    VpNodeList *group = nullptr; // the VRML 1.0 group whose children are traversed now
};
TraversalState st;

bool ownsData(int kind) {
    return kind == qePEelementLocalRT || kind == qePEelementWorldRT;
}

void freeElement(int kind, Element &e) {
    if (ownsData(kind)) qeFree(e.data);
}

// Opens a grouping level; past the bound a parser error and false.
bool enterLevel(const VpNodeList *node) {
    if (st.depth >= qePFmaxTraverseDepth) {
        qePFtellSkipped("Line %lu: nodes nested deeper than %d levels.",
                        static_cast<unsigned long>(node->line), qePFmaxTraverseDepth);
        return false;
    }
    ++st.depth;
    return true;
}

// Attaches the child's object to the node's; a refused attach deletes it.
int attach(const char *caller, VpNodeList *node, VpNodeList *child) {
    if (!node->qeObj || !child->qeObj) return 0;
    // A child traversed again (under a USE) that built nothing this time
    // still names the object of its first traversal, which has its place.
    if (child->qeObj->parent) return 0;
    int status = qeAddChild(node->qeObj, child->qeObj);
    if (status == 0) return 0;
    qePFprintError(caller, "qeAddChild( ) failed.");
    qePFdeleteQeObj(caller, child);
    return status;
}

// The node after the node's subtree.
VpNodeList *afterSubtree(VpNodeList *node) {
    return node->subtreeLast ? node->subtreeLast->next : node->next;
}

// Traverses one node value of a VRML 2.0 field and hands its object on.
int trvValue(VpNodeList *node, VpNodeList *child) {
    // The child may be an instance of the PROTO whose body holds node: its
    // build traverses node again and takes the object that build made.
    QeObj *own = node->qeObj;
    // What the child still names from an earlier traversal (of a DEF the
    // holder's USE traverses again) has its place already. A child that
    // builds nothing this time must hand up nothing: a holder without an
    // object of its own (a Shape given as a geometry) took that object as
    // its own, and it was owned twice.
    child->qeObj = nullptr;
    // A node an instance was given for a field IS-mapped here takes its DEF
    // name in the file that wrote the instance.
    QeNameTable *scope = nullptr;
    const bool given = qePFenterValueScope(child->parent, &scope);
    int status = qePFtraverseNode(child);
    if (given) qePFleaveValueScope(scope);
    node->qeObj = own;
    if (!child->qeObj) return status;
    // What a failed child built still goes to the node, as with success.
    int attached = 0;
    if (node->qeObj)
        attached = attach("qePFtrvStackingSFNodeMW", node, child);
    else
        node->qeObj = child->qeObj;
    return status != 0 ? status : attached;
}

// Traverses the parse nodes of one node value: its own node and, when a
// ROUTE stood before it, the nodes after that ROUTE which the value's entry
// also holds (the entry's count covers them all, in creation order). Each
// step follows the traversal's nextTraverse, which skips what a node's own
// traversal has covered.
int trvEntry(VpNodeList *node, const VpSFNode &entry) {
    VpNodeList *end = entry.node;
    for (uint32_t i = 0; end && i < entry.count; ++i)
        end = end->next;
    int status = 0;
    for (VpNodeList *n = entry.node; n && n != end && status == 0;) {
        status = trvValue(node, n);
        // Only a ROUTE leads on to the value's node after it: any other node
        // is the value itself, and what follows its subtree is not its to
        // traverse.
        if (n->type != qeGEvrmlROUTE) break;
        n = n->nextTraverse;
    }
    return status;
}

} // namespace

// ---- current world ----

void qePFsetCurrentQeWorld(QeWorld *world) {
    st.world = world;
}
void qePFsetCurrentQeWorld2(QeWorld *world) {
    st.world2 = world;
}
QeWorld *qePFgetCurrentQeWorld() {
    return st.world;
}
QeWorld *qePFgetCurrentQeWorld2() {
    return st.world2;
}
void qePFclearCurrentQeWorld() {
    st.world = nullptr;
}

// ---- grouping traversals ----

namespace {

// A Group keeps no state to itself, but its children are placed relative to
// its object, which took the transforms before it: they start from a local
// transform of their own. False when there is none to start (no frame).
bool openGroupLocal() {
    return qePFgetRT(qePEelementLocalRT) && qePFpushNewRT(qePEelementLocalRT) == 0;
}

// What the Group's children composed goes on to the nodes after it, after
// the transforms that stood before it.
void closeGroupLocal() {
    const QeRotateTrans inner = *qePFgetRT(qePEelementLocalRT);
    qePFpopVpElement(qePEelementLocalRT);
    if (QeRotateTrans *outer = qePFgetRT(qePEelementLocalRT)) qeRTcomposeFrom(&inner, outer);
}

} // namespace

int qePFtrvStacking10(VpNodeList *node) {
    if (!enterLevel(node)) return -1;
    const int type = node->type;
    int status = 0;
    const bool groupLocal = type == qeGEvrmlGroup && openGroupLocal();
    if (type == qeGEvrmlTransformSeparator) {
        QeRotateTrans before{};
        const QeRotateTrans *w = qePFgetRT(qePEelementWorldRT);
        if (w) before = *w;
        status = qePFpushNewRT(qePEelementWorldRT);
        if (status == 0) status = qePFpushNewRT(qePEelementLocalRT);
        if (status == 0 && w) *qePFgetRT(qePEelementWorldRT) = before;
    } else if (type != qeGEvrmlGroup) {
        status = qePFpushStackVpElement(0);
    }
    VpNodeList *outer = st.group;
    st.group = node;
    VpNodeList *child = node->next;
    while (status == 0 && child && child->depth > node->depth) {
        status = qePFtraverseNode(child);
        // What a failed child built still goes to the node: it stays, and
        // nothing else would free it.
        int attached = attach("qePFtrvStacking10", node, child);
        if (status == 0) status = attached;
        if (status == 0) child = child->nextTraverse;
    }
    st.group = outer;
    if (groupLocal) closeGroupLocal();
    if (type == qeGEvrmlTransformSeparator) {
        qePFpopVpElement(qePEelementWorldRT);
        qePFpopVpElement(qePEelementLocalRT);
    } else if (type != qeGEvrmlGroup) {
        if (qePFpopStackVpElement() != 0 && status == 0) status = -1;
    }
    --st.depth;
    if (status == 0 && node->kind != qePEnodeUSE) node->nextTraverse = child;
    return status;
}

int qePFtrvStackingSFNodeMW(VpNodeList *node, VpSFNode *sfnode) {
    int status = 0;
    if (sfnode && sfnode->node) {
        if (!enterLevel(node)) return -1;
        status = trvEntry(node, *sfnode);
        --st.depth;
    }
    if (status == 0) node->nextTraverse = afterSubtree(node);
    return status;
}

int qePFtrvStackingMFNodeMW(VpNodeList *node, VpMFNode *mfnode) {
    if (!enterLevel(node)) return -1;
    int status = 0;
    for (int32_t i = 0; mfnode && status == 0 && i < mfnode->count; ++i)
        if (mfnode->values[i].node) status = trvEntry(node, mfnode->values[i]);
    --st.depth;
    if (status == 0) node->nextTraverse = afterSubtree(node);
    return status;
}

int qePFtrvApartMW(VpNodeList *node, const VpSFNode &value) {
    if (!value.node) return 0;
    if (!enterLevel(node)) return -1;
    // Traversed as a value of a node without an object, the value's object
    // is handed up to node, which gives it back at once.
    QeObj *own = node->qeObj;
    node->qeObj = nullptr;
    int status = trvEntry(node, value);
    --st.depth;
    QeObj *built = node->qeObj;
    node->qeObj = own;
    if (!built || built->parent) return status;
    if (!st.world || qeAddQeObjToQeMFObj(&st.world->detachedObjs, built) != 0) {
        node->qeObj = built; // nobody would own it: it is left out
        qePFdropValueObjects(node, own);
    }
    return status;
}

int qePFgetTraverseDepth() {
    return st.depth;
}

QeObj *qePFgetOpenGroupObj() {
    return st.group ? st.group->qeObj : nullptr;
}

namespace {

void collectTree(const QeObj *obj, std::set<const QeObj *> *tree) {
    tree->insert(obj);
    for (const QeObjCell *c = obj->child.head; c; c = c->next)
        if (c->obj) collectTree(c->obj, tree);
}

} // namespace

void qePFdropValueObjects(VpNodeList *node, QeObj *own) {
    QeObj *handed = node->qeObj;
    node->qeObj = own;
    if (!handed || handed == own) return;
    std::set<const QeObj *> tree;
    collectTree(handed, &tree);
    // The parse node that built the object: the deepest that names it (the
    // nodes it was handed up through name it too).
    const VpNodeList *value = nullptr;
    for (VpNodeList *n = node->next; n && n->depth > node->depth; n = n->next) {
        if (n->qeObj == handed && (!value || n->depth > value->depth)) value = n;
        if (tree.count(n->qeObj)) n->qeObj = nullptr;
    }
    qePFprintError("qePFdropValueObjects", "Line %lu: the %s in a field of %s is left out.",
                   static_cast<unsigned long>(value ? value->line : node->line),
                   value ? qePFnodeTypeName(value) : "node", qePFnodeTypeName(node));
    qePFdeleteQeObjPtr("qePFdropValueObjects", &handed);
}

// ---- USE swap ----

namespace {
// The head that says how an object or record was made.
QeNode *headOf(VpNodeList *node) {
    if (node->qeObj) return &node->qeObj->node;
    return static_cast<QeNode *>(node->mwNode);
}
void mark(VpNodeList *node, int value) {
    if (QeNode *h = headOf(node)) h->useMark = value;
}
} // namespace

void qePFswapUseVpNodeList(VpNodeList **save, VpNodeList **node) {
    VpNodeList *use = *node;
    VpNodeList *def = use->defNode;
    *save = use;
    if (!def) return;
    mark(def, 1);
    std::swap(use->parent, def->parent);
    qePFbeginUseCopy(def);
    use->qeObj = def->qeObj;
    def->qeObj = nullptr;
    *node = def;
}

void qePFrestoreUseVpNodeList(VpNodeList **node, VpNodeList **save) {
    VpNodeList *use = *save;
    VpNodeList *def = use->defNode;
    use->nextTraverse = use->next;
    if (def) {
        std::swap(use->mwNode, def->mwNode);
        std::swap(use->qeObj, def->qeObj);
        std::swap(use->parent, def->parent);
        mark(use, 2);
        qePFendUseCopy(def, use->qeObj, use->mwNode);
    }
    *node = use;
}

void qePFregisterTraversal() {
    VpClassSeams seams{};
    seams.swapUse = qePFswapUseVpNodeList;
    seams.restoreUse = qePFrestoreUseVpNodeList;
    seams.callEventHandler = qePFcallEventHandler;
    seams.addMappingForProto = [](QeObj *obj, VpNodeList *node) {
        return qePFaddMappingForProto(&obj->node, node);
    };
    qePFsetClassSeams(&seams);
}

// ---- objects ----

namespace {
// The pending scale the next object takes; false when none.
bool takeScale(QeSFVec3f *out) {
    bool found = false;
    if (st.scalePending) {
        *out = st.scale;
        found = true;
    }
    qePFresetScale();
    if (found) qePFfixZeroScale(out);
    return found;
}
} // namespace

int qePFnewQeObj(VpNodeList *node) {
    node->qeObj = nullptr;
    QeObj *obj = nullptr;
    // A VRML 1.0 object takes an id on request of the Attributes in force.
    const int force = node->dialect == qePEversion10 ? qePFgetCurrentObjAttrId() : 0;
    int status = qeNewQeObj(st.world, &obj, force);
    if (status != 0) {
        qePFprintError("qePFnewQeObj", "qeNewQeObj( ) failed.");
        return status;
    }
    // A Transform's centre and scale orientation come first: the local RT is
    // taken apart into the object's fields around them, and an event that
    // later sets one field rebuilds the RT from all of them.
    qePFsetQeObjTransform(obj, node);
    if (const QeRotateTrans *w = qePFgetRT(qePEelementWorldRT)) setQeObjWRT(obj, w);
    if (const QeRotateTrans *l = qePFgetRT(qePEelementLocalRT)) setQeObjRT(obj, l);
    obj->node.vrmlType = node->type;
    obj->node.versionType = node->dialect;
    obj->line = node->line; // a shape the renderer cannot draw is told by it
    obj->obj_flags |= QE_OBJ_WRT_VALID;
    QeSFVec3f scale{};
    if (takeScale(&scale)) setQeObjScale(obj, &scale);
    const int t = node->type;
    if (t == qeGEvrmlDirectionalLight || t == qeGEvrmlPointLight || t == qeGEvrmlSpotLight) {
        QeBoundingCube &b = obj->boundingCube;
        b.local_min = b.p_local_min = QeSFVec3f{-0.5f, -0.5f, -0.5f};
        b.local_max = b.p_local_max = QeSFVec3f{0.5f, 0.5f, 0.5f};
    }
    if (qePFstrdupDEF(&obj->node.comment[1], node->defName) != 0) {
        qePFprintError("qePFnewQeObj", "cannot allocate memory for DEF name.");
        qeDeleteQeObj(obj);
        return -5;
    }
    status = qeGFregisterNodeName(&obj->node);
    if (status != 0 && status != -1)
        qePFprintError("qePFnewQeObj", "qeGFregisterNodeName( ) failed.");
    node->qeObj = obj;
    return 0;
}

int qePFdeleteQeObjPtr(const char *caller, QeObj **obj) {
    int status = qeDeleteQeObj(*obj);
    if (status != 0) qePFprintError(caller, "qeDeleteQeObj( ) failed.");
    *obj = nullptr;
    return status;
}

int qePFdeleteQeObj(const char *caller, VpNodeList *node) {
    return qePFdeleteQeObjPtr(caller, &node->qeObj);
}

// ---- pending scale ----

void qePFcheckScale(const float *vector) {
    if (vector[0] == 1.0f) return;
    st.scalePending = true;
    st.scale = QeSFVec3f{vector[0], vector[1], vector[2]};
}

void qePFresetScale() {
    st.scalePending = false;
    st.scale = QeSFVec3f{1, 1, 1};
}

// ---- element stack ----

int qePFpushNewRT(int kind) {
    auto *rt = static_cast<QeRotateTrans *>(qeMalloc(sizeof(QeRotateTrans)));
    if (!rt) {
        qePFprintError("qePFpushNewRT", "Can not allocate memory for QeRotateTrans.");
        return -5;
    }
    qeRTidentity(rt);
    int status = qePFpushVpElement(kind, rt);
    if (status != 0) qeFree(rt);
    return status;
}

int qePFpushStackVpElement(int noInherit) {
    const bool inherit = !noInherit && !st.frames.empty();
    st.frames.emplace_back();
    int status = qePFpushNewRT(qePEelementLocalRT);
    if (status == 0) status = qePFpushNewRT(qePEelementWorldRT);
    if (status != 0) {
        qePFpopStackVpElement();
        return status;
    }
    if (!inherit) return 0;
    Frame &below = st.frames[st.frames.size() - 2];
    for (int kind = 1; kind < qePEelementKinds; ++kind) {
        if (below.lists[kind].empty()) continue;
        void *data = below.lists[kind].back().data;
        if (kind == qePEelementWorldRT)
            *qePFgetRT(qePEelementWorldRT) = *static_cast<QeRotateTrans *>(data);
        else
            st.frames.back().lists[kind].push_back(Element{data});
    }
    return 0;
}

int qePFpopStackVpElement() {
    if (st.frames.empty()) return 0;
    Frame &top = st.frames.back();
    for (int kind = 0; kind < qePEelementKinds; ++kind)
        for (Element &e : top.lists[kind])
            freeElement(kind, e);
    st.frames.pop_back();
    return 0;
}

void qePFfreeStackVpElement() {
    while (!st.frames.empty())
        qePFpopStackVpElement();
}

int qePFgetStackVpElementDepth() {
    return static_cast<int>(st.frames.size());
}

int qePFpushVpElement(int kind, void *data) {
    if (kind < 0 || kind >= qePEelementKinds) return -1;
    if (st.frames.empty()) {
        qePFprintNumberedMessage("qePFpushVpElement", 101);
        return -1;
    }
    st.frames.back().lists[kind].push_back(Element{data});
    return 0;
}

int qePFpopVpElement(int kind) {
    if (kind < 0 || kind >= qePEelementKinds || st.frames.empty()) return -1;
    auto &list = st.frames.back().lists[kind];
    if (list.empty()) return -1;
    freeElement(kind, list.back());
    list.pop_back();
    return 0;
}

void *qePFgetVpElement(int kind) {
    if (kind < 0 || kind >= qePEelementKinds || st.frames.empty()) return nullptr;
    auto &list = st.frames.back().lists[kind];
    return list.empty() ? nullptr : list.back().data;
}

int qePFgetVpElementCount(int kind) {
    if (kind < 0 || kind >= qePEelementKinds || st.frames.empty()) return 0;
    return static_cast<int>(st.frames.back().lists[kind].size());
}

QeRotateTrans *qePFgetRT(int kind) {
    return static_cast<QeRotateTrans *>(qePFgetVpElement(kind));
}
