// qesyncqueue.cpp: requests of foreign threads, their processing on the task
// thread, and their release when the world goes.
#include "qesyncqueue.h"

#include "instance.h"
#include "message.h"
#include "qeassert.h"
#include "qealloc.h"
#include "qelist.h"
#include "qesync.h"
#include "qethread.h"
#include "world.h"
#include "worldsvc.h"

#include <mutex>
#include <pthread.h>

namespace {

std::mutex syncLock; // the sync-queue lock
int waiters = 0;     // requesters now waiting, under the lock

void *noFetch(const char *, void *, QeWorld *) {
    return nullptr;
}
const char *noLocalFile(void *) {
    return nullptr;
}
void *noNodes(QeWorld *, const char *, void *) {
    return nullptr;
}

const QeSyncQueueServices defaults = {noFetch, noLocalFile, noNodes};
QeSyncQueueServices services = defaults;

// Runs one request into its status and result.
void run(QeSyncQueue *r) {
    if (!r) {
        qeLogWarning("%s : pSyncQueue is NULL.", "qeMFdispatchProcessQeSyncQueue");
        return;
    }
    r->status = -1;
    if (r->kind == QE_SYNC_GET_LOCAL_FILE) {
        void *entry =
            services.loadFileWithWorld(static_cast<const char *>(r->args[1]), r->args[0], r->world);
        const char *file = entry ? services.localFileOf(entry) : nullptr;
        // The entry's name lives in the instance: the requester gets its own copy.
        r->localFile = file ? qeStrdup(file) : nullptr;
        r->status = r->localFile ? 0 : -1;
    } else if (r->kind == QE_SYNC_CREATE_NODES) {
        r->nodes =
            services.createVrmlFromUrl(r->world, static_cast<const char *>(r->args[2]), r->args[0]);
        r->status = 0;
    } else {
        qeLogWarning("%s : invalid request type.", "qeMFdispatchProcessQeSyncQueue");
    }
}

// Queues r on its world and waits for it; 0 when it was served or dropped, -1
// when it could not be queued.
int requestQeSyncQueue(QeSyncQueue *r) {
    {
        std::lock_guard<std::mutex> hold(syncLock);
        ++waiters;
    }
    int result = 0;
    r->event = qeNewEvent();
    if (!r->event) {
        qeLogWarning("%s : can not create event.", "requestQeSyncQueue");
        result = -1;
    } else {
        std::lock_guard<std::mutex> hold(syncLock);
        // A world on its way out serves nothing more: waiting would be forever.
        if (r->world->syncQueueClosed || !qeAppendSlist(&r->world->syncQueue, r)) {
            qeLogWarning("%s : can not put queue.", "requestQeSyncQueue");
            result = -1;
        }
    }
    if (result == 0) qeWaitEvent(r->event);
    std::lock_guard<std::mutex> hold(syncLock);
    --waiters;
    return result;
}

// Builds, queues and waits for a request; the finished request, or null when
// it failed (the failure then logged naming function).
QeSyncQueue *request(int kind, void *argument, const char *name, QeWorld *world,
                     const char *function) {
    if (!world) return nullptr;
    QeSyncQueue *r = qeMFnewQeSyncQueue();
    if (!r) {
        qeLogWarning("%s : can not allocate memory.", function);
        return nullptr;
    }
    r->kind = kind;
    r->world = world;
    r->args[0] = argument;
    r->args[kind == QE_SYNC_GET_LOCAL_FILE ? 1 : 2] = const_cast<char *>(name);
    if (requestQeSyncQueue(r) != 0) {
        qeLogWarning("%s : can not request sync queue.", function);
        qeMFdeleteQeSyncQueue(r);
        return nullptr;
    }
    return r;
}

} // namespace

void qeSetSyncQueueServices(const QeSyncQueueServices *s) {
    services = defaults;
    if (!s) return;
    if (s->loadFileWithWorld) services.loadFileWithWorld = s->loadFileWithWorld;
    if (s->localFileOf) services.localFileOf = s->localFileOf;
    if (s->createVrmlFromUrl) services.createVrmlFromUrl = s->createVrmlFromUrl;
}

