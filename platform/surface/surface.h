// surface.h: the offscreen surface that stands for a browser window until the
// window layer exists: a size and the window's timers.
//
// The host owns the record and passes its address as the window handle of the
// plug-in interface; the plug-in sets and kills timers on it as it would on a
// window, and the host's event loop runs the timers that are due. Host and
// plug-in each link their own copy of this code, so every piece of state lives
// in the record itself.
#pragma once

#include <cstdint>

typedef void (*QeSurfaceTimerProc)(void *data);

// One timer of a surface; a zero id marks a free slot.
struct QeSurfaceTimer {
    unsigned id;             // the timer's id, unique on its surface
    unsigned periodMs;       // time between two calls
    uint64_t dueMs;          // host time of the next call
    QeSurfaceTimerProc proc; // what runs
    void *data;              // its argument
};

enum { QE_SURFACE_TIMERS = 8 }; // timers a surface can hold

struct QeSurface {
    uint32_t width;                           // pixels
    uint32_t height;                          // pixels
    uint64_t nowMs;                           // host time of the last timer run
    QeSurfaceTimer timers[QE_SURFACE_TIMERS]; // the timers set on it
};

// A surface of that size without timers, its time at 0.
void qeSurfaceInit(QeSurface *s, uint32_t width, uint32_t height);
// Sets (or re-sets) timer id to call proc(data) every periodMs from now; 0, or -1
// for a null surface or proc, an id of 0, a period of 0 or no free slot.
int qeSurfaceSetTimer(QeSurface *s, unsigned id, unsigned periodMs, QeSurfaceTimerProc proc,
                      void *data);
// Removes timer id; 0, or -1 when it isn't set.
int qeSurfaceKillTimer(QeSurface *s, unsigned id);
// Advances the surface's time to nowMs and calls each timer that is due, once per
// run (a late timer does not catch up); timers may be set and killed by the calls.
// Returns the number of calls.
int qeSurfaceRunTimers(QeSurface *s, uint64_t nowMs);
