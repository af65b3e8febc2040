// tzsoundreaderavi.h: the wave reader of the sound in AVI files (opened as
// AVI alone, qeavifile.h): the first audio stream among the first four streams,
// plain PCM (unsigned 8-bit or signed 16-bit little-endian, 1 or 2
// channels). Reads and seeks count in whole frames. The file is a download:
// its head's length and times are claims, and reads give no more than its
// packets hold whatever they say.
#pragma once

#include "tzsoundreader.h"

#include <cstdint>

struct AVFormatContext;
struct AVPacket;

class TzSoundReaderAvi : public TzSoundReader {
  public:
    explicit TzSoundReaderAvi(const char *fileName) : TzSoundReader(fileName) {}
    ~TzSoundReaderAvi() override;

    int open() override;
    void close() override;
    int read(void *buffer, int bytes) override;

    int streamIndex() const { return stream; }

  private:
    bool findStream();
    bool nextPacket();
    void reposition(int64_t frame);
    bool skipTo(int64_t frame, bool timed);
    AVFormatContext *demuxer = nullptr; // the open file, null while closed
    AVPacket *packet = nullptr;         // the packet being read
    int stream = -1;                    // the audio stream's index
    int packetOffset = 0;               // bytes of packet already handed out
    int64_t cursor = 0;                 // the frame at packet + packetOffset
};
