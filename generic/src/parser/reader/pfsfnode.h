// pfsfnode.h: SFNode values and the parsed-field record.
//
// An SFNode field holds the parse node of the node written in its place (read
// by re-entering the reader loop), or nothing for NULL. The parse nodes read
// belong to the file's node list; only a default node that a node parser asks
// for belongs to its value and goes with it.
#pragma once

#include "pfrecord.h"

#include <cstdint>

struct VpNodeList;

// An SFNode value; it has a node when count is above 0.
struct VpSFNode {
    uint32_t count;   // parse nodes the value added: its own node, then those inside it
    VpNodeList *node; // the value's own parse node; null for none
    uint32_t owned;   // 1 when the value made the node itself and frees it
};

// A fresh parsed-field record: kind 0, field id 231 (no name), the rest 0.
void qePFinitFieldList(VpFieldList *field);
// The same, with the name in the caller's buffer, made the empty text.
void qePFinitFieldListName(VpFieldList *field, char *buffer);

// The reader of SFNode values: NULL, or one node statement (a node, DEF, USE
// ...) read by the reader loop; the value's node gets node as its parent.
int qePFreadSFNode(VpNodeList *node, VpFieldList *field);

// Whether a token (a pflex.h code) begins a node statement: a node's type
// name, DEF, USE, PROTO or ROUTE. The SFNode and MFNode readers must agree on
// where a value's node begins, so both ask here.
bool qePFbeginsNodeStatement(unsigned code);

void qePFinitSFNode(VpSFNode *value);
// Frees an owned node (its record through its class) and empties the value;
// a value that does not own its node is left as it is.
void qePFfreeSFNode(VpSFNode *value);
// A new value sharing value's node; null with a message out of memory.
VpSFNode *qePFcopySFNode(const VpSFNode *value);
// Gives an empty value a node of its own: a new parse node of the type and
// dialect with its class record, unchecked parent. 0 (also when the value
// already has a node), or the failure of the node or its record.
int qePFsetDefaultSFNode(VpSFNode *value, int type, int dialect);
