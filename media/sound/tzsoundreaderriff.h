// tzsoundreaderriff.h: the wave reader of RIFF WAVE files, with a chunk
// reader of our own: the "WAVE" form, its "fmt " chunk (a 16- or 18-byte PCM
// record of 1 or 2 channels, 8 or 16 bits, a nonzero rate and a block of
// channels x bits / 8 bytes), then its "data" chunk, cut to the file's end.
#pragma once

#include "tzsoundreader.h"

#include <cstdio>

class TzSoundReaderRiff : public TzSoundReader {
  public:
    explicit TzSoundReaderRiff(const char *fileName) : TzSoundReader(fileName) {}
    ~TzSoundReaderRiff() override;

    int open() override;
    void close() override;
    int read(void *buffer, int bytes) override;

    long dataOffset() const { return offset; }

  private:
    bool findFormat(uint64_t fileSize);
    FILE *file = nullptr; // the open file, null while closed
    long offset = 0;      // file offset of the data chunk's first byte
};
