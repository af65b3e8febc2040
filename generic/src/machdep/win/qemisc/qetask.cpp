// qetask.cpp: the task thread, its queue and the posters. The queue is
// guarded by the thread-list lock.
#include "qetask.h"

#include "fieldqueue.h"
#include "instance.h"
#include "qealloc.h"
#include "qesyncqueue.h"
#include "qethread.h"
#include "world.h"

#include <cstring>

namespace {

// Under the object semaphore, like the wake-up: Java threads read the same
// records holding it.
void defaultFieldSettings(QeInstance *inst) {
    qeLockInstanceObjects(inst);
    if (inst->currentWorld) qeGFprocessSettingNodeFieldNamedWithString(inst->currentWorld);
    qeUnlockInstanceObjects(inst);
}

void defaultSyncQueue(QeInstance *inst) {
    if (inst->currentWorld) qeMFprocessQeSyncQueue(inst->currentWorld);
}

const QeTaskWork defaults = {nullptr, nullptr,          nullptr, nullptr,
                             nullptr, nullptr,          nullptr, defaultFieldSettings,
                             nullptr, defaultSyncQueue, nullptr};
QeTaskWork work = defaults;

void freeRequest(QeTaskRequest *r) {
    while (QeForwardedMessage *m = r->messages) {
        r->messages = m->next;
        qeFree(m);
    }
    qeFree(r->text);
    qeFree(r);
}

QeTaskRequest *newRequest(int kind, int phase) {
    QeTaskRequest *r = qeNew<QeTaskRequest>();
    if (!r) return nullptr;
    r->kind = kind;
    r->phase = phase;
    return r;
}

// The first queued request of kind, or null. Caller holds the lock.
QeTaskRequest *queuedOf(QeInstance *inst, int kind) {
    for (QeTaskRequest *r = inst->taskHead; r; r = r->next)
        if (r->kind == kind) return r;
    return nullptr;
}

// Makes an idle task thread runnable; true when the turn must be passed on.
// Caller holds the lock.
bool wakeTask(QeInstance *inst) {
    QeThread *t = inst->taskThread;
    if (!t || t->state != QE_THREAD_IDLE) return false;
    t->state = QE_THREAD_RUNNABLE;
    return true;
}

// Appends r to the queue. Caller holds the lock.
void append(QeInstance *inst, QeTaskRequest *r) {
    if (inst->taskTail)
        inst->taskTail->next = r;
    else
        inst->taskHead = r;
    inst->taskTail = r;
}

// Queues r (taking it) and wakes the task thread; once: not when a request of
// its kind is queued already. 0, or -1 (r freed).
int post(QeInstance *inst, QeTaskRequest *r, bool once) {
    if (!r) return -1;
    if (!qeIsRegisteredInstance(inst)) {
        freeRequest(r);
        return -1;
    }
    qeLockThreadList();
    if (inst->threadsKilled || (once && queuedOf(inst, r->kind))) {
        qeUnlockThreadList();
        freeRequest(r);
        return -1;
    }
    append(inst, r);
    bool wake = wakeTask(inst);
    qeUnlockThreadList();
    if (wake) qeSchedule();
    return 0;
}

QeTaskRequest *blockRequest(int kind, int phase, const intptr_t *block) {
    QeTaskRequest *r = block ? newRequest(kind, phase) : nullptr;
    if (r) std::memcpy(r->block, block, sizeof r->block);
    return r;
}

// The kind of a forwarded message: its number, and for the socket's message
// its socket event, so that no event is folded into another.
bool sameKind(const QeForwardedMessage *m, unsigned message, intptr_t lparam) {
    if (m->message != message) return false;
    return message != QE_WM_SOCKET || (m->lparam & 0xFFFF) == (lparam & 0xFFFF);
}

// Adds m to r's pending messages, or refreshes the entry of its kind. Caller
// holds the lock; m is taken.
void joinMessage(QeTaskRequest *r, QeForwardedMessage *m) {
    QeForwardedMessage **p = &r->messages;
    for (; *p; p = &(*p)->next) {
        if (!sameKind(*p, m->message, m->lparam)) continue;
        (*p)->window = m->window;
        (*p)->wparam = m->wparam;
        (*p)->lparam = m->lparam;
        qeFree(m);
        return;
    }
    *p = m;
}

// Unlinks the head request. Caller holds the lock.
void unlinkHead(QeInstance *inst) {
    QeTaskRequest *r = inst->taskHead;
    if (!r) return;
    inst->taskHead = r->next;
    if (!inst->taskHead) inst->taskTail = nullptr;
}

// Forwards the request's messages until none is left; the request leaves the
// queue in the same step that finds it empty, so no message joins it too late.
// When other requests wait behind it, the request goes to the back after one
// message: a pass that re-posts itself (a server flooding the world with
// people) would otherwise hold the thread, and the walk steps, wake-ups and
// timers behind it would wait until the flood ends. False when it went back.
bool serveMessages(QeInstance *inst, QeTaskRequest *r) {
    for (bool forwarded = false;; forwarded = true) {
        qeLockThreadList();
        QeForwardedMessage *m = r->messages;
        if (!m) {
            unlinkHead(inst);
            qeUnlockThreadList();
            return true;
        }
        if (forwarded && r->next) {
            unlinkHead(inst);
            r->next = nullptr;
            append(inst, r);
            qeUnlockThreadList();
            return false;
        }
        r->messages = m->next;
        qeUnlockThreadList();
        if (work.sockProc) work.sockProc(m->window, m->message, m->wparam, m->lparam);
        qeFree(m);
    }
}

void runEvent(QeInstance *inst, QeTaskRequest *r) {
    if (r->phase == QE_EVENT_PHASE_WORLD && work.worldEvent) work.worldEvent(inst, r->event);
    if (r->phase == QE_EVENT_PHASE_INPUT && work.inputEvent) work.inputEvent(inst, r->block);
}
void runWakeUp(QeInstance *inst, QeTaskRequest *) {
    if (work.wakeUp) work.wakeUp(inst);
}
void runTouch(QeInstance *inst, QeTaskRequest *r) {
    if (work.touchSensor) work.touchSensor(inst, r->block, r->phase);
}
void runPlane(QeInstance *inst, QeTaskRequest *r) {
    if (work.planeSensor) work.planeSensor(inst, r->block, r->phase);
}
void runSphere(QeInstance *inst, QeTaskRequest *r) {
    if (work.sphereSensor) work.sphereSensor(inst, r->block, r->phase);
}
void runFieldSettings(QeInstance *inst, QeTaskRequest *) {
    work.fieldSettings(inst);
}
void runNavStep(QeInstance *inst, QeTaskRequest *r) {
    if (!work.navStep) return;
    qeLockInstanceObjects(inst);
    work.navStep(inst, r->argument);
    qeUnlockInstanceObjects(inst);
}
void runSyncQueue(QeInstance *inst, QeTaskRequest *) {
    work.syncQueue(inst);
}
void runString(QeInstance *inst, QeTaskRequest *r) {
    if (work.stringRequest) work.stringRequest(inst, r->text);
}

// What each kind runs; kind 2 is served apart, an unknown kind does nothing.
struct KindRunner {
    int kind;                                   // QeTaskKind
    void (*run)(QeInstance *, QeTaskRequest *); // its work
};
const KindRunner runners[] = {
    {QE_TASK_EVENT, runEvent},          {QE_TASK_WAKE_UP, runWakeUp},
    {QE_TASK_TOUCH_SENSOR, runTouch},   {QE_TASK_PLANE_SENSOR, runPlane},
    {QE_TASK_SPHERE_SENSOR, runSphere}, {QE_TASK_FIELD_SETTINGS, runFieldSettings},
    {QE_TASK_NAV_STEP, runNavStep},     {QE_TASK_SYNC_QUEUE, runSyncQueue},
    {QE_TASK_STRING, runString},
};

void serve(QeInstance *inst, QeTaskRequest *r) {
    if (r->kind == QE_TASK_SOCKET) {
        if (!serveMessages(inst, r)) return;
    } else {
        for (const KindRunner &k : runners)
            if (k.kind == r->kind) k.run(inst, r);
        qeLockThreadList();
        unlinkHead(inst);
        qeUnlockThreadList();
    }
    freeRequest(r);
}

} // namespace

