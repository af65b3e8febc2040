// pfroute.h: ROUTE statements: reading "ROUTE node.eventOut TO node.eventIn"
// into a parse node of type 83, installing the route when the traversal
// reaches it, and the resolver that turns (node, event name) into what a
// route needs, for the reader and for the Java binding alike.
//
// Names are looked up in the DEF-name table in force when the ROUTE is
// traversed, so a ROUTE naming a node DEF'd later in the file, or in another
// scope, is reported and not installed; the rest of the file goes on.
//
// A node or event name longer than qePFmaxRouteName characters is refused
// (numbered message 220) and the statement dropped, the read going on after
// it; the names of a statement are kept with its record, so reading is
// reentrant.
#pragma once

#include <cstdint>

struct QeDictionaryEntry;
struct QeNode;
struct VpFieldTable;
struct VpNodeList;

// Characters a node or event name of a ROUTE may have.
inline constexpr int qePFmaxRouteName = 255;

// Statements of a run are packed into blocks: a file of millions of routes
// keeps little more than their names until they are installed.
struct VpRouteBlock;

// The record of a ROUTE parse node: one statement, or a run of statements
// that follow each other at the top level of a file (nothing between them
// could change what their names find, so they are installed together).
struct VpRoute {
    VpRouteBlock *first; // the statements' blocks in reading order, owned
    VpRouteBlock *last;  // the block the next statement goes to
    uint32_t count;      // statements held
};

// One statement of a record, as read.
struct VpRouteNames {
    const char *srcNode;  // source node name
    const char *srcEvent; // source eventOut name
    const char *dstNode;  // destination node name
    const char *dstEvent; // destination eventIn name
    uint32_t line;        // line of the ROUTE keyword
};

// Calls visit(statement, context) for each statement of the record, in
// reading order; null is ignored.
void qePFforEachRoute(const VpRoute *route, void (*visit)(const VpRouteNames &, void *),
                      void *context);

// Reads the rest of a statement after its ROUTE keyword and makes its parse
// node, or adds it to the run of the ROUTE read just before it at the top
// level. 0 (also for a statement dropped for an overlong name); -1 after
// numbered message 218 (end of input) or 220 (a token out of place), which
// end the read; -5 out of memory.
int qePFreadRoute(uint32_t line);

// A zeroed record; null with "cannot allocate memory for VpRoute." under
// "qePFnewRoute".
void *qePFnewRoute();
// Frees the statements and the record; null is ignored.
void qePFfreeRoute(void *record);
// Installs the routes of a ROUTE parse node in reading order (numbered messages 121 for an
// unknown node, 221 for an unknown event; none when only the data types
// differ) and sets the node's nextTraverse. Always 0.
int qePFtrvRoute(VpNodeList *node);

// Resolves an event of a node for a route: the node owning it (for a PROTO
// instance, the inner node its interface entry is IS-mapped to, followed
// through at most QE_PROTO_MAX_NESTING nested instances), its field id, its
// user-defined name word (null for a built-in field) and its data type. A name
// not found as written is tried once more without "set_" / "_changed". 0 when
// resolved; -1 otherwise, the field id, word and type then 0 and the node the
// node itself (0 for a PROTO instance); -1 with the outputs untouched when an
// argument is null.
int qePFsrhEventForRoute(QeNode *node, const char *eventName, QeNode **outNode, int *outFieldId,
                         const QeDictionaryEntry **outName, int *outType);
// The plain field name of an event name, by its first '_': "x_changed" gives
// x, "set_x" gives x, any other name itself. 0, or -1 when the name has more
// than size - 1 characters.
int qePFstripEventName(const char *name, char *result, int size);
// The row of the node's field table named exactly name, or null. A VRML 2.0
// PerspectiveCamera with a type name (a Dazu_Viewpoint) uses the table of
// type 86.
const VpFieldTable *qePFfindFieldTableRow(const QeNode *node, const char *name);

// Registers the ROUTE reader, the node class of type 83 and the resolver,
// with the Script and PROTO records that routes reach and the freeing of
// PROTO bodies.
void qePFregisterRoutes();
