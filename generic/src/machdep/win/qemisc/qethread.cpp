// qethread.cpp: the scheduler's records, the turn, the waits, the instances
// and the locks.
//
// Lock order: the sync-queue lock may be taken before the thread-list lock;
// the instance-list lock is taken alone. No lock is held across a wait.
#include "qethread.h"

#include "instance.h"
#include "jfnative.h"
#include "jfthread.h"
#include "message.h"
#include "qealloc.h"
#include "qeclock.h"
#include "qesync.h"
#include "qesyncqueue.h"
#include "qetask.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace {

std::mutex listLock;                    // the thread-list lock
std::condition_variable_any listShrunk; // a record left the list
QeThread *threads = nullptr;            // worker records, newest first
QeThread *runner = nullptr;             // the record holding the turn, or null
QeThread *browserRecord = nullptr;      // the browser thread's record
thread_local QeThread *self = nullptr;  // the calling worker's record

std::mutex instancesLock;        // the registered instances and their count
QeInstance *instances = nullptr; // newest first, through QeInstance::next
int instanceCount = 0;
std::atomic<QeInstance *> selected{nullptr}; // the browser thread's current instance

// The four program-wide locks: binary semaphores, released by any thread.
QeSemaphore *renderLock = nullptr;
std::atomic<int> renderHolder{0}; // the thread that took the render lock, 0 when free
QeSemaphore *logWindowLock = nullptr;

bool isChoosable(const QeThread *t) {
    return t->state == QE_THREAD_RUNNABLE || t->state == QE_THREAD_KILLED;
}

// The next record to run after from (from the head when from is not listed),
// wrapping round up to and including from. Caller holds the list lock.
QeThread *nextRunnable(QeThread *from) {
    bool listed = false;
    for (QeThread *t = threads; t; t = t->next)
        listed = listed || t == from;
    QeThread *start = listed ? from->next : threads;
    for (QeThread *t = start; t; t = t->next)
        if (isChoosable(t)) return t;
    for (QeThread *t = threads; t && listed; t = t->next) {
        if (isChoosable(t)) return t;
        if (t == from) break;
    }
    return nullptr;
}

void unlink(QeThread *record) {
    for (QeThread **p = &threads; *p; p = &(*p)->next) {
        if (*p != record) continue;
        *p = record->next;
        return;
    }
}

void freeRecord(QeThread *t) {
    if (!t) return;
    qeDeleteSemaphore(t->semaphore);
    qeFree(t->awaited);
    qeFree(t);
}

QeThread *newRecord(int kind, QeInstance *inst, int state) {
    QeThread *t = qeNew<QeThread>();
    if (!t) return nullptr;
    t->semaphore = qeNewSemaphore(0, 1);
    if (!t->semaphore) {
        qeFree(t);
        return nullptr;
    }
    t->kind = kind;
    t->instance = inst;
    t->state = state;
    return t;
}

// The life of every worker: find its record, wait for the first turn when it
// has no wait of its own first, run, and leave the list.
void threadMain(QeInstance *inst) {
    int me = qeCurrentThreadId();
    {
        std::lock_guard<std::mutex> hold(listLock);
        for (QeThread *t = threads; t && !self; t = t->next)
            if (t->nativeId == me) self = t;
    }
    if (!self) return;
    QeThread *record = self;
    if (record->kind == QE_THREAD_PLAIN && qeThreadWait(record, QE_THREAD_RUNNABLE, 0) != 0)
        return qeThreadExit();
    // A standard container that finds no memory throws: the worker's work is
    // over, as with any out-of-memory failure, and the program goes on.
    try {
        record->function(inst);
    } catch (const std::bad_alloc &) {
        qeLogMessage("%s : out of memory (-5); the worker thread ends.", "qeCreateThread()");
    }
    if (self) qeThreadExit();
}

int recordsOf(const QeInstance *inst) {
    int n = 0;
    for (QeThread *t = threads; t; t = t->next)
        n += t->instance == inst;
    return n;
}

bool isRegistered(const QeInstance *inst) {
    for (QeInstance *i = instances; i; i = i->next)
        if (i == inst) return true;
    return false;
}

