// tzsoundmutex.h: the sound engine's one lock. The sound interface takes it
// around every operation on a source, the sources' destructors take it
// themselves, and the engine's timer ticks only try it (tryLock) and skip a
// tick while it is busy, so a tick never waits behind the interface.
#pragma once

class TzSoundMutex {
  public:
    // Waits without a time-out. The waiter is counted before the wait, so a
    // tryLock gives up while another thread is only waiting.
    static void lock();
    // 0 when the lock was taken; 1 (busy) at once while it is held or
    // awaited, or after waiting 100 ms in vain.
    static int tryLock();
    static void unlock();
    // 1 while held or awaited.
    static int isHeld();
};

// Holds the engine lock for a scope.
struct TzSoundLock {
    TzSoundLock() { TzSoundMutex::lock(); }
    ~TzSoundLock() { TzSoundMutex::unlock(); }
    TzSoundLock(const TzSoundLock &) = delete;
    TzSoundLock &operator=(const TzSoundLock &) = delete;
};
