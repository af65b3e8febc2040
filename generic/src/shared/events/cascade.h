// cascade.h: sending an event along the routes of a node and the cascade that
// follows.
//
// An event travels depth first, the routes of each node in the order they
// were added: a receiver's field is set through its type's setter and, when
// that succeeds, the same event record goes on along the receiver's routes
// whose source is the field just set. The value is never copied between hops
// (each setter copies what it keeps); the header's sender, name word and field
// id are rewritten at each hop. A failed setter ends its branch only. The
// routes of a node are those of every head that stands for it (nodeuse.h): an
// event sent from a USE's copy goes along the routes its DEF node was given,
// the heads' routes walked in ring order from the sender's own.
//
// The cascade ends for every route graph: within one top-level send (a call
// made while no cascade runs on the thread) each output, the triple (node,
// name word, field id), fires at most once; an output reached again, through a
// cycle or by fan-in, is set but sends nothing further. Fan-out and order are
// kept. As a last guard a branch nested deeper than QE_EVENT_MAX_DEPTH
// receivers is stopped with a warning. Runs on the thread that drives the
// world and takes no lock.
#pragma once

struct QeMwEvent;
struct QeNode;
struct QeRoute;

// Receivers a branch may nest before it is stopped: far beyond the chains
// worlds build (sensor, interpolator, object; a few scripts), well within the
// stack of a worker thread.
enum { QE_EVENT_MAX_DEPTH = 100 };

// Fills the value of one route's event; 0 to have it delivered.
typedef int (*QeEventCreateFunc)(QeNode *sender, QeMwEvent *event);

// Sets the event's sender to the node and delivers it along each of the node's
// routes whose source name word, field id and data type are the event's. 0, or
// -1 when a delivery failed or sender or event is null. The caller has set the
// name word, field id, data type and value.
int qeGFsendEvent(QeNode *sender, QeMwEvent *event);
// For each route of the sender, in order: one event record whose sender and
// source words are the route's is given to createFunc, and delivered when it
// answers 0 (skipped otherwise). 0, or -1 when a delivery failed. The record's
// last value is released at the end.
int qeGFsendEventsWithCreateFunc(QeNode *sender, QeEventCreateFunc createFunc);
// Writes the route's destination name word and field id into the event and
// processes it at the route's receiver; the receiver's result. The sender must
// belong to a world and the route have a receiver.
int qeGFdeliverEventAlongRoute(QeNode *sender, const QeRoute *route, QeMwEvent *event);
// Sets the receiver's field from the event and sends the event on along the
// receiver's routes from that field. 0, or the setter's failure status, or -1
// when the branch is too deep or a later delivery failed.
int qeGFprocessEvent(QeNode *receiver, QeMwEvent *event);
