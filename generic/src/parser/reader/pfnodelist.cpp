// pfnodelist.cpp: the parse-node list, its cursor and depth, the version type,
// and the tables of where node types stand.
#include "pfnodelist.h"

#include "pflex.h"
#include "pfmessage.h"
#include "qealloc.h"
#include "vrml.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The cut declarations alive. A body's head can outlive its declaration (one
// inside another PROTO's body goes with that body), and more than one head
// may have named the same declaration: a head looks here before it touches
// the declaration it names.
std::mutex cutLock;
std::unordered_set<const VpNodeList *> cutDeclarations;

bool isLiveCut(const VpNodeList *decl) {
    std::lock_guard<std::mutex> hold(cutLock);
    return cutDeclarations.count(decl) != 0;
}

// Names of the list to the latest node that took them, keyed by the node's
// own copy of the name (the nodes live as long as the list).
using NameIndex = std::unordered_map<std::string_view, VpNodeList *>;

// The list being built by the current parse.
struct NodeListState {
    VpNodeList *head = nullptr;    // first node made
    VpNodeList *tail = nullptr;    // last node made
    VpNodeList *current = nullptr; // cursor: the node whose body is being read
    int depth = 1;                 // depth a new node gets
    int versionType = 0;           // QePFversionType set by the last header line
    NameIndex declarations;        // PROTO and EXTERNPROTO declarations by type name
    // DEF'd nodes: the file's names, then those of each PROTO body being
    // read. A body's names are its own and go when it closes; inside it the
    // names read before it stay in sight.
    std::vector<NameIndex> scopes;
};
NodeListState list;

NameIndex &innermostScope() {
    if (list.scopes.empty()) list.scopes.emplace_back();
    return list.scopes.back();
}

// The node that took the name last in the innermost scope that knows it.
VpNodeList *defined(const char *name) {
    if (!name) return nullptr;
    for (auto scope = list.scopes.rbegin(); scope != list.scopes.rend(); ++scope)
        if (auto found = scope->find(name); found != scope->end()) return found->second;
    return nullptr;
}

// A new node's names go to the indexes that find it.
void indexNames(VpNodeList *node) {
    const bool declaration = node->kind == qePEnodePROTO || node->kind == qePEnodeEXTERNPROTO;
    if (declaration && node->protoName) list.declarations[node->protoName] = node;
    if (node->kind == qePEnodeDEF && node->defName && node->defName[0])
        innermostScope()[node->defName] = node;
}

void forgetNames() {
    list.declarations.clear();
    list.scopes.clear();
}

int noClassNew(VpNodeList *node) {
    const char *name = qeGFgetVrmlTypeName(node->type);
    qePFprintError("qePFnewNode", "'%s' is unsupported yet.", name ? name : "");
    return -1;
}
void noClassDelete(VpNodeList *node) {
    node->vpRecord = nullptr;
}

VpNodeClassHooks hooks{noClassNew, noClassDelete};

// A set of node type ids, 0-87.
using TypeSet = std::array<bool, qeGEvrmlMax + 1>;

constexpr TypeSet makeSet(std::initializer_list<int> types) {
    TypeSet set{};
    for (int t : types)
        set[static_cast<size_t>(t)] = true;
    return set;
}

bool contains(const TypeSet &set, int type) {
    return type >= 0 && type <= qeGEvrmlMax && set[static_cast<size_t>(type)];
}

// VRML 1.0 property nodes: they make no object of their own.
constexpr TypeSet kProperties10 = makeSet(
    {3, 4, 6, 7, 8, 9, 10, 11, 13, 15, 16, 18, 19, 20, 22, 23, 34, 43, 49, 52, 62, 70, 71, 74});
// VRML 2.0 types that make no top object: attribute and geometry nodes,
// interpolators, sensors, bindable info nodes, Script, ROUTE.
constexpr TypeSet kNoTopObject20 =
    makeSet({25, 26, 27, 29, 31, 32, 33, 34, 35, 36, 37, 40, 41, 43, 45, 46, 47, 49, 50, 51,
             52, 53, 54, 55, 56, 58, 59, 60, 61, 62, 65, 66, 69, 70, 71, 72, 73, 76, 77, 83});
