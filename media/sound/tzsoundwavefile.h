// tzsoundwavefile.h: a sound read from a file (a WAVE file, or the sound of an
// AVI file): its file buffer (tzsoundbuffile.h), refilled by the buffer list's
// tick, feeds an output device.
#pragma once

#include "tzsoundbufferoutput.h"

class TzSoundBufFile;

class TzSoundWaveFile : public TzSoundBufferOutput {
  public:
    TzSoundWaveFile() = default;
    ~TzSoundWaveFile() override; // takes the engine lock

    int load(const char *fileName) override; // 1 ok, 0 failed
    void setLoop(int loop) override;
    void setPosition(int ms) override;
    int length() override; // ms of the whole sound

  private:
    TzSoundBufFile *file = nullptr; // owned; null until loaded
    int listed = 0;                 // 1 while the file buffer is in the buffer list
};
