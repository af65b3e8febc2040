// toptree.h: a world's top objects by their boxes. The rays and the
// collision tests of a walk (and every ray cast over the world) take only the
// top objects whose boxes they can reach, found through a tree of the boxes
// (boxtree.h): a step costs what lies about the user, not what the world
// holds, and a shared world's thousands of people, each a top object, cost it
// nothing out of reach.
//
// The top-object list tells it of each object that joins or leaves it; the
// boxes tell it when a top object's box goes stale (a move, a change below
// it), and the next query takes that box anew: a person who moves costs one
// step of the tree. A top object that no box bounds (a Collision whose proxy
// stands in for it, or one whose box is not finite) is handed to every query;
// one without a box to none, as it meets nothing. Answers come in the list's
// order, the order in which a walk of the list would have met them. Queries
// and upkeep may come from several threads: the tree has a lock of its own.
#pragma once

#include "funsf.h"

#include <vector>

struct QeObj;
struct QeTopObjList;
struct QeWorld;

// The cell joined its world's top-object list (the object's first cell is
// the one that stands for it) / leaves it; the world's tree is made with its
// first top object and goes with its last.
void qeTopTreeAdd(QeTopObjList *cell);
void qeTopTreeRemove(QeTopObjList *cell);
// The top object's box went stale: it is taken anew at the next query.
void qeTopTreeBoxChanged(QeObj *top);
// The world's tree goes (its top objects went).
void qeTopTreeFree(QeWorld *world);

// The top objects whose boxes the points p0 + (p1 - p0) t meet, for t from 0
// up to limit (-1.0: without end), into *out in the list's order.
void qeTopObjsAlongRay(QeWorld *world, const QeSFVec3f *p0, const QeSFVec3f *p1, float limit,
                       std::vector<QeObj *> *out);
// The top objects whose boxes meet the box from min to max, into *out in the
// list's order.
void qeTopObjsMeetingBox(QeWorld *world, const QeSFVec3f *min, const QeSFVec3f *max,
                         std::vector<QeObj *> *out);
// What this thread's walks over top objects cost so far: the tree's boxes its
// queries tested, and the top objects the rays and the collision searches
// took up (each noted by qeTopTreeNoteVisit). Objects out of reach add
// nothing to it.
unsigned long qeTopTreeVisits();
void qeTopTreeNoteVisit();
