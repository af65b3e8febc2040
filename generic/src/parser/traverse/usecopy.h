// usecopy.h: the copies that USEs build, linked to their DEF nodes as uses of
// one node (nodeuse.h), so that an event sent to the node reaches every place
// that shows it.
//
// A USE of a property node (a Material, a Coordinate ...) builds a record of
// its own from the DEF node's values, linked to the DEF node's record at once.
// A USE of an Appearance builds its members again, and a USE of any other
// node traverses the DEF node again and builds a copy of its whole subtree
// (an object has one parent). Such a copy is linked when it is done, object
// by object and record by record with what the DEF node had built: every head
// of a copy stands alone until then, so each joins its counterpart's ring in
// one step, and a USE within a copy is linked then too, with the rest.
#pragma once

struct QeNode;
struct QeObj;
struct VpNodeList;

// The DEF node is about to be built again for a USE (copies nest): its
// object and record are noted as those the copy is linked to.
void qePFbeginUseCopy(const VpNodeList *def);
// The copy is built: its object and record (either may be null). The DEF
// node gets back the record it had (the copy's is the USE node's), or, when
// its own place built neither object nor record, keeps the outermost copy's
// for the later uses to link to; the outermost copy links its heads.
void qePFendUseCopy(VpNodeList *def, QeObj *copy, void *copyRecord);
// The record made for node: when node is a USE of a property node, outside a
// copy under way, the record is linked to the one its DEF node made, or, when
// the DEF node's own place made none, becomes the DEF node's for the later
// uses to link to.
void qePFlinkUseRecord(const VpNodeList *node, QeNode *record);
// Whether a copy is being built. A node that runs in the world by itself (a
// Script, a TimeSensor, an interpolator) is one node however often the
// subtree it stands in is USEd: a copy builds it no second time (a Script
// would start twice, with a state of its own), nor the ROUTEs in the
// subtree, which were installed when the DEF node was built: the copy's heads
// send along the routes of the heads they are linked to (cascade.h), and
// what is sent to those reaches the copy's.
bool qePFbuildingUseCopy();
