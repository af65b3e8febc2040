// pfmfnode.h: MFNode values: the node list of a children-like field, read by
// re-entering the reader loop once per element.
//
// Each element is one node statement (a node, DEF, USE, PROTO ...); its entry
// names the first parse node the statement made and how many it made. The
// parse nodes belong to the file's node list, never to the value: freeing a
// value frees its entry array only.
#pragma once

#include "pfrecord.h"
#include "pfsfnode.h"

#include <cstdint>

struct VpNodeList;

// An MFNode value of a parse node.
struct VpMFNode {
    using Element = VpSFNode; // one entry per element read
    int32_t count;            // entries
    VpSFNode *values;         // the entries, owned by the value
};

// The reader of MFNode values: NULL, one node statement, or a bracketed list
// of them (commas and NULLs inside are skipped; a ROUTE may stand between
// elements and after the value). The nodes of each element get node as
// their parent, and node's subtreeLast becomes the last node read. The value
// goes to the class (slot 2), which owns the entry array on success.
// Message 218 at the end of input, 219 for any other token; -1.
int qePFreadMFNode(VpNodeList *node, VpFieldList *field);

void qePFinitMFNode(VpMFNode *value);
// Frees the entry array (not the nodes) and empties the value.
void qePFfreeMFNode(VpMFNode *value);
// Frees the value and the record itself (null is ignored).
void qePFdeleteMFNode(VpMFNode *value);
// A new record taking over value's entry array; null out of memory.
VpMFNode *qePFcopyMFNode(const VpMFNode *value);
// A new record with an entry array of its own naming value's nodes (which
// stay the list's); null out of memory. A null value gives an empty record.
VpMFNode *qePFshareMFNode(const VpMFNode *value);
// Gives the first node of every entry parent as its parent: 1 when the value
// has entries, else 0.
int qePFsetParentMFNode(VpMFNode *value, VpNodeList *parent);
// For a grouping node whose children come through IS: dst becomes a fresh
// copy of src's entries, whose nodes get parent as their parent; *oldParent
// is the first node's parent before. An empty src changes nothing (oldParent
// null). 0; -5 out of memory with dst unchanged.
int qePFcopyMFNodeForIS(VpMFNode *dst, const VpMFNode *src, VpNodeList *parent,
                        VpNodeList **oldParent);
