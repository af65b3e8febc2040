// activeobj.cpp: the list of a world's server-managed objects, and what the
// server's files built for them.
#include "activeobj.h"

#include "objseam.h"
#include "qealloc.h"
#include "qehash.h"
#include "qeobj.h"
#include "world.h"
#include "worldnodes.h"
#include "worldseam.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The active list's holders by id, so that an object is found in it, and
// leaves it, in one step however many the server shows.
struct QeActiveIndex {
    std::unordered_map<QeId, std::vector<QeId *>> holders; // an id's holders in list order
};

namespace {

// What the server's file built for one shared id.
struct SharedObj {
    QeId id;             // the id the server named the object by
    char *file;          // owned copy of the local file it was built from
    QeSharedBuild built; // what the read built (no top when unknown); its records owned
};

// The table's first buckets; it grows with what it holds.
constexpr uint32_t kSharedBuckets = 64;

// A server hands out ids in runs: each bit of the id reaches every bit of
// the bucket number.
uint32_t mixId(const void *key) {
    uint32_t h;
    std::memcpy(&h, key, sizeof h);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
}

void freeSharedObj(SharedObj *r) {
    qeFree(r->file);
    qeForgetWorldNodes(&r->built.records);
    qeFree(r);
}

SharedObj *recordOf(QeWorld *world, int id) {
    void *value = nullptr;
    const QeId key = id;
    if (!world || !world->sharedObjs ||
        qeLookupHashEntry(world->sharedObjs, &key, sizeof key, &value) != 0)
        return nullptr;
    return static_cast<SharedObj *>(value);
}

// The record of the id, made when there is none; null without memory.
SharedObj *recordFor(QeWorld *world, int id) {
    if (SharedObj *r = recordOf(world, id)) return r;
    if (!world->sharedObjs) {
        if (qeNewHash(kSharedBuckets, &world->sharedObjs, mixId) != 0) return nullptr;
        qeLetHashGrow(world->sharedObjs);
    }
    auto *r = qeNew<SharedObj>();
    if (!r) return nullptr;
    r->id = id;
    if (qeNewHashEntry(world->sharedObjs, &r->id, sizeof r->id, r) != 0) {
        qeFree(r);
        return nullptr;
    }
    return r;
}

bool qualifies(const QeObj *obj) {
    return obj && obj->node.world && qeIsValidQeId(&obj->id) && obj->id >= 0;
}

// The holders of obj's id in its world's list, or null. An id names one
// object at a time: an entry stands for obj when it holds obj's id and the
// world knows obj by it.
std::vector<QeId *> *holdersOf(QeObj *obj) {
    QeWorld *world = obj->node.world;
    if (!world->activeIndex || qeLookupQeObjById(world, &obj->id) != obj) return nullptr;
    auto it = world->activeIndex->holders.find(obj->id);
    return it != world->activeIndex->holders.end() ? &it->second : nullptr;
}

// Notes a new holder, last of its id; false without memory.
bool noteHolder(QeWorld *world, QeId *holder) {
    if (!world->activeIndex && !(world->activeIndex = new (std::nothrow) QeActiveIndex))
        return false;
    try {
        world->activeIndex->holders[*holder].push_back(holder);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

void freeIndex(QeWorld *world) {
    delete world->activeIndex;
    world->activeIndex = nullptr;
}

QeObj *topOf(QeObj *obj) {
    while (obj && obj->parent)
        obj = obj->parent;
    return obj;
}

// The top objects one read of the id added, first to last; none when the
// first is gone from the list. Cells are only appended to the list, so those
// of one read stay together. A file of one top node (an avatar, mostly) whose
// top the world still knows by the id is that top alone: no walk of the list.
std::vector<QeObj *> topsOf(QeWorld *world, QeId id, const QeSharedBuild &b) {
    std::vector<QeObj *> tops;
    if (!b.top) return tops;
    if (b.top == b.lastTop && qeLookupQeObjById(world, &id) == b.top && !b.top->parent) {
        tops.push_back(b.top);
        return tops;
    }
    QeTopObjList *c = b.top->topCell;
    if (!c || c->obj != b.top) return tops;
    for (; c; c = c->next) {
        tops.push_back(c->obj);
        if (c->obj == b.lastTop) break;
    }
    return tops;
}

// Whether one of the trees holds the user's own person or avatar, which stay.
bool holdsUser(QeWorld *world, const std::vector<QeObj *> &tops) {
    for (QeObj *top : tops)
        if (topOf(world->personRoot) == top || topOf(world->avatarObj) == top) return true;
    return false;
}

// The trees out of the picture under the render lock first, so that no
// frame draws a part of them while they go; then out of the world with what
// their read added. False when the renderer kept one.
bool deleteTrees(QeWorld *world, const std::vector<QeObj *> &tops, SharedObj *r) {
    const QeWorldSeam &seam = qeWorldSeam();
    seam.lockRender();
    int status = seam.beginConstruction(world);
    for (QeObj *top : tops)
        if (status == 0) status = qeObjSeam().removeObjFromViewer(top);
    if (seam.endConstruction(world) != 0) status = -1;
    seam.unlockRender();
    if (status != 0) return false;
    r->built.top = r->built.lastTop = nullptr;
    for (QeObj *top : tops)
        if (qeDeleteQeObj(top) != 0) return false; // the records stay with what is left
    qeDeleteWorldNodes(world, &r->built.records);
    return true;
}

// 1 deleted, 0 nothing to delete or kept, -1 refused: as qeDeleteSharedObj.
int deleteBuilt(QeWorld *world, SharedObj *r) {
    const std::vector<QeObj *> tops = topsOf(world, r->id, r->built);
    if (tops.empty() || holdsUser(world, tops)) return 0;
    return deleteTrees(world, tops, r) ? 1 : -1;
}

// What a sweep of the table keeps: the records of the listed objects.
struct Sweep {
    QeWorld *world;                   // the world swept
    std::unordered_set<QeObj *> kept; // the objects of the active list
};

} // namespace

int qeAddActiveObj(QeObj *obj) {
    if (!qualifies(obj)) return -1;
    QeId *holder = qeNew<QeId>();
    if (!holder) return -1;
    *holder = obj->id;
    QeWorld *world = obj->node.world;
    // A holder the list could not take would be lost: it goes back at once.
    if (!noteHolder(world, holder)) {
        qeFree(holder);
        return -1;
    }
    if (!qeAppendSlist(&world->activeObjs, holder)) {
        std::vector<QeId *> &held = world->activeIndex->holders[*holder];
        held.pop_back();
        if (held.empty()) world->activeIndex->holders.erase(*holder);
        qeFree(holder);
        return -1;
    }
    return 0;
}

int qeRemoveActiveObj(QeObj *obj) {
    if (!qualifies(obj)) return -1;
    std::vector<QeId *> *held = holdersOf(obj);
    if (!held) return -1;
    QeWorld *world = obj->node.world;
    QeId *holder = held->front();
    held->erase(held->begin());
    if (held->empty()) world->activeIndex->holders.erase(obj->id);
    slist *cell = nullptr;
    if (qeFindSlist(world->activeObjs, holder, nullptr, &cell))
        qeRemoveSlist(&world->activeObjs, &cell);
    qeFree(holder);
    if (!world->activeObjs) freeIndex(world);
    return 0;
}

int qeIsActiveObj(QeObj *obj) {
    return qualifies(obj) && holdersOf(obj) ? 0 : -1;
}

int qeClearActiveObjList(QeWorld *world) {
    if (!world) return -1;
    qeFreeSlist(&world->activeObjs, qeFree);
    freeIndex(world);
    return 0;
}

void qeClearSharedObjFiles(QeWorld *world) {
    if (!world || !world->sharedObjs) return;
    qeForEachHashEntry(
        world->sharedObjs,
        [](void *value, void *) {
            freeSharedObj(static_cast<SharedObj *>(value));
            return 1;
        },
        nullptr);
    qeDeleteHash(world->sharedObjs);
    world->sharedObjs = nullptr;
}

int qeSetSharedObjFile(QeWorld *world, int id, const char *file) {
    if (!world || !file) return -1;
    char *copy = qeStrdup(file);
    SharedObj *r = copy ? recordFor(world, id) : nullptr;
    if (!r) {
        qeFree(copy);
        return -1;
    }
    qeFree(r->file);
    r->file = copy;
    return 0;
}

const char *qeGetSharedObjFile(QeWorld *world, int id) {
    SharedObj *r = recordOf(world, id);
    return r ? r->file : nullptr;
}

int qeSetSharedObjBuilt(QeWorld *world, int id, const char *file, QeSharedBuild *built) {
    if (qeSetSharedObjFile(world, id, file) != 0) return -1;
    SharedObj *r = recordOf(world, id);
    qeForgetWorldNodes(&r->built.records);
    r->built = *built;
    built->records = QeWorldNodeRefs{};
    return 0;
}

int qeDeleteSharedObj(QeWorld *world, int id) {
    SharedObj *r = recordOf(world, id);
    if (!r) return 0;
    const int status = deleteBuilt(world, r);
    if (status != 1) return status;
    const QeId key = id;
    qeDeleteHashEntry(world->sharedObjs, &key);
    freeSharedObj(r);
    return 1;
}

void qeDeleteSharedObjsNotActive(QeWorld *world) {
    if (!world || !world->sharedObjs) return;
    Sweep sweep{world, {}};
    for (slist *c = world->activeObjs; c; c = c->next)
        if (QeObj *obj = qeLookupQeObjById(world, static_cast<const QeId *>(c->data)))
            sweep.kept.insert(obj);
    qeForEachHashEntryDelete(
        world->sharedObjs,
        [](void *value, void *arg) {
            auto *s = static_cast<Sweep *>(arg);
            auto *r = static_cast<SharedObj *>(value);
            QeObj *obj = qeLookupQeObjById(s->world, &r->id);
            if ((obj && s->kept.count(obj)) || deleteBuilt(s->world, r) != 1) return 2;
            freeSharedObj(r);
            return 0;
        },
        &sweep);
}