// VRML 2.0 types whose USE shares the DEF node's record instead of building an
// object. The interpolators and the TimeSensor are among them: a USE names the
// one record that routes reach, and a second one would run beside it.
constexpr TypeSet kSharedOnUse20 =
    makeSet({25, 26, 31, 32, 34, 35, 43, 45, 49, 50, 52, 53, 54, 55, 59, 61, 62, 70, 71, 72, 84});

// The field a misplaced node belongs in, chosen by the node's name; the row
// with a null name is the choice for every other name.
struct FieldChoice {
    const char *node;  // name of the misplaced node, null for any other
    const char *field; // the field of the current node it belongs in
};
struct PlaceRow {
    int parent;             // type of the current node
    FieldChoice choices[4]; // ends with the row whose node is null
};
constexpr PlaceRow kPlaces[] = {
    {25,
     {{"Material", "material"}, {"TextureTransform", "textureTransform"}, {nullptr, "texture"}}},
    {28, {{nullptr, "children"}}},
    {44, {{nullptr, "children"}}},
    {74, {{nullptr, "children"}}},
    {78, {{nullptr, "children"}}},
    {30, {{nullptr, "qeGCfieldChildren or qeGCfieldProxy"}}},
    {40, {{"Color", "color"}, {"Normal", "normal"}, {nullptr, "texCoord"}}},
    {46,
     {{"Color", "color"}, {"Coordinate", "coord"}, {"Normal", "normal"}, {nullptr, "texCoord"}}},
    {47, {{"Color", "color"}, {nullptr, "coord"}}},
    {58, {{"Color", "color"}, {nullptr, "coord"}}},
    {48, {{nullptr, "level"}}},
    {63, {{"Appearance", "appearance"}, {nullptr, "geometry"}}},
    {64, {{nullptr, "source"}}},
    {68, {{nullptr, "choice"}}},
    {69, {{nullptr, "fontStyle"}}},
};

const char *const kHeaderOK = "VrmlHeader: OK = #VRML V2.0 utf8";

// Message 109 for a header line that is not one the reader takes.
void badHeader(const char *function, const char *line) {
    std::string text = std::string("\nVrmlHeader: NG = ") + (line ? line : "") + kHeaderOK;
    qePFprintNumberedMessage(function, 109, 1u, text.c_str());
}

void freeNode(VpNodeList *node) {
    bool passedOn = qePFisCutDeclaration(node);
    // A cut declaration and its body's head name each other; a declaration
    // that goes first (one inside another PROTO's body) leaves the head
    // without it, so that the head's own freeing finds nothing freed.
    if (passedOn && node->protoDecl && node->protoDecl->protoDecl == node)
        node->protoDecl->protoDecl = nullptr;
    if (passedOn) {
        std::lock_guard<std::mutex> hold(cutLock);
        cutDeclarations.erase(node);
    }
    if (node->vpRecord && !passedOn) hooks.deleteNode(node);
    qeFree(node->defName);
    qeFree(node->protoName);
    qeFree(node);
}

// Whether the node's body is still being read: no node made after it stands
// at its depth or above, and new nodes go below it.
bool isOpen(const VpNodeList *node) {
    if (node->depth >= list.depth) return false;
    for (const VpNodeList *n = list.tail; n && n != node; n = n->prev)
        if (n->depth <= node->depth) return false;
    return true;
}

bool sameText(const char *a, const char *b) {
    return a && b && std::strcmp(a, b) == 0;
}

bool isTopType(int type, int dialect) {
    if (dialect == qePEversion20) return !contains(kNoTopObject20, type);
    if (dialect == qePEversion10) return !contains(kProperties10, type);
    return false;
}

void takeNames(char **defName, char **protoName, VpNodeList *node) {
    if (node) {
        node->defName = defName ? *defName : nullptr;
        node->protoName = protoName ? *protoName : nullptr;
    } else {
        if (defName) qeFree(*defName);
        if (protoName) qeFree(*protoName);
    }
    if (defName) *defName = nullptr;
    if (protoName) *protoName = nullptr;
}

} // namespace

void qePFsetNodeClassHooks(const VpNodeClassHooks *h) {
    hooks = VpNodeClassHooks{noClassNew, noClassDelete};
    if (h && h->newNode) hooks.newNode = h->newNode;
    if (h && h->deleteNode) hooks.deleteNode = h->deleteNode;
}

