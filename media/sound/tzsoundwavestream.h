// tzsoundwavestream.h: a sound made of PCM data handed in piece by piece
// (writeStreamData), held in a stream buffer (tzsoundbufstore.h) and played
// through an output device as soon as enough has come.
#pragma once

#include "tzsoundbufferoutput.h"

class TzSoundBufStore;

class TzSoundWaveStream : public TzSoundBufferOutput {
  public:
    TzSoundWaveStream() = default;
    ~TzSoundWaveStream() override; // takes the engine lock

    // A stream of format with a buffer of ms; 1 ok, 0 failed.
    int open(const TzWaveFormat &format, int ms) override;
    void writeStreamData(const void *data, int length) override;
    int bufferedTime() override; // ms of data waiting in the stream buffer

  private:
    TzSoundBufStore *store = nullptr; // owned; null until opened
};