void lockOf(QeSemaphore *s) {
    if (s) qeSemaphoreWait(s);
}

void unlockOf(QeSemaphore *s) {
    if (s) qeSemaphoreRelease(s);
}

// True when t waits for the file of url and has not had it. Caller holds the lock.
bool expects(const QeThread *t, const char *url) {
    return t->state == QE_THREAD_WAIT_FILE && !t->delivered && t->awaited && url &&
           qeStreq(t->awaited, url);
}

} // namespace

void qeThreadGlobalInit() {
    if (!renderLock) renderLock = qeNewSemaphore(1, 1);
    if (!logWindowLock) logWindowLock = qeNewSemaphore(1, 1);
    qeInitBrowserThread();
    // Java's field natives tell the world's own threads from foreign ones,
    // and hold the objects while a foreign one reads.
    const QeJFThreadServices java = {qeWFisMainThread, qeLockInstanceObjects,
                                     qeUnlockInstanceObjects};
    qeJFsetThreadServices(&java);
}

void qeThreadGlobalTerm() {
    qeJFsetThreadServices(nullptr);
    qeJFreapThreads();
    qeTermBrowserThread();
    qeDeleteSemaphore(renderLock);
    qeDeleteSemaphore(logWindowLock);
    renderLock = logWindowLock = nullptr;
}

void qeLockRender() {
    lockOf(renderLock);
    renderHolder = qeCurrentThreadId();
}
void qeUnlockRender() {
    renderHolder = 0;
    unlockOf(renderLock);
}
int qeHoldsRenderLock() {
    return renderLock && renderHolder == qeCurrentThreadId() ? 1 : 0;
}
void qeLockThreadList() {
    listLock.lock();
}
void qeUnlockThreadList() {
    listLock.unlock();
}
void qeLockLogWindow() {
    lockOf(logWindowLock);
}
void qeUnlockLogWindow() {
    unlockOf(logWindowLock);
}

// The instance whose objects the calling thread holds: code that changes
// objects from any thread asks before it locks, since the semaphore is not
// recursive.
thread_local const QeInstance *objectsHeld = nullptr;

void qeLockInstanceObjects(QeInstance *inst) {
    if (!inst) return;
    lockOf(inst->objectSemaphore);
    objectsHeld = inst;
}

int qeTryLockInstanceObjects(QeInstance *inst) {
    if (!inst || !inst->objectSemaphore) return 0;
    const int taken = qeSemaphoreWaitFor(inst->objectSemaphore, QE_OBJECT_TRY_MS);
    if (taken == 1) objectsHeld = inst;
    return taken;
}

void qeUnlockInstanceObjects(QeInstance *inst) {
    if (!inst) return;
    if (objectsHeld == inst) objectsHeld = nullptr;
    unlockOf(inst->objectSemaphore);
}

int qeHoldsInstanceObjects(const QeInstance *inst) {
    return inst && objectsHeld == inst ? 1 : 0;
}

int qeRegisterInstance(QeInstance *inst) {
    if (!inst) return -1;
    std::lock_guard<std::mutex> hold(instancesLock);
    if (isRegistered(inst)) return -1;
    if (!inst->objectSemaphore) inst->objectSemaphore = qeNewSemaphore(1, 1);
    if (!inst->objectSemaphore) return -1;
    inst->threadsKilled = 0;
    inst->next = instances;
    instances = inst;
    ++instanceCount;
    return 0;
}

int qeUnregisterInstance(QeInstance *inst) {
    std::lock_guard<std::mutex> hold(instancesLock);
    for (QeInstance **p = &instances; *p; p = &(*p)->next) {
        if (*p != inst) continue;
        *p = inst->next;
        inst->next = nullptr;
        --instanceCount;
        qeDeleteSemaphore(inst->objectSemaphore);
        inst->objectSemaphore = nullptr;
        return 0;
    }
    return -1;
}

int qeIsRegisteredInstance(const QeInstance *inst) {
    std::lock_guard<std::mutex> hold(instancesLock);
    return inst && isRegistered(inst) ? 1 : 0;
}

