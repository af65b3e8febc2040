// worldnodes.h: the 22 node lists of a world and how the world empties them
// when its contents go, driven from one table of (list, deleter, phase).
#pragma once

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
// 1 when nothing of the world's files was built: no top object but the
// user's person, no record in any of the lists, no PROTO, no Background,
// NavigationInfo or world-info node taken. A world whose file held no node
// at all built all there was to build: 0.
int qeWorldBuiltNothing(const QeWorld *world);
