// worldnodes.h: the 22 node lists of a world and how the world empties them
// when its contents go, driven from one table of (list, deleter, phase); and
// the records one read of a file added to them, which can go before the
// world does (a shared-world object's file, when the server takes it away);
// and whether a loaded world shows any shape.
#pragma once

#include <cstdint>

struct QeWorld;
struct slist;

// When in the teardown a list is emptied, in this order.
enum class QeNodeListPhase {
    Behaviour,     // Script and TimeSensor records, before the sensor states go
    Interpolators, // interpolator records
    ProtoWorlds,   // worlds of PROTO bodies, after the world's cleanup hooks
    Records,       // the attribute and sound records
    Leftovers,     // lists whose members leave with their objects: only cells are left
};

// One list: the member of the world, what frees each element (null: the
// cells only, the elements are not the list's or have no deleter yet), and
// its phase.
struct QeWorldNodeList {
    slist *QeWorld::*list;
    void (*deleter)(void *element);
    QeNodeListPhase phase;
};

enum { QE_WORLD_NODE_LISTS = 22 };

// The table, in teardown order within each phase.
const QeWorldNodeList *qeWorldNodeLists();
// Every list of the phase emptied with its deleter (a world's records go in
// the teardown order of the kinds).
void qeEmptyWorldNodeLists(QeWorld *world, QeNodeListPhase phase);
// Every list empty, freeing nothing (a new record).
void qeInitWorldNodeLists(QeWorld *world);
// 1 when the world shows no shape: none of its objects (an Inline's file's
// included) is a shape that was built, or could be where no renderer runs
// (see qeGFshapeGeometryFinite). Lights, sounds, viewpoints, sensors,
// backgrounds, records and empty groups show nothing alone. A world whose
// file held no node at all built all there was to build, and a shared world
// or one with scripts may get its shapes after the load, from its server or
// its scripts: 0. The one rule of the browser and the checking tool.
int qeWorldBuiltNothing(const QeWorld *world);

// ---- the records of one read ----

// Where each list ended before a read: what the read adds stands before the
// first cell (a list kept newest first) or after the last.
struct QeWorldNodeMark {
    slist *first[QE_WORLD_NODE_LISTS]; // each list's first cell at the mark; null when empty
    slist *last[QE_WORLD_NODE_LISTS];  // each list's last cell at the mark; null when empty
};

// One record a read added.
struct QeWorldNodeRef {
    int32_t list; // its list: the index in qeWorldNodeLists()
    void *record; // the element, owned by that list
};

// The records one read added, list by list.
struct QeWorldNodeRefs {
    int32_t count;        // records held
    QeWorldNodeRef *refs; // count entries (qeMalloc); null when none
};

void qeMarkWorldNodeLists(QeWorld *world, QeWorldNodeMark *mark);
// The records that the lists with a deleter gained since the mark, into
// *out (its earlier array not freed). 0, or -1 when memory runs out: *out
// empty, the records stay the world's.
int qeWorldNodesSince(QeWorld *world, const QeWorldNodeMark *mark, QeWorldNodeRefs *out);
// Takes each record out of its list and deletes it, the lists in the
// teardown's order, then frees the array (*refs empty). For records whose
// objects went first, as the teardown has them go.
void qeDeleteWorldNodes(QeWorld *world, QeWorldNodeRefs *refs);
// Frees the array alone; the records stay the world's.
void qeForgetWorldNodes(QeWorldNodeRefs *refs);
