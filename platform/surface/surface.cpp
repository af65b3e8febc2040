// surface.cpp: timers of the offscreen surface.
#include "surface.h"

#include <cstring>

// Keeps periodic timers in a fixed table inside the record, searched by id, where id 0 means a
// free slot. Init has to come first, since its zeros are what mark the slots free. A run stores
// the host's time and then makes the due calls; setting a timer counts its first period from that
// stored time.
void qeSurfaceInit(QeSurface *s, uint32_t width, uint32_t height) {
    if (!s) return;
    std::memset(s, 0, sizeof *s);
    s->width = width;
    s->height = height;
}

namespace {

QeSurfaceTimer *findTimer(QeSurface *s, unsigned id) {
    for (QeSurfaceTimer &t : s->timers)
        if (t.id == id) return &t;
    return nullptr;
}

} // namespace

int qeSurfaceSetTimer(QeSurface *s, unsigned id, unsigned periodMs, QeSurfaceTimerProc proc,
                      void *data) {
    if (!s || !proc || id == 0 || periodMs == 0) return -1;
    QeSurfaceTimer *t = findTimer(s, id);
    // Only an id not yet set takes a free slot, so ids stay unique.
    if (!t) t = findTimer(s, 0);
    if (!t) return -1;
    *t = {id, periodMs, s->nowMs + periodMs, proc, data};
    return 0;
}

int qeSurfaceKillTimer(QeSurface *s, unsigned id) {
    if (!s || id == 0) return -1;
    QeSurfaceTimer *t = findTimer(s, id);
    if (!t) return -1;
    *t = {};
    return 0;
}

int qeSurfaceRunTimers(QeSurface *s, uint64_t nowMs) {
    if (!s) return 0;
    s->nowMs = nowMs;
    int calls = 0;
    for (QeSurfaceTimer &t : s->timers) {
        if (t.id == 0 || t.dueMs > nowMs) continue;
        // Re-arm before the call: the call may kill or re-set this very timer.
        t.dueMs = nowMs + t.periodMs;
        QeSurfaceTimerProc proc = t.proc;
        void *data = t.data;
        proc(data);
        ++calls;
    }
    return calls;
}
