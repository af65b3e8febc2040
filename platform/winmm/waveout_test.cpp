// Tests of the wave-out device: chunks play in order at the device's rate
// (captured through SDL's disk driver), headers are marked done once played,
// a reset gives every queued header back, and what the device refuses.
#include "waveout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The block align of 4 is 2 channels times 16 bits over 8, which validPcm insists on. leftChannel
// relies on the same 4 bytes a frame when it reads the capture.
const WAVEFORMATEX stereo16{1, 2, 22050, 88200, 4, 16, 0};

// A chunk of frames stereo frames all of value.
struct Chunk {
    std::vector<int16_t> samples;
    // Points into samples and is queued by address, so a Chunk must stay alive and in place until
    // its header is done.
    WAVEHDR header{};
    Chunk(int frames, int16_t value) : samples(2 * frames, value) {
        header.lpData = reinterpret_cast<char *>(samples.data());
        // Bytes, not samples: 2205 frames are 4410 samples and 8820 bytes, which the mixer divides
        // by the block align back to 2205 frames.
        header.dwBufferLength = static_cast<uint32_t>(samples.size() * 2);
    }
};

struct WaveOut : testing::Test {
    // The process id and the test's name keep runs side by side from writing to one capture file.
    std::string path = "/tmp/waveout-" + std::to_string(getpid()) + "-" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
    HWAVEOUT h = nullptr;
    void SetUp() override {
        // The driver settings have to stand before waveOutOpen, which is what brings up SDL's
        // device. Each test sets them anew, so a driver name left by another test does no harm.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1); // faster than real time
        ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &stereo16, 0, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    }
    void TearDown() override {
        // The reset comes first because waveOutClose refuses while headers are queued. A test that
        // closed the device itself sets h to null to skip this.
        if (h) {
            waveOutReset(h);
            waveOutClose(h);
        }
        std::remove(path.c_str());
    }
    // Takes bytes 0 and 1 of each 4-byte frame, low byte first, and drops an incomplete frame at
    // the end. Chunks hold one value on both sides, so the left channel tells enough.
    std::vector<int16_t> leftChannel() {
        std::ifstream in(path, std::ios::binary);
        std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> left;
        for (size_t i = 0; i + 4 <= b.size(); i += 4)
            left.push_back(static_cast<int16_t>(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8));
        return left;
    }
};

TEST_F(WaveOut, ChunksPlayInOrderAndAreMarkedDone) {
    Chunk a(2205, 1000), b(2205, 2000), c(1000, 3000);
    for (Chunk *k : {&a, &b, &c}) {
        ASSERT_EQ(waveOutPrepareHeader(h, &k->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(h, &k->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(k->header.dwFlags & (WHDR_INQUEUE | WHDR_DONE), WHDR_INQUEUE);
    }
    EXPECT_EQ(waveOutWrite(h, &a.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(h, &c.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    // The counts are read under the device's lock; the flags once all have played.
    for (int i = 0; i < 300 && qeWaveOutCounts().played < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(qeWaveOutCounts().played, 3);
    // Playing a chunk swaps only the queued flag for the done flag; the header stays prepared
    // until it is unprepared.
    EXPECT_EQ(c.header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    for (Chunk *k : {&a, &b, &c})
        EXPECT_EQ(waveOutUnprepareHeader(h, &k->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    h = nullptr;
    // What was heard: each chunk's frames, in order, nothing lost or doubled.
    std::vector<int16_t> left = leftChannel();
    // Pairs of a value and how many frames in a row had it. Zeros are skipped as silence, so 0
    // 1000 1000 0 2000 gives {1000, 2}, {2000, 1}.
    std::vector<std::pair<int16_t, int>> runs;
    for (int16_t v : left)
        if (v) {
            if (runs.empty() || runs.back().first != v) runs.push_back({v, 0});
            ++runs.back().second;
        }
    // Exact counts hold because the device runs at the chunks' own rate: the mixer's step is then
    // one whole frame, and no frame is skipped or repeated.
    EXPECT_EQ(runs, (std::vector<std::pair<int16_t, int>>{{1000, 2205}, {2000, 2205}, {3000, 1000}}));
}

TEST_F(WaveOut, AResetGivesEveryQueuedHeaderBack) {
    // A second of sound each, so that the queue is not empty when the close is tried.
    Chunk a(22050, 1000), b(22050, 2000);
    for (Chunk *k : {&a, &b}) {
        waveOutPrepareHeader(h, &k->header, sizeof(WAVEHDR));
        waveOutWrite(h, &k->header, sizeof(WAVEHDR));
    }
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    // A reset marks headers done whether or not they were heard, and does not add them to the
    // played count.
    for (Chunk *k : {&a, &b})
        EXPECT_EQ(k->header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    h = nullptr;
}

TEST_F(WaveOut, WhatTheDeviceRefuses) {
    HWAVEOUT second = nullptr;
    EXPECT_EQ(waveOutOpen(&second, WAVE_MAPPER, &stereo16, 0, 0, 0), MMSYSERR_ALLOCATED);
    Chunk a(10, 1);
    EXPECT_EQ(waveOutWrite(h, &a.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutWrite(nullptr, &a.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    // Nothing was queued, so this closes without a reset. It has to come before the missing driver
    // is tried, or the open would stop at MMSYSERR_ALLOCATED.
    waveOutClose(h);
    h = nullptr;
    // The block align of 6 fits 3 channels of 16 bits, so the channel count alone is what gets
    // refused.
    const WAVEFORMATEX bad{1, 3, 22050, 0, 6, 16, 0};
    EXPECT_EQ(waveOutOpen(&second, WAVE_MAPPER, &bad, 0, 0, 0), WAVERR_BADFORMAT);
    setenv("SDL_AUDIODRIVER", "nosuch", 1);
    EXPECT_EQ(waveOutOpen(&second, WAVE_MAPPER, &stereo16, 0, 0, 0), MMSYSERR_NODRIVER);
    EXPECT_EQ(second, nullptr);
}

} // namespace
