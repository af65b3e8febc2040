// tzsoundbuffile.h: the buffer of a wave file: a 2,000 ms ring kept between
// its low mark (1,000 ms) and high mark (2,000 ms) from the file's wave
// reader by the buffer list's tick. A looping file starts again from its
// beginning when it ends; any other is finished once read to its end.
#pragma once

#include "tzsoundbufauto.h"

class TzSoundReader;

class TzSoundBufFile : public TzSoundBufAuto {
  public:
    TzSoundBufFile() = default;
    ~TzSoundBufFile() override;

    // Opens the file through its reader and fills the ring; 1 ok, 0 when the
    // file cannot be read or the ring cannot be had.
    int load(const char *fileName);
    // Moves to ms into the sound and fills the ring from there afresh.
    void seek(int ms);
    int isFinished() override { return finished; }
    int totalLength() override; // the reader's length; 0 without reader
    // The refill: up to the high mark once below the low mark.
    void update() override;

    int loop = 0; // nonzero: the sound starts again at its end

  private:
    char *name = nullptr;            // the file, own copy
    TzSoundReader *reader = nullptr; // owned; null until loaded
    int finished = 0;                // 1 once a non-looping sound was read to its end
};
