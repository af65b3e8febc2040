// pfnodesvc.h: what the system's own extension nodes (Dazu_Appearance,
// Dazu_Viewpoint, Dazu_BindSharedNode) need of the node-type parsers: making
// the attribute record of a parsed node and attaching the element in force of
// each attribute kind to a shape; and the two chores every extension class
// shares: making its record and dropping a parsed value it does not keep.
//
// The node-type parsers register their functions here; until they do, the
// defaults in brackets stand in.
#pragma once

#include "pfrecord.h"

#include <cstddef>

struct QeObj;
struct VpSFNode;
struct VpNodeList;

// The registered functions; a null member keeps its default (in brackets).
struct VpNodeServices {
    // The node's attribute record into node->mwNode: 0 or a failure status.
    // [qePFcreateQeMwNode]
    int (*createQeMwNode)(VpNodeList *node);
    // The element in force of the kind given to a shape object: 0 or a
    // failure status. [the modules' own attach]
    int (*attachMaterialToShape)(QeObj *obj);
    int (*attachImageTextureToShape)(QeObj *obj);
    int (*attachMovieTextureToShape)(QeObj *obj);
    int (*attachPixelTextureToShape)(QeObj *obj);
    int (*attachTextureTransformToShape)(QeObj *obj);
};
// Installs the functions (null members keep the defaults); null restores every
// default.
void qePFsetNodeServices(const VpNodeServices *services);
// The functions in force.
const VpNodeServices &qePFnodeServices();

// A zeroed class record of size bytes whose IS list (a VpMFIS at isListOffset)
// becomes the current parse node's; the node's list is cleared first, so a
// failure leaves none. Null with "cannot allocate memory for %s."
// (recordName) under caller.
void *qePFnewClassRecord(std::size_t size, std::size_t isListOffset, const char *recordName,
                         const char *caller);
// Releases a parsed value the class does not keep, with what it owns.
void qePFdropFieldValue(uint32_t type, void *value);
// Whether a class record can take the parsed field's value: false, the value
// dropped, when there is no record or no value.
bool qePFcanTakeFieldValue(const void *record, VpFieldList *field);
// An SFNode field takes the parsed value over, freeing the one it had.
void qePFreplaceSFNode(VpSFNode *slot, void *value);
// The node whose record a node uses: a USE's DEF node, else the node itself.
VpNodeList *qePFrecordNodeOf(VpNodeList *node);
// The node after the node's subtree, where the traversal goes on.
VpNodeList *qePFafterSubtree(VpNodeList *node);
