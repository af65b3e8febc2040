// pfnodelist.h: the parse nodes of a file, the reader's depth and cursor, and
// the file's version type.
//
// Every node statement the reader accepts (node, DEF, USE, PROTO, EXTERNPROTO)
// becomes a VpNodeList, appended in creation order. The tree is kept as the
// depth of each node and the last node of each subtree: a node's subtree is the
// run of nodes after it up to that last node. Header lines set the version
// type; a node before any valid header is refused.
#pragma once

#include <cstdint>

struct QeObj;
struct QeLeaf;

// Parse-node kinds; qePFnodeKindName names them.
enum QePFnodeKind : int32_t {
    qePEnodeNULL = 0,        // a plain node
    qePEnodeDEF = 1,         // a DEF'd node
    qePEnodeUSE = 2,         // a USE of a DEF'd node
    qePEnodePROTO = 3,       // a PROTO declaration
    qePEnodeEXTERNPROTO = 4, // an EXTERNPROTO declaration
};

// Version types of a file, and dialect words of its nodes.
enum QePFversionType : int32_t {
    qePEversionNone = 0, // no valid header read yet
    qePEversion20 = 1,   // VRML 2.0
    qePEversion10 = 2,   // VRML 1.0
};

struct VpNodeList {
    VpNodeList *prev;         // previous node in creation order
    VpNodeList *next;         // next node in creation order
    VpNodeList *nextTraverse; // set by the node's traversal: the node after its subtree
    VpNodeList *subtreeLast;  // last node of the subtree, once the body or value is read
    VpNodeList *lastUse;      // on a DEF node: the latest USE of it
    VpNodeList *defNode;      // on a USE node: the DEF node it refers to
    VpNodeList *parent;       // node whose field holds this one; null at the top level;
                              // qePFuncheckedParent() when no context check is made
    VpNodeList *protoDecl;    // on a PROTO instance: the declaration of its type; on a
                              // declaration whose body was cut out: the body's head,
                              // and on that head: the declaration, while both live
    char *defName;            // DEF name, owned; null or "" when none
    char *protoName;          // declared name, or the type name of an instance; owned
    void *vpRecord;           // the node class's record, freed through the class
    void *mwNode;             // attribute-node record built by the traversal
    QeObj *qeObj;             // scene object built by the traversal
    QeLeaf *leafChain;        // leaves built before they go to the object
    void *isList;             // the node's IS mappings
    int32_t type;             // node type id; 0 for a PROTO instance
    int32_t kind;             // QePFnodeKind
    int32_t dialect;          // QePFversionType of the file when the node was made
    uint32_t line;            // source line of the statement
    int32_t depth;            // 1 at the top level; -1 end marker; -2 a PROTO declaration
                              // whose record has passed to another owner
    bool recordPassedOn;      // a PROTO declaration whose body was cut out: its record is
                              // the body head's. Not told by the depth alone, which the
                              // moves of a damaged file's declarations can bring to -2 too
};

// The parent value of a node that is not checked against its place.
inline VpNodeList *qePFuncheckedParent() {
    return reinterpret_cast<VpNodeList *>(~static_cast<uintptr_t>(0));
}

// Registration point of the node-class table: how a parse node gets and drops
// its class record. Until the table registers itself, no type has a class.
struct VpNodeClassHooks {
    int (*newNode)(VpNodeList *node);     // makes node->vpRecord: 0, -5, or -1 no class
    void (*deleteNode)(VpNodeList *node); // frees node->vpRecord and clears it
};
void qePFsetNodeClassHooks(const VpNodeClassHooks *hooks);
// The functions in force (for checks that every one was registered).
const VpNodeClassHooks &qePFnodeClassHooks();

