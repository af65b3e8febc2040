// pworldnode.h: the end of the traverse of nodes that build no object but
// hand one node record to the world (TimeSensor and the interpolators): the
// record takes the node's DEF name and DEF/USE word, joins the current
// world's list of its kind, gets the IS mappings of a PROTO body, and becomes
// the parse node's node record.
#pragma once

struct QeNode;
struct QeWorld;
struct VpNodeList;

// What differs between the kinds of record.
struct VpWorldNodeJoin {
    const char *name;                         // function name of the messages
    int (*add)(QeWorld *world, QeNode *head); // joins the world's list: 0 or its failure
    const char *addFailed;                    // message when add fails; null: add reports itself
    int (*remove)(QeNode *head);              // deletes a record that is not the world's
};

// Joins the record whose head is given. A failure before the record is the
// world's (the DEF name copy: "cannot allocate memory for DEF name."; the
// world's list; no current world: -1) deletes the record and is returned
// with nextTraverse untouched. A failed PROTO mapping ("qePFaddMappingForProto( )
// failed.") leaves the record with the world and is returned. 0 after the
// skip rule.
int qePFjoinWorldNode(VpNodeList *node, QeNode *head, const VpWorldNodeJoin &how);
