// pftrav.h: the common machinery of the traversal, the phase of a parse that
// turns parse nodes into scene objects: the current world of the parse, the
// grouping traversals (VRML 1.0 by creation order and depth, VRML 2.0 through
// node-valued fields), the USE swap, the making of a node's object, the
// pending scale and the VRML 1.0 element stack that carries inherited state
// (transforms, materials and the other property nodes) from node to node.
//
// Traversal recurses once per grouping level. The reader bounds the nesting
// of node values, but VRML 1.0 children nest without re-entering the reader,
// so a hostile file could still nest far deeper than the stack allows: past
// qePFmaxTraverseDepth levels a grouping traversal stops with a parser error.
#pragma once

#include <cstdint>

struct QeObj;
struct QeRotateTrans;
struct QeWorld;
struct VpNodeList;
struct VpSFNode;
struct VpMFNode;

// Grouping levels a traversal may nest (as many as the reader's node values).
inline constexpr int qePFmaxTraverseDepth = 300;

// Element kinds the reader itself uses; the others are the node parsers'.
enum QePFelementKind : int {
    qePEelementLocalRT = 0,  // transform to the object's parent, owned
    qePEelementWorldRT = 1,  // transform to the world, owned
    qePEelementMaterial = 9, // the Material in force
    qePEelementKinds = 33,   // element lists of a frame
};

// ---- current world ----
void qePFsetCurrentQeWorld(QeWorld *world);
void qePFsetCurrentQeWorld2(QeWorld *world);
QeWorld *qePFgetCurrentQeWorld();
QeWorld *qePFgetCurrentQeWorld2();
void qePFclearCurrentQeWorld();

// ---- grouping traversals ----
// VRML 1.0: the node's children (the nodes after it while deeper) are
// traversed in a saved state (TransformSeparator: the transforms; Group: a
// local transform of their own, relative to its object, which goes on after
// it; others: a new inheriting frame) and attached to its object.
int qePFtrvStacking10(VpNodeList *node);
// VRML 2.0: the node value(s) of a field are traversed and their objects
// attached to the node's object (or, without one, the first becomes it).
int qePFtrvStackingSFNodeMW(VpNodeList *node, VpSFNode *sfnode);
int qePFtrvStackingMFNodeMW(VpNodeList *node, VpMFNode *mfnode);
// One node value of a field whose holder keeps its nodes apart from the
// scene (a Script's node fields): the value's node is built as a value of
// node, and what it builds stays with its own parse node. Its object joins
// none: the world keeps it among its detached objects (and frees it with
// itself) until an addChildren takes it into the scene.
int qePFtrvApartMW(VpNodeList *node, const VpSFNode &value);
// A value that builds an object of its own where none belongs (a Viewpoint
// or a Transform given as a set's coordinates, as a Shape's appearance or as
// an Appearance's material) hands it up to the node, which has none while
// such values are traversed: the node's own object, or the one it borrows,
// would take its place and leave it to nobody. It is no part of the node: it
// is deleted with a message, no parse node names it any more, and the node's
// object is own again.
void qePFdropValueObjects(VpNodeList *node, QeObj *own);
// Grouping levels now open (0 outside a traversal).
int qePFgetTraverseDepth();
// The object of the VRML 1.0 group whose children are being traversed; null
// outside one (the top level) and while that group has none.
QeObj *qePFgetOpenGroupObj();

// ---- USE swap (installed as the node-class table's seams) ----
void qePFswapUseVpNodeList(VpNodeList **save, VpNodeList **node);
void qePFrestoreUseVpNodeList(VpNodeList **node, VpNodeList **save);
// Installs the swap into the node-class table.
void qePFregisterTraversal();

// ---- objects ----
// A new object of the current world for the node, with the transforms of the
// element stack, the pending scale of a VRML 2.0 Transform, the DEF name; 0,
// or the failure status.
int qePFnewQeObj(VpNodeList *node);
int qePFdeleteQeObj(const char *caller, VpNodeList *node);
int qePFdeleteQeObjPtr(const char *caller, QeObj **obj);

// ---- pending scale ----
// A scale vector whose x differs from 1 is kept for the next object made.
void qePFcheckScale(const float *vector);
void qePFresetScale();

// ---- element stack ----
int qePFpushStackVpElement(int noInherit);
int qePFpopStackVpElement();
void qePFfreeStackVpElement();
// Frames on the stack.
int qePFgetStackVpElementDepth();
int qePFpushVpElement(int kind, void *data);
int qePFpopVpElement(int kind);
void *qePFgetVpElement(int kind);
// Elements of the kind in the top frame (0 without a stack), so that a node
// can pop exactly what its own children pushed.
int qePFgetVpElementCount(int kind);
int qePFpushNewRT(int kind);
// The transform of the top element of kind 0 or 1, null when none.
QeRotateTrans *qePFgetRT(int kind);
