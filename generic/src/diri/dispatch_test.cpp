// Tests of the dispatcher: where each packet goes, what is answered without a
// handler, and what becomes of bytes that can never be a packet.
#include "codec.h"
#include "dispatch.h"
#include "frontend_fake.h"
#include "qeflags.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// No slot has this number, since the slots count from 0, so a case can name it to say that no
// handler runs.
constexpr int NO_CALL = -1;
constexpr int HANDLED = 7; // what the recording handlers answer

// The equality lets a whole vector of calls be compared at once, order included; the stream
// operator makes a failed comparison readable.
struct Call {
    int slot; // the handler slot called
    int size; // the packet size it was given
    bool operator==(const Call &) const = default;
    friend std::ostream &operator<<(std::ostream &o, const Call &c) {
        return o << "{slot " << c.slot << ", " << c.size << " bytes}";
    }
};
// Global because a DiriUpcall is a plain function pointer with no room for a context. SetUp
// empties it, and loops over cases must empty it again for each case.
std::vector<Call> calls;

// A handler is not told its slot, so the slot is compiled in: each SLOT gives a separate function
// with its own address.
template <size_t SLOT> int record(const uint8_t *p, int n) {
    calls.push_back({int(SLOT), n});
    return HANDLED;
}

// The unnamed argument only serves to deduce I. Element i of the array is record<i>, which is why
// SetUp can use the slot number as the index.
template <size_t... I> std::array<DiriUpcall, sizeof...(I)> recorders(std::index_sequence<I...>) {
    return {record<I>...};
}

// Most significant byte first: 100000 is written as 00 01 86 A0.
void put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

