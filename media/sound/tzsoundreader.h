// tzsoundreader.h: a wave reader: opens a sound file, tells its PCM format
// and length, and reads its sample data in blocks from a position. The
// concrete readers are TzSoundReaderRiff (RIFF WAVE files) and
// TzSoundReaderAvi (the first audio stream of an AVI file); TzSoundFactory
// chooses one for a file.
//
// Readers never report messages: open answers 0, read -1 (not open) or 0
// (the end).
#pragma once

#include "tzalloc.h"
#include "tzwaveformat.h"

class TzSoundReader : public TzHeapObject {
  public:
    // Keeps its own copy of the name (null for none).
    explicit TzSoundReader(const char *fileName);
    virtual ~TzSoundReader();
    TzSoundReader(const TzSoundReader &) = delete;
    TzSoundReader &operator=(const TzSoundReader &) = delete;

    // 1 when the file was opened and its format is playable PCM, else 0.
    virtual int open() = 0;
    virtual void close() = 0;
    // Up to bytes of sample data from the position, which moves on; the bytes
    // read, 0 at the end, -1 when not open.
    virtual int read(void *buffer, int bytes) = 0;
    // Moves to a byte of the data (held to 0..the data's length); returns it.
    virtual int seek(int bytePosition);
    // Moves to a time: the byte that many ms in, down to a whole frame.
    virtual int seekByTime(int ms);
    // The data's length in milliseconds (truncated).
    virtual int length();

    const char *fileName() const { return name; }
    const TzWaveFormat &format() const { return wave; }
    int dataBytes() const { return lengthBytes; }
    int dataFrames() const { return lengthFrames; }
    int bytePosition() const { return posBytes; }
    int framePosition() const { return posFrames; }

  protected:
    char *name = nullptr; // the file, own copy; null when none was given
    TzWaveFormat wave{};  // the data's format
    int lengthBytes = 0;  // the data's length in bytes
    int lengthFrames = 0; // and in whole frames
    int posBytes = 0;     // the next byte to read
    int posFrames = 0;    // the frame it lies in
};
