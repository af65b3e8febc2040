// tzsoundbuflist.h: the process-wide list of file buffers, whose 40 ms timer
// refills each of them in turn. The timer runs exactly while the list holds
// a buffer. Callers hold the engine lock.
#pragma once

#include "tzsoundtimer.h"

#include <vector>

class TzSoundBufAuto;

class TzSoundBufList : public TzSoundListElement {
  public:
    enum { PERIOD_MS = 40 };
    // The one list, made on first use and kept for the process.
    static TzSoundBufList *instance();

    void add(TzSoundBufAuto *buffer);    // appended (twice when added twice)
    void remove(TzSoundBufAuto *buffer); // every entry of it
    void tick() override;                // update on every buffer, in order
    int count() const { return static_cast<int>(buffers.size()); }
    TzSoundTimer &timer() { return clock; }

  private:
    TzSoundBufList() : clock(this, PERIOD_MS) {}
    TzSoundTimer clock;                   // ticks the list
    std::vector<TzSoundBufAuto *> buffers; // not owned, insertion order
};