// Builds a class 0 packet: the zero fill supplies the class byte and the fields left unset. The
// size at offset 13 counts the body alone, so a 4-byte body announces 4 and makes a packet of 21
// bytes.
Bytes message(uint32_t type, const Bytes &body) {
    Bytes b(DIRI_HEADER_SIZE, 0);
    put32(&b[9], type);
    put32(&b[13], uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The subtype sits 4 bytes into the body. Twelve body bytes are above the 9 that routing needs, so
// the subtype alone decides the answer; the whole packet is 29 bytes.
Bytes application(uint32_t subtype) {
    Bytes body(12, 0);
    put32(&body[4], subtype);
    return message(DIRI_T_APPLICATION, body);
}

// Needs n of at least 1, as the class is written into the first byte. For classes 1 and 2 the
// tests pass the full packet sizes, 14 and 27.
Bytes classed(uint8_t cls, int n) {
    Bytes b(n, 0);
    b[0] = cls;
    return b;
}

// Gives each test an empty ring and a recorder in every slot. The member b borrows from ring, so
// it has to be declared after it.
struct Dispatch : ::testing::Test {
    FakeFrontEnd fe;
    std::unique_ptr<DiriBuffer> ring = std::make_unique<DiriBuffer>();
    DiriBuffer *b = ring.get();

    void SetUp() override {
        qeResetFlags();
        diriInitBuffer(b);
        calls.clear();
        auto all = recorders(std::make_index_sequence<DIRI_UPCALL_COUNT>());
        for (int s = 0; s < DIRI_UPCALL_COUNT; ++s)
            diriSetUpcall(DiriUpcallSlot(s), all[s]);
    }
    void TearDown() override {
        for (int s = 0; s < DIRI_UPCALL_COUNT; ++s)
            diriSetUpcall(DiriUpcallSlot(s), nullptr);
    }
    void put(const Bytes &bytes) { ASSERT_EQ(diriPutData(b, bytes.data(), int(bytes.size())), 0); }
};

TEST_F(Dispatch, EachPacketReachesItsHandlerOrItsAnswer) {
    struct Case {
        const char *name;
        Bytes packet;
        int result; // what diriDispatch gives
        int slot;   // the handler called, or NO_CALL
    };
    // The types and subtypes just outside the known ones are here too. Type 0x80000000 checks that
    // the type is compared unsigned: taken as a signed number it would pass the upper bound and
    // index before the table.
    const Case cases[] = {
        {"Sys1", classed(1, 14), 0, DIRI_UPCALL_SYS1},
        {"Sys2", classed(2, 27), 0, DIRI_UPCALL_SYS2},
        {"type 0", message(0, {}), 0, NO_CALL},
        {"type 1", message(1, {0, 0, 0, 1}), HANDLED, DIRI_UPCALL_CHANNEL_ID},
        {"type 2", message(2, {}), HANDLED, DIRI_UPCALL_ADD_OBJECTS},
        {"type 3", message(3, {}), HANDLED, DIRI_UPCALL_REMOVE_OBJECT},
        {"type 4", message(4, {}), HANDLED, DIRI_UPCALL_MYSELF},
        {"type 5", message(5, {}), -1, NO_CALL},
        {"type 6 with an 8-byte body", message(6, Bytes(8, 0)), -1, NO_CALL},
        {"type 7", message(7, {2}), HANDLED, DIRI_UPCALL_CONTROL_CODE},
        {"type 8", message(8, {1}), HANDLED, DIRI_UPCALL_MASTER},
        {"type 9", message(9, {}), 0, NO_CALL},
        {"type 10", message(10, {0}), HANDLED, DIRI_UPCALL_REDIRECT},
        {"type 11", message(11, {}), HANDLED, DIRI_UPCALL_STATUS_LIST},
        {"type 12", message(12, {1}), HANDLED, DIRI_UPCALL_ECHO},
        {"type 13", message(13, {}), DIRI_UNKNOWN, NO_CALL},
        {"type 0x80000000", message(0x80000000, {}), DIRI_UNKNOWN, NO_CALL},
        {"subtype 0", application(0), -1, NO_CALL},
        {"subtype 1", application(1), -1, NO_CALL},
        {"subtype 2", application(2), HANDLED, DIRI_UPCALL_ROT_TRANS},
        {"subtype 3", application(3), DIRI_UNKNOWN, NO_CALL},
        {"subtype 8", application(8), DIRI_UNKNOWN, NO_CALL},
        {"subtype 9", application(9), HANDLED, DIRI_UPCALL_SEND_TEXT},
        {"subtype 10", application(10), DIRI_UNKNOWN, NO_CALL},
        {"subtype 11", application(11), DIRI_UNKNOWN, NO_CALL},
        {"subtype 12", application(12), HANDLED, DIRI_UPCALL_AVATAR_ATTRIBUTE},
        {"subtype 13", application(13), HANDLED, DIRI_UPCALL_APPL_NAME},
        {"subtype 14", application(14), HANDLED, DIRI_UPCALL_APPL_CHANGE_URL},
        {"subtype 15", application(15), HANDLED, DIRI_UPCALL_PRIVATE_CHAT},
        {"subtype 16", application(16), DIRI_UNKNOWN, NO_CALL},
        {"subtype 17", application(17), 0, NO_CALL},
        {"subtype 18", application(18), 0, NO_CALL},
        {"subtype 10000", application(10000), HANDLED, DIRI_UPCALL_APPL_SPECIFIC},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        diriInitBuffer(b);
        put(c.packet);
        EXPECT_EQ(diriDispatch(b), c.result);
        if (c.slot == NO_CALL) {
            EXPECT_TRUE(calls.empty());
        } else {
            EXPECT_EQ(calls, (std::vector<Call>{{c.slot, int(c.packet.size())}}));
        }
        // Taken in every case; the stream goes on.
        EXPECT_EQ(diriBufferUsed(b), 0);
        // An unknown type or subtype still has a known length, so the packet can be skipped and
        // the stream stays in step, unlike an unknown class.
        EXPECT_EQ(b->outOfSync, 0);
    }
    // The log is not emptied between the cases, so this covers them all: refused and unknown
    // messages are dropped without a warning.
    EXPECT_TRUE(fe.log.empty());
}

TEST_F(Dispatch, AnIncompletePacketWaits) {
    Bytes sys2 = classed(2, 27);
    // 26 of the 27 bytes: dispatch must leave them in the ring, because the next call reads the
    // packet from its start again.
    put(Bytes(sys2.begin(), sys2.end() - 1));
    EXPECT_EQ(diriDispatch(b), DIRI_INCOMPLETE);
    EXPECT_EQ(diriBufferUsed(b), 26);
    put({0});
    EXPECT_EQ(diriDispatch(b), 0);
    EXPECT_EQ(calls, (std::vector<Call>{{DIRI_UPCALL_SYS2, 27}}));
    EXPECT_EQ(diriDispatch(b), DIRI_INCOMPLETE); // nothing left
}

TEST_F(Dispatch, BytesThatCanNeverBeAPacketEmptyAndFlagTheRing) {
    Bytes tooLong = message(2, Bytes(184, 0));
    Bytes announced = message(2, {});
    // Only the announced size is changed; the packet still has 17 bytes. It has to be refused on
    // that number at once, as waiting for the body would stall the connection.
    put32(&announced[13], 100000);
    struct Case {
        const char *name;
        Bytes bytes;
        int result;
    };
    const Case cases[] = {
        {"class 3", classed(3, 20), DIRI_UNKNOWN},
        {"201 bytes", tooLong, DIRI_TOO_LONG},
        {"100,000 bytes announced", announced, DIRI_TOO_LONG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        diriInitBuffer(b);
        fe.log.clear();
        calls.clear();
        put(c.bytes);
        put(classed(1, 14)); // a good packet behind it cannot be told apart from the rest
        EXPECT_EQ(diriDispatch(b), c.result);
        EXPECT_EQ(diriBufferUsed(b), 0);
        EXPECT_EQ(b->outOfSync, 1);
        ASSERT_EQ(fe.log.size(), 1u);
        // The ring was emptied, so a caller that dispatches until nothing is left comes to an end.
        EXPECT_EQ(diriDispatch(b), DIRI_INCOMPLETE); // no loop on the same bytes
        EXPECT_TRUE(calls.empty());

        // The next connection starts clean.
        ASSERT_EQ(diriInitBuffer(b), 0);
        EXPECT_EQ(b->outOfSync, 0);
        put(classed(1, 14));
        EXPECT_EQ(diriDispatch(b), 0);
        EXPECT_EQ(calls, (std::vector<Call>{{DIRI_UPCALL_SYS1, 14}}));
    }
    // Left by the last case: its 17-byte header and the 14-byte packet behind it make the 31 bytes
    // dropped.
    EXPECT_EQ(fe.lastLog(),
              "diriDispatch: unusable packet (-6), 31 bytes dropped, connection out of sync.");
}

TEST_F(Dispatch, PacketsPutAtOnceComeOutOnePerCallAcrossTheWrap) {
    // Park the read index 30 bytes before the ring's end (an emptied ring
    // would start again at 0, so one filler byte stays until the packets are in).
    Bytes filler(DIRI_BUFFER_SIZE - 30, 0);
    put(filler);
    Bytes out(filler.size());
    // Leaves one filler byte unread, which keeps the ring from being empty and its indexes from
    // going back to 0.
    ASSERT_EQ(diriGetData(b, out.data(), int(filler.size()) - 1), 0);
    Bytes stream;
    const Bytes packets[] = {message(3, {0, 0, 0, 1}), classed(2, 27), application(9),
                             classed(1, 14), message(12, {0, 1, 2})};
    for (const Bytes &p : packets)
        stream.insert(stream.end(), p.begin(), p.end());
    // The first packet takes 21 of the 30 bytes before the end, so the 27-byte Sys2 packet is
    // split: 9 bytes before the wrap and 18 after it.
    put(stream);
    ASSERT_EQ(diriGetData(b, out.data(), 1), 0);
    ASSERT_EQ(b->read, DIRI_BUFFER_SIZE - 30);

    const int results[] = {HANDLED, 0, HANDLED, 0, HANDLED};
    for (int r : results)
        EXPECT_EQ(diriDispatch(b), r);
    EXPECT_EQ(diriDispatch(b), DIRI_INCOMPLETE);
    EXPECT_EQ(calls, (std::vector<Call>{{DIRI_UPCALL_REMOVE_OBJECT, 21},
                                        {DIRI_UPCALL_SYS2, 27},
                                        {DIRI_UPCALL_SEND_TEXT, 29},
                                        {DIRI_UPCALL_SYS1, 14},
                                        {DIRI_UPCALL_ECHO, 20}}));
}

TEST_F(Dispatch, AnEmptySlotTakesThePacketAndAnswers0) {
    diriSetUpcall(DIRI_UPCALL_MASTER, nullptr);
    put(message(8, {1}));
    EXPECT_EQ(diriDispatch(b), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(diriBufferUsed(b), 0);
}

} // namespace
