// dispatch.cpp: the routing tables from class, type and subtype to handler
// slots or fixed answers, and the one-packet dispatcher.
#include "dispatch.h"

#include "codec.h"
#include "message.h"

namespace {

int standIn(const uint8_t *, int) {
    return 0;
}

DiriUpcall upcalls[DIRI_UPCALL_COUNT] = {
    standIn, standIn, standIn, standIn, standIn, standIn, standIn, standIn, standIn,
    standIn, standIn, standIn, standIn, standIn, standIn, standIn, standIn, standIn,
};
static_assert(sizeof upcalls / sizeof upcalls[0] == DIRI_UPCALL_COUNT, "a stand-in per slot");

constexpr int NO_SLOT = -1;    // the route answers with its fixed result
constexpr int BY_SUBTYPE = -2; // the route goes on by application subtype

struct Route {
    int slot;   // handler slot, NO_SLOT or BY_SUBTYPE
    int result; // the answer when slot is NO_SLOT
};

// By message type 0..12.
const Route byType[] = {
    {NO_SLOT, 0}, // login: only servers act on it
    {DIRI_UPCALL_CHANNEL_ID, 0},
    {DIRI_UPCALL_ADD_OBJECTS, 0},
    {DIRI_UPCALL_REMOVE_OBJECT, 0},
    {DIRI_UPCALL_MYSELF, 0},
    {NO_SLOT, -1}, // refused
    {BY_SUBTYPE, 0},
    {DIRI_UPCALL_CONTROL_CODE, 0},
    {DIRI_UPCALL_MASTER, 0},
    {NO_SLOT, 0}, // accepted and ignored
    {DIRI_UPCALL_REDIRECT, 0},
    {DIRI_UPCALL_STATUS_LIST, 0},
    {DIRI_UPCALL_ECHO, 0},
};

struct SubRoute {
    uint32_t subtype; // application subtype
    Route route;      // where it goes
};

const SubRoute bySubtype[] = {
    {DIRI_S_SUB0, {NO_SLOT, -1}},
    {DIRI_S_SUB1, {NO_SLOT, -1}},
    {DIRI_S_ROT_TRANS, {DIRI_UPCALL_ROT_TRANS, 0}},
    {DIRI_S_SEND_TEXT, {DIRI_UPCALL_SEND_TEXT, 0}},
    {DIRI_S_APPL_SPECIFIC, {DIRI_UPCALL_APPL_SPECIFIC, 0}},
    {DIRI_S_AVATAR_ATTRIBUTE, {DIRI_UPCALL_AVATAR_ATTRIBUTE, 0}},
    {DIRI_S_APPL_NAME, {DIRI_UPCALL_APPL_NAME, 0}},
    {DIRI_S_APPL_CHANGE_URL, {DIRI_UPCALL_APPL_CHANGE_URL, 0}},
    {DIRI_S_PRIVATE_CHAT, {DIRI_UPCALL_PRIVATE_CHAT, 0}},
    {DIRI_S_PAIR_COPY, {NO_SLOT, 0}},
    {DIRI_S_ATTRIBUTE_LIST, {NO_SLOT, 0}},
};

int follow(const Route &r, const uint8_t *pkt, int n) {
    return r.slot == NO_SLOT ? r.result : upcalls[r.slot](pkt, n);
}

int routeSubtype(const uint8_t *pkt, int n) {
    uint32_t subtype;
    if (diriUnpackApplHeader(pkt, n, nullptr, &subtype, nullptr) < 0) return -1;
    for (const SubRoute &s : bySubtype)
        if (s.subtype == subtype) return follow(s.route, pkt, n);
    return DIRI_UNKNOWN;
}

int routeMessage(const uint8_t *pkt, int n) {
    uint32_t type;
    if (diriUnpackHeader(pkt, n, nullptr, nullptr, nullptr, &type, nullptr) < 0) return -1;
    if (type >= sizeof byType / sizeof byType[0]) return DIRI_UNKNOWN;
    const Route &r = byType[type];
    return r.slot == BY_SUBTYPE ? routeSubtype(pkt, n) : follow(r, pkt, n);
}

// The bytes at the read index can never be taken as a packet, so the packet
// boundaries of the stream are lost: nothing after them can be trusted either.
int dropAll(DiriBuffer *b, int code) {
    qeLogWarning("diriDispatch: unusable packet (%d), %d bytes dropped, connection out of sync.",
                 code, diriBufferUsed(b));
    b->read = b->write = 0;
    b->outOfSync = 1;
    return code;
}

} // namespace

DiriUpcall diriSetUpcall(DiriUpcallSlot slot, DiriUpcall fn) {
    if (slot < 0 || slot >= DIRI_UPCALL_COUNT) return nullptr;
    DiriUpcall old = upcalls[slot];
    upcalls[slot] = fn ? fn : standIn;
    return old;
}

DiriUpcall diriGetUpcall(DiriUpcallSlot slot) {
    return slot < 0 || slot >= DIRI_UPCALL_COUNT ? nullptr : upcalls[slot];
}

int diriDispatch(DiriBuffer *b) {
    int n = diriPacketLength(b);
    if (n == DIRI_UNKNOWN || n == DIRI_TOO_LONG) return dropAll(b, n);
    if (n <= 0) return n;
    if (n > DIRI_MAX_PACKET) return dropAll(b, DIRI_TOO_LONG);
    uint8_t pkt[DIRI_MAX_PACKET];
    diriGetData(b, pkt, n);
    switch (pkt[0]) {
    case 0:
        return routeMessage(pkt, n);
    case 1:
        upcalls[DIRI_UPCALL_SYS1](pkt, n);
        return 0;
    case 2:
        upcalls[DIRI_UPCALL_SYS2](pkt, n);
        return 0;
    }
    return DIRI_UNKNOWN;
}
