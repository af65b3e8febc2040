// qeobj.cpp: scene objects: ids and the id hash, child lists, top objects,
// creation, deletion, cutting and clearing, counted object arrays.
#include "qeobj.h"
#include "sensormachine.h"

#include "boundcube.h"
#include "evhandler.h"
#include "gfobj.h"
#include "message.h"
#include "objext.h"
#include "objseam.h"
#include "qealloc.h"
#include "qehash.h"
#include "toptree.h"
#include "vrml.h"
#include "world.h"

#include <cstring>

namespace {

bool isPointingSensor(int vrmlType) {
    return vrmlType == qeGEvrmlTouchSensor || vrmlType == qeGEvrmlPlaneSensor ||
           vrmlType == qeGEvrmlSphereSensor;
}

// Removes the entry of the id that names obj, leaving any other object's
// entry under the same id alone (a copy carries its source's id).
void removeIdEntry(QeHash *table, const QeId *id, const QeObj *obj) {
    if (!table) return;
    QeHashEntry **link = &table->buckets[table->hashFn(id) % table->size];
    for (; *link; link = &(*link)->next) {
        QeHashEntry *e = *link;
        if (e->value == obj && e->keyLength == sizeof(QeId) &&
            std::memcmp(e->key, id, sizeof(QeId)) == 0) {
            *link = e->next;
            qeFree(e->key);
            qeFree(e);
            --table->count; // the count is of the entries held
            return;
        }
    }
}

// Unlinks and frees obj's cell; false when the list does not hold it.
bool unlinkCell(QeObjCellList *list, const QeObj *obj) {
    QeObjCell *prev = nullptr;
    for (QeObjCell *c = list->head; c; prev = c, c = c->next) {
        if (c->obj != obj) continue;
        (prev ? prev->next : list->head) = c->next;
        if (list->tail == c) list->tail = prev;
        qeFree(c);
        return true;
    }
    return false;
}

bool listHolds(const QeObjCellList *list, const QeObj *obj) {
    for (const QeObjCell *c = list->head; c; c = c->next)
        if (c->obj == obj) return true;
    return false;
}

// Takes a top object's cell out of its world's list; nothing when absent.
// The object knows its cell, and the cell its neighbours: one step however
// many top objects the world holds (a shared world's people are each one).
void removeTopObject(QeObj *obj) {
    QeWorld *world = obj->node.world;
    QeTopObjList *c = obj->topCell;
    if (!world || !c || c->obj != obj) return;
    qeTopTreeRemove(c);
    (c->prev ? c->prev->next : world->topObjHead) = c->next;
    (c->next ? c->next->prev : world->topObjTail) = c->prev;
    obj->topCell = nullptr;
    qeFree(c->fileName);
    qeFree(c);
}

// Out of the parent's children or the top list; false when the parent does
// not list it.
bool detach(QeObj *obj) {
    if (!obj->parent) {
        removeTopObject(obj);
        return true;
    }
    if (!unlinkCell(&obj->parent->child, obj)) return false;
    // The parent's box, cached or not, no longer holds this object.
    qeClearBoundingCube(obj->parent);
    obj->parent = nullptr;
    return true;
}

} // namespace

// ---- ids ----

QeId qeGetNullQeId() {
    return 0;
}

int qeIsValidQeId(const QeId *id) {
    return id && *id != qeGetNullQeId() ? 1 : 0;
}

uint32_t qeHashQeId(const void *key) {
    QeId id;
    std::memcpy(&id, key, sizeof id);
    // The square wraps as a 32-bit signed product; a negative remainder is
    // taken as a large unsigned number by the table.
    const auto square = static_cast<int32_t>(static_cast<uint32_t>(id) * static_cast<uint32_t>(id));
    return static_cast<uint32_t>(square % QE_ID_HASH_SIZE);
}

QeObj *qeLookupQeObjById(QeWorld *world, const QeId *id) {
    void *value = nullptr;
    if (!world || !world->idHash || !id ||
        qeLookupHashEntry(world->idHash, id, sizeof(QeId), &value) != 0)
        return nullptr;
    return static_cast<QeObj *>(value);
}

void qeForgetQeObjId(QeObj *obj) {
    if (qeIsValidQeId(&obj->id) && obj->node.world)
        removeIdEntry(obj->node.world->idHash, &obj->id, obj);
    obj->id = qeGetNullQeId();
}

