// codec.cpp: the shared-world packet layouts and the one engine that packs
// and unpacks them.
//
// Every packet kind is a row of a layout table (how it is framed and which
// fields follow in which order), so a field is bounds-checked in one place
// and a kind is added by adding a row. The two list-shaped kinds (the status
// list and the attribute list) have their own short code below.
#include "codec.h"

#include <cmath>
#include <cstring>

namespace {

// Big-endian and little-endian byte access, written out so that the host's
// order never matters.
void put16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void put32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
void put16le(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32le(uint8_t *p, uint32_t v) {
    put16le(p, v);
    put16le(p + 2, v >> 16);
}
uint32_t get16(const uint8_t *p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t get32(const uint8_t *p) {
    return get16(p) << 16 | get16(p + 2);
}
uint32_t get16le(const uint8_t *p) {
    return uint32_t(p[1]) << 8 | p[0];
}
uint32_t get32le(const uint8_t *p) {
    return get16le(p + 2) << 16 | get16le(p);
}

// How a packet starts before its fields.
enum Frame : uint8_t {
    HANDSHAKE, // leading text, fixed size
    SYS,       // class byte, fixed size
    MSG,       // DiriHeader, then the body
    APPL,      // DiriHeader and DiriApplHeader, then the subtype data
};

// Field encodings.
enum Kind : uint8_t {
    U8,
    U16,      // big-endian
    U32,      // big-endian
    FIX,      // fixed point, big-endian
    U16LE,    // little-endian, the sender's own order
    U32LE,    // little-endian
    STR,      // text with its NUL
    TAIL_STR, // text with its NUL; a body that ends before it gives ""
    OPT_STR,  // text with its NUL, left out when null; a body that ends before it gives null
    RAW6,     // 6 opaque bytes
    RAW_REST, // opaque bytes up to the end of the body
};

struct Field {
    Kind kind;      // encoding
    uint8_t repeat; // consecutive fields of this encoding
};

struct Layout {
    Frame frame;       // how the packet starts
    const char *magic; // handshake: its leading bytes
    uint8_t magicLen;  // handshake: how many of them (the server hello counts the NUL)
    uint8_t fixedSize; // handshake and Sys: the total size; 0 for messages
    uint32_t code;     // Sys: class byte; MSG: message type; APPL: subtype
    uint8_t flag;      // APPL: the flag byte the subtype packer writes
    bool received;     // the client receives this kind: packing stays within 200 bytes
    Field fields[4];   // the fields after the frame, in order
    uint8_t count;     // used entries of fields
};

// One field value, in or out.
struct Value {
    uint32_t u;         // integer fields
    float f;            // fixed-point fields
    const char *s;      // text fields; unpacked, a pointer into the packet
    const uint8_t *raw; // opaque fields; unpacked, a pointer into the packet
    int n; // unpacked: text length without NUL, or opaque byte count; packed RAW_REST count
};

enum LayoutId {
    L_CLIENT_HELLO,
    L_SERVER_HELLO,
    L_SERVER_REJECT,
    L_SYS1,
    L_SYS2,
    L_LOGIN,
    L_CHANNEL_ID,
    L_ADD_OBJECT,
    L_REMOVE_OBJECT,
    L_MYSELF,
    L_TYPE5,
    L_CONTROL_CODE,
    L_MASTER,
    L_TYPE9,
    L_REDIRECT,
    L_ECHO,
    L_SUB0,
    L_SUB1,
    L_ROT_TRANS,
    L_SEND_TEXT,
    L_APPL_SPECIFIC,
    L_TAGGED_TEXT,
    L_AVATAR_ATTRIBUTE,
    L_APPL_NAME,
    L_APPL_CHANGE_URL,
    L_PRIVATE_CHAT,
    L_PAIR,
    L_PAIR_COPY,
    L_COUNT,
};

// In LayoutId order.
const Layout layouts[] = {
    // client hello
    {HANDSHAKE, "hello", 5, 7, 0, 0, false, {{U8, 2}}, 1},
    // server hello
    {HANDSHAKE, "hello", 6, 14, 0, 0, true, {{U32, 2}}, 1},
    // server reject
    {HANDSHAKE, "reject", 6, 14, 0, 0, true, {{U8, 1}}, 1},
    // Sys1
    {SYS, nullptr, 0, 14, 1, 0, true, {{U32, 3}, {U8, 1}}, 2},
    // Sys2
    {SYS, nullptr, 0, 27, 2, 0, true, {{U32, 3}, {FIX, 3}, {U16, 1}}, 3},
    // type 0 login
    {MSG, nullptr, 0, 0, DIRI_T_LOGIN, 0, false, {{STR, 1}, {TAIL_STR, 1}}, 2},
    // type 1 channel id
    {MSG, nullptr, 0, 0, DIRI_T_CHANNEL_ID, 0, true, {{U32, 1}}, 1},
    // type 2 add object
    {MSG, nullptr, 0, 0, DIRI_T_ADD_OBJECT, 0, true, {{U32, 2}, {STR, 1}, {OPT_STR, 1}}, 3},
    // type 3 remove object
    {MSG, nullptr, 0, 0, DIRI_T_REMOVE_OBJECT, 0, true, {{U32, 1}}, 1},
    // type 4 myself
    {MSG, nullptr, 0, 0, DIRI_T_MYSELF, 0, true, {{U32, 1}}, 1},
    // type 5
    {MSG, nullptr, 0, 0, DIRI_T_TYPE5, 0, true, {{U32, 2}, {STR, 1}}, 2},
    // type 7 control code
    {MSG, nullptr, 0, 0, DIRI_T_CONTROL_CODE, 0, true, {{U8, 1}}, 1},
    // type 8 master
    {MSG, nullptr, 0, 0, DIRI_T_MASTER, 0, true, {{U8, 1}}, 1},
    // type 9
    {MSG, nullptr, 0, 0, DIRI_T_TYPE9, 0, true, {}, 0},
    // type 10 redirect
    {MSG, nullptr, 0, 0, DIRI_T_REDIRECT, 0, true, {{STR, 1}}, 1},
    // type 12 echo
    {MSG, nullptr, 0, 0, DIRI_T_ECHO, 0, true, {{U8, 1}, {RAW_REST, 1}}, 2},
    // subtype 0
    {APPL, nullptr, 0, 0, DIRI_S_SUB0, 1, true, {{FIX, 3}}, 1},
    // subtype 1
    {APPL, nullptr, 0, 0, DIRI_S_SUB1, 1, true, {{FIX, 9}}, 1},
    // subtype 2 RotTrans
    {APPL, nullptr, 0, 0, DIRI_S_ROT_TRANS, 1, true, {{FIX, 12}}, 1},
    // subtype 9 SendText
    {APPL, nullptr, 0, 0, DIRI_S_SEND_TEXT, 0, true, {{STR, 1}}, 1},
    // subtype 10000 ApplSpecific
    {APPL, nullptr, 0, 0, DIRI_S_APPL_SPECIFIC, 2, true, {{STR, 2}, {U32, 1}}, 2},
    // subtype 11 tagged text
    {APPL, nullptr, 0, 0, DIRI_S_TAGGED_TEXT, 0, false, {{U32, 1}, {STR, 1}}, 2},
    // subtype 12 avatar attribute
    {APPL, nullptr, 0, 0, DIRI_S_AVATAR_ATTRIBUTE, 1, true, {{STR, 1}}, 1},
    // subtype 13 ApplName
    {APPL, nullptr, 0, 0, DIRI_S_APPL_NAME, 1, true, {{STR, 1}}, 1},
    // subtype 14 ApplChangeURL
    {APPL, nullptr, 0, 0, DIRI_S_APPL_CHANGE_URL, 1, true, {{STR, 1}}, 1},
    // subtype 15 private chat
    {APPL, nullptr, 0, 0, DIRI_S_PRIVATE_CHAT, 2, true, {{U32, 1}, {STR, 1}}, 2},
    // subtype 16 pair
    {APPL, nullptr, 0, 0, DIRI_S_PAIR, 2, false, {{U32LE, 1}, {U16LE, 1}}, 2},
    // subtype 17 pair copy
    {APPL, nullptr, 0, 0, DIRI_S_PAIR_COPY, 2, true, {{RAW6, 1}}, 1},
};
static_assert(sizeof layouts / sizeof layouts[0] == L_COUNT, "a layout row per kind");

// How many values the fields of a layout take.
int valueCount(const Layout &l) {
    int n = 0;
    for (int f = 0; f < l.count; ++f)
        n += l.fields[f].repeat;
    return n;
}

int fieldStart(const Layout &l) {
    switch (l.frame) {
    case HANDSHAKE:
        return l.magicLen;
    case SYS:
        return 1;
    case MSG:
        return DIRI_HEADER_SIZE;
    case APPL:
        return DIRI_APPL_SIZE;
    }
    return 0;
}

// Bytes of a fixed-width encoding; 0 for the variable ones.
int fixedWidth(Kind k) {
    switch (k) {
    case U8:
        return 1;
    case U16:
    case U16LE:
        return 2;
    case U32:
    case U32LE:
    case FIX:
        return 4;
    case RAW6:
        return 6;
    default:
        return 0;
    }
}

// Bytes one value takes packed; -1 for a missing text or opaque block.
long packedSize(Kind k, const Value &v) {
    switch (k) {
    case STR:
    case TAIL_STR:
        return v.s ? long(std::strlen(v.s)) + 1 : -1;
    case OPT_STR:
        return v.s ? long(std::strlen(v.s)) + 1 : 0;
    case RAW6:
        return v.raw ? 6 : -1;
    case RAW_REST:
        return v.n >= 0 && (v.raw || v.n == 0) ? v.n : -1;
    default:
        return fixedWidth(k);
    }
}

// Bytes the fields take packed, or -1.
long bodySize(const Layout &l, const Value *v) {
    long sum = 0;
    for (int f = 0, i = 0; f < l.count; ++f) {
        for (int r = 0; r < l.fields[f].repeat; ++r, ++i) {
            long n = packedSize(l.fields[f].kind, v[i]);
            if (n < 0) return -1;
            sum += n;
        }
    }
    return sum;
}

// Writes one value at p; returns the bytes written.
int writeValue(uint8_t *p, Kind k, const Value &v) {
    switch (k) {
    case U8:
        p[0] = uint8_t(v.u);
        return 1;
    case U16:
        put16(p, v.u);
        return 2;
    case U32:
        put32(p, v.u);
        return 4;
    case FIX:
        put32(p, uint32_t(diriFloatToFixed(v.f)));
        return 4;
    case U16LE:
        put16le(p, v.u);
        return 2;
    case U32LE:
        put32le(p, v.u);
        return 4;
    case STR:
    case TAIL_STR:
    case OPT_STR: {
        if (!v.s) return 0;
        int n = int(std::strlen(v.s)) + 1;
        std::memcpy(p, v.s, n);
        return n;
    }
    case RAW6:
        std::memcpy(p, v.raw, 6);
        return 6;
    case RAW_REST:
        if (v.n) std::memcpy(p, v.raw, v.n);
        return v.n;
    }
    return 0;
}

// Writes the frame of a packet of total bytes; the fields follow.
void writeFrame(uint8_t *buf, const Layout &l, int total, uint8_t flag) {
    switch (l.frame) {
    case HANDSHAKE:
        std::memset(buf, 0, total);
        std::memcpy(buf, l.magic, l.magicLen);
        break;
    case SYS:
        std::memset(buf, 0, total);
        buf[0] = uint8_t(l.code);
        break;
    case MSG:
        put32(buf + 9, l.code);
        put32(buf + 13, uint32_t(total - DIRI_HEADER_SIZE));
        break;
    case APPL:
        put32(buf + 9, DIRI_T_APPLICATION);
        put32(buf + 13, uint32_t(total - DIRI_HEADER_SIZE));
        put32(buf + 21, l.code);
        buf[25] = flag;
        break;
    }
}

// Packs kind id from the nv values at v; a message's header (and application
// head) is already in buf. Nothing is written when the packet would not fit.
int packValues(LayoutId id, uint8_t *buf, int cap, const Value *v, int nv, int flag) {
    const Layout &l = layouts[id];
    if (!buf || valueCount(l) > nv) return -1;
    long body = bodySize(l, v);
    if (body < 0) return -1;
    long total = l.fixedSize ? l.fixedSize : fieldStart(l) + body;
    if (total > cap || (l.received && total > DIRI_MAX_PACKET)) return -1;
    writeFrame(buf, l, int(total), flag < 0 ? l.flag : uint8_t(flag));
    int at = fieldStart(l);
    for (int f = 0, i = 0; f < l.count; ++f)
        for (int r = 0; r < l.fields[f].repeat; ++r, ++i)
            at += writeValue(buf + at, l.fields[f].kind, v[i]);
    return int(total);
}

// Reads one value at *at, never at or past end; -1 when it does not fit.
int readValue(const uint8_t *p, int *at, int end, Kind k, Value *v) {
    const uint8_t *q = p + *at;
    int room = end - *at;
    if (k == RAW_REST) {
        v->raw = q;
        v->n = room;
        *at = end;
        return 0;
    }
    if (k == STR || k == TAIL_STR || k == OPT_STR) {
        if (room == 0 && k != STR) {
            v->s = k == TAIL_STR ? "" : nullptr;
            v->n = 0;
            return 0;
        }
        const void *nul = std::memchr(q, 0, room);
        if (!nul) return -1;
        v->s = reinterpret_cast<const char *>(q);
        v->n = int(static_cast<const uint8_t *>(nul) - q);
        *at += v->n + 1;
        return 0;
    }
    if (room < fixedWidth(k)) return -1;
    *at += fixedWidth(k);
    switch (k) {
    case U8:
        v->u = q[0];
        break;
    case U16:
        v->u = get16(q);
        break;
    case U32:
        v->u = get32(q);
        break;
    case FIX:
        v->f = diriFixedToFloat(int32_t(get32(q)));
        break;
    case U16LE:
        v->u = get16le(q);
        break;
    case U32LE:
        v->u = get32le(q);
        break;
    default:
        v->raw = q;
        v->n = 6;
        break;
    }
    return 0;
}

// Unpacks kind id into the nv values at v (and the application target); -1
// when a field lies outside the packet or outside the len bytes held.
int unpackValues(LayoutId id, const uint8_t *p, int len, Value *v, int nv, uint32_t *target) {
    const Layout &l = layouts[id];
    if (!p || valueCount(l) > nv) return -1;
    int end = l.fixedSize ? l.fixedSize : diriPacketSize(p, len);
    int at = fieldStart(l);
    if (end > len || end < at) return -1;
    for (int f = 0, i = 0; f < l.count; ++f)
        for (int r = 0; r < l.fields[f].repeat; ++r, ++i)
            if (readValue(p, &at, end, l.fields[f].kind, &v[i]) < 0) return -1;
    if (l.frame == APPL && target) *target = get32(p + DIRI_HEADER_SIZE);
    return 0;
}

// The value arrays of the wrappers below, with their sizes.
template <int N> int pack(LayoutId id, uint8_t *buf, int cap, const Value (&v)[N], int flag = -1) {
    return packValues(id, buf, cap, v, N, flag);
}
template <int N>
int unpack(LayoutId id, const uint8_t *p, int len, Value (&v)[N], uint32_t *target = nullptr) {
    return unpackValues(id, p, len, v, N, target);
}

template <class T> void give(T *out, T v) {
    if (out) *out = v;
}

Value num(uint32_t u) {
    Value v{};
    v.u = u;
    return v;
}
Value text(const char *s) {
    Value v{};
    v.s = s;
    return v;
}

// Packs n fixed-point values of an application subtype.
int packFloats(LayoutId id, uint8_t *buf, int cap, const float *a, int n, const float *b = nullptr,
               int m = 0) {
    if (!a || (m && !b)) return -1;
    Value v[12] = {};
    for (int i = 0; i < n; ++i)
        v[i].f = a[i];
    for (int i = 0; i < m; ++i)
        v[n + i].f = b[i];
    return pack(id, buf, cap, v);
}

// Unpacks n + m fixed-point values into a and b (each may be null).
int unpackFloats(LayoutId id, const uint8_t *p, int len, uint32_t *target, float *a, int n,
                 float *b = nullptr, int m = 0) {
    Value v[12];
    if (unpack(id, p, len, v, target) < 0) return -1;
    for (int i = 0; a && i < n; ++i)
        a[i] = v[i].f;
    for (int i = 0; b && i < m; ++i)
        b[i] = v[n + i].f;
    return 0;
}

// Unpacks a kind whose fields are zero or more integers then one text.
int unpackText(LayoutId id, const uint8_t *p, int len, uint32_t *target, uint32_t *a, uint32_t *b,
               const char **s, int *last) {
    Value v[3];
    if (unpack(id, p, len, v, target) < 0) return -1;
    int t = layouts[id].count == 1 ? 0 : layouts[id].fields[0].repeat;
    if (t > 0) give(a, v[0].u);
    if (t > 1) give(b, v[1].u);
    give(s, v[t].s);
    give(last, v[t].n);
    return 0;
}

} // namespace

// The scales (x65535 out, /65536 in) are what servers and other clients
// expect, so they stay; only a value the 32-bit integer cannot hold is
// clamped, since converting it would be undefined.
int32_t diriFloatToFixed(float v) {
    double x = double(v) * 65535.0;
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483647.0) return -2147483647;
    return int32_t(x);
}

float diriFixedToFloat(int32_t v) {
    return float(float(v) / 65536.0);
}

int diriPacketSize(const uint8_t *p, int len) {
    if (!p || len < 1) return -1;
    int size;
    if (p[0] == 1) {
        size = DIRI_SYS1_SIZE;
    } else if (p[0] == 2) {
        size = DIRI_SYS2_SIZE;
    } else {
        if (len < DIRI_HEADER_SIZE) return -1;
        uint32_t body = get32(p + 13);
        if (body > uint32_t(len - DIRI_HEADER_SIZE)) return -1;
        size = DIRI_HEADER_SIZE + int(body);
    }
    return size <= len ? size : -1;
}

int diriPackClientHello(uint8_t *buf, int cap, uint8_t a, uint8_t b) {
    Value v[] = {num(a), num(b)};
    return pack(L_CLIENT_HELLO, buf, cap, v);
}

int diriUnpackClientHello(const uint8_t *p, int len, uint8_t *a, uint8_t *b) {
    Value v[2];
    if (unpack(L_CLIENT_HELLO, p, len, v) < 0) return -1;
    give(a, uint8_t(v[0].u));
    give(b, uint8_t(v[1].u));
    return 0;
}

int diriPackServerHello(uint8_t *buf, int cap, uint32_t handshakeId, uint32_t clientId) {
    Value v[] = {num(handshakeId), num(clientId)};
    return pack(L_SERVER_HELLO, buf, cap, v);
}

int diriUnpackServerHello(const uint8_t *p, int len, uint32_t *handshakeId, uint32_t *clientId) {
    Value v[2];
    if (unpack(L_SERVER_HELLO, p, len, v) < 0) return -1;
    give(handshakeId, v[0].u);
    give(clientId, v[1].u);
    return 0;
}

int diriPackServerReject(uint8_t *buf, int cap, uint8_t reason) {
    Value v[] = {num(reason)};
    return pack(L_SERVER_REJECT, buf, cap, v);
}

int diriUnpackServerReject(const uint8_t *p, int len, uint8_t *reason) {
    Value v[1];
    if (unpack(L_SERVER_REJECT, p, len, v) < 0) return -1;
    give(reason, uint8_t(v[0].u));
    return 0;
}

int diriPackSys1(uint8_t *buf, int cap, uint32_t clientId, uint32_t channelId, uint32_t objectId,
                 uint8_t step) {
    Value v[] = {num(clientId), num(channelId), num(objectId), num(step)};
    return pack(L_SYS1, buf, cap, v);
}

int diriUnpackSys1(const uint8_t *p, int len, uint32_t *clientId, uint32_t *channelId,
                   uint32_t *objectId, uint8_t *step) {
    Value v[4];
    if (unpack(L_SYS1, p, len, v) < 0) return -1;
    give(clientId, v[0].u);
    give(channelId, v[1].u);
    give(objectId, v[2].u);
    give(step, uint8_t(v[3].u));
    return 0;
}

int diriPackSys2(uint8_t *buf, int cap, uint32_t clientId, uint32_t channelId, uint32_t objectId,
                 const float pos[3], uint16_t trailer) {
    if (!pos) return -1;
    Value v[] = {num(clientId), num(channelId), num(objectId), {}, {}, {}, num(trailer)};
    for (int i = 0; i < 3; ++i)
        v[3 + i].f = pos[i];
    return pack(L_SYS2, buf, cap, v);
}

int diriUnpackSys2(const uint8_t *p, int len, uint32_t *clientId, uint32_t *channelId,
                   uint32_t *objectId, float pos[3], uint16_t *trailer) {
    Value v[7];
    if (unpack(L_SYS2, p, len, v) < 0) return -1;
    give(clientId, v[0].u);
    give(channelId, v[1].u);
    give(objectId, v[2].u);
    for (int i = 0; pos && i < 3; ++i)
        pos[i] = v[3 + i].f;
    give(trailer, uint16_t(v[6].u));
    return 0;
}

int diriPackHeader(uint8_t *buf, int cap, uint8_t cls, uint32_t senderId, uint32_t channelId) {
    if (!buf || cap < DIRI_HEADER_SIZE) return -1;
    buf[0] = cls;
    put32(buf + 1, senderId);
    put32(buf + 5, channelId);
    put32(buf + 9, 0);
    put32(buf + 13, 0);
    return DIRI_HEADER_SIZE;
}

int diriUnpackHeader(const uint8_t *p, int len, uint8_t *cls, uint32_t *senderId,
                     uint32_t *channelId, uint32_t *type, uint32_t *bodyLength) {
    if (diriPacketSize(p, len) < DIRI_HEADER_SIZE) return -1;
    give(cls, p[0]);
    give(senderId, get32(p + 1));
    give(channelId, get32(p + 5));
    give(type, get32(p + 9));
    give(bodyLength, get32(p + 13));
    return 0;
}

int diriPackLogin(uint8_t *buf, int cap, const char *name, const char *avatarUrl) {
    Value v[] = {text(name), text(avatarUrl)};
    return pack(L_LOGIN, buf, cap, v);
}

int diriUnpackLogin(const uint8_t *p, int len, const char **name, const char **avatarUrl,
                    int *last) {
    Value v[2];
    if (unpack(L_LOGIN, p, len, v) < 0) return -1;
    give(name, v[0].s);
    give(avatarUrl, v[1].s);
    give(last, v[1].n);
    return 0;
}

int diriPackChannelId(uint8_t *buf, int cap, uint32_t channelId) {
    Value v[] = {num(channelId)};
    return pack(L_CHANNEL_ID, buf, cap, v);
}

int diriUnpackChannelId(const uint8_t *p, int len, uint32_t *channelId) {
    Value v[1];
    if (unpack(L_CHANNEL_ID, p, len, v) < 0) return -1;
    give(channelId, v[0].u);
    return 0;
}

int diriPackAddObject(uint8_t *buf, int cap, uint32_t objectId, uint32_t rangeEnd, const char *url,
                      const char *name) {
    Value v[] = {num(objectId), num(rangeEnd), text(url), text(name)};
    return pack(L_ADD_OBJECT, buf, cap, v);
}

int diriUnpackAddObject(const uint8_t *p, int len, uint32_t *objectId, uint32_t *rangeEnd,
                        const char **url, const char **name, int *last) {
    Value v[4];
    if (unpack(L_ADD_OBJECT, p, len, v) < 0) return -1;
    give(objectId, v[0].u);
    give(rangeEnd, v[1].u);
    give(url, v[2].s);
    give(name, v[3].s);
    give(last, v[3].n);
    return 0;
}

int diriPackRemoveObject(uint8_t *buf, int cap, uint32_t objectId) {
    Value v[] = {num(objectId)};
    return pack(L_REMOVE_OBJECT, buf, cap, v);
}

int diriUnpackRemoveObject(const uint8_t *p, int len, uint32_t *objectId) {
    Value v[1];
    if (unpack(L_REMOVE_OBJECT, p, len, v) < 0) return -1;
    give(objectId, v[0].u);
    return 0;
}

int diriPackMyself(uint8_t *buf, int cap, uint32_t objectId) {
    Value v[] = {num(objectId)};
    return pack(L_MYSELF, buf, cap, v);
}

int diriUnpackMyself(const uint8_t *p, int len, uint32_t *objectId) {
    Value v[1];
    if (unpack(L_MYSELF, p, len, v) < 0) return -1;
    give(objectId, v[0].u);
    return 0;
}

int diriPackType5(uint8_t *buf, int cap, uint32_t a, uint32_t b, const char *s) {
    Value v[] = {num(a), num(b), text(s)};
    return pack(L_TYPE5, buf, cap, v);
}

int diriUnpackType5(const uint8_t *p, int len, uint32_t *a, uint32_t *b, const char **s,
                    int *last) {
    return unpackText(L_TYPE5, p, len, nullptr, a, b, s, last);
}

int diriPackControlCode(uint8_t *buf, int cap, uint8_t code) {
    Value v[] = {num(code)};
    return pack(L_CONTROL_CODE, buf, cap, v);
}

int diriUnpackControlCode(const uint8_t *p, int len, uint8_t *code) {
    Value v[1];
    if (unpack(L_CONTROL_CODE, p, len, v) < 0) return -1;
    give(code, uint8_t(v[0].u));
    return 0;
}

int diriPackMaster(uint8_t *buf, int cap, uint8_t master) {
    Value v[] = {num(master)};
    return pack(L_MASTER, buf, cap, v);
}

int diriUnpackMaster(const uint8_t *p, int len, uint8_t *master) {
    Value v[1];
    if (unpack(L_MASTER, p, len, v) < 0) return -1;
    give(master, uint8_t(v[0].u));
    return 0;
}

int diriPackType9(uint8_t *buf, int cap) {
    return packValues(L_TYPE9, buf, cap, nullptr, 0, -1);
}

int diriUnpackType9(const uint8_t *p, int len) {
    return unpackValues(L_TYPE9, p, len, nullptr, 0, nullptr);
}

int diriPackRedirect(uint8_t *buf, int cap, const char *url) {
    Value v[] = {text(url)};
    return pack(L_REDIRECT, buf, cap, v);
}

int diriUnpackRedirect(const uint8_t *p, int len, const char **url, int *last) {
    return unpackText(L_REDIRECT, p, len, nullptr, nullptr, nullptr, url, last);
}

int diriPackEcho(uint8_t *buf, int cap, uint8_t kind, const uint8_t *payload, int n) {
    Value v[] = {num(kind), {}};
    v[1].raw = payload;
    v[1].n = n;
    return pack(L_ECHO, buf, cap, v);
}

int diriUnpackEcho(const uint8_t *p, int len, uint8_t *kind, const uint8_t **payload, int *n) {
    Value v[2];
    if (unpack(L_ECHO, p, len, v) < 0) return -1;
    give(kind, uint8_t(v[0].u));
    give(payload, v[1].raw);
    give(n, v[1].n);
    return 0;
}

int diriPackStatusList(uint8_t *buf, int cap, const uint8_t *kinds, const uint32_t *values,
                       int count) {
    if (!buf || count < 0 || (count && (!kinds || !values))) return -1;
    if (count > (DIRI_MAX_PACKET - DIRI_HEADER_SIZE) / 5) return -1;
    int total = DIRI_HEADER_SIZE + 5 * count;
    if (total > cap) return -1;
    put32(buf + 9, DIRI_T_STATUS_LIST);
    put32(buf + 13, uint32_t(5 * count));
    for (int i = 0; i < count; ++i) {
        buf[DIRI_HEADER_SIZE + 5 * i] = kinds[i];
        put32(buf + DIRI_HEADER_SIZE + 5 * i + 1, values[i]);
    }
    return total;
}

int diriReadStatusEntry(const uint8_t *p, int len, int index, int *count, uint8_t *kind,
                        uint32_t *value) {
    int size = diriPacketSize(p, len);
    if (size < DIRI_HEADER_SIZE) return -1;
    int body = size - DIRI_HEADER_SIZE;
    give(count, body / 5);
    if (body % 5 || index < 0 || index >= body / 5) {
        give(kind, uint8_t(255));
        give(value, 0u);
        return 0;
    }
    give(kind, p[DIRI_HEADER_SIZE + 5 * index]);
    give(value, get32(p + DIRI_HEADER_SIZE + 5 * index + 1));
    return 0;
}

int diriPackApplHeader(uint8_t *buf, int cap, uint32_t targetId) {
    if (!buf || cap < DIRI_APPL_SIZE) return -1;
    put32(buf + 9, DIRI_T_APPLICATION);
    put32(buf + 13, DIRI_APPL_SIZE - DIRI_HEADER_SIZE);
    put32(buf + 17, targetId);
    put32(buf + 21, DIRI_S_SUB0);
    buf[25] = 1;
    return DIRI_APPL_SIZE;
}

int diriUnpackApplHeader(const uint8_t *p, int len, uint32_t *targetId, uint32_t *subtype,
                         uint8_t *flag) {
    if (diriPacketSize(p, len) < DIRI_APPL_SIZE) return -1;
    give(targetId, get32(p + 17));
    give(subtype, get32(p + 21));
    give(flag, p[25]);
    return 0;
}

int diriPackSub0(uint8_t *buf, int cap, const float v[3]) {
    return packFloats(L_SUB0, buf, cap, v, 3);
}

int diriUnpackSub0(const uint8_t *p, int len, uint32_t *targetId, float v[3]) {
    return unpackFloats(L_SUB0, p, len, targetId, v, 3);
}

int diriPackSub1(uint8_t *buf, int cap, const float v[9]) {
    return packFloats(L_SUB1, buf, cap, v, 9);
}

int diriUnpackSub1(const uint8_t *p, int len, uint32_t *targetId, float v[9]) {
    return unpackFloats(L_SUB1, p, len, targetId, v, 9);
}

int diriPackRotTrans(uint8_t *buf, int cap, const float rot[9], const float trans[3]) {
    return packFloats(L_ROT_TRANS, buf, cap, rot, 9, trans, 3);
}

int diriUnpackRotTrans(const uint8_t *p, int len, uint32_t *targetId, float rot[9],
                       float trans[3]) {
    return unpackFloats(L_ROT_TRANS, p, len, targetId, rot, 9, trans, 3);
}

int diriPackSendText(uint8_t *buf, int cap, const char *s) {
    Value v[] = {text(s)};
    return pack(L_SEND_TEXT, buf, cap, v);
}

int diriUnpackSendText(const uint8_t *p, int len, uint32_t *targetId, const char **s, int *last) {
    return unpackText(L_SEND_TEXT, p, len, targetId, nullptr, nullptr, s, last);
}

int diriPackApplSpecific(uint8_t *buf, int cap, int isMaster, const char *first, const char *second,
                         uint32_t personId) {
    return diriPackApplSpecificWithFlag(buf, cap, isMaster ? 4 : 2, first, second, personId);
}

int diriPackApplSpecificWithFlag(uint8_t *buf, int cap, uint8_t flag, const char *first,
                                 const char *second, uint32_t personId) {
    Value v[] = {text(first), text(second), num(personId)};
    return pack(L_APPL_SPECIFIC, buf, cap, v, flag);
}

int diriUnpackApplSpecific(const uint8_t *p, int len, uint32_t *targetId, const char **first,
                           const char **second, uint32_t *personId) {
    Value v[3];
    if (unpack(L_APPL_SPECIFIC, p, len, v, targetId) < 0) return -1;
    give(first, v[0].s);
    give(second, v[1].s);
    give(personId, v[2].u);
    return 0;
}

int diriPackTaggedText(uint8_t *buf, int cap, uint32_t value, const char *s) {
    Value v[] = {num(value), text(s)};
    return pack(L_TAGGED_TEXT, buf, cap, v);
}

int diriUnpackTaggedText(const uint8_t *p, int len, uint32_t *targetId, uint32_t *value,
                         const char **s, int *last) {
    return unpackText(L_TAGGED_TEXT, p, len, targetId, value, nullptr, s, last);
}

int diriPackAvatarAttribute(uint8_t *buf, int cap, const char *s) {
    Value v[] = {text(s)};
    return pack(L_AVATAR_ATTRIBUTE, buf, cap, v);
}

int diriUnpackAvatarAttribute(const uint8_t *p, int len, uint32_t *targetId, const char **s,
                              int *last) {
    return unpackText(L_AVATAR_ATTRIBUTE, p, len, targetId, nullptr, nullptr, s, last);
}

int diriPackApplName(uint8_t *buf, int cap, const char *name) {
    Value v[] = {text(name)};
    return pack(L_APPL_NAME, buf, cap, v);
}

int diriUnpackApplName(const uint8_t *p, int len, uint32_t *targetId, const char **name,
                       int *last) {
    return unpackText(L_APPL_NAME, p, len, targetId, nullptr, nullptr, name, last);
}

int diriPackApplChangeURL(uint8_t *buf, int cap, const char *url) {
    Value v[] = {text(url)};
    return pack(L_APPL_CHANGE_URL, buf, cap, v);
}

int diriUnpackApplChangeURL(const uint8_t *p, int len, uint32_t *targetId, const char **url,
                            int *last) {
    return unpackText(L_APPL_CHANGE_URL, p, len, targetId, nullptr, nullptr, url, last);
}

int diriPackPrivateChat(uint8_t *buf, int cap, uint32_t personId, const char *s) {
    Value v[] = {num(personId), text(s)};
    return pack(L_PRIVATE_CHAT, buf, cap, v);
}

int diriUnpackPrivateChat(const uint8_t *p, int len, uint32_t *targetId, uint32_t *personId,
                          const char **s, int *last) {
    return unpackText(L_PRIVATE_CHAT, p, len, targetId, personId, nullptr, s, last);
}

int diriPackPair(uint8_t *buf, int cap, uint32_t value32, uint16_t value16) {
    Value v[] = {num(value32), num(value16)};
    return pack(L_PAIR, buf, cap, v);
}

int diriUnpackPair(const uint8_t *p, int len, uint32_t *targetId, uint32_t *value32,
                   uint16_t *value16) {
    Value v[2];
    if (unpack(L_PAIR, p, len, v, targetId) < 0) return -1;
    give(value32, v[0].u);
    give(value16, uint16_t(v[1].u));
    return 0;
}

int diriPackPairCopy(uint8_t *buf, int cap, const uint8_t data[6]) {
    Value v[1] = {};
    v[0].raw = data;
    return pack(L_PAIR_COPY, buf, cap, v);
}

int diriUnpackPairCopy(const uint8_t *p, int len, uint32_t *targetId, const uint8_t **data) {
    Value v[1];
    if (unpack(L_PAIR_COPY, p, len, v, targetId) < 0) return -1;
    give(data, v[0].raw);
    return 0;
}

namespace {

// Adds the entry {tag, n, value} to the attribute list in buf (or, with
// start, makes it the list's only entry). Nothing changes when the packet
// would pass 200 bytes or cap, or when buf does not hold a list.
int putAttr(uint8_t *buf, int cap, bool start, uint8_t tag, const uint8_t *value, uint32_t n) {
    if (!buf || cap < DIRI_APPL_SIZE || (n && !value)) return -1;
    int limit = cap < DIRI_MAX_PACKET ? cap : DIRI_MAX_PACKET;
    uint32_t body = start ? DIRI_APPL_SIZE - DIRI_HEADER_SIZE : get32(buf + 13);
    if (body < DIRI_APPL_SIZE - DIRI_HEADER_SIZE || body > uint32_t(limit - DIRI_HEADER_SIZE))
        return -1;
    int at = DIRI_HEADER_SIZE + int(body);
    if (limit - at < 5 || n > uint32_t(limit - at - 5)) return -1;
    if (start) {
        put32(buf + 9, DIRI_T_APPLICATION);
        put32(buf + 21, DIRI_S_ATTRIBUTE_LIST);
        buf[25] = 1;
    }
    buf[at] = tag;
    put32(buf + at + 1, n);
    if (n) std::memcpy(buf + at + 5, value, n);
    put32(buf + 13, body + 5 + n);
    return at + 5 + int(n);
}

// The offset just past the entry, which must lie whole inside the list of
// the packet at p (len bytes held); -1 otherwise. Addresses are compared as
// numbers so that an entry of another buffer is refused, not misread.
int attrEnd(const uint8_t *p, int len, const uint8_t *entry, uint8_t *tag, uint32_t *length) {
    int size = diriPacketSize(p, len);
    if (size < DIRI_APPL_SIZE || !entry) return -1;
    uintptr_t off = reinterpret_cast<uintptr_t>(entry) - reinterpret_cast<uintptr_t>(p);
    if (off < uintptr_t(DIRI_APPL_SIZE) || off > uintptr_t(size - 5)) return -1;
    uint32_t n = get32(entry + 1);
    if (n > uint32_t(size - int(off) - 5)) return -1;
    give(tag, entry[0]);
    give(length, n);
    return int(off) + 5 + int(n);
}

// Reads the value of the entry when its length is want (0: any); gives the
// value's address and length and the next entry (null at the packet's end).
const uint8_t *attrValue(const uint8_t *p, int len, const uint8_t *entry, uint32_t want,
                         uint32_t *n, const uint8_t **next) {
    int end = attrEnd(p, len, entry, nullptr, n);
    if (end < 0 || (want && *n != want)) return nullptr;
    give(next, end < diriPacketSize(p, len) ? p + end : nullptr);
    return entry + 5;
}

int packAttrCopy(uint8_t *buf, int cap, bool start, const uint8_t *src, int srcLen,
                 const uint8_t *entry) {
    uint8_t tag;
    uint32_t n;
    if (attrEnd(src, srcLen, entry, &tag, &n) < 0) return -1;
    return putAttr(buf, cap, start, tag, entry + 5, n);
}

int packAttr32(uint8_t *buf, int cap, bool start, uint8_t tag, uint32_t value) {
    uint8_t be[4];
    put32(be, value);
    return putAttr(buf, cap, start, tag, be, 4);
}

int packAttrString(uint8_t *buf, int cap, bool start, uint8_t tag, const char *s) {
    if (!s) return -1;
    size_t n = std::strlen(s) + 1;
    if (n > size_t(DIRI_MAX_PACKET)) return -1;
    return putAttr(buf, cap, start, tag, reinterpret_cast<const uint8_t *>(s), uint32_t(n));
}

} // namespace

int diriPackAttrByte(uint8_t *buf, int cap, uint8_t tag, uint8_t value) {
    return putAttr(buf, cap, true, tag, &value, 1);
}

int diriPackAttr32(uint8_t *buf, int cap, uint8_t tag, uint32_t value) {
    return packAttr32(buf, cap, true, tag, value);
}

int diriPackAttrString(uint8_t *buf, int cap, uint8_t tag, const char *s) {
    return packAttrString(buf, cap, true, tag, s);
}

int diriPackAttrCopy(uint8_t *buf, int cap, const uint8_t *src, int srcLen, const uint8_t *entry) {
    return packAttrCopy(buf, cap, true, src, srcLen, entry);
}

int diriAppendAttrByte(uint8_t *buf, int cap, uint8_t tag, uint8_t value) {
    return putAttr(buf, cap, false, tag, &value, 1);
}

int diriAppendAttr32(uint8_t *buf, int cap, uint8_t tag, uint32_t value) {
    return packAttr32(buf, cap, false, tag, value);
}

int diriAppendAttrString(uint8_t *buf, int cap, uint8_t tag, const char *s) {
    return packAttrString(buf, cap, false, tag, s);
}

int diriAppendAttrCopy(uint8_t *buf, int cap, const uint8_t *src, int srcLen,
                       const uint8_t *entry) {
    return packAttrCopy(buf, cap, false, src, srcLen, entry);
}

const uint8_t *diriFirstAttr(const uint8_t *p, int len) {
    return diriPacketSize(p, len) > DIRI_APPL_SIZE ? p + DIRI_APPL_SIZE : nullptr;
}

int diriAttrEntry(const uint8_t *p, int len, const uint8_t *entry, uint8_t *tag, uint32_t *length) {
    return attrEnd(p, len, entry, tag, length) < 0 ? -1 : 0;
}

int diriReadAttrByte(const uint8_t *p, int len, const uint8_t *entry, uint8_t *value,
                     const uint8_t **next) {
    uint32_t n;
    const uint8_t *v = attrValue(p, len, entry, 1, &n, next);
    if (!v) return -1;
    give(value, v[0]);
    return 0;
}

int diriReadAttr32(const uint8_t *p, int len, const uint8_t *entry, uint32_t *value,
                   const uint8_t **next) {
    uint32_t n;
    const uint8_t *v = attrValue(p, len, entry, 4, &n, next);
    if (!v) return -1;
    give(value, get32(v));
    return 0;
}

int diriReadAttrString(const uint8_t *p, int len, const uint8_t *entry, char *dst, int dstSize,
                       const uint8_t **next) {
    if (!dst || dstSize < 1) return -1;
    uint32_t n;
    const uint8_t *v = attrValue(p, len, entry, 0, &n, next);
    if (!v) return -1;
    uint32_t k = 0;
    while (k < n && k < uint32_t(dstSize - 1) && v[k])
        ++k;
    std::memcpy(dst, v, k);
    dst[k] = 0;
    return 0;
}
