// Tests of the receive ring: its bounds, its wrap and the framing of the
// packet at the read index.
#include "codec.h"
#include "ring.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes pattern(int n, int seed = 0) {
    Bytes b(n);
    for (int i = 0; i < n; ++i)
        b[i] = uint8_t(i * 7 + seed);
    return b;
}

// A class-0 header announcing body bytes, followed by have of them.
Bytes message(uint32_t body, int have) {
    Bytes b(DIRI_HEADER_SIZE + have, 0);
    b[9] = 3;
    for (int i = 0; i < 4; ++i)
        b[13 + i] = uint8_t(body >> (24 - 8 * i));
    return b;
}

struct Ring : ::testing::Test {
    std::unique_ptr<DiriBuffer> ring = std::make_unique<DiriBuffer>();
    DiriBuffer *b = ring.get();
    void SetUp() override { ASSERT_EQ(diriInitBuffer(b), 0); }

    int put(const Bytes &bytes) { return diriPutData(b, bytes.data(), int(bytes.size())); }
    Bytes take(int n) {
        Bytes out(n);
        EXPECT_EQ(diriGetData(b, out.data(), n), 0);
        return out;
    }
    // Leaves bytes in the ring with the first of them at index at (the ring
    // starts empty); an empty ring would start again at 0, so one byte of
    // filler stays until the bytes are in.
    void putAt(int at, const Bytes &bytes) {
        ASSERT_EQ(put(pattern(at)), 0);
        take(at - 1);
        ASSERT_EQ(put(bytes), 0);
        take(1);
        ASSERT_EQ(b->read, at);
    }
};

TEST_F(Ring, PutTakesExactlyTheFreeBytes) {
    EXPECT_EQ(diriBufferFree(b), DIRI_BUFFER_SIZE - 1);
    EXPECT_EQ(put(pattern(DIRI_BUFFER_SIZE)), DIRI_FULL);
    EXPECT_EQ(diriBufferUsed(b), 0);
    EXPECT_EQ(put(pattern(DIRI_BUFFER_SIZE - 1)), 0);
    EXPECT_EQ(diriBufferFree(b), 0);
    EXPECT_EQ(put(pattern(1)), DIRI_FULL);
    EXPECT_EQ(b->write, DIRI_BUFFER_SIZE - 1);

    // Partly read: the free room runs up to the byte before the read index.
    take(50);
    EXPECT_EQ(put(pattern(51)), DIRI_FULL);
    EXPECT_EQ(b->write, DIRI_BUFFER_SIZE - 1);
    EXPECT_EQ(put(pattern(50, 3)), 0);
    EXPECT_EQ(b->write, 49);
    Bytes first = pattern(DIRI_BUFFER_SIZE - 1);
    EXPECT_EQ(take(DIRI_BUFFER_SIZE - 1 - 50), Bytes(first.begin() + 50, first.end()));
    EXPECT_EQ(take(50), pattern(50, 3));
}

TEST_F(Ring, TakeAndPutRefuseWhatTheyCannotDo) {
    ASSERT_EQ(put(pattern(10)), 0);
    uint8_t out[16];
    EXPECT_EQ(diriGetData(b, out, 11), DIRI_SHORT);
    EXPECT_EQ(diriGetData(b, out, -1), -1);
    EXPECT_EQ(diriPutData(b, out, -1), -1);
    EXPECT_EQ(diriBufferUsed(b), 10);
    EXPECT_EQ(b->read, 0);
}

TEST_F(Ring, TakeEndingAtTheRingsEndReadsOnFromZero) {
    ASSERT_EQ(put(pattern(10000)), 0);
    take(9000);
    Bytes wrapped = pattern(1000, 1);
    ASSERT_EQ(put(wrapped), 0); // 240 before the end, 760 from the front
    EXPECT_EQ(b->write, 760);
    take(1240);
    EXPECT_EQ(b->read, 0);
    EXPECT_EQ(diriBufferUsed(b), 760);
    EXPECT_EQ(take(760), Bytes(wrapped.begin() + 240, wrapped.end()));
}

TEST_F(Ring, PacketLengthFramesByClass) {
    struct Case {
        const char *name;
        Bytes bytes; // what the ring holds
        int length;  // what diriPacketLength says
    };
    auto classed = [](uint8_t cls, int n) {
        Bytes b(n, 0);
        b[0] = cls;
        return b;
    };
    const Case cases[] = {
        {"13 bytes of class 0", classed(0, 13), DIRI_INCOMPLETE},
        {"13 bytes of class 1", classed(1, 13), DIRI_INCOMPLETE},
        {"13 bytes of class 2", classed(2, 13), DIRI_INCOMPLETE},
        {"13 bytes of class 3", classed(3, 13), DIRI_INCOMPLETE},
        {"Sys1", classed(1, 14), DIRI_SYS1_SIZE},
        {"Sys2 short by one", classed(2, 26), DIRI_INCOMPLETE},
        {"Sys2 and more", classed(2, 40), DIRI_SYS2_SIZE},
        {"class 3", classed(3, 14), DIRI_UNKNOWN},
        {"class 255", classed(255, 30), DIRI_UNKNOWN},
        {"header short by one", Bytes(DIRI_HEADER_SIZE - 1, 0), DIRI_INCOMPLETE},
        {"body short by one", message(4, 3), DIRI_INCOMPLETE},
        {"whole message", message(4, 4), 21},
        {"200 bytes, waiting for the body", message(183, 0), DIRI_INCOMPLETE},
        {"200 bytes", message(183, 183), 200},
        {"201 bytes", message(184, 184), DIRI_TOO_LONG},
        {"201 bytes, header alone", message(184, 0), DIRI_TOO_LONG},
        {"100,000 bytes announced", message(100000, 0), DIRI_TOO_LONG},
        {"4 GB announced", message(0xFFFFFFFF, 0), DIRI_TOO_LONG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        diriInitBuffer(b);
        ASSERT_EQ(put(c.bytes), 0);
        EXPECT_EQ(diriPacketLength(b), c.length);
        EXPECT_EQ(diriBufferUsed(b), int(c.bytes.size())); // looking takes nothing
    }
}

TEST_F(Ring, HeaderAcrossTheRingsEnd) {
    for (int before : {1, 5, 13, 16, 17}) {
        SCOPED_TRACE(before);
        diriInitBuffer(b);
        putAt(DIRI_BUFFER_SIZE - before, message(40, 40));
        EXPECT_EQ(diriPacketLength(b), 57);
        EXPECT_EQ(take(57), message(40, 40));
    }
}

} // namespace
