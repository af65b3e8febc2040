// tzsoundtimer.cpp: the engine's timers over the multimedia timer.
#include "tzsoundtimer.h"

#include "mmtimer.h"
#include "tzsoundmutex.h"

namespace {
// The user value is the address start() handed over, so the timer must stay alive until stop() has
// killed the event.
void callback(unsigned, unsigned, uintptr_t user, uintptr_t, uintptr_t) {
    reinterpret_cast<TzSoundTimer *>(user)->fire();
}
} // namespace

void TzSoundTimer::start() {
    if (running) return;
    const auto p = static_cast<unsigned>(period);
    timerId = timeSetEvent(p, p / 2, callback, reinterpret_cast<uintptr_t>(this), TIME_PERIODIC);
    running = 1;
}

void TzSoundTimer::stop() {
    if (!running) return;
    timeKillEvent(timerId);
    running = 0;
}

void TzSoundTimer::fire() {
    // A result of 0 means the lock was taken; the early return therefore never reaches the unlock
    // below.
    if (TzSoundMutex::tryLock() != 0) return;
    target->tick();
    TzSoundMutex::unlock();
}
