// tzsoundbufstore.cpp: the stream buffer's collecting, waiting and streaming.
#include "tzsoundbufstore.h"

#include "qeclock.h"

#include <cstring>

namespace {
uint32_t nowMs() {
    return static_cast<uint32_t>(qeClockMs());
}
} // namespace

TzSoundBufStore::TzSoundBufStore() : inner(new TzSoundBuf(2000)) {}

TzSoundBufStore::~TzSoundBufStore() {
    delete inner;
}

void TzSoundBufStore::setFormat(const TzWaveFormat *f) {
    if (inner) inner->setFormat(f);
    TzSoundBufAuto::setFormat(f);
}

int TzSoundBufStore::setLength(int ms) {
    if (!inner || !inner->setLength(ms)) return 0;
    if (!TzSoundBufAuto::setLength(ms)) return 0;
    // The own ring serves only as silence: made silent once, never written.
    if (uint8_t *d = data()) std::memset(d, silenceByte(), static_cast<size_t>(size()));
    return 1;
}

void TzSoundBufStore::write(const void *src, int bytes) {
    if (inner) inner->write(src, bytes);
}

bool TzSoundBufStore::streamNow() {
    if (!inner) return false;
    const int f = inner->filled();
    if (streaming) {
        if (f > 0) return true;
        // Clearing waiting as well makes the next data start a fresh wait, instead of being
        // measured against the old waitStart.
        streaming = waiting = 0; // ran empty: collect again
        return false;
    }
    if (f >= highBytes()) {
        streaming = 1;
        return true;
    }
    if (waiting) {
        // The unsigned difference stays right when the 32-bit clock wraps. With a high mark of 400
        // ms, a short sound is released once more than 800 ms have passed.
        if (nowMs() - waitStart > static_cast<uint32_t>(2 * highMs())) {
            streaming = 1;
            return true;
        }
    } else if (f > 0) {
        waiting = 1;
        waitStart = nowMs();
    }
    return false;
}

int TzSoundBufStore::filled() {
    // Asking is not neutral: streamNow may start the wait, begin streaming or end it, so the
    // moment of this call matters.
    return streamNow() ? inner->filled() : 0;
}

uint8_t *TzSoundBufStore::silence(int bytes) {
    uint8_t *d = data();
    return d && bytes <= size() ? d : nullptr; // no chunk is longer than the ring
}

uint8_t *TzSoundBufStore::read(int bytes) {
    if (!streamNow()) return silence(bytes);
    uint8_t *p = inner->read(bytes);
    inner->advanceRead(bytes);
    return p;
}

// read has already moved the inner ring on; moving it here too would drop a second chunk whenever
// a caller reads and then advances.
void TzSoundBufStore::advanceRead(int) {}
