// toptree.cpp: the world's top objects in a tree of their boxes.
#include "toptree.h"

#include "boundcube.h"
#include "boxtree.h"
#include "objext.h"
#include "qeobj.h"
#include "vrml.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

// A world's top objects by their boxes.
struct QeTopTree {
    std::mutex lock;                      // held by every query and every change
    QeBoxTree tree;                       // the cells whose objects have a finite box
    std::vector<QeTopObjList *> stale;    // cells whose object's box is to be taken anew
    std::vector<QeTopObjList *> anywhere; // cells whose objects no box bounds
    int cells = 0;                        // the cells that stand for their objects
};

namespace {

// The boxes this thread's queries tested and the top objects its walks took up.
thread_local unsigned long visits = 0;

// A Collision whose proxy stands in for it is met where the proxy is, which
// its own box does not hold.
bool boundByItsBox(QeObj *obj) {
    if (obj->node.vrmlType != qeGEvrmlCollision) return true;
    const auto *ext = static_cast<QeExtCollision *>(qeGetObjExtension(obj, QE_EXT_COLLISION));
    return !ext || !ext->proxy;
}

// Takes the cell's box anew: into the tree, among those handed to every
// query, or out of both when its object has no box.
void takeBox(QeTopTree &t, QeTopObjList *cell) {
    QeObj *obj = cell->obj;
    const QeBoundingCube *c = qeGetBoundingCube(obj);
    QeBox box{};
    if (c)
        box = QeBox{{c->p_local_min.x, c->p_local_min.y, c->p_local_min.z},
                    {c->p_local_max.x, c->p_local_max.y, c->p_local_max.z}};
    const bool anywhere = !boundByItsBox(obj) || (c && !qeBoxIsFinite(box));
    t.tree.place(&cell->treeEntry, cell, c && !anywhere ? &box : nullptr);
    if (anywhere)
        qeSlotListPut(t.anywhere, cell, &QeTopObjList::anywhereSlot);
    else
        qeSlotListDrop(t.anywhere, cell, &QeTopObjList::anywhereSlot);
}

// The world's top objects whose boxes reaches accepts, in the list's order.
template <class Reaches> void query(QeWorld *world, Reaches reaches, std::vector<QeObj *> *out) {
    out->clear();
    QeTopTree *t = world ? world->topTree : nullptr;
    if (!t) return;
    std::vector<QeTopObjList *> cells;
    {
        std::lock_guard<std::mutex> hold(t->lock);
        for (QeTopObjList *cell : t->stale) {
            cell->staleSlot = -1;
            takeBox(*t, cell);
        }
        t->stale.clear();
        cells = t->anywhere;
        unsigned long tested = 0;
        t->tree.query(
            [&](const QeBox &box) {
                ++tested;
                return reaches(box);
            },
            [&](void *item) { cells.push_back(static_cast<QeTopObjList *>(item)); });
        visits += tested;
    }
    std::sort(cells.begin(), cells.end(),
              [](const QeTopObjList *a, const QeTopObjList *b) { return a->order < b->order; });
    out->reserve(cells.size());
    for (const QeTopObjList *cell : cells)
        out->push_back(cell->obj);
}

} // namespace

void qeTopTreeAdd(QeTopObjList *cell) {
    cell->treeEntry = cell->staleSlot = cell->anywhereSlot = -1;
    QeWorld *world = cell->obj->node.world;
    cell->order = world->topObjCount;
    // A second cell of an object leaves the object to its first.
    if (cell->obj->topCell != cell) return;
    if (!world->topTree) world->topTree = new (std::nothrow) QeTopTree;
    if (!world->topTree) return; // without room the object is not found by its box
    std::lock_guard<std::mutex> hold(world->topTree->lock);
    qeSlotListPut(world->topTree->stale, cell, &QeTopObjList::staleSlot);
    ++world->topTree->cells;
}

void qeTopTreeRemove(QeTopObjList *cell) {
    QeWorld *world = cell->obj ? cell->obj->node.world : nullptr;
    QeTopTree *t = world ? world->topTree : nullptr;
    if (!t || cell->obj->topCell != cell) return;
    bool empty = false;
    {
        std::lock_guard<std::mutex> hold(t->lock);
        t->tree.place(&cell->treeEntry, cell, nullptr);
        qeSlotListDrop(t->stale, cell, &QeTopObjList::staleSlot);
        qeSlotListDrop(t->anywhere, cell, &QeTopObjList::anywhereSlot);
        empty = --t->cells == 0;
    }
    // The last top object takes the tree with it: a world that has none
    // holds none.
    if (empty) qeTopTreeFree(world);
}

void qeTopTreeBoxChanged(QeObj *top) {
    QeTopObjList *cell = top->topCell;
    QeWorld *world = top->node.world;
    if (!cell || !world || !world->topTree || cell->obj != top) return;
    std::lock_guard<std::mutex> hold(world->topTree->lock);
    qeSlotListPut(world->topTree->stale, cell, &QeTopObjList::staleSlot);
}

void qeTopTreeFree(QeWorld *world) {
    delete world->topTree;
    world->topTree = nullptr;
}

void qeTopObjsAlongRay(QeWorld *world, const QeSFVec3f *p0, const QeSFVec3f *p1, float limit,
                       std::vector<QeObj *> *out) {
    const float from[3] = {p0->x, p0->y, p0->z};
    const float along[3] = {p1->x - p0->x, p1->y - p0->y, p1->z - p0->z};
    const float reach = limit < 0 ? HUGE_VALF : limit;
    const auto meets = [&](const QeBox &box) { return qeBoxMeetsRay(box, from, along, reach); };
    query(world, meets, out);
}

void qeTopObjsMeetingBox(QeWorld *world, const QeSFVec3f *min, const QeSFVec3f *max,
                         std::vector<QeObj *> *out) {
    const QeBox around{{min->x, min->y, min->z}, {max->x, max->y, max->z}};
    const auto meets = [&](const QeBox &box) { return qeBoxesMeet(box, around); };
    query(world, meets, out);
}

unsigned long qeTopTreeVisits() {
    return visits;
}

void qeTopTreeNoteVisit() {
    ++visits;
}
