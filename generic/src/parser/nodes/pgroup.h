// pgroup.h: the Group node module and the grouping traverse that the VRML
// 2.0 grouping modules share: an object whose children are the objects of
// the nodes in a node-list field.
#pragma once

#include "funsf.h"
#include "pfclass.h"
#include "pfinterface.h"
#include "pfmessage.h"
#include "pfmfnode.h"
#include "pfnodelist.h"

#include <cstddef>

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
    // After afterObject, before the children; nonzero deletes the object and
    // is the result. Null: none.
    int (*withObject)(VpNodeList *node) = nullptr;
    // In the frame once the children are built; nonzero deletes the object
    // and is the result. Null: none.
    int (*afterChildren)(VpNodeList *node) = nullptr;
};
// The grouping traverse over children; is names the children taken through
// IS (given back at the end, whatever the outcome). A failing step deletes
// the object and is returned.
int qePFtrvGrouping(VpNodeList *node, VpMFNode *children, VpISChildren *is,
                    const VpGroupingTrv &how);
// Gives children taken through IS back to the PROTO instance and empties the
// record's field; nothing when none were taken.
void qePFgiveBackISChildren(VpISChildren *is);
// A field of a grouping record that an IS mapping sets by value.
struct VpISValueField {
    const char *name;  // the field's name
    std::size_t at;    // offset in the record
    std::size_t bytes; // bytes copied from the interface's value
};
// How a grouping module takes the values of its IS mappings.
struct VpGroupingIS {
    const char *children;         // name of the children field
    const VpISValueField *fields; // the fields taken by value
    std::size_t count;            // their number
    // Any other field by name: 0 taken or ignored, nonzero failure. Null: ignored.
    int (*other)(void *record, const char *name, const void *value);
};
// The IS step of the grouping traverse over the record's IS list: children
// (copied into is->children), the value fields and the module's others; -1
// when one fails.
int qePFsetGroupingISValues(VpNodeList *node, const VpMFIS &list, void *record,
                            const VpGroupingIS &how, VpISChildren *is);
// The VRML 2.0 traverse of a grouping record whose children lie in Children:
// a node without record is passed over with a message naming its type; the IS
// values come first (a failure gives back what they took and fails the node),
// then the shared traverse.
template <class Record, VpMFNode Record::*Children = &Record::children>
int qePFtrvGroupingRecord(VpNodeList *node, const char *type, const VpGroupingIS &values,
                          const VpGroupingTrv &how) {
    auto *r = static_cast<Record *>(node->vpRecord);
    if (!r) {
        qePFprintError2(how.name, "%s has no data, so it ignored.", type);
        return 0;
    }
    VpISChildren is{&(r->*Children), nullptr, nullptr};
    if (qePFsetGroupingISValues(node, r->isList, r, values, &is) != 0) {
        qePFgiveBackISChildren(&is);
        qePFprintError2(how.name, "Fail to set IS values.");
        return -1;
    }
    return qePFtrvGrouping(node, &(r->*Children), &is, how);
}
// The names the VRML 1.0 grouping traverse reports under.
struct VpGrouping10Names {
    const char *steps;    // failing behaviour steps
    const char *handler;  // a failing event-handler step
    const char *deletion; // deleting the object after a failure
};
// The VRML 1.0 grouping traverse: the object, the behaviour steps (which
// attach what is pending before the group to the group's own object), the
// children in the scope qePFtrvStacking10 opens for the node's type, then the
// rest (the creation event). withObject (null: none) runs right after the
// object is made. A failure of withObject, the children or the rest deletes
// the object and is returned.
int qePFtrvGrouping10(VpNodeList *node, const VpGrouping10Names &names,
                      int (*withObject)(VpNodeList *node) = nullptr);
// Copies the children of an IS mapping into the record's field; 0 or -5.
int qePFtakeISChildren(VpNodeList *node, const VpMFNode *value, VpISChildren *is);
// The node's bounding box request as its object's kind-15 extension; 0, -5
// after noMemory, or the registration's failure; messages under name.
int qePFsetBboxExtension(VpNodeList *node, const QeSFVec3f &center, const QeSFVec3f &size,
                         const char *name,
                         const char *noMemory = "cannot allocate memory for QeExtTransform.");
