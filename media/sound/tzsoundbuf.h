// tzsoundbuf.h: a ring of sound samples: a byte ring (tzsoundringbuf.h) with
// the samples' format and a length in milliseconds that sets its size.
// Reading hands out whole chunks: what the ring lacks is padded with silence.
#pragma once

#include "tzsoundringbuf.h"
#include "tzwaveformat.h"

class TzSoundBuf : public TzSoundRingBuf {
  public:
    explicit TzSoundBuf(int lengthMs) : lengthMs(lengthMs) {}
    ~TzSoundBuf() override;

    virtual void setFormat(const TzWaveFormat *f); // null is ignored
    // Stores ms and sizes the ring to hold that long; setSize's result.
    virtual int setLength(int ms);
    virtual const TzWaveFormat *format();
    // A pointer to bytes contiguous bytes from the read position, the ring
    // first topped up with silence when it holds fewer. The read position is
    // not moved: the caller advances it when done. A chunk that runs past the
    // ring's end is copied into a scratch area of the buffer's own (made once,
    // grown when a larger chunk is asked for), so no caller reads past the
    // ring. Null when the ring has no memory or the scratch area cannot be had.
    virtual uint8_t *read(int bytes);
    virtual int isFinished();  // 1 when the sound has ended; 0 here (no end)
    virtual int totalLength(); // ms of the whole sound; -1 here (no length)

    // Bytes of ms of sound, down to whole frames, so that every chunk and
    // every ring holds whole frames even at rates that are no multiple of
    // the millisecond.
    int msToBytes(int ms);
    int silenceByte(); // 0x80 for 8-bit samples, else 0

  protected:
    TzWaveFormat wave{}; // the samples' format
    int lengthMs;        // the ring's length

  private:
    uint8_t *scratch = nullptr; // chunks that wrap are copied here; owned
    int scratchBytes = 0;       // its size
};
