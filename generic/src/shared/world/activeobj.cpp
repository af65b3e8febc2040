// activeobj.cpp: the list of a world's server-managed objects.
#include "activeobj.h"

#include "qealloc.h"
#include "qeobj.h"
#include "world.h"

namespace {

// Which file a shared object was built from.
struct SharedObjFile {
    int id;     // the object's id
    char *file; // owned copy of the local file name
};

void freeSharedObjFile(void *data) {
    auto *r = static_cast<SharedObjFile *>(data);
    qeFree(r->file);
    qeFree(r);
}

SharedObjFile *fileRecordOf(QeWorld *world, int id) {
    for (slist *c = nullptr; (c = qeNextSlist(world->sharedObjFiles, c));)
        if (static_cast<SharedObjFile *>(c->data)->id == id)
            return static_cast<SharedObjFile *>(c->data);
    return nullptr;
}

bool qualifies(const QeObj *obj) {
    return obj && obj->node.world && qeIsValidQeId(&obj->id) && obj->id >= 0;
}

// The first cell whose id names obj in its world, or null.
slist *cellOf(QeObj *obj) {
    QeWorld *world = obj->node.world;
    for (slist *c = nullptr; (c = qeNextSlist(world->activeObjs, c));)
        if (qeLookupQeObjById(world, static_cast<const QeId *>(c->data)) == obj) return c;
    return nullptr;
}

} // namespace

int qeAddActiveObj(QeObj *obj) {
    if (!qualifies(obj)) return -1;
    QeId *holder = qeNew<QeId>();
    if (!holder) return -1;
    *holder = obj->id;
    // A holder the list could not take would be lost: it goes back at once.
    if (!qeAppendSlist(&obj->node.world->activeObjs, holder)) {
        qeFree(holder);
        return -1;
    }
    return 0;
}

int qeRemoveActiveObj(QeObj *obj) {
    if (!qualifies(obj)) return -1;
    slist *cell = cellOf(obj);
    if (!cell) return -1;
    void *holder = cell->data;
    qeRemoveSlist(&obj->node.world->activeObjs, &cell);
    qeFree(holder);
    return 0;
}

int qeIsActiveObj(QeObj *obj) {
    return qualifies(obj) && cellOf(obj) ? 0 : -1;
}

int qeClearActiveObjList(QeWorld *world) {
    if (!world) return -1;
    qeFreeSlist(&world->activeObjs, qeFree);
    return 0;
}

void qeClearSharedObjFiles(QeWorld *world) {
    if (world) qeFreeSlist(&world->sharedObjFiles, freeSharedObjFile);
}

int qeSetSharedObjFile(QeWorld *world, int id, const char *file) {
    if (!world || !file) return -1;
    char *copy = qeStrdup(file);
    if (!copy) return -1;
    if (SharedObjFile *r = fileRecordOf(world, id)) {
        qeFree(r->file);
        r->file = copy;
        return 0;
    }
    auto *r = qeNew<SharedObjFile>();
    if (r) *r = SharedObjFile{id, copy};
    if (!r || !qeAppendSlist(&world->sharedObjFiles, r)) {
        qeFree(copy);
        qeFree(r);
        return -1;
    }
    return 0;
}

const char *qeGetSharedObjFile(QeWorld *world, int id) {
    SharedObjFile *r = world ? fileRecordOf(world, id) : nullptr;
    return r ? r->file : nullptr;
}