int qeObjAssignId(QeObj *obj, const QeId *id) {
    QeWorld *world = obj ? obj->node.world : nullptr;
    if (!world || !world->idHash || !id) {
        qeFatalError("qeObjAssignId: world or object structure is wrong.");
        return -1;
    }
    qeForgetQeObjId(obj);
    while (QeObj *holder = qeLookupQeObjById(world, id)) {
        removeIdEntry(world->idHash, id, holder);
        if (holder->id == *id) holder->id = qeGetNullQeId();
    }
    if (!qeIsValidQeId(id)) return 0;
    if (qeNewHashEntry(world->idHash, id, sizeof(QeId), obj) != 0) {
        qeFatalError("qeObjAssignId: qeNewHashEntry failed.");
        return -1;
    }
    obj->id = *id;
    return 0;
}

// ---- objects ----

int qeNewQeObj(QeWorld *world, QeObj **obj, int force) {
    *obj = nullptr;
    auto *o = qeNew<QeObj>();
    if (!o) {
        qeFatalError("qeNewQeObj: qeMalloc failed");
        return -5;
    }
    QeId id = qeGetNullQeId();
    const int status = qeObjSeam().newQeId(&id, force);
    if (status == -6) {
        qeFree(o);
        return -6;
    }
    if (status != 0) id = qeGetNullQeId();
    qeGFinitQeObjFields(o);
    o->node.world = world;
    if (qeIsValidQeId(&id)) {
        if (!world || qeNewHashEntry(world->idHash, &id, sizeof(QeId), o) != 0) {
            qeFatalError("qeNewQeObj: qeNewHashEntry failed");
            qeFree(o);
            return -5;
        }
        o->id = id;
    }
    if (world) ++world->objCount;
    *obj = o;
    return 0;
}

QeObj *qeGetParentQeObj(const QeObj *obj) {
    return obj ? obj->parent : nullptr;
}

int qeAddChild(QeObj *parent, QeObj *child) {
    auto *cell = qeNew<QeObjCell>();
    if (!cell) {
        qeFatalError("qeAddChild: qeMalloc failed\n");
        return -5;
    }
    cell->obj = child;
    QeObjCellList &list = parent->child;
    if (isPointingSensor(child->node.vrmlType)) {
        // Picking offers an event to the sensors of a group before anything else.
        cell->next = list.head;
        list.head = cell;
        if (!list.tail) list.tail = cell;
        parent->obj_flags |= QE_OBJ_HAS_SENSOR;
    } else {
        (list.tail ? list.tail->next : list.head) = cell;
        list.tail = cell;
    }
    child->parent = parent;
    // A box cached before (an Inline's, drawn while its file still loads)
    // grows with the child.
    qeClearBoundingCube(parent);
    return 0;
}

int qeDeleteQeObj(QeObj *obj) {
    if (!obj) return 0;
    // Checked before anything is touched, so that a refused deletion leaves
    // the object as it was.
    if (obj->parent && !listHolds(&obj->parent->child, obj)) {
        qeFatalError("qeDeleteQeObj: inconsistent object hierarchy.\n");
        return -1;
    }
    if (qeObjSeam().removeObjFromViewer(obj) != 0) {
        qeLogWarning("qeDeleteQeObj: fail to delete RW structure.");
        return -1;
    }
    detach(obj);
    return qeFreeQeObjTree(obj);
}

int qeFreeQeObjTree(QeObj *obj) {
    int result = 0;
    while (QeObjCell *c = obj->child.head) {
        obj->child.head = c->next;
        if (!c->next) obj->child.tail = nullptr;
        QeObj *child = c->obj;
        qeFree(c);
        if (!child) continue;
        child->parent = nullptr;
        if (int status = qeFreeQeObjTree(child); status != 0 && result == 0) result = status;
    }
    QeWorld *world = obj->node.world; // clearing the head forgets it
    if (int status = qeClearQeObjContentsOnly(obj); status != 0) return status;
    if (world && world->objCount > 0) --world->objCount;
    qeFree(obj);
    return result;
}

int qeCutQeObj(QeObj *obj) {
    if (qeObjSeam().removeObjFromViewer(obj) != 0) {
        qeLogWarning("qeCutQeObj: fail to delete RW structure.");
        return -1;
    }
    return qeRemoveQeObj(obj);
}

int qeRemoveQeObj(QeObj *obj) {
    return detach(obj) ? 0 : -1;
}

int qeClearQeObjContents(QeObj *obj) {
    if (qeObjSeam().removeObjFromViewer(obj) != 0) {
        qeLogWarning("qeClearQeObjContents: fail to delete RW structure.");
        return -1;
    }
    return qeClearQeObjContentsOnly(obj);
}