// A zeroed node (-5 with a message when out of memory); zeroing a node.
int qePFallocVpNodeList(VpNodeList **node);
void qePFinitVpNodeList(VpNodeList *node);
void qePFappendVpNodeList(VpNodeList **head, VpNodeList **tail, VpNodeList *node);
// Copies names (fresh copies), records, type, kind, dialect, line and depth;
// a null source gives depth -1 only. 0 or -5.
int qePFcpyVpNodeList(VpNodeList *dst, const VpNodeList *src);
// Frees the whole list from its tail back: names, class records, nodes.
void qePFfreeVpNodeList(VpNodeList *tail);
// Frees node and the nodes after it up to its subtreeLast (to the end when
// null); the caller relinks.
void qePFfreeSubVpNodeList(VpNodeList *node);
// decl's body was cut out: until decl is freed, heads may reach it.
void qePFnoteCutDeclaration(const VpNodeList *decl);
// Whether node is a PROTO declaration whose body was cut out: its protoDecl
// names the body's head, which took its record and lives on with the PROTO world.
bool qePFisCutDeclaration(const VpNodeList *node);
// A PROTO body's head about to go: its declaration, when its file is still
// being read, no longer names it.
void qePFforgetDeclaration(VpNodeList *head);

// A new node of the file; takes both names (the caller's pointers are cleared,
// on failure too). 0; -1 before a valid header; -5; or the class's status.
int qePFnewVpNodeList(int type, int kind, char **defName, char **protoName, uint32_t line);
// A USE of the latest DEF of name; takes the name. 0 (with numbered message
// 108 and no node made when no DEF of the name was read); -5.
int qePFuseVpNodeList(char *name, uint32_t line);

// Moves the run of nodes first..last (in list order) to just before the node
// before, their depths lowered by lift; the list's head and tail follow.
void qePFmoveRunBefore(VpNodeList *first, VpNodeList *last, VpNodeList *before, int32_t lift);

// Depth 1, empty list, no cursor, no names; version type 0.
void qePFresetVpNodeList();
// The latest PROTO or EXTERNPROTO declaration of the type name, null when none.
VpNodeList *qePFfindDeclaration(const char *name);
// A PROTO body begins and ends: the DEF names read in between are the body's,
// and a USE after it (which looks for the latest DEF of its name still in
// sight) does not see them; inside, the names read before it stay in sight.
void qePFopenNameScope();
void qePFcloseNameScope();
void qePFresetVRMLVersionType();
int qePFgetDepth();
int qePFincDepth();
// 1 when node's own level is the one being read: new nodes would go just
// below it and nothing made since stands at its depth or above. A '}' closes
// the level, so a part that must follow its head directly (a PROTO's body)
// checks this before it begins.
int qePFisInnermostVpNodeList(const VpNodeList *node);
// A '}' closes a level: the cursor steps back, the depth drops (not below 1);
// the new depth.
int qePFupVpNodeList();
VpNodeList *qePFgetHeadVpNodeList();
VpNodeList *qePFgetTailVpNodeList();
VpNodeList *qePFgetCurrentVpNodeList();
void qePFsetCurrentVpNodeList(VpNodeList *node); // null ignored
// Makes node (null included) the current node and answers the one before, so
// a record made outside the reading of its node sees that node as current.
VpNodeList *qePFswapCurrentVpNodeList(VpNodeList *node);
void qePFsetTailVpNodeList(VpNodeList *node);    // null ignored

// The scanner's header lines: code 26-30 of the header; 0, or -1 when the
// header is refused (then the scan ends).
int qePFsetVRMLVersionType(int code, const char *text);
// The node's dialect; for null the current node's, or the file's version type.
int qePFgetVRMLVersionType(const VpNodeList *node);

// The name of a node's type: an instance's PROTO name, else the vocabulary's
// name, "" when it has none.
const char *qePFnodeTypeName(const VpNodeList *node);
// 1 when node is a USE whose type builds an object of its own (traversing it
// builds a fresh object from the DEF node), else 0.
int qePFisUseObjectNode(const VpNodeList *node);
// A VRML 2.0 node written where only a field may stand: numbered message 210
// naming the field of the current node it belongs in.
void qePFsyntaxErrorMFNode(const char *name, uint32_t line);
// 1 when the node's type makes a top object of its own in its dialect.
int qePFisTopObjectNode(const VpNodeList *node);
// Whether head is a VRML 1.0 file's root Separator: a Separator that is the
// file's only top-level node, whose children become the top objects. A
// Separator that other top-level nodes follow is one of them: its state ends
// with it.
bool qePFisRootSeparator(const VpNodeList *head);
// Top objects of a list (under a VRML 1.0 root Separator: its children).
int qePFgetNumTopObjs(const VpNodeList *head);
