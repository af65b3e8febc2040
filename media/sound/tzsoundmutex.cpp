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
// Threads holding the lock or waiting for it. A count rather than a flag, so
// that one thread's unlock does not clear it while another still waits.
std::atomic<int> held{0};

} // namespace

void TzSoundMutex::lock() {
    ++held;
    semaphore().acquire();
}

int TzSoundMutex::tryLock() {
    if (held) return 1;
    ++held;
    if (!semaphore().try_acquire_for(std::chrono::milliseconds(TRY_WAIT_MS))) {
        --held;
        return 1;
    }
    return 0;
}

void TzSoundMutex::unlock() {
    semaphore().release();
    --held; // after the release: a tick rather skips once than waits
}

int TzSoundMutex::isHeld() {
    return held > 0 ? 1 : 0;
}
