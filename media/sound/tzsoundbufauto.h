// tzsoundbufauto.h: a sample ring that is kept going by a periodic tick
// (update), with three thresholds that steer it, each kept in milliseconds
// and in bytes of the ring's format: the low mark, the high mark and the
// chunk. The stream and file buffers and the output devices are such rings.
#pragma once

#include "tzsoundbuf.h"

class TzSoundBufAuto : public TzSoundBuf {
  public:
    TzSoundBufAuto() : TzSoundBuf(2000) {}

    virtual void update() = 0; // the tick's work

    virtual int lowBytes();
    virtual int highBytes();
    virtual int chunkBytes();
    virtual int lowMs();
    virtual int highMs();
    virtual int chunkMs();
    // Each stores ms and its bytes in the ring's format at the time.
    virtual void setLowMs(int ms);
    virtual void setHighMs(int ms);
    virtual void setChunkMs(int ms);

  protected:
    int lowB = 0, highB = 0, chunkB = 0;    // the marks in bytes
    int lowM = 0, highM = 0, chunkM = 0;    // and in milliseconds
};
