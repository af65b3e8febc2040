// wirefuzz.cpp: the fuzz entry of the wire protocol. The same hostile bytes go
// through every unpacker and, as a socket stream, through the receive ring and
// the dispatcher, whose handlers unpack what they are handed. Any read outside
// a packet is the sanitizers' finding; a broken promise of the ring (a stalled
// stream, a wrong index, a handler given a partial packet) traps.
#include "codec.h"
#include "dispatch.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Traps (a finding) naming the line of the broken promise.
void require(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "wirefuzz.cpp:%d: broken promise\n", line);
    __builtin_trap();
}

// A text an unpacker returned must end inside the bytes it was given (the
// empty text given for a missing trailing field is the codec's own).
void requireInside(const char *s, const uint8_t *p, int len) {
    if (!s) return;
    const uint8_t *q = reinterpret_cast<const uint8_t *>(s);
    if (q < p || q >= p + len) return require(*s == 0);
    require(std::memchr(q, 0, size_t(p + len - q)) != nullptr);
}

void unpackMessages(const uint8_t *p, int len) {
    const char *s1 = nullptr, *s2 = nullptr;
    const uint8_t *raw = nullptr;
    uint32_t u1, u2, u3;
    uint16_t h;
    uint8_t b1, b2;
    int n;
    float f[12];
    diriUnpackClientHello(p, len, &b1, &b2);
    diriUnpackServerHello(p, len, &u1, &u2);
    diriUnpackServerReject(p, len, &b1);
    diriUnpackSys1(p, len, &u1, &u2, &u3, &b1);
    diriUnpackSys2(p, len, &u1, &u2, &u3, f, &h);
    diriUnpackHeader(p, len, &b1, &u1, &u2, &u3, &u3);
    if (diriUnpackLogin(p, len, &s1, &s2, &n) == 0) requireInside(s2, p, len);
    diriUnpackChannelId(p, len, &u1);
    if (diriUnpackAddObject(p, len, &u1, &u2, &s1, &s2, &n) == 0) requireInside(s2, p, len);
    diriUnpackRemoveObject(p, len, &u1);
    diriUnpackMyself(p, len, &u1);
    if (diriUnpackType5(p, len, &u1, &u2, &s1, &n) == 0) requireInside(s1, p, len);
    diriUnpackControlCode(p, len, &b1);
    diriUnpackMaster(p, len, &b1);
    diriUnpackType9(p, len);
    if (diriUnpackRedirect(p, len, &s1, &n) == 0) requireInside(s1, p, len);
    if (diriUnpackEcho(p, len, &b1, &raw, &n) == 0) require(raw + n <= p + len);
    diriUnpackApplHeader(p, len, &u1, &u2, &b1);
    diriUnpackSub0(p, len, &u1, f);
    diriUnpackSub1(p, len, &u1, f);
    diriUnpackRotTrans(p, len, &u1, f, f + 9);
    if (diriUnpackSendText(p, len, &u1, &s1, &n) == 0) requireInside(s1, p, len);
    if (diriUnpackApplSpecific(p, len, &u1, &s1, &s2, &u2) == 0) requireInside(s2, p, len);
    if (diriUnpackTaggedText(p, len, &u1, &u2, &s1, &n) == 0) requireInside(s1, p, len);
    if (diriUnpackAvatarAttribute(p, len, &u1, &s1, &n) == 0) requireInside(s1, p, len);
    if (diriUnpackApplName(p, len, &u1, &s1, &n) == 0) requireInside(s1, p, len);
    if (diriUnpackApplChangeURL(p, len, &u1, &s1, &n) == 0) requireInside(s1, p, len);
    if (diriUnpackPrivateChat(p, len, &u1, &u2, &s1, &n) == 0) requireInside(s1, p, len);
    diriUnpackPair(p, len, &u1, &u2, &h);
    if (diriUnpackPairCopy(p, len, &u1, &raw) == 0) require(raw + 6 <= p + len);
}

void readStatusList(const uint8_t *p, int len) {
    int count = 0;
    uint8_t kind;
    uint32_t value;
    if (diriReadStatusEntry(p, len, -1, &count, &kind, &value) < 0) return;
    for (int i = 0; i <= count; ++i)
        diriReadStatusEntry(p, len, i, &count, &kind, &value);
}