int qeClearQeObjContentsOnly(QeObj *obj) {
    const QeObjSeam &seam = qeObjSeam();
    QeWorld *world = obj->node.world;
    const int type = obj->node.vrmlType;
    qeForgetQeObjId(obj);
    seam.removeTimeOutHandlersOfObj(obj);
    if (type == qeGEvrmlLOD && world) qeRemoveQeObjFromQeMFObj(&world->lodObjs, obj);
    // Every camera kind the table can hold, so that it never names a freed object.
    if (type == qeGEvrmlPerspectiveCamera || type == qeGEvrmlViewpoint ||
        type == qeGEvrmlOrthographicCamera)
        seam.unregisterFromCameraTable(obj);
    // The world's kind arrays must not name an object that is going.
    qeForgetEventHandlerObj(obj);
    // The mouse machines and drags keep objects between two events.
    qeForgetSensorObj(obj);
    qeDeleteAllEventHandlers(obj);
    seam.deleteAllLeaf(obj);
    obj->leaf = nullptr;
    obj->lastLeaf = nullptr;
    if (deleteQeObjExtensions(obj) != 0) return -1;
    for (int slot = 0; slot < QE_OBJ_ATTR_SLOTS; ++slot) {
        if (!obj->attrNodes[slot]) continue;
        seam.detachAttrNode(obj, slot);
        obj->attrNodes[slot] = nullptr;
    }
    seam.labelWinDeleteObjLabels(obj);
    if (seam.removeObjFromTransferedObjList(obj) != 0) return -1;
    seam.pause3DMovie(obj);
    // The comments (the DEF name among them) go with the head, which knows
    // whether it owns them. The object stays in its world's lists, so it keeps
    // knowing its world.
    const int status = qeGFclearQeNode(&obj->node);
    obj->node.world = world;
    return status;
}

QeObj *qeNextQeObjInList(QeObjCell **cursor) {
    if (!cursor || !*cursor) return nullptr;
    QeObjCell *cell = *cursor;
    *cursor = cell->next;
    return cell->obj;
}

int qeIsQeObjFlag80(const QeObj *obj) {
    return obj->obj_flags & QE_OBJ_MOBILE ? 1 : 0;
}

// ---- top objects ----

int qeAddTopObject(QeObj *obj, const char *fileName) {
    QeWorld *world = obj->node.world;
    if (!world) return -1;
    auto *cell = qeNew<QeTopObjList>();
    if (!cell) {
        qeFatalError("qeAddTopObject: can't allocate qeTopObjList");
        return -5;
    }
    if (fileName && !(cell->fileName = qeStrdup(fileName))) {
        qeFree(cell);
        qeFatalError("qeAddTopObject: can't allocate file name");
        return -5;
    }
    cell->obj = obj;
    cell->prev = world->topObjTail;
    obj->parent = nullptr;
    // Listed twice, it leaves by the first cell, as a walk would find it.
    if (!obj->topCell) obj->topCell = cell;
    (world->topObjTail ? world->topObjTail->next : world->topObjHead) = cell;
    world->topObjTail = cell;
    ++world->topObjCount;
    qeTopTreeAdd(cell);
    return 0;
}

QeObj *qeGetNextTopObject(QeTopObjList **cursor) {
    if (!cursor || !*cursor) return nullptr;
    QeTopObjList *cell = *cursor;
    *cursor = cell->next;
    return cell->obj;
}

// ---- counted object arrays ----

int qeAddQeObjToQeMFObj(QeMFObj *mf, QeObj *obj) {
    auto *grown = static_cast<QeObj **>(qeRealloc(mf->objs, (mf->count + 1) * sizeof(QeObj *)));
    if (!grown) {
        qeLogWarning("qeAddQeObjToQeMFObj: can not allocate memory for sound node");
        return -1;
    }
    grown[mf->count++] = obj;
    mf->objs = grown;
    return 0;
}

int qeRemoveQeObjFromQeMFObj(QeMFObj *mf, QeObj *obj) {
    int32_t kept = 0;
    for (int32_t i = 0; i < mf->count; ++i)
        if (mf->objs[i] != obj) mf->objs[kept++] = mf->objs[i];
    mf->count = kept;
    if (kept == 0) qeClearQeMFObj(mf);
    return 0;
}

int qeIsQeObjInQeMFObj(const QeMFObj *mf, const QeObj *obj) {
    for (int32_t i = 0; i < mf->count; ++i)
        if (mf->objs[i] == obj) return 1;
    return 0;
}

void qeClearQeMFObj(QeMFObj *mf) {
    qeFree(mf->objs);
    mf->objs = nullptr;
    mf->count = 0;
}
