// qesync.h: the synchronisation objects of the scheduler and the sync queue:
// counting semaphores with a ceiling and timed waits, and manual-reset events.
// Either side of a semaphore may be another thread: the turn of a worker is
// released by whichever thread passes it on.
#pragma once

#include <cstdint>

struct QeSemaphore;
struct QeEvent;

// A semaphore of count initial that never counts above max; null without memory.
QeSemaphore *qeNewSemaphore(int initial, int max);
void qeDeleteSemaphore(QeSemaphore *s);
// Takes one count, waiting as long as it takes.
void qeSemaphoreWait(QeSemaphore *s);
// Takes one count within ms milliseconds: 1, or 0 when the time ran out.
int qeSemaphoreWaitFor(QeSemaphore *s, uint32_t ms);
// Gives one count back (a count already at the ceiling stays there).
void qeSemaphoreRelease(QeSemaphore *s);

// A manual-reset event, not signalled; null without memory.
QeEvent *qeNewEvent();
void qeDeleteEvent(QeEvent *e);
// Signals the event: every waiter, present and future, goes on until a reset.
void qeSetEvent(QeEvent *e);
void qeResetEvent(QeEvent *e);
// Waits until the event is signalled.
void qeWaitEvent(QeEvent *e);
// Waits at most ms milliseconds: 1 when signalled, 0 when the time ran out.
int qeWaitEventFor(QeEvent *e, uint32_t ms);
