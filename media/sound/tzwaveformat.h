// tzwaveformat.h: the PCM format the sound engine passes around: five words
// taken from, and turned back into, the platform's wave format record.
#pragma once

#include "dsound.h"

#include <cstdint>

class TzWaveFormat {
  public:
    uint32_t channels;       // 1 mono, 2 stereo (left, then right)
    uint32_t samplesPerSec;  // frames per second
    uint32_t avgBytesPerSec; // bytes per second
    uint32_t blockAlign;     // bytes per frame
    uint32_t bitsPerSample;  // 8 (unsigned, silence 128) or 16 (signed little-endian)

    // The five values of a platform record, the 16-bit fields widened.
    void fromWaveFormatEx(const WAVEFORMATEX &record);
    // A PCM platform record (tag 1, no extra bytes) of the five values.
    WAVEFORMATEX toWaveFormatEx() const;
    // Sets the five words; a null format is left alone.
    static void set(TzWaveFormat *format, uint32_t channels, uint32_t samplesPerSec,
                    uint32_t avgBytesPerSec, uint32_t blockAlign, uint32_t bitsPerSample);
    // 1 when all five words are equal.
    bool operator==(const TzWaveFormat &other) const = default;
    // 1 for a format the engine plays: 1 or 2 channels, 8 or 16 bits, a
    // rate of MIN_RATE to MAX_RATE frames a second, a block of channels x
    // bits / 8 bytes, and 1 to MAX_RATE x 4 bytes a second (buffer sizes are
    // worked out from it).
    bool playable() const;

    enum { MIN_RATE = 100, MAX_RATE = 200000 }; // frames a second the converter takes
};