const VpNodeClassHooks &qePFnodeClassHooks() {
    return hooks;
}

int qePFallocVpNodeList(VpNodeList **node) {
    *node = qeNew<VpNodeList>();
    if (*node) return 0;
    qePFprintError("qePFallocVpNodeList", "Can not allocate memory for VpNodeList.");
    return -5;
}

void qePFinitVpNodeList(VpNodeList *node) {
    *node = VpNodeList{};
}

void qePFappendVpNodeList(VpNodeList **head, VpNodeList **tail, VpNodeList *node) {
    node->prev = *tail;
    node->next = nullptr;
    if (*tail)
        (*tail)->next = node;
    else
        *head = node;
    *tail = node;
}

int qePFcpyVpNodeList(VpNodeList *dst, const VpNodeList *src) {
    if (!src) {
        dst->depth = -1;
        return 0;
    }
    char *defName = nullptr;
    if (src->defName && !(defName = qeStrdup(src->defName))) {
        qePFprintError("qePFcpyVpNodeList", "Can not allocate memory for DEF name.");
        return -5;
    }
    char *protoName = nullptr;
    if (src->protoName && !(protoName = qeStrdup(src->protoName))) {
        qeFree(defName);
        qePFprintError("qePFcpyVpNodeList", "Can not allocate memory for PROTO name.");
        return -5;
    }
    dst->defName = defName;
    dst->protoName = protoName;
    dst->mwNode = src->mwNode;
    dst->qeObj = src->qeObj;
    dst->leafChain = src->leafChain;
    dst->type = src->type;
    dst->kind = src->kind;
    dst->dialect = src->dialect;
    dst->line = src->line;
    dst->depth = src->depth;
    return 0;
}

namespace {

// Marks a node of a list about to be freed.
constexpr int32_t kDying = -3;

// What a pointer of a surviving body node into the dying list becomes: a cut
// declaration its body's head (the same record), anything else nothing.
void retarget(VpNodeList *&p) {
    if (!p || p == qePFuncheckedParent()) return;
    if (qePFisCutDeclaration(p))
        p = p->protoDecl;
    else if (p->depth == kDying)
        p = nullptr;
}

// Takes the links of a cut body's nodes out of the dying list, and those of
// the bodies cut out of it in turn (a PROTO declared inside another's body):
// they outlive the list as well, and an instance in one may name a
// declaration of the list.
void retargetBody(VpNodeList *head, std::unordered_set<const VpNodeList *> &seen) {
    for (VpNodeList *n = head ? head->next : nullptr; n && seen.insert(n).second; n = n->next) {
        for (VpNodeList **p : {&n->parent, &n->protoDecl, &n->defNode, &n->lastUse})
            retarget(*p);
        if (qePFisCutDeclaration(n)) retargetBody(n->protoDecl, seen);
    }
}

// The bodies cut out of a list outlive it (a library file's PROTOs are
// instanced by the file that named them): their links into the list are
// taken to what outlives it before the list goes.
void detachCutBodies(VpNodeList *tail) {
    VpNodeList *heads = nullptr; // any cut declaration: there is work to do
    for (VpNodeList *n = tail; n; n = n->prev)
        if (qePFisCutDeclaration(n)) heads = n;
    if (!heads) return;
    for (VpNodeList *n = tail; n; n = n->prev)
        if (!qePFisCutDeclaration(n)) n->depth = kDying;
    std::unordered_set<const VpNodeList *> seen;
    for (VpNodeList *d = tail; d; d = d->prev)
        if (qePFisCutDeclaration(d)) retargetBody(d->protoDecl, seen);
    for (VpNodeList *d = tail; d; d = d->prev)
        if (qePFisCutDeclaration(d) && d->protoDecl) d->protoDecl->protoDecl = nullptr;
}

} // namespace

void qePFfreeVpNodeList(VpNodeList *tail) {
    if (tail && tail == list.tail) {
        list.head = list.tail = list.current = nullptr;
        forgetNames();
    }
    detachCutBodies(tail);
    while (tail) {
        VpNodeList *prev = tail->prev;
        freeNode(tail);
        tail = prev;
    }
}

void qePFnoteCutDeclaration(const VpNodeList *decl) {
    std::lock_guard<std::mutex> hold(cutLock);
    cutDeclarations.insert(decl);
}

