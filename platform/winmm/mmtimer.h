// mmtimer.h: multimedia timers, our stand-in for the platform's periodic
// timer service. Each timer event runs on a thread of its own, which calls
// its callback every period (real time, steady clock) until it is killed.
//
// Killing an event waits for a callback in flight, so that nothing it calls
// runs after its owner was told it stopped (a callback killing its own event
// does not wait for itself). qeTimeKillAll ends every event and joins every
// timer thread, for the engine's shutdown.
#pragma once

#include <cstdint>

typedef void (*LPTIMECALLBACK)(unsigned id, unsigned message, uintptr_t user, uintptr_t reserved1,
                               uintptr_t reserved2);

enum : unsigned { TIME_ONESHOT = 0, TIME_PERIODIC = 1 };
enum : unsigned { TIMERR_NOERROR = 0, TIMERR_NOCANDO = 97 };

// A new event calling callback(id, 0, user, 0, 0) after delay ms, and every
// delay ms with TIME_PERIODIC; the resolution is taken as a hint. The event's
// id (never 0), or 0 when no callback or thread can be had or delay is 0.
unsigned timeSetEvent(unsigned delay, unsigned resolution, LPTIMECALLBACK callback, uintptr_t user,
                      unsigned flags);
// Ends the event, waiting for a callback in flight; TIMERR_NOCANDO for an id
// that names no live event.
unsigned timeKillEvent(unsigned id);
// Ends every event and joins every timer thread.
void qeTimeKillAll();
// The live events.
int qeTimeEventCount();
