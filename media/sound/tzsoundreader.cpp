// tzsoundreader.cpp: what every wave reader shares: the name, the counters and
// positioning by byte and by time.
#include "tzsoundreader.h"

#include <algorithm>

TzSoundReader::TzSoundReader(const char *fileName)
    : name(fileName ? qeStrdup(fileName) : nullptr) {}

TzSoundReader::~TzSoundReader() {
    qeFree(name);
}

int TzSoundReader::seek(int bytePosition) {
    posBytes = std::clamp(bytePosition, 0, lengthBytes);
    posFrames = wave.blockAlign ? posBytes / static_cast<int>(wave.blockAlign) : 0;
    return posBytes;
}

int TzSoundReader::seekByTime(int ms) {
    int64_t bytes = static_cast<int64_t>(wave.avgBytesPerSec) * ms / 1000;
    if (wave.blockAlign) bytes -= bytes % wave.blockAlign;
    // No further than the last whole frame, so that the position stays on one.
    const int64_t last = static_cast<int64_t>(lengthFrames) * wave.blockAlign;
    return seek(static_cast<int>(std::clamp<int64_t>(bytes, 0, last)));
}

int TzSoundReader::length() {
    if (!wave.samplesPerSec) return 0;
    return static_cast<int>(static_cast<int64_t>(lengthFrames) * 1000 / wave.samplesPerSec);
}
