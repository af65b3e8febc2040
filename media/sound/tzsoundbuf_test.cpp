// Tests of the sound buffer chain: the byte ring, the sample ring's reads,
// the stream buffer's holding back (on a stepped clock), the file buffer's
// refill and the buffer list's timer.
#include "tzsoundbuf.h"

#include "runworld_fake.h"
#include "soundfixture_fake.h"
#include "tzsoundbuffile.h"
#include "tzsoundbuflist.h"
#include "tzsoundbufstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const TzWaveFormat mono8{1, 1000, 1000, 1, 8}; // 1 byte a millisecond
const TzWaveFormat mono16{1, 1000, 2000, 2, 16};

std::vector<uint8_t> bytes(const uint8_t *p, int n) {
    return std::vector<uint8_t>(p, p + n);
}

// A sample ring of size bytes holding nothing, its positions at at.
struct Ring {
    TzSoundBuf buf{10};
    Ring(const TzWaveFormat &f, int size, int at) {
        buf.setFormat(&f);
        EXPECT_EQ(buf.setSize(size), 1);
        buf.advanceWrite(at);
        buf.advanceRead(at);
    }
};

TEST(SoundRing, WritesSplitAtTheEndAndStopAtFreeSpace) {
    Ring r(mono8, 10, 8);
    const uint8_t in[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    r.buf.write(in, 5);
    EXPECT_EQ(r.buf.writePos(), 3);
    EXPECT_EQ(r.buf.filled(), 5);
    EXPECT_EQ(bytes(r.buf.data(), 10), (std::vector<uint8_t>{3, 4, 5, 0, 0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(r.buf.contiguousFilled(), 2); // up to the end
    EXPECT_EQ(r.buf.contiguousFree(), 5);   // from 3 up to the read position
    r.buf.write(in + 5, 7);                 // 5 free
    EXPECT_EQ(r.buf.filled(), 10);
    EXPECT_EQ(bytes(r.buf.data(), 10), (std::vector<uint8_t>{3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));
    r.buf.write(in, 1); // full: nothing
    EXPECT_EQ(r.buf.writePos(), 8);
    EXPECT_EQ(r.buf.fillBytes(0x55, 3), 0);
}

TEST(SoundRing, ReadsPadWithSilenceOfTheFormat) {
    const struct {
        TzWaveFormat format;
        uint8_t silence;
    } cases[] = {{mono8, 0x80}, {mono16, 0}};
    for (const auto &c : cases) {
        Ring r(c.format, 10, 0);
        r.buf.write("\x07\x07\x07", 3);
        const uint8_t *p = r.buf.read(6);
        EXPECT_EQ(bytes(p, 6), (std::vector<uint8_t>{7, 7, 7, c.silence, c.silence, c.silence}));
        EXPECT_EQ(r.buf.filled(), 6);
        EXPECT_EQ(r.buf.readPos(), 0); // the caller advances
    }
}

// Chunks of 4 from a ring of 10: the third runs across the end and comes out
// whole and in order, read from a copy (ASan sees no byte past the ring).
TEST(SoundRing, AChunkAcrossTheEndComesWholeAndInOrder) {
    Ring r(mono8, 10, 0);
    uint8_t next = 1;
    std::vector<uint8_t> heard;
    for (int chunk = 0; chunk < 5; ++chunk) {
        while (r.buf.freeSpace() > 0) {
            r.buf.write(&next, 1);
            ++next;
        }
        const uint8_t *p = r.buf.read(4);
        ASSERT_NE(p, nullptr);
        heard.insert(heard.end(), p, p + 4);
        r.buf.advanceRead(4);
    }
    for (size_t i = 0; i < heard.size(); ++i)
        EXPECT_EQ(heard[i], i + 1) << i;
}

// Rings and chunks hold whole frames even where a rate gives no whole number
// of bytes a millisecond.
TEST(SoundRing, LengthsAreWholeFrames) {
    TzSoundBuf b(0);
    const TzWaveFormat odd{2, 11111, 44444, 4, 16}; // 1,777.76 bytes in 40 ms
    b.setFormat(&odd);
    EXPECT_EQ(b.msToBytes(40), 1776);
    ASSERT_EQ(b.setLength(2000), 1);
    EXPECT_EQ(b.size(), 88888);
    EXPECT_EQ(b.size() % 4, 0);
}

// ---- the stream buffer ----

struct Stream : testing::Test {
    FakeClock clock{1000000};
    TzSoundBufStore store;
    void SetUp() override {
        ASSERT_TRUE(store.ready());
        store.setFormat(&mono8);
        ASSERT_EQ(store.setLength(1000), 1);
        store.setHighMs(300); // 300 bytes; waits at most 600 ms
        store.setLowMs(100);
    }
    void give(int n, uint8_t value = 9) {
        std::vector<uint8_t> d(n, value);
        store.write(d.data(), n);
    }
};

TEST_F(Stream, BelowTheHighMarkSilenceUntilTwiceItsTimeHasPassed) {
    give(100);
    for (int ms : {0, 300, 300}) { // 600 ms in all: not yet more than twice the mark
        clock.advance(ms);
        EXPECT_EQ(store.filled(), 0);
        EXPECT_EQ(store.read(50)[0], 0x80);
    }
    clock.advance(1);
    EXPECT_EQ(store.filled(), 100);
    EXPECT_EQ(store.read(50)[0], 9);
    EXPECT_EQ(store.read(50)[49], 9);
}

TEST_F(Stream, TheHighMarkStreamsAtOnceAndRunningEmptyCollectsAgain) {
    give(300);
    EXPECT_EQ(store.filled(), 300);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store.read(100)[0], 9);
        store.advanceRead(100); // read consumed them already
    }
    EXPECT_EQ(store.filled(), 0); // empty: collecting
    give(100, 5);
    EXPECT_EQ(store.read(100)[0], 0x80); // held back again
    clock.advance(601);
    EXPECT_EQ(store.read(100)[0], 5);
}

// ---- the file buffer ----

// A WAVE file of n bytes of 8-bit mono at 1,000 Hz counting 1, 2, 3 ...
std::string countingWave(const char *name, int n) {
    WaveSpec w;
    w.rate = 1000;
    w.bits = 8;
    for (int i = 0; i < n; ++i)
        w.data += static_cast<char>(1 + i % 250);
    return writeTempFile(name, waveBytes(w));
}

TEST(SoundFile, ANonLoopingFileFinishesAndSeekingStartsItAgain) {
    TzSoundBufFile f;
    ASSERT_EQ(f.load(countingWave("short.wav", 300).c_str()), 1);
    EXPECT_EQ(f.size(), 2000);
    EXPECT_EQ(f.filled(), 300);
    EXPECT_EQ(f.isFinished(), 1);
    EXPECT_EQ(f.totalLength(), 300);
    f.seek(100);
    EXPECT_EQ(f.isFinished(), 0);
    EXPECT_EQ(f.filled(), 200);
    EXPECT_EQ(f.readPtr()[0], 101);
    f.update(); // the next tick finds the end again
    EXPECT_EQ(f.isFinished(), 1);
}

TEST(SoundFile, ALoopingFileShorterThanTheRingRepeatsBackToBack) {
    TzSoundBufFile f;
    ASSERT_EQ(f.load(countingWave("loop.wav", 300).c_str()), 1);
    f.loop = 1;
    f.seek(0);
    EXPECT_EQ(f.isFinished(), 0);
    EXPECT_EQ(f.filled(), 2000);
    const uint8_t *p = f.readPtr();
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(p[i], 1 + i % 300 % 250) << i;
    f.advanceRead(1500); // below the low mark: the next tick tops it up
    f.update();
    EXPECT_EQ(f.filled(), 2000);
    EXPECT_EQ(f.isFinished(), 0);
}

TEST(SoundFile, ALoopingFileWithoutDataEndsInsteadOfHanging) {
    TzSoundBufFile f;
    ASSERT_EQ(f.load(countingWave("empty.wav", 0).c_str()), 1);
    f.loop = 1;
    f.seek(0); // refills: rewinds once, reads nothing, gives up
    f.update(); // and so does the tick
    EXPECT_EQ(f.filled(), 0);
    EXPECT_EQ(f.isFinished(), 1);
}

TEST(SoundFile, WhatCannotBeLoaded) {
    TzSoundBufFile f;
    EXPECT_EQ(f.load(nullptr), 0);
    EXPECT_EQ(f.load(writeTempFile("junk.wav", "RIFF....WAVEjunk").c_str()), 0);
    EXPECT_EQ(f.totalLength(), 0);
    f.update(); // no reader: nothing
}

TEST(SoundBufferList, ItsTimerRunsWhileItHoldsABuffer) {
    TzSoundBufList *list = TzSoundBufList::instance();
    EXPECT_EQ(list->timer().periodMs(), 40);
    TzSoundBufFile a, b;
    list->add(&a);
    EXPECT_EQ(list->timer().isRunning(), 1);
    list->add(&b);
    list->add(&a);
    EXPECT_EQ(list->count(), 3);
    list->remove(&a); // both entries
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->timer().isRunning(), 1);
    list->remove(&b);
    EXPECT_EQ(list->timer().isRunning(), 0);
}

} // namespace
