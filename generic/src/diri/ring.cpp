// ring.cpp: the receive ring: wrapping copies in and out and the framing of
// the packet at the read index.
#include "ring.h"

#include "codec.h"

#include <cstring>

namespace {

// Copies n bytes starting at index from out of the ring, wrapping at its end.
void peek(const DiriBuffer *b, int from, uint8_t *out, int n) {
    int first = n < DIRI_BUFFER_SIZE - from ? n : DIRI_BUFFER_SIZE - from;
    std::memcpy(out, b->data + from, first);
    std::memcpy(out + first, b->data, n - first);
}

} // namespace

int diriInitBuffer(DiriBuffer *b) {
    if (!b) return -1;
    b->read = 0;
    b->write = 0;
    b->outOfSync = 0;
    return 0;
}

int diriBufferUsed(const DiriBuffer *b) {
    int used = b->write - b->read;
    return used < 0 ? used + DIRI_BUFFER_SIZE : used;
}

int diriBufferFree(const DiriBuffer *b) {
    return DIRI_BUFFER_SIZE - 1 - diriBufferUsed(b);
}

int diriPutData(DiriBuffer *b, const uint8_t *bytes, int n) {
    if (n < 0 || (n && !bytes)) return -1;
    if (n > diriBufferFree(b)) return DIRI_FULL;
    if (b->read == b->write) b->read = b->write = 0; // an empty ring starts at the front again
    int first = n < DIRI_BUFFER_SIZE - b->write ? n : DIRI_BUFFER_SIZE - b->write;
    std::memcpy(b->data + b->write, bytes, first);
    std::memcpy(b->data, bytes + first, n - first);
    b->write = (b->write + n) % DIRI_BUFFER_SIZE;
    return 0;
}

int diriGetData(DiriBuffer *b, uint8_t *out, int n) {
    if (n < 0 || (n && !out)) return -1;
    if (n > diriBufferUsed(b)) return DIRI_SHORT;
    peek(b, b->read, out, n);
    b->read = (b->read + n) % DIRI_BUFFER_SIZE; // a take that ends at the ring's end reads on at 0
    return 0;
}

int diriPacketLength(const DiriBuffer *b) {
    int used = diriBufferUsed(b);
    if (used < DIRI_MIN_PACKET) return DIRI_INCOMPLETE;
    switch (b->data[b->read]) {
    case 1:
        return DIRI_SYS1_SIZE; // DIRI_MIN_PACKET bytes are there
    case 2:
        return used >= DIRI_SYS2_SIZE ? DIRI_SYS2_SIZE : DIRI_INCOMPLETE;
    case 0:
        break;
    default:
        return DIRI_UNKNOWN;
    }
    if (used < DIRI_HEADER_SIZE) return DIRI_INCOMPLETE;
    uint8_t head[DIRI_HEADER_SIZE];
    peek(b, b->read, head, DIRI_HEADER_SIZE);
    uint32_t body =
        uint32_t(head[13]) << 24 | uint32_t(head[14]) << 16 | uint32_t(head[15]) << 8 | head[16];
    // Judged on the header alone: a body that can never be taken must not be waited for.
    if (body > uint32_t(DIRI_MAX_PACKET - DIRI_HEADER_SIZE)) return DIRI_TOO_LONG;
    int total = DIRI_HEADER_SIZE + int(body);
    return used >= total ? total : DIRI_INCOMPLETE;
}
