// tzsoundringbuf.cpp: the byte ring.
#include "tzsoundringbuf.h"

#include <algorithm>
#include <cstring>

// Keeps a circular byte queue in one heap block. A producer copies in with write(), or fills at
// writePtr() and then calls advanceWrite(); a consumer takes bytes at readPtr() and then calls
// advanceRead(). The copying helpers ask the virtual accessors for memory, size and positions, but
// the two advances change this class's own fields, so a subclass with positions elsewhere has to
// override those too.
TzSoundRingBuf::~TzSoundRingBuf() {
    qeFree(mem);
}

// One subtraction is enough because p starts below size and n is reduced first: p 6, n 13, size 8
// gives 6 + 5 = 11, then 3.
int TzSoundRingBuf::wrap(int p, int n, int size) {
    if (size <= 0) return 0;
    p += n % size;
    return p < size ? p : p - size;
}

uint8_t *TzSoundRingBuf::data() {
    return mem;
}

int TzSoundRingBuf::setSize(int bytes) {
    sizeBytes = std::max(bytes, 0);
    qeFree(mem);
    mem = nullptr;
    if (sizeBytes == 0) return 1;
    mem = static_cast<uint8_t *>(qeMalloc(static_cast<size_t>(sizeBytes)));
    return mem ? 1 : 0;
}

int TzSoundRingBuf::size() {
    return sizeBytes;
}
int TzSoundRingBuf::filled() {
    return filledBytes;
}
int TzSoundRingBuf::writePos() {
    return writeAt;
}
int TzSoundRingBuf::readPos() {
    return readAt;
}
uint8_t *TzSoundRingBuf::readPtr() {
    uint8_t *d = data();
    return d ? d + readPos() : nullptr;
}

void TzSoundRingBuf::write(const void *src, int bytes) {
    uint8_t *d = data();
    if (!d || !src) return;
    const int n = std::min(bytes, freeSpace());
    if (n <= 0) return;
    const int at = writePos(), toEnd = size() - at;
    const auto *s = static_cast<const uint8_t *>(src);
    if (n < toEnd) {
        std::memcpy(d + at, s, static_cast<size_t>(n));
    } else {
        // With size 8, at 6 and n 5, two bytes go here and three to the start; n equal to toEnd
        // makes the second copy empty.
        std::memcpy(d + at, s, static_cast<size_t>(toEnd));
        std::memcpy(d, s + toEnd, static_cast<size_t>(n - toEnd));
    }
    advanceWrite(n);
}

// After setSize() shrinks a ring, filledBytes may exceed sizeBytes; the cap is then filledBytes
// itself, so the count stays put.
void TzSoundRingBuf::advanceWrite(int bytes) {
    if (bytes <= 0) return;
    writeAt = wrap(writeAt, bytes, sizeBytes);
    // Never more than the ring holds (nor past the range of an int).
    filledBytes = static_cast<int>(
        std::min<int64_t>(int64_t(filledBytes) + bytes, std::max(sizeBytes, filledBytes)));
}

void TzSoundRingBuf::advanceRead(int bytes) {
    const int n = std::min(bytes, filledBytes);
    if (n <= 0) return;
    readAt = wrap(readAt, n, sizeBytes);
    filledBytes -= n;
}

int TzSoundRingBuf::freeSpace() {
    return size() - filled();
}

int TzSoundRingBuf::contiguousFree() {
    const int free = freeSpace(), at = writePos();
    return at + free > size() ? size() - at : free;
}

int TzSoundRingBuf::contiguousFilled() {
    const int full = filled(), at = readPos();
    return at + full > size() ? size() - at : full;
}

uint8_t *TzSoundRingBuf::writePtr() {
    uint8_t *d = data();
    return d ? d + writePos() : nullptr;
}

void TzSoundRingBuf::reset() {
    readAt = writeAt = filledBytes = 0;
}

int TzSoundRingBuf::fillBytes(int value, int bytes) {
    uint8_t *d = data();
    if (!d) return 0;
    const int n = std::min(bytes, freeSpace());
    if (n < 1) return 0;
    const int at = writePos(), toEnd = size() - at;
    const auto v = static_cast<uint8_t>(value);
    if (n < toEnd) {
        std::memset(d + at, v, static_cast<size_t>(n));
    } else {
        std::memset(d + at, v, static_cast<size_t>(toEnd));
        std::memset(d, v, static_cast<size_t>(n - toEnd));
    }
    // Until the caller passes this count to advanceWrite(), another write() starts at the same
    // place.
    return n;
}