int qeInstanceCount() {
    std::lock_guard<std::mutex> hold(instancesLock);
    return instanceCount;
}

QeInstance *qeNextInstance(QeInstance *inst) {
    std::lock_guard<std::mutex> hold(instancesLock);
    if (!inst) return instances;
    return isRegistered(inst) ? inst->next : nullptr;
}

void qeThreadSelectInstance(QeInstance *inst) {
    selected.store(inst);
}

QeInstance *qeThreadCurrentInstance() {
    return self ? self->instance : selected.load();
}

int qeGetInstanceThreadId(QeInstance *inst, int which) {
    if (!qeIsRegisteredInstance(inst)) return 0;
    std::lock_guard<std::mutex> hold(listLock);
    QeThread *t = which == 1 ? inst->loaderThread : which == 2 ? inst->taskThread : nullptr;
    return t ? t->nativeId : 0;
}

int qeThreadIsInstanceThread(QeInstance *inst, int threadId) {
    if (!qeIsRegisteredInstance(inst)) return 0;
    std::lock_guard<std::mutex> hold(listLock);
    if (browserRecord && browserRecord->nativeId == threadId) return 1;
    if (inst->mainThreadId && inst->mainThreadId == threadId) return 1;
    for (QeThread *t : {inst->loaderThread, inst->taskThread})
        if (t && t->nativeId == threadId) return 1;
    return 0;
}

int qeCurrentThreadId() {
    thread_local const int id = static_cast<int>(syscall(SYS_gettid));
    return id;
}

QeThread *qeCreateThread(void (*function)(QeInstance *), QeInstance *inst, int kind) {
    if (!function || !inst) return nullptr;
    // Every worker starts outside the turn: no post and no other loader can
    // make it runnable before its own first wait says what it waits for.
    QeThread *t = newRecord(kind, inst, QE_THREAD_STARTING);
    if (!t) return nullptr;
    t->function = function;
    {
        std::lock_guard<std::mutex> hold(listLock);
        if (inst->threadsKilled) {
            freeRecord(t);
            return nullptr;
        }
        t->next = threads;
        threads = t;
    }
    // The bridge waits for the new thread: no lock is held meanwhile. The record
    // is in no state that takes the turn until its thread waits, or is killed.
    int id = 0;
    QeJFThread *java = qeJFcreateThread(threadMain, inst, &id, kind);
    {
        std::lock_guard<std::mutex> hold(listLock);
        if (!java) {
            if (runner == t) runner = nullptr;
            unlink(t);
            freeRecord(t);
            listShrunk.notify_all();
            return nullptr;
        }
        t->javaThread = java;
        t->nativeId = id;
        // Stored before the thread runs: it clears the field itself when it ends.
        if (kind == QE_THREAD_LOADER) inst->loaderThread = t;
        if (kind == QE_THREAD_TASK) inst->taskThread = t;
    }
    qeJFresumeThread(java);
    return t;
}

void qeInitBrowserThread() {
    if (browserRecord) return;
    browserRecord = newRecord(QE_THREAD_PLAIN, nullptr, QE_THREAD_RUNNABLE);
    if (browserRecord) browserRecord->nativeId = qeCurrentThreadId();
}

void qeTermBrowserThread() {
    freeRecord(browserRecord);
    browserRecord = nullptr;
}

void qeThreadExit() {
    QeThread *record = self;
    if (!record) return;
    {
        std::lock_guard<std::mutex> hold(listLock);
        if (runner == record) runner = nullptr;
        unlink(record);
        QeInstance *inst = record->instance;
        if (inst && inst->loaderThread == record) inst->loaderThread = nullptr;
        if (inst && inst->taskThread == record) inst->taskThread = nullptr;
        listShrunk.notify_all();
    }
    self = nullptr;
    freeRecord(record);
    qeSchedule();
}

