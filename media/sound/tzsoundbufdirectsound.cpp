// tzsoundbufdirectsound.cpp: one sound's device buffer, written ahead of its cursor.
#include "tzsoundbufdirectsound.h"

#include "qedsound.h"

#include <cmath>

namespace {
// The buffer takes frequency, pan and volume changes.
enum : uint32_t { CAPS = 0x20 | 0x40 | 0x80 };
} // namespace

// Feeds one source into a looping device buffer, keeping the write position ahead of the card's
// play position. Each tick refills in whole chunks; when the source runs dry the buffer plays to
// its end without looping, and the sound then stops or holds until data returns. The destructor
// stops the buffer before releasing it.
TzSoundBufDirectSound::~TzSoundBufDirectSound() {
    if (buffer) {
        qeDSoundStop(buffer);
        qeDSoundReleaseBuffer(buffer);
        buffer = nullptr;
    }
}

int TzSoundBufDirectSound::open(int ms) {
    // The order matters: the marks are converted with the format, and setLength reaches setSize,
    // which needs the chunk size.
    setFormat(source->format());
    setLowMs(200);
    setHighMs(400);
    setChunkMs(40);
    return setLength(ms);
}

int TzSoundBufDirectSound::setSize(int bytes) {
    if (buffer) {
        stop();
        qeDSoundReleaseBuffer(buffer);
        buffer = nullptr;
    }
    const int chunk = chunkBytes();
    // A whole number of chunks lets the write position land exactly on 0 at the wrap, which
    // draining tests for.
    sizeBytes = chunk > 0 ? bytes - bytes % chunk : bytes;
    if (sizeBytes <= 0) return 0;
    const WAVEFORMATEX f = format()->toWaveFormatEx();
    buffer = qeDSoundCreateBuffer(&f, static_cast<uint32_t>(sizeBytes), CAPS);
    return buffer ? 1 : 0;
}

int TzSoundBufDirectSound::filled() {
    const int w = writePos();
    // With size 1000, play position 900 and write position 100, 200 bytes wait. Equal positions
    // count as empty.
    return w < playAt ? w - playAt + size() : w - playAt;
}

void TzSoundBufDirectSound::refill() {
    if (buffer) {
        // A failed read keeps the last position rather than take -1 for one.
        if (const int at = qeDSoundGetPosition(buffer); at >= 0) playAt = at;
    }
    // At 1,000 bytes a second the marks are 200 and 400 and the chunk 40: from 180 waiting, five
    // chunks bring it to 380, and a sixth would pass the high mark.
    if (filled() >= lowBytes()) return;
    const int chunk = chunkBytes();
    if (chunk <= 0) return;
    // A ring's worth of chunks at most: sizes gone wrong never keep the
    // sound lock for ever.
    for (int passes = size() / chunk + 1; passes > 0 && chunk + filled() < highBytes(); --passes) {
        if (buffer) {
            if (const uint8_t *p = source->read(chunk))
                qeDSoundWrite(buffer, p, static_cast<uint32_t>(writePos()),
                              static_cast<uint32_t>(chunk));
        }
        source->advanceRead(chunk);
        advanceWrite(chunk);
        // A draining buffer stops at its end, so nothing is written past the wrap.
        if (state == DRAINING && writePos() == 0) return;
    }
}

void TzSoundBufDirectSound::update() {
    switch (state) {
    case STOPPED:
        return;
    case HOLDING:
        if (source->filled() <= 0) return;
        play();
        break;
    case DRAINING:
        // The buffer has played to its end; a source that is merely short of data is held, not
        // stopped.
        if (!(qeDSoundGetStatus(buffer) & DSBSTATUS_PLAYING)) {
            if (source->isFinished())
                stop();
            else
                hold();
            return;
        }
        if (writePos() == 0) return;
        break;
    default:
        break;
    }
    refill();
    // Draining waits until the write position is not behind the play position. Otherwise unplayed
    // sound would still lie past the wrap, where a run without looping never gets.
    if (source->contiguousFilled() == 0 && writePos() >= playAt) drain();
}

void TzSoundBufDirectSound::startOutput() {
    if (!buffer) return;
    // Sound is written before playing starts, so the card does not begin on old contents.
    refill();
    qeDSoundPlay(buffer, 1);
}
void TzSoundBufDirectSound::stopOutput() {
    if (buffer) qeDSoundStop(buffer);
}
void TzSoundBufDirectSound::drainOutput() {
    if (buffer) qeDSoundPlay(buffer, 0);
}
void TzSoundBufDirectSound::holdOutput() {
    if (buffer) qeDSoundStop(buffer);
}

void TzSoundBufDirectSound::applyVolume(double v) {
    if (!buffer) return;
    // Hundredths of a decibel: 0.5 gives -602. The ends are set apart because the logarithm of 0
    // has no finite value.
    const int db = v <= 0.0 ? -10000 : v >= 1.0 ? 0 : static_cast<int>(2000.0 * std::log10(v));
    qeDSoundSetVolume(buffer, db);
}

void TzSoundBufDirectSound::applyPan(double p) {
    if (!buffer) return;
    int db;
    if (p == 0.0)
        db = 0;
    else if (p >= 1.0)
        db = 10000;
    else if (p <= -1.0)
        db = -10000;
    else
        db = static_cast<int>(2000.0 * std::log10((1.0 + p) / (1.0 - p)));
    // The level ratio of right to left: a pan of 0.5 gives 1.5 / 0.5 = 3, so 954. The branches
    // above keep out a zero divisor and the logarithm of 0.
    qeDSoundSetPan(buffer, db);
}

void TzSoundBufDirectSound::applyFrequency(double f) {
    if (!buffer) return;
    const uint32_t rate = format()->samplesPerSec;
    qeDSoundSetFrequency(buffer, f == 1.0 ? static_cast<int>(rate) : static_cast<int>(rate * f));
}
