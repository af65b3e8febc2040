// tzsoundtimer.h: the engine's periodic ticks. A timer calls the tick of one
// target, a process-wide list (file buffers, output devices, MOD songs), on a
// multimedia timer (mmtimer.h) every period while it runs. The tick runs only
// when it can have the engine lock at once or within 100 ms; a busy lock skips
// the period, so a tick never queues behind the interface.
//
// Stopping a timer waits for a tick in flight (see timeKillEvent); the lists
// own their timers and live as long as the process.
#pragma once

#include "tzalloc.h"

// What a timer ticks.
class TzSoundListElement : public TzHeapObject {
  public:
    virtual ~TzSoundListElement() = default;
    virtual void tick() = 0; // runs under the engine lock
};

class TzSoundTimer : public TzHeapObject {
  public:
    TzSoundTimer(TzSoundListElement *target, int periodMs) : target(target), period(periodMs) {}
    TzSoundTimer(const TzSoundTimer &) = delete;
    TzSoundTimer &operator=(const TzSoundTimer &) = delete;

    void start(); // nothing while running
    void stop();  // nothing while stopped; waits for a tick in flight
    int isRunning() const { return running; }
    int periodMs() const { return period; }
    // What each period runs: the target's tick under the engine lock, or nothing when busy.
    void fire();

  private:
    int running = 0;             // 1 between start and stop
    TzSoundListElement *target;  // not owned
    int period;                  // ms
    unsigned timerId = 0;        // the multimedia timer's id
};