void qeSetTaskWork(const QeTaskWork *w) {
    work = defaults;
    if (!w) return;
    if (w->worldEvent) work.worldEvent = w->worldEvent;
    if (w->inputEvent) work.inputEvent = w->inputEvent;
    if (w->wakeUp) work.wakeUp = w->wakeUp;
    if (w->sockProc) work.sockProc = w->sockProc;
    if (w->touchSensor) work.touchSensor = w->touchSensor;
    if (w->planeSensor) work.planeSensor = w->planeSensor;
    if (w->sphereSensor) work.sphereSensor = w->sphereSensor;
    if (w->fieldSettings) work.fieldSettings = w->fieldSettings;
    if (w->navStep) work.navStep = w->navStep;
    if (w->syncQueue) work.syncQueue = w->syncQueue;
    if (w->stringRequest) work.stringRequest = w->stringRequest;
}

QeTaskWork qeTaskWorkInForce() {
    return work;
}

int qeStartTaskThread(QeInstance *inst) {
    if (!inst) return -1;
    qeLockThreadList();
    bool running = inst->taskThread != nullptr;
    qeUnlockThreadList();
    // One task thread serves the queue: a second would idle unseen until the end.
    if (running) return 0;
    return qeCreateThread(qeTaskThreadProc, inst, QE_THREAD_TASK) ? 0 : -1;
}

void qeTaskThreadProc(QeInstance *inst) {
    qeSetThreadPriority(1);
    QeThread *me = qeThreadSelf();
    bool hasTurn = false; // every wait that returns 0 hands the turn over
    for (;;) {
        // Looking at the queue and going idle are one step, so that a post
        // between them cannot find the thread not yet idle and leave it asleep.
        qeLockThreadList();
        QeTaskRequest *r = inst->taskHead;
        if (!r || !hasTurn) {
            if (qeThreadWait(me, r ? QE_THREAD_RUNNABLE : QE_THREAD_IDLE, 1) != 0) break;
            hasTurn = true;
            continue;
        }
        qeUnlockThreadList();
        serve(inst, r);
        if (qeThreadWait(me, QE_THREAD_RUNNABLE, 0) != 0) break;
    }
    qeThreadExit();
}

