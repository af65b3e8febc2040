// tzsoundmutex.cpp: the engine lock, a semaphore of one so that any thread may
// give it back.
#include "tzsoundmutex.h"

#include <atomic>
#include <chrono>
#include <semaphore>

namespace {

enum { TRY_WAIT_MS = 100 }; // how long a tick waits for the lock

std::binary_semaphore &semaphore() {
    static std::binary_semaphore sem{1}; // made on first use
    return sem;
}
std::atomic<int> held{0}; // set while the lock is held or awaited

} // namespace

void TzSoundMutex::lock() {
    held = 1;
    semaphore().acquire();
}

int TzSoundMutex::tryLock() {
    if (held) return 1;
    if (!semaphore().try_acquire_for(std::chrono::milliseconds(TRY_WAIT_MS))) return 1;
    held = 1;
    return 0;
}

void TzSoundMutex::unlock() {
    semaphore().release();
    held = 0;
}

int TzSoundMutex::isHeld() {
    return held;
}
