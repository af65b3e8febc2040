// pidxset.h: what the traverses of the indexed face and line sets (and, for
// their children, the point set) share. A
// set's leaf build makes its leaves and a shared vertex record; the traverse
// then makes the object, hands it the record and goes on with the rest, and
// whatever no object took is freed on the way out.
#pragma once

#include "pfnodelist.h"
#include "pftrav.h"
#include "pnode.h"

#include <initializer_list>
#include <iterator>
#include <utility>

struct QeSharedVertexInfo;
struct QeMFInt32;

// The shared vertex record between a set's leaf build and its object.
struct VpSetBuild {
    QeSharedVertexInfo *info = nullptr; // made by the leaf build, taken by the object
    float creaseAngle = 0.5f;           // what the record gets once taken
};

// The parts (faces or polylines) of a coordIndex list, which is closed by a
// -1 when it lacks one; an empty list is reported under function as
// "coordIndex has no data in <setName>." and counts 0, and so does a list
// that cannot be closed.
int qePFcountIndexParts(QeMFInt32 *coordIndex, const char *function, const char *setName);
// A list of one entry per part: 0, -1, 1, -1 ... for parts parts. -5 when
// memory runs out.
int qePFonePerPart(QeMFInt32 *list, int parts);

// The MFInt32 eventIns of a VRML 2.0 set's record, each with its name: 0, or
// the status of the first that cannot be set up.
int qePFsetIndexEvents(std::initializer_list<std::pair<VpSFEvent *, const char *>> events);

// A one-entry list a VRML 1.0 set's record starts with.
struct VpIndexDefault {
    QeMFInt32 *list;  // the record's list
    int32_t value;    // its one entry
    const char *name; // the field's name, for the message
};
// Gives each list its one entry; -5, reported under function, when memory
// runs out (the lists already given stay for the caller to clear).
int qePFsetIndexDefaults(std::initializer_list<VpIndexDefault> lists, const char *function);

// The colour and coordinate fields of a line or point set by field id; null
// for another id.
template <class R>
VpSFNode *qePFcolorCoordField(R *r, uint32_t id) {
    if (id == qeGEfieldColor) return &r->color;
    if (id == qeGEfieldCoord) return &r->coord;
    return nullptr;
}

// Frees a record no object took.
void qePFdropSetInfo(VpSetBuild *build);
// The node's leaves and object: true when there is an object to go on with;
// else the traverse ends with *status (0 when the set built no leaf).
bool qePFnewSetObject(VpNodeList *node, VpSetBuild *build, int *status);
// The record, with its crease angle, to the node's object; no record (memory
// ran out) leaves the object without one. A refused record goes with the
// object, logged under name.
int qePFgiveSetInfo(VpNodeList *node, VpSetBuild *build, const char *name);
// A VRML 1.0 set: leaves, object, behaviour steps, placement, record and the
// rest, with the coordIndex hash live around it; messages under name.
int qePFtrvSet10(VpNodeList *node, VpSetBuild *build, const char *name);
// A set's traverse by dialect; a VRML 2.0 set outside a Shape's geometry is
// skipped.
int qePFtrvIndexedSet(VpNodeList *node, int (*mw)(VpNodeList *), int (*v10)(VpNodeList *));

// A VRML 2.0 set's node-valued fields (coordinates, colours ...) traversed
// in order, then build(); what the children pushed onto the element stack of
// kinds is popped on every exit, so that a sibling never sees it.
template <class Build>
int qePFtrvSetChildren(VpNodeList *node, std::initializer_list<VpSFNode *> children,
                       std::initializer_list<int> kinds, Build build) {
    int before[8] = {};
    if (kinds.size() > std::size(before)) return -1;
    int *count = before;
    for (int kind : kinds)
        *count++ = qePFgetVpElementCount(kind);
    int status = 0;
    QeObj *own = node->qeObj;
    for (VpSFNode *child : children)
        if (status == 0 && qePFholdsNode(*child)) status = qePFtrvStackingSFNodeMW(node, child);
    qePFdropValueObjects(node, own);
    if (status == 0) status = build();
    count = before;
    for (int kind : kinds) {
        while (qePFgetVpElementCount(kind) > *count)
            qePFpopVpElement(kind);
        ++count;
    }
    return status;
}
