// tzwaveformat.cpp: the engine's PCM format record.
#include "tzwaveformat.h"

void TzWaveFormat::fromWaveFormatEx(const WAVEFORMATEX &record) {
    set(this, record.nChannels, record.nSamplesPerSec, record.nAvgBytesPerSec, record.nBlockAlign,
        record.wBitsPerSample);
}

// Tag 1 is PCM. Channels, block and bits are cut back to the 16 bits the record holds for them.
WAVEFORMATEX TzWaveFormat::toWaveFormatEx() const {
    return WAVEFORMATEX{1,
                        static_cast<uint16_t>(channels),
                        samplesPerSec,
                        avgBytesPerSec,
                        static_cast<uint16_t>(blockAlign),
                        static_cast<uint16_t>(bitsPerSample),
                        0};
}

void TzWaveFormat::set(TzWaveFormat *format, uint32_t channels, uint32_t samplesPerSec,
                       uint32_t avgBytesPerSec, uint32_t blockAlign, uint32_t bitsPerSample) {
    if (!format) return;
    *format = TzWaveFormat{channels, samplesPerSec, avgBytesPerSec, blockAlign, bitsPerSample};
}

// The byte rate is only held to 1..800,000, not compared with rate x block. For 16-bit stereo the
// block must be 2 x 16 / 8 = 4. The lower rate bound also rules out 0, which matters because the
// converter divides by both rates.
bool TzWaveFormat::playable() const {
    return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) &&
           samplesPerSec >= MIN_RATE && samplesPerSec <= MAX_RATE &&
           blockAlign == channels * bitsPerSample / 8 && avgBytesPerSec > 0 &&
           avgBytesPerSec <= uint32_t(MAX_RATE) * 4;
}
