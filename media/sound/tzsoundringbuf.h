// tzsoundringbuf.h: a byte ring, the root of the sound buffer chain. Every
// buffer between a sound's source and the sound card (tzsoundbuf.h and the
// classes built on it) is one; the operations are virtual so that buffers
// whose storage lies elsewhere (a device's, a shared ring) answer for their
// own, and the helpers below work through them.
//
// Positions and sizes are bytes. A position advanced past the end wraps to
// the start; filled counts the bytes written and not yet read.
#pragma once

#include "tzalloc.h"

#include <cstdint>

class TzSoundRingBuf : public TzHeapObject {
  public:
    TzSoundRingBuf() = default;
    virtual ~TzSoundRingBuf();
    TzSoundRingBuf(const TzSoundRingBuf &) = delete;
    TzSoundRingBuf &operator=(const TzSoundRingBuf &) = delete;

    virtual uint8_t *data(); // the ring's memory, null when it has none
    // Gives the ring a new, zeroed memory of bytes (none for 0); positions and
    // filled are left alone. 1 ok, 0 when the memory cannot be had.
    virtual int setSize(int bytes);
    virtual int size();
    virtual int filled();
    virtual int writePos();
    virtual int readPos();
    virtual uint8_t *readPtr(); // data + readPos
    // Copies up to freeSpace bytes in at the write position, splitting at the
    // end, and advances past them; nothing without memory.
    virtual void write(const void *src, int bytes);
    virtual void advanceWrite(int bytes);
    virtual void advanceRead(int bytes); // at most filled

    int freeSpace();        // size - filled
    int contiguousFree();   // writable at the write position before the end
    int contiguousFilled(); // readable at the read position before the end
    uint8_t *writePtr();    // data + writePos
    void reset();           // empty, both positions at 0
    // Sets up to freeSpace bytes from the write position on to value,
    // splitting at the end, without advancing; the count set (0 without memory).
    int fillBytes(int value, int bytes);

  protected:
    // Position p moved on by n within a ring of size bytes.
    static int wrap(int p, int n, int size);

    int sizeBytes = 0;     // capacity
    int filledBytes = 0;   // written and not yet read
    uint8_t *mem = nullptr; // the ring, owned (qeMalloc)
    int writeAt = 0;       // where the next byte goes, 0 <= writeAt < size
    int readAt = 0;        // the next byte to read, 0 <= readAt < size
};
