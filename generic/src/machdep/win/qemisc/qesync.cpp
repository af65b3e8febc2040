// qesync.cpp: semaphores and events over a mutex and a condition variable.
#include "qesync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

// Builds counting semaphores and manual-reset events from a mutex, a condition variable and plain
// state. Waiters sleep on a condition over that state, so a spurious wakeup sends them back to
// sleep, and a release or set that comes before the wait isn't lost. State changes and their
// notifications happen under the object's own lock.
struct QeSemaphore {
    std::mutex lock;            // guards count
    std::condition_variable up; // signalled when count rises
    int count;                  // counts available
    int max;                    // the ceiling of count
};

struct QeEvent {
    std::mutex lock;            // guards set
    std::condition_variable on; // signalled when set becomes true
    bool set;                   // signalled state
};

QeSemaphore *qeNewSemaphore(int initial, int max) {
    auto *s = new (std::nothrow) QeSemaphore();
    if (!s) return nullptr;
    // The ceiling is settled first because count is clamped against it: initial 5 with max 0 gives
    // max 1 and count 1.
    s->max = max < 1 ? 1 : max;
    s->count = initial < 0 ? 0 : initial > s->max ? s->max : initial;
    return s;
}

void qeDeleteSemaphore(QeSemaphore *s) {
    // No thread may still be waiting on or using the semaphore.
    delete s;
}

void qeSemaphoreWait(QeSemaphore *s) {
    std::unique_lock<std::mutex> hold(s->lock);
    s->up.wait(hold, [s] { return s->count > 0; });
    --s->count;
}

int qeSemaphoreWaitFor(QeSemaphore *s, uint32_t ms) {
    std::unique_lock<std::mutex> hold(s->lock);
    // The count is checked before sleeping, so 0 ms takes an available count or fails at once.
    if (!s->up.wait_for(hold, std::chrono::milliseconds(ms), [s] { return s->count > 0; }))
        return 0;
    --s->count;
    return 1;
}

void qeSemaphoreRelease(QeSemaphore *s) {
    std::lock_guard<std::mutex> hold(s->lock);
    if (s->count < s->max) ++s->count;
    s->up.notify_one();
}

QeEvent *qeNewEvent() {
    // The parentheses zero the members, so set starts false.
    return new (std::nothrow) QeEvent();
}

void qeDeleteEvent(QeEvent *e) {
    delete e;
}

void qeSetEvent(QeEvent *e) {
    std::lock_guard<std::mutex> hold(e->lock);
    e->set = true;
    // Waiters don't consume set, so all of them can go on.
    e->on.notify_all();
}

void qeResetEvent(QeEvent *e) {
    std::lock_guard<std::mutex> hold(e->lock);
    e->set = false;
}

void qeWaitEvent(QeEvent *e) {
    std::unique_lock<std::mutex> hold(e->lock);
    e->on.wait(hold, [e] { return e->set; });
}

int qeWaitEventFor(QeEvent *e, uint32_t ms) {
    std::unique_lock<std::mutex> hold(e->lock);
    return e->on.wait_for(hold, std::chrono::milliseconds(ms), [e] { return e->set; }) ? 1 : 0;
}
