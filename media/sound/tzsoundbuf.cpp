// tzsoundbuf.cpp: the sample ring.
#include "tzsoundbuf.h"

#include <algorithm>
#include <cstring>

// Hands out chunks of samples as contiguous memory, although the ring beneath may wrap. A read
// tops the ring up with silence, then returns either a pointer into the ring or one into the
// scratch area, which the next wrapping read overwrites. Sizes and silence both follow from the
// format, so it must be set before the length.
TzSoundBuf::~TzSoundBuf() {
    qeFree(scratch);
}

void TzSoundBuf::setFormat(const TzWaveFormat *f) {
    if (f) wave = *f;
}

int TzSoundBuf::setLength(int ms) {
    lengthMs = ms;
    return setSize(msToBytes(ms));
}

const TzWaveFormat *TzSoundBuf::format() {
    return &wave;
}

uint8_t *TzSoundBuf::read(int bytes) {
    const int have = filled();
    if (have < bytes) advanceWrite(fillBytes(silenceByte(), bytes - have));
    uint8_t *d = data();
    const int ring = size(), at = readPos();
    if (!d || bytes <= 0 || at + bytes <= ring) return readPtr();
    if (bytes > scratchBytes) {
        auto *grown = static_cast<uint8_t *>(qeMalloc(static_cast<size_t>(bytes)));
        // The old scratch area is freed only after the new one is had, so a failure leaves it
        // intact.
        if (!grown) return nullptr;
        qeFree(scratch);
        scratch = grown;
        scratchBytes = bytes;
    }
    // The ring's bytes from the read position on, in order; silence after a
    // whole ring's worth (a chunk larger than the ring).
    int copied = 0, from = at;
    // With a ring of 10, position 8 and 4 bytes wanted, this copies 2 from the end and then 2 from
    // the start.
    while (copied < bytes && copied < ring) {
        const int n = std::min(bytes - copied, ring - from);
        std::memcpy(scratch + copied, d + from, static_cast<size_t>(n));
        copied += n;
        from = 0;
    }
    std::memset(scratch + copied, silenceByte(), static_cast<size_t>(bytes - copied));
    return scratch;
}

int TzSoundBuf::isFinished() {
    return 0;
}

int TzSoundBuf::totalLength() {
    return -1;
}

int TzSoundBuf::msToBytes(int ms) {
    const TzWaveFormat *f = format();
    // The product needs 64 bits: 176,400 bytes a second times 20,000 ms is beyond an int.
    const int64_t bytes = static_cast<int64_t>(f->avgBytesPerSec) * ms / 1000;
    const int64_t align = f->blockAlign ? f->blockAlign : 1;
    return static_cast<int>(bytes - bytes % align);
}

int TzSoundBuf::silenceByte() {
    return format()->bitsPerSample == 8 ? 0x80 : 0;
}
