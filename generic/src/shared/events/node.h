// node.h: QeNode, the head with which every record that takes part in events
// begins (scene objects, attribute nodes, Script, PROTO instances,
// interpolators, sounds): its init, clear, deep copy and shallow copy.
//
// A head owns its type name, routes, comments and PROTO instance. A shallow
// copy shares them with its source and owns none of them: clearing it frees
// nothing, whatever order the two heads are cleared in.
#pragma once

#include "route.h"

#include <cstdint>

struct QeWorld;
struct QeProtoInstance;

enum { QE_NODE_COMMENTS = 4 };

struct QeNode {
    int vrmlType;     // node type id (vrml.h); 0 until set
    int versionType;  // dialect of the source file: 1 VRML 2.0, 2 VRML 1.0; 0 unset
    int useMark;      // 1 DEF traversed again for a USE, 2 built by a USE, 3 PROTO instance
    char *typeName;   // type name given at init, owned; null when none
    QeWorld *world;   // world the node belongs to, not owned; never copied
    QeMFRoute routes; // routes whose source is this node
    char *comment[QE_NODE_COMMENTS]; // owned texts or null; on an object the second is its DEF name
    QeProtoInstance *protoInstance;  // owned; non-null when the node stands for a PROTO instance
    uint32_t extra[2];               // [0] its place in its node's uses (nodeuse.h); never copied
    int shared; // 1 on a shallow copy: the pointers above belong to another head
};

// How PROTO instances are deleted and copied; the PROTO records register them.
struct QeProtoInstanceOps {
    int (*remove)(QeProtoInstance *instance);                     // clear and free; null ignored
    QeProtoInstance *(*newCopy)(const QeProtoInstance *instance); // deep copy, null on failure
};
// Installs the operations; null restores the defaults (delete nothing, copy
// nothing: without PROTO records no head holds an instance).
void qeGFsetProtoInstanceOps(const QeProtoInstanceOps *ops);
// The functions in force (for checks that every one was registered).
const QeProtoInstanceOps &qeGFprotoInstanceOps();

// Whoever keeps numbers that stand for records (the Java binding hands nodes
// and Script fields to Java as handles) hears when a node head or a Script
// field entry is cleared, so that no number outlives its record. Null removes
// the hook; the hook must be quick and may be called from any thread.
typedef void (*QeRecordDropHook)(const void *record);
void qeGFsetRecordDropHook(QeRecordDropHook hook);
// Tells the hook (when one is set) that record goes.
void qeGFrecordDropped(const void *record);

// Resets the head and stores the type and a copy of the type name (none when
// null); 0, or -5 with "qeGFinitQeNode : fail to copy string.".
int qeGFinitQeNode(QeNode *node, int vrmlType, const char *typeName);
// Zeroes the head (empty routes, no comments, no world); frees nothing.
void qeGFresetQeNode(QeNode *node);
// Frees what the head owns (nothing for a shallow copy), then resets it; 0.
int qeGFclearQeNode(QeNode *node);
// Deep copy of type, dialect, USE mark, type name, routes, comments and PROTO
// instance; dst's world and extra words stay. What dst owned of those is freed
// as it is replaced (a shallow copy's borrowed pointers are only dropped), so
// dst owns all it holds afterwards. 0, or on failure (dst keeps what was
// copied before the failing step): -5 "qeGFcopyQeNode : fail to copy type
// name." / "... fail to copy string." / "... fail to new copy
// QeProtoInstance."; the route copy's status with "qeGFcopyQeNode : fail to
// copy routes.".
int qeGFcopyQeNode(QeNode *dst, const QeNode *src);
// Makes dst share src's type name, routes, comments and PROTO instance (after
// freeing what dst owned; dst must not be the head src borrows from); copies
// type, dialect and USE mark; dst's world and extra words stay. 0.
int qeGFshallowCopyQeNode(QeNode *dst, const QeNode *src);