int qeKillInstanceThreads(QeInstance *inst) {
    if (!inst) return 0;
    bool any = false;
    {
        std::lock_guard<std::mutex> hold(listLock);
        inst->threadsKilled = 1;
        for (QeThread *t = threads; t; t = t->next) {
            if (t->instance != inst) continue;
            t->state = QE_THREAD_KILLED;
            any = true;
        }
    }
    if (any) qeSchedule();
    // First every record of the instance leaves the list (one being made
    // meanwhile included), then the bridge joins the threads.
    uint64_t start = qeClockMs();
    bool gone = false;
    {
        std::unique_lock<std::mutex> hold(listLock);
        while (!(gone = recordsOf(inst) == 0) && qeClockMs() - start < QE_THREAD_JOIN_TIMEOUT_MS)
            listShrunk.wait_for(hold, std::chrono::milliseconds(10));
    }
    uint64_t spent = qeClockMs() - start;
    uint32_t left = spent < QE_THREAD_JOIN_TIMEOUT_MS
                        ? static_cast<uint32_t>(QE_THREAD_JOIN_TIMEOUT_MS - spent)
                        : 0;
    if (!gone || qeJFwaitThreadsOf(inst, left) != 0) {
        qeLogMessage("%s : the threads of the instance did not end within %d ms.",
                     "qeKillInstanceThreads()", QE_THREAD_JOIN_TIMEOUT_MS);
        return -1;
    }
    qeFreeTaskRequests(inst);
    std::lock_guard<std::mutex> hold(listLock);
    inst->loaderThread = nullptr;
    inst->taskThread = nullptr;
    return 0;
}

void qeSchedule() {
    std::lock_guard<std::mutex> hold(listLock);
    if (runner) return;
    QeThread *next = nextRunnable(self);
    if (!next) return;
    runner = next;
    qeSemaphoreRelease(next->semaphore);
}

int qeThreadWait(QeThread *record, int newState, int lockHeld) {
    if (!record) return -1;
    if (!lockHeld) listLock.lock();
    if (record->state == QE_THREAD_KILLED) {
        listLock.unlock();
        return -1;
    }
    record->state = newState;
    if (runner == record) runner = nullptr;
    listLock.unlock();
    qeSchedule();
    qeSemaphoreWait(record->semaphore);
    std::lock_guard<std::mutex> hold(listLock);
    return record->state == QE_THREAD_KILLED ? -1 : 0;
}

int qeThreadWaitExclusive() {
    QeThread *record = self;
    if (!record) return -1;
    listLock.lock();
    bool taken = false;
    for (QeThread *t = threads; t; t = t->next)
        taken =
            taken || (t != record && t->kind == QE_THREAD_LOADER &&
                      t->state != QE_THREAD_WAIT_EXCLUSIVE && t->state != QE_THREAD_DONE_EXCLUSIVE);
    return qeThreadWait(record, taken ? QE_THREAD_WAIT_EXCLUSIVE : QE_THREAD_RUNNABLE, 1);
}

namespace {

// Makes the first other waiting loader runnable. Caller holds the list lock.
void wakeOneLoader(const QeThread *caller) {
    for (QeThread *t = threads; t; t = t->next) {
        if (t == caller || t->kind != QE_THREAD_LOADER || t->state != QE_THREAD_WAIT_EXCLUSIVE)
            continue;
        t->state = QE_THREAD_RUNNABLE;
        return;
    }
}

} // namespace

void qeThreadDoneExclusive(int markDone) {
    std::lock_guard<std::mutex> hold(listLock);
    if (markDone && self && self->state != QE_THREAD_KILLED) self->state = QE_THREAD_DONE_EXCLUSIVE;
    wakeOneLoader(self);
}

int qeThreadBeginExclusive(int *oldKind, int *oldState) {
    QeThread *record = self;
    if (!record || !oldKind || !oldState) return -1;
    {
        std::lock_guard<std::mutex> hold(listLock);
        *oldKind = record->kind;
        *oldState = record->state;
        if (record->state == QE_THREAD_KILLED) return -1;
        if (record->kind == QE_THREAD_LOADER && record->state == QE_THREAD_RUNNABLE) return 0;
        record->state = QE_THREAD_WAIT_EXCLUSIVE;
        record->kind = QE_THREAD_LOADER;
    }
    int r = qeThreadWaitExclusive();
    if (r != 0) {
        std::lock_guard<std::mutex> hold(listLock);
        record->kind = *oldKind;
    }
    return r;
}