const QeSyncQueueServices &qeSyncQueueServices() {
    return services;
}

void qeCreateQueueLocks() {
    {
        std::lock_guard<std::mutex> hold(syncLock);
        waiters = 0;
    }
    // From now on a world's teardown wakes its requesters instead of leaving
    // them waiting for a world that is gone.
    QeWorldServices world{};
    world.removeAllSyncQueue = qeMFremoveAllQeSyncQueue;
    qeSetWorldServices(&world);
}

void qeDeleteQueueLocks() {}

void qeLockSyncQueue() {
    syncLock.lock();
}

void qeUnlockSyncQueue() {
    syncLock.unlock();
}

QeSyncQueue *qeMFnewQeSyncQueue() {
    QeSyncQueue *r = qeNew<QeSyncQueue>();
    if (!r) qeLogWarning("%s : can not allocate memory.", "qeMFnewQeSyncQueue");
    return r;
}

void qeMFdeleteQeSyncQueue(QeSyncQueue *r) {
    if (!r) return;
    if (r->event) qeDeleteEvent(r->event);
    qeFree(r->localFile);
    *r = {};
    qeFree(r);
}

char *qeMFrequestQeSyncQueueGetLocalFile(const char *url, void *argument, QeWorld *world) {
    QeSyncQueue *r =
        request(QE_SYNC_GET_LOCAL_FILE, argument, url, world, "qeMFrequestQeSyncQueueGetLocalFile");
    if (!r) return nullptr;
    char *file = r->status == 0 ? r->localFile : nullptr;
    if (file) r->localFile = nullptr;
    qeMFdeleteQeSyncQueue(r);
    return file;
}

void *qeMFrequestQeSyncQueueCreateMfNodeFromFile(const char *file, void *argument, QeWorld *world) {
    QeSyncQueue *r = request(QE_SYNC_CREATE_NODES, argument, file, world,
                             "qeMFrequestQeSyncQueueCreateMfNodeFromFile");
    if (!r) return nullptr;
    void *nodes = r->status == 0 ? r->nodes : nullptr;
    qeMFdeleteQeSyncQueue(r);
    return nodes;
}

int qeMFprocessQeSyncQueue(QeWorld *world) {
    if (!world) return -1;
    for (;;) {
        QeSyncQueue *r = nullptr;
        {
            std::lock_guard<std::mutex> hold(syncLock);
            slist *first = world->syncQueue;
            if (!first) return 0;
            r = static_cast<QeSyncQueue *>(first->data);
            qeRemoveSlist(&world->syncQueue, &first);
        }
        run(r);
        bool failed = r->status != 0;
        // The requester frees the request once woken: nothing touches it after.
        qeSetEvent(r->event);
        if (failed) return -1;
    }
}

int qeMFremoveAllQeSyncQueue(QeWorld *world) {
    QE_ASSERT(world != nullptr);
    std::lock_guard<std::mutex> hold(syncLock);
    world->syncQueueClosed = 1;
    while (slist *first = world->syncQueue) {
        auto *r = static_cast<QeSyncQueue *>(first->data);
        qeRemoveSlist(&world->syncQueue, &first);
        r->status = -1;
        qeSetEvent(r->event);
    }
    return 0;
}

int qeSyncQueueWaiterCount() {
    std::lock_guard<std::mutex> hold(syncLock);
    return waiters;
}

void qeWFsetMainThread(QeInstance *inst) {
    if (!inst) return;
    inst->mainThreadHandle = uintptr_t(pthread_self());
    inst->mainThreadId = qeCurrentThreadId();
}

int qeWFisMainThread(QeWorld *world) {
    QeInstance *inst = world ? world->instance : nullptr;
    if (!inst) {
        qeLogMessage("qeWFisMainThread : no QeInstance pointer.");
        return 0;
    }
    return qeThreadIsInstanceThread(inst, qeCurrentThreadId());
}
