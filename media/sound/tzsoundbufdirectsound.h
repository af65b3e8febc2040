// tzsoundbufdirectsound.h: the output device of one sound on the buffer-mixing
// device (qedsound.h): a device buffer of 2,000 ms played looped, kept 200 to
// 400 ms ahead of its play cursor in 40 ms chunks from the source buffer.
// When the source runs dry the buffer plays once to its end, silence written
// after the sound, and stops (or waits for more, for a stream).
#pragma once

#include "dsound.h"
#include "tzsoundbufdevice.h"

class TzSoundBufDirectSound : public TzSoundBufDevice {
  public:
    explicit TzSoundBufDirectSound(TzSoundBuf *source) : source(source) {}
    ~TzSoundBufDirectSound() override;

    // The source's format, the marks (200, 400 ms, chunks of 40 ms) and a
    // device buffer of ms; 0 when the device gives none.
    int open(int ms) override;
    // Makes the device buffer (none without a format): the size is held to
    // whole chunks so that the write position comes round to 0 exactly.
    int setSize(int bytes) override;
    int filled() override; // from the play cursor to the write position
    void update() override;
    void refill() override;
    IDirectSoundBuffer *handle() const { return buffer; }

  protected:
    void startOutput() override;
    void stopOutput() override;
    void drainOutput() override;
    void holdOutput() override;
    void applyVolume(double v) override;
    void applyPan(double p) override;
    void applyFrequency(double f) override;

  private:
    TzSoundBuf *source;                   // not owned
    IDirectSoundBuffer *buffer = nullptr; // owned; null until opened
    int playAt = 0;                       // the play cursor last read
};