void qeThreadEndExclusive(int oldKind, int oldState) {
    QeThread *record = self;
    if (!record) return;
    std::lock_guard<std::mutex> hold(listLock);
    if (oldKind != QE_THREAD_LOADER) wakeOneLoader(record);
    record->kind = oldKind;
    if (record->state != QE_THREAD_KILLED) record->state = oldState;
}

int qeThreadBeginReadExclusive(int *oldKind, int *oldState) {
    if (!self) {
        *oldKind = -1;
        *oldState = -1;
        return 0;
    }
    return qeThreadBeginExclusive(oldKind, oldState);
}

void qeThreadEndReadExclusive(int oldKind, int oldState) {
    if (oldKind != -1) qeThreadEndExclusive(oldKind, oldState);
}

int qeThreadExpectUrlFile(const char *url) {
    QeThread *record = self;
    if (!record || !url) return -1;
    char *copy = qeStrdup(url);
    if (!copy) return -1;
    std::lock_guard<std::mutex> hold(listLock);
    if (record->state == QE_THREAD_KILLED) {
        qeFree(copy);
        return -1;
    }
    qeFree(record->awaited);
    record->awaited = copy;
    record->delivered = 0;
    record->state = QE_THREAD_WAIT_FILE;
    return 0;
}

char *qeThreadWaitUrlFile(const char *url) {
    QeThread *record = self;
    if (!record || !url) return nullptr;
    listLock.lock();
    bool expected = record->delivered || (record->state == QE_THREAD_WAIT_FILE && record->awaited &&
                                          qeStreq(record->awaited, url));
    if (!expected) {
        listLock.unlock();
        if (qeThreadExpectUrlFile(url) != 0) return nullptr;
        listLock.lock();
    }
    int r = 0;
    if (!record->delivered) {
        r = qeThreadWait(record, QE_THREAD_WAIT_FILE, 1);
        listLock.lock();
    }
    char *file = r == 0 && record->delivered ? record->awaited : nullptr;
    if (!file) qeFree(record->awaited);
    record->awaited = nullptr;
    record->delivered = 0;
    if (record->state == QE_THREAD_WAIT_FILE) record->state = QE_THREAD_RUNNABLE;
    listLock.unlock();
    return file;
}

void qeThreadForgetUrlFile() {
    QeThread *record = self;
    if (!record) return;
    std::lock_guard<std::mutex> hold(listLock);
    qeFree(record->awaited);
    record->awaited = nullptr;
    record->delivered = 0;
    if (record->state == QE_THREAD_WAIT_FILE) record->state = QE_THREAD_RUNNABLE;
}

int qeThreadPostUrlFile(const char *url, const char *file) {
    if (!url) return -1;
    char *copy = file ? qeStrdup(file) : nullptr;
    {
        std::lock_guard<std::mutex> hold(listLock);
        QeThread *found = nullptr;
        for (QeThread *t = threads; t && !found; t = t->next)
            if (expects(t, url)) found = t;
        if (!found) {
            qeFree(copy);
            return -1;
        }
        qeFree(found->awaited);
        found->awaited = copy;
        found->delivered = 1;
        found->state = QE_THREAD_RUNNABLE;
    }
    qeSchedule();
    return 0;
}

QeThread *qeThreadSelf() {
    return self;
}

int qeThreadKind() {
    if (!self) return 0;
    std::lock_guard<std::mutex> hold(listLock);
    return self->kind;
}

int qeThreadStateOf(const QeThread *record) {
    std::lock_guard<std::mutex> hold(listLock);
    return record ? record->state : -1;
}

int qeThreadCount() {
    std::lock_guard<std::mutex> hold(listLock);
    int n = 0;
    for (QeThread *t = threads; t; t = t->next)
        ++n;
    return n;
}

void qeSetThreadPriority(int level) {
    setpriority(PRIO_PROCESS, static_cast<id_t>(qeCurrentThreadId()), level < 1 ? 5 : -5);
}