bool qePFisCutDeclaration(const VpNodeList *node) {
    return node->kind == qePEnodePROTO && node->recordPassedOn;
}

void qePFforgetDeclaration(VpNodeList *head) {
    if (head && head->protoDecl && isLiveCut(head->protoDecl) && head->protoDecl->protoDecl == head)
        head->protoDecl->protoDecl = nullptr;
    if (head) head->protoDecl = nullptr;
}

void qePFfreeSubVpNodeList(VpNodeList *node) {
    VpNodeList *last = node ? node->subtreeLast : nullptr;
    while (node) {
        VpNodeList *next = node->next;
        bool done = node == last;
        freeNode(node);
        if (done) break;
        node = next;
    }
}

int qePFnewVpNodeList(int type, int kind, char **defName, char **protoName, uint32_t line) {
    if (list.versionType == qePEversionNone) {
        takeNames(defName, protoName, nullptr);
        if (const char *kept = qePFgetVRMLFileFormat())
            badHeader("qePFnewVpNodeList", kept);
        else
            qePFprintNumberedMessage("qePFnewVpNodeList", 231, "\nVrmlHeader: #VRML V2.0 utf8");
        return -1;
    }
    VpNodeList *node = nullptr;
    if (int status = qePFallocVpNodeList(&node); status != 0) {
        takeNames(defName, protoName, nullptr);
        return status;
    }
    takeNames(defName, protoName, node);
    node->type = type;
    node->kind = kind;
    node->dialect = list.versionType;
    node->line = line;
    node->depth = list.depth;
    if (kind != qePEnodePROTO && node->protoName)
        node->protoDecl = qePFfindDeclaration(node->protoName);
    indexNames(node);
    qePFappendVpNodeList(&list.head, &list.tail, node);
    list.current = node;
    int status = hooks.newNode(node);
    if (status == 0) ++list.depth;
    return status;
}

int qePFuseVpNodeList(char *name, uint32_t line) {
    VpNodeList *def = defined(name);
    if (!def) {
        // A misspelt name costs only its USE: nothing is used, the read goes on.
        qePFprintNumberedMessage("qePFuseVpNodeList", 108, line, name ? name : "");
        qeFree(name);
        return 0;
    }
    if (isOpen(def)) {
        // The node would hold itself: nothing is used, the read goes on.
        qePFtellSkipped("Line %lu: USE of '%s' inside its own definition refused.",
                        static_cast<unsigned long>(line), name);
        qeFree(name);
        return 0;
    }
    VpNodeList *node = nullptr;
    if (int status = qePFallocVpNodeList(&node); status != 0) {
        qeFree(name);
        return status;
    }
    node->defNode = def;
    node->defName = name;
    node->type = def->type;
    node->kind = qePEnodeUSE;
    node->dialect = list.versionType;
    node->line = line;
    node->depth = list.depth;
    def->lastUse = node;
    qePFappendVpNodeList(&list.head, &list.tail, node);
    return 0;
}

void qePFresetVpNodeList() {
    list.head = list.tail = list.current = nullptr;
    list.depth = 1;
    forgetNames();
}

VpNodeList *qePFfindDeclaration(const char *name) {
    if (!name) return nullptr;
    auto found = list.declarations.find(name);
    return found != list.declarations.end() ? found->second : nullptr;
}

void qePFopenNameScope() {
    innermostScope();
    list.scopes.emplace_back();
}

void qePFcloseNameScope() {
    if (list.scopes.size() > 1) list.scopes.pop_back();
}

void qePFresetVRMLVersionType() {
    list.versionType = qePEversionNone;
}

void qePFmoveRunBefore(VpNodeList *first, VpNodeList *last, VpNodeList *before, int32_t lift) {
    if (!first || !last || !before || before == first) return;
    for (VpNodeList *n = first;; n = n->next) {
        n->depth -= lift;
        if (n == last) break;
    }
    // Out of its place.
    if (first->prev) first->prev->next = last->next;
    if (last->next) last->next->prev = first->prev;
    if (list.tail == last) list.tail = first->prev;
    if (list.head == first) list.head = last->next;
    // Into its new one.
    first->prev = before->prev;
    last->next = before;
    if (before->prev) before->prev->next = first;
    else list.head = first;
    before->prev = last;
}

