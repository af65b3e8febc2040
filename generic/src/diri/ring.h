// ring.h: the receive ring of a shared-world connection: bytes read from the
// socket go in, whole packets come out.
//
// One ring per plug-in instance, touched only by the instance's task thread.
// The instance embeds the record; every call takes it explicitly.
#pragma once

#include <cstdint>

constexpr int DIRI_BUFFER_SIZE = 10240; // data bytes; one always stays free

// Statuses of the receive path besides 0 and -1.
enum {
    DIRI_FULL = -2,       // more bytes than the free room
    DIRI_SHORT = -3,      // fewer bytes held than asked for
    DIRI_INCOMPLETE = -4, // the packet at the read index is not whole yet
    DIRI_UNKNOWN = -5,    // unknown class, type or subtype
    DIRI_TOO_LONG = -6,   // a packet over 200 bytes
};

struct DiriBuffer {
    uint8_t data[DIRI_BUFFER_SIZE]; // the ring's bytes
    int32_t read;                   // index of the oldest unread byte, 0..10,239
    int32_t write;     // index where the next byte goes, 0..10,239; read == write: empty
    int32_t outOfSync; // 1 once bytes that could never form a packet were dropped: the stream
                       // has lost its packet boundaries and the connection must be closed
};

// Empties the ring and clears outOfSync; before every connection. 0, -1 for null.
int diriInitBuffer(DiriBuffer *b);
int diriBufferUsed(const DiriBuffer *b);
int diriBufferFree(const DiriBuffer *b); // 10,239 - used
// Appends n bytes: 0, DIRI_FULL when n exceeds the free bytes (nothing
// changes), -1 for a negative n.
int diriPutData(DiriBuffer *b, const uint8_t *bytes, int n);
// Moves n bytes out: 0, DIRI_SHORT when fewer are held, -1 for a negative n.
int diriGetData(DiriBuffer *b, uint8_t *out, int n);
// Size of the whole packet at the read index, DIRI_INCOMPLETE while it is not
// all there, DIRI_UNKNOWN for a class other than 0, 1, 2, DIRI_TOO_LONG as soon
// as a class-0 header announces more than 200 bytes in all.
int diriPacketLength(const DiriBuffer *b);
