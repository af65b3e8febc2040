// dispatch.h: hands the packets of the receive ring, one per call, to the
// handler of their class, message type and application subtype.
//
// The handlers live in a program-wide table that the message handlers fill;
// until a slot is filled it takes the packet and returns 0. A handler gets the
// whole packet and its size and returns 0, or -1 when it cannot act.
#pragma once

#include "ring.h"

#include <cstdint>

typedef int (*DiriUpcall)(const uint8_t *packet, int size);

// One slot per packet that reaches a handler.
enum DiriUpcallSlot {
    DIRI_UPCALL_SYS1,             // class 1
    DIRI_UPCALL_SYS2,             // class 2
    DIRI_UPCALL_CHANNEL_ID,       // type 1
    DIRI_UPCALL_ADD_OBJECTS,      // type 2
    DIRI_UPCALL_REMOVE_OBJECT,    // type 3
    DIRI_UPCALL_MYSELF,           // type 4
    DIRI_UPCALL_CONTROL_CODE,     // type 7
    DIRI_UPCALL_MASTER,           // type 8
    DIRI_UPCALL_REDIRECT,         // type 10
    DIRI_UPCALL_STATUS_LIST,      // type 11
    DIRI_UPCALL_ECHO,             // type 12
    DIRI_UPCALL_ROT_TRANS,        // subtype 2
    DIRI_UPCALL_SEND_TEXT,        // subtype 9
    DIRI_UPCALL_APPL_SPECIFIC,    // subtype 10000
    DIRI_UPCALL_AVATAR_ATTRIBUTE, // subtype 12
    DIRI_UPCALL_APPL_NAME,        // subtype 13
    DIRI_UPCALL_APPL_CHANGE_URL,  // subtype 14
    DIRI_UPCALL_PRIVATE_CHAT,     // subtype 15
    DIRI_UPCALL_COUNT,
};

// Fills a slot; null puts the stand-in back. Returns the slot's previous handler.
DiriUpcall diriSetUpcall(DiriUpcallSlot slot, DiriUpcall fn);
// The slot's handler in force (its stand-in while unfilled); null outside the table.
DiriUpcall diriGetUpcall(DiriUpcallSlot slot);

// Takes at most one whole packet out of the ring and routes it. Returns the
// handler's result (Sys1 and Sys2: 0), -1 for a type the client refuses
// (5, subtypes 0 and 1, an application body under 9 bytes), DIRI_UNKNOWN for
// an unknown type or subtype (the packet is taken), or, leaving the ring as
// it is, the negative length of an incomplete packet. A packet that can never
// be taken (unknown class, or over 200 bytes) empties the ring, sets
// outOfSync and gives DIRI_UNKNOWN or DIRI_TOO_LONG.
int diriDispatch(DiriBuffer *b);