int qePFisInnermostVpNodeList(const VpNodeList *node) {
    return node && list.depth == node->depth + 1 && isOpen(node) ? 1 : 0;
}

int qePFgetDepth() {
    return list.depth;
}

int qePFincDepth() {
    return ++list.depth;
}

int qePFupVpNodeList() {
    list.current = list.current && list.current->prev ? list.current->prev : list.head;
    if (list.depth > 1) --list.depth;
    return list.depth;
}

VpNodeList *qePFgetHeadVpNodeList() {
    return list.head;
}
VpNodeList *qePFgetTailVpNodeList() {
    return list.tail;
}
VpNodeList *qePFgetCurrentVpNodeList() {
    return list.current;
}

void qePFsetCurrentVpNodeList(VpNodeList *node) {
    if (node) list.current = node;
}

VpNodeList *qePFswapCurrentVpNodeList(VpNodeList *node) {
    VpNodeList *before = list.current;
    list.current = node;
    return before;
}

void qePFsetTailVpNodeList(VpNodeList *node) {
    if (node) list.tail = node;
}

int qePFsetVRMLVersionType(int code, const char *text) {
    switch (code) {
    case qePElexV10:
        list.versionType = qePEversion10;
        return 0;
    case qePElexV20:
        list.versionType = qePEversion20;
        return 0;
    case qePElexVD1:
    case qePElexVD2:
        qePFprintNumberedMessage("qePFsetVRMLVersionType", 229, 1u, code == qePElexVD1 ? "1" : "2");
        list.versionType = qePEversionNone;
        return -1;
    case qePElexVD3:
        qePFprintVerboseMessage("qePFsetVRMLVersionType", 230, 1u, "3");
        list.versionType = qePEversion20;
        return 0;
    default:
        badHeader("qePFsetVRMLVersionType", text);
        list.versionType = qePEversionNone;
        return -1;
    }
}

int qePFgetVRMLVersionType(const VpNodeList *node) {
    if (node) return node->dialect;
    return list.current ? list.current->dialect : list.versionType;
}

const char *qePFnodeTypeName(const VpNodeList *node) {
    if (node->type == 0) return node->protoName ? node->protoName : "";
    const char *name = qeGFgetVrmlTypeName(node->type);
    return name ? name : "";
}

int qePFisUseObjectNode(const VpNodeList *node) {
    if (!node || node->kind != qePEnodeUSE) return 0;
    if (node->dialect == qePEversion20) return contains(kSharedOnUse20, node->type) ? 0 : 1;
    if (node->dialect == qePEversion10) return contains(kProperties10, node->type) ? 0 : 1;
    return 1;
}

void qePFsyntaxErrorMFNode(const char *name, uint32_t line) {
    const VpNodeList *cur = list.current;
    if (!cur || cur->dialect != qePEversion20) return;
    for (const PlaceRow &row : kPlaces) {
        if (row.parent != cur->type) continue;
        const FieldChoice *c = row.choices;
        while (c->node && !sameText(c->node, name))
            ++c;
        qePFprintNumberedMessage("qePFsyntaxErrorMFNode", 210, line, name ? name : "",
                                 qePFnodeTypeName(cur), c->field);
        return;
    }
}

int qePFisTopObjectNode(const VpNodeList *node) {
    return isTopType(node->type, node->dialect);
}

bool qePFisRootSeparator(const VpNodeList *head) {
    if (!head || head->dialect != qePEversion10 || head->type != qeGEvrmlSeparator) return false;
    const VpNodeList *n = head->next;
    while (n && n->depth > head->depth)
        n = n->next;
    return !n || n->depth < 1;
}

int qePFgetNumTopObjs(const VpNodeList *head) {
    if (!head) return 0;
    int dialect = head->dialect;
    if (dialect != qePEversion20 && dialect != qePEversion10) {
        qePFprintError("qePFgetNumTopObjs", "Invalid version type.");
        return 0;
    }
    bool underRoot = qePFisRootSeparator(head);
    int level = underRoot ? 2 : 1;
    int count = 0;
    for (const VpNodeList *n = underRoot ? head->next : head; n; n = n->next)
        if (n->depth == level && isTopType(n->type, dialect)) ++count;
    return count;
}