int qePostEventRequest(const intptr_t *event) {
    QeTaskRequest *r = event ? newRequest(QE_TASK_EVENT, QE_EVENT_PHASE_WORLD) : nullptr;
    if (r) std::memcpy(r->event, event, sizeof r->event);
    return post(qeGetCurrentInstance(), r, false);
}

int qePostInputEventRequest(const intptr_t *block) {
    return post(qeGetCurrentInstance(), blockRequest(QE_TASK_EVENT, QE_EVENT_PHASE_INPUT, block),
                false);
}

int qePostWakeUp(QeInstance *inst) {
    return post(inst, newRequest(QE_TASK_WAKE_UP, 0), true);
}

int qePostSocketMessage(QeInstance *inst, QeHwnd window, unsigned message, uintptr_t wparam,
                        intptr_t lparam) {
    if (!qeIsRegisteredInstance(inst)) return -1;
    QeForwardedMessage *m = qeNew<QeForwardedMessage>();
    QeTaskRequest *r = newRequest(QE_TASK_SOCKET, 0);
    if (!m || !r) {
        qeFree(m);
        if (r) freeRequest(r);
        return -1;
    }
    *m = {nullptr, window, message, wparam, lparam};
    qeLockThreadList();
    if (inst->threadsKilled) {
        qeUnlockThreadList();
        qeFree(m);
        freeRequest(r);
        return -1;
    }
    bool wake = false;
    if (QeTaskRequest *queued = queuedOf(inst, QE_TASK_SOCKET)) {
        joinMessage(queued, m); // queued or running: it forwards this one too
    } else {
        r->messages = m;
        append(inst, r);
        wake = wakeTask(inst);
        r = nullptr;
    }
    qeUnlockThreadList();
    if (r) freeRequest(r);
    if (wake) qeSchedule();
    return 0;
}

int qePostTouchSensorRequest(const intptr_t *block, int phase) {
    return post(qeGetCurrentInstance(), blockRequest(QE_TASK_TOUCH_SENSOR, phase, block), false);
}

int qePostPlaneSensorRequest(const intptr_t *block, int phase) {
    return post(qeGetCurrentInstance(), blockRequest(QE_TASK_PLANE_SENSOR, phase, block), false);
}

int qePostSphereSensorRequest(const intptr_t *block, int phase) {
    return post(qeGetCurrentInstance(), blockRequest(QE_TASK_SPHERE_SENSOR, phase, block), false);
}

int qePostFieldSettings(QeInstance *inst) {
    if (!inst || !inst->currentWorld) return -1;
    qeLockFieldSettingQueue();
    bool waiting = inst->currentWorld->settingQueue != nullptr;
    qeUnlockFieldSettingQueue();
    return waiting ? post(inst, newRequest(QE_TASK_FIELD_SETTINGS, 0), false) : -1;
}

int qePostNavStep(QeInstance *inst, intptr_t argument) {
    QeTaskRequest *r = newRequest(QE_TASK_NAV_STEP, 0);
    if (r) r->argument = argument;
    return post(inst, r, true);
}

int qePostSyncQueue(QeInstance *inst) {
    if (!inst || !inst->currentWorld) return -1;
    QeTaskRequest *r = newRequest(QE_TASK_SYNC_QUEUE, 0);
    if (!r) return -1;
    // Tested and posted under the sync-queue lock: a request made meanwhile is
    // either seen here or finds this post queued.
    qeLockSyncQueue();
    bool waiting = inst->currentWorld->syncQueue != nullptr;
    int posted = waiting ? post(inst, r, true) : -1;
    qeUnlockSyncQueue();
    if (!waiting) freeRequest(r);
    return posted;
}

int qePostStringRequest(QeInstance *inst, const char *text) {
    if (!text) return -1;
    QeTaskRequest *r = newRequest(QE_TASK_STRING, 0);
    if (r && !(r->text = qeStrdup(text))) {
        freeRequest(r);
        return -1;
    }
    return post(inst, r, false);
}

int qeTaskQueueCount(QeInstance *inst, int kind) {
    if (!inst) return 0;
    qeLockThreadList();
    int n = 0;
    for (QeTaskRequest *r = inst->taskHead; r; r = r->next)
        n += kind < 0 || r->kind == kind;
    qeUnlockThreadList();
    return n;
}

void qeFreeTaskRequests(QeInstance *inst) {
    if (!inst) return;
    qeLockThreadList();
    QeTaskRequest *r = inst->taskHead;
    inst->taskHead = inst->taskTail = nullptr;
    qeUnlockThreadList();
    while (r) {
        QeTaskRequest *next = r->next;
        freeRequest(r);
        r = next;
    }
}
