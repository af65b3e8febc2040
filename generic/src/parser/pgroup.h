// pgroup.h: the Group node module and the grouping traverse that the VRML
// 2.0 grouping modules share: an object whose children are the objects of
// the nodes in a node-list field.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfmfnode.h"

struct VpGroup {
    VpMFNode children;        // child nodes; empty
    QeSFVec3f bboxCenter;     // 0 0 0
    QeSFVec3f bboxSize;       // -1 -1 -1
    VpSFEvent addChildren;    // eventIn MFNode "addChildren"
    VpSFEvent removeChildren; // eventIn MFNode "removeChildren"
    uint32_t addValue;        // value word of addChildren as read; 0
    uint32_t removeValue;     // value word of removeChildren as read; 0
    VpMFIS isList;            // IS mappings
};

extern const VpNodeClass qePFnodeClassGroup;

// Children taken from a PROTO interface for one traverse, to be given back.
struct VpISChildren {
    VpMFNode *children;     // the record's field they were copied into
    const VpMFNode *source; // the interface value; null when none was taken
    VpNodeList *oldParent;  // the nodes' parent before
};
// How a grouping module runs the shared traverse.
struct VpGroupingTrv {
    const char *name;                      // function name of the messages
    bool scoped;                           // a frame of its own around the object and children
    int (*beforeObject)(VpNodeList *node); // in the frame, before the object; null: none
    void (*afterObject)(VpNodeList *node); // right after the object; null: none
};
// The grouping traverse over children; is names the children taken through
// IS (given back at the end, whatever the outcome). A failing step deletes
// the object and is returned.
int qePFtrvGrouping(VpNodeList *node, VpMFNode *children, VpISChildren *is,
                    const VpGroupingTrv &how);
// The names the VRML 1.0 grouping traverse reports under.
struct VpGrouping10Names {
    const char *steps;    // failing behaviour steps
    const char *handler;  // a failing event-handler step
    const char *deletion; // deleting the object after a failure
};
// The VRML 1.0 grouping traverse: the object, the behaviour steps (which
// attach what is pending before the group to the group's own object), the
// children in the scope qePFtrvStacking10 opens for the node's type, then the
// rest (the creation event). A failure of the children or the rest deletes
// the object and is returned.
int qePFtrvGrouping10(VpNodeList *node, const VpGrouping10Names &names);
// Copies the children of an IS mapping into the record's field; 0 or -5.
int qePFtakeISChildren(VpNodeList *node, const VpMFNode *value, VpISChildren *is);
// The node's bounding box request as its object's kind-15 extension; 0, -5,
// or the registration's failure; messages under name.
int qePFsetBboxExtension(VpNodeList *node, const QeSFVec3f &center, const QeSFVec3f &size,
                         const char *name);
