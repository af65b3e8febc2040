// tzsoundbufstore.h: the buffer of a wave stream: PCM data handed in piece by
// piece is kept in an inner ring and held back until enough has arrived to
// play smoothly: at least the high mark, or whatever came once twice the high
// mark in milliseconds has passed since the first data (so a short sound
// still plays). Then it is handed on until it runs empty, and collected
// again. The store's own ring holds only silence, given while it waits.
//
// Times come from the engine's clock (qeClockMs), so tests step them.
#pragma once

#include "tzsoundbufauto.h"

#include <cstdint>

class TzSoundBufStore : public TzSoundBufAuto {
  public:
    TzSoundBufStore(); // the inner ring of 2,000 ms; see ready()
    ~TzSoundBufStore() override;

    // 0 when the inner ring could not be made: the stream cannot be opened.
    int ready() const { return inner != nullptr; }

    void setFormat(const TzWaveFormat *f) override; // both rings
    int setLength(int ms) override;                 // both rings; 0 when either fails
    void write(const void *src, int bytes) override; // into the inner ring
    // What may be played now: 0 while collecting or waiting, else the inner
    // ring's bytes (see above).
    int filled() override;
    // Consumes bytes of the stream (the inner ring's read position moves at
    // once) or gives silence while it waits; see filled.
    uint8_t *read(int bytes) override;
    void advanceRead(int bytes) override; // nothing: read consumed them
    void update() override {}             // a stream is filled by its writer

  private:
    // Sees whether the stream is to be handed on now; the state moves on.
    bool streamNow();
    uint8_t *silence(int bytes);

    int streaming = 0;        // 1 while the stream is handed on
    int waiting = 0;          // 1 once data came, before the high mark
    uint32_t waitStart = 0;   // when waiting began (ms)
    TzSoundBuf *inner;        // the stream's samples, owned; null without memory
};
