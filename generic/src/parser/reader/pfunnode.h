// pfunnode.h: PROTO instances. A VRML 2.0 node whose type is not built in is
// an instance of a type declared by PROTO or EXTERNPROTO; the reader keeps it
// as a parse node of type 0 holding a VpUnNode. Its traversal makes a
// QeProtoInstance with its own copy of the interface and the values the
// instance gives, then builds the PROTO body anew in a DEF-name scope of its
// own, with the instance current so that each IS statement of the body maps
// an interface entry to the inner field just built. The first node the body
// builds stands for the instance in the scene (its representative) and is
// the only one drawn; the others run as well: the records the world lists
// hold stay there, the objects stay with the instance (QeProtoInstance::
// laterObjs) in the frame the instance sits in (a sensor among them moves
// with it), a pointing-device sensor joins a grouping representative (it
// senses the geometry the instance draws), and only records nothing holds
// are taken out of every route and deleted.
//
// An IS statement whose node is an inner instance maps to that inner
// instance's interface, so settings, gettings and routes pass through both.
//
// Only the body is a scope of its own: a node given in an instance's field
// value (a joint in a figure's children) belongs to the file that wrote the
// instance, and so does its DEF name, which that file's ROUTEs name, though
// the node is built inside the body.
#pragma once

#include "pfclass.h"
#include "pfinterface.h"

struct QeNode;
struct QeProtoInstance;
struct VpNodeList;

// The record of an instance's parse node; it begins with the interface
// lists, as declaration records do (pfinterface.h).
struct VpUnNode {
    VpProtoInterface iface; // the values and events the instance gives
    VpMFIS isEventIns;      // IS statements naming an eventIn
    VpMFIS isEventOuts;     // IS statements naming an eventOut
    VpMFIS isFields;        // IS statements naming a field
    VpMFIS isExposedFields; // IS statements naming an exposedField
    VpMFIS isList;          // every IS statement of the instance, in file order
};

// ---- node class of type 0 ----
void *qePFnewUnNode();
void qePFfreeUnNode(void *record);
// IS statements to the IS list and to the list of the kind they name;
// values to the lists of their kind (and the declaration's per-instance
// slot). 0, or -1 for another kind or a missing declaration entry.
int qePFsetFieldUnNode(VpNodeList *node, VpFieldList *field);
int qePFsrhUnNode(VpFieldList *field);
// Builds the instance (see above); -1 outside VRML 2.0.
int qePFtrvUnNode(VpNodeList *node);
const VpFieldTable *qePFgetUnNodeFieldTable();

// The instances a load may create: a world of PROTOs instancing each other
// grows without end otherwise. Each file read gives qePFinstancesPerByte for
// each of its bytes, the world's own file at least qePFinstanceFloor; an
// instance past the budget is refused with a message (once per load) and
// builds nothing, and the rest of the world is built.
inline constexpr long long qePFinstanceFloor = 50000;
inline constexpr long long qePFinstancesPerByte = 2;
// Instances built inside the bodies of others may nest this deep; a deeper
// one is refused with a message (its type's body leads back to it through
// types that a check by type does not see as one: each read of a library
// makes its PROTOs anew).
inline constexpr int qePFmaxInstanceDepth = 300;
// A new load (on this thread): the budget of its world file.
void qePFstartInstanceBudget(const char *localFile);
// A file read within the load (an Inline's, an EXTERNPROTO's) adds its share,
// once per file however often it is read.
void qePFaddInstanceBudget(const char *localFile);
// A USE builds its node again: each USE traversed takes one from the same
// budget (40 DEFs each USEing the one before twice would build 2^40 nodes).
// False, with a message once per load, when it is spent: the USE builds
// nothing.
bool qePFtakeUseCopy(const VpNodeList *use);

// The faces a load may build: counted by their vertices, which is what the
// faces cost to hold and to draw. One face set keeps at most
// qePFmaxShapeFaceVertices, the whole load qePFmaxWorldFaceVertices; a set
// past either keeps the faces before the bound, with a message (once per
// load), and the rest of the world is built.
inline constexpr long long qePFmaxShapeFaceVertices = 6000000;
inline constexpr long long qePFmaxWorldFaceVertices = 12000000;
// How many of the count faces (parts) of the face set of node the set may
// keep, taken from the load's budget.
struct VpTablePart;
int32_t qePFtakeFaceVertices(const VpNodeList *node, const VpTablePart *parts, int32_t count);
// Other bounds from the next load on (tests); 0 for either: the default.
void qePFsetFaceVertexBounds(long long shape, long long world);

// The instance whose body is being built; null outside any body.
QeProtoInstance *qePFgetCurrentProtoInstance();
void qePFsetCurrentProtoInstance(QeProtoInstance *instance);

// While a node value is built inside a body: when writer (the parse node the
// value was read for) is an instance being built, the DEF names go to the
// scope that wrote it until qePFleaveValueScope, and *saved keeps the scope
// to go back to; true then. False, and nothing changes, for any other writer.
struct QeNameTable;
bool qePFenterValueScope(const VpNodeList *writer, QeNameTable **saved);
void qePFleaveValueScope(QeNameTable *saved);

// Registers the IS statements of a body node with the current instance:
// each interface entry named goes to the node's field (fields first, then
// eventIns, then eventOuts). 0 when there is nothing to map; -1 with "no
// PROTO instance." outside a body.
int qePFaddMappingForProto(QeNode *node, VpNodeList *parseNode);
