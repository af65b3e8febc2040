// tzsounddevicelist.h: the process-wide lists of output devices, each ticked
// by its own timer while it holds a device. The device-buffer list updates
// each of its devices every 40 ms; the wave-out list runs one mixing pass of
// the shared wave-out device every chunk (200 ms). A device added twice is
// listed twice; removing it takes every entry. Callers hold the engine lock.
#pragma once

#include "tzsoundtimer.h"

#include <vector>

class TzSoundBufDevice;

class TzSoundDeviceList : public TzSoundListElement {
  public:
    void add(TzSoundBufDevice *device);
    void remove(TzSoundBufDevice *device);
    int count() const { return static_cast<int>(devices.size()); }
    TzSoundTimer &timer() { return clock; }

  protected:
    explicit TzSoundDeviceList(int periodMs) : clock(this, periodMs) {}
    TzSoundTimer clock;                      // ticks the list
    std::vector<TzSoundBufDevice *> devices; // not owned, insertion order
};

class TzSoundDeviceListDirectSound : public TzSoundDeviceList {
  public:
    enum { PERIOD_MS = 40 };
    // The one list, made on first use and kept for the process.
    static TzSoundDeviceListDirectSound *instance();
    static int exists(); // 1 once made
    void tick() override; // update on every device, in order

  private:
    TzSoundDeviceListDirectSound() : TzSoundDeviceList(PERIOD_MS) {}
};

class TzSoundDeviceListWaveDevice : public TzSoundDeviceList {
  public:
    // The one list, made on first use and kept for the process; its period
    // is the shared chunk's length then, or 200 ms before any device opened.
    static TzSoundDeviceListWaveDevice *instance();
    static int exists(); // 1 once made
    // One mixing pass: while one chunk or less is queued, chunks are mixed
    // from every playing device and queued, up to the high mark; then one
    // chunk is counted as played.
    void tick() override;

  private:
    explicit TzSoundDeviceListWaveDevice(int periodMs) : TzSoundDeviceList(periodMs) {}
};