// Walks the attribute list and copies each entry into a list of its own,
// which must stay within 200 bytes.
void readAttributeList(const uint8_t *p, int len) {
    uint8_t copy[DIRI_MAX_PACKET];
    char text[16] = "";
    diriPackHeader(copy, sizeof copy, 0, 0, 0);
    diriPackApplHeader(copy, sizeof copy, 0);
    const uint8_t *entry = diriFirstAttr(p, len);
    for (int guard = 0; entry && guard < DIRI_MAX_PACKET; ++guard) {
        uint8_t tag, byte;
        uint32_t length, value;
        const uint8_t *next = nullptr;
        if (diriAttrEntry(p, len, entry, &tag, &length) < 0) break;
        int rc = length == 1   ? diriReadAttrByte(p, len, entry, &byte, &next)
                 : length == 4 ? diriReadAttr32(p, len, entry, &value, &next)
                               : diriReadAttrString(p, len, entry, text, sizeof text, &next);
        require(rc == 0 && (!next || next > entry) && std::strlen(text) < sizeof text);
        int size = diriAppendAttrCopy(copy, sizeof copy, p, len, entry);
        require(size <= DIRI_MAX_PACKET);
        entry = next;
    }
}

void unpackAll(const uint8_t *p, int len) {
    int size = diriPacketSize(p, len);
    require(size <= len);
    unpackMessages(p, len);
    readStatusList(p, len);
    readAttributeList(p, len);
}

// What every handler does here: the packet must be whole, then unpack it.
int unpackingUpcall(const uint8_t *p, int n) {
    require(n >= DIRI_MIN_PACKET && n <= DIRI_MAX_PACKET && diriPacketSize(p, n) == n);
    unpackAll(p, n);
    return 0;
}

DiriBuffer ring;
uint8_t scratch[DIRI_BUFFER_SIZE];

void requireIndexes() {
    require(ring.read >= 0 && ring.read < DIRI_BUFFER_SIZE);
    require(ring.write >= 0 && ring.write < DIRI_BUFFER_SIZE);
}

// Dispatches until the ring waits for more bytes. Each call must take a whole
// packet or, for bytes that can never be a packet, empty and flag the ring;
// a flagged ring starts again, as after a reconnect.
void drain() {
    for (;;) {
        int used = diriBufferUsed(&ring);
        int length = diriPacketLength(&ring);
        diriDispatch(&ring);
        requireIndexes();
        if (length == DIRI_INCOMPLETE) {
            require(diriBufferUsed(&ring) == used);
            return;
        }
        if (length > 0) {
            require(length <= DIRI_MAX_PACKET && diriBufferUsed(&ring) == used - length);
            continue;
        }
        require((length == DIRI_UNKNOWN || length == DIRI_TOO_LONG) && ring.outOfSync &&
                diriBufferUsed(&ring) == 0);
        diriInitBuffer(&ring);
    }
}

// Feeds the bytes as socket reads of chunk bytes, the first of them landing at
// ring index start, so that packets straddle the ring's end.
void stream(const uint8_t *data, int size, int start, int chunk) {
    diriInitBuffer(&ring);
    int first = size < chunk ? size : chunk;
    if (first > DIRI_BUFFER_SIZE - 1 - start) first = DIRI_BUFFER_SIZE - 1 - start;
    require(diriPutData(&ring, scratch, start) == 0);
    require(diriPutData(&ring, data, first) == 0);
    require(diriGetData(&ring, scratch, start) == 0 && ring.read == start);
    for (int at = first;; at += chunk) {
        drain();
        if (at >= size) break;
        int n = size - at < chunk ? size - at : chunk;
        require(diriPutData(&ring, data + at, n) == 0);
        requireIndexes();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int len = size < 4096 ? int(size) : 4096;
    DiriUpcall saved[DIRI_UPCALL_COUNT];
    for (int s = 0; s < DIRI_UPCALL_COUNT; ++s)
        saved[s] = diriSetUpcall(DiriUpcallSlot(s), unpackingUpcall);
    unpackAll(data, len);
    // The second pass starts 2..65 bytes before the ring's end and reads in
    // chunks of 1..64 bytes, both picked by the input's hash.
    uint32_t hash = 2166136261u;
    for (int i = 0; i < len; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    stream(data, len, 0, DIRI_MAX_PACKET);
    stream(data, len, DIRI_BUFFER_SIZE - 2 - int(hash % 64), 1 + int(hash >> 16) % 64);
    for (int s = 0; s < DIRI_UPCALL_COUNT; ++s)
        diriSetUpcall(DiriUpcallSlot(s), saved[s]);
    return 0;
}
