// Tests of the sound interface: the channel table, starting the sound of a
// 3-D sound source, the switches, the output format and the lengths of sound
// files, over the recording source.
#include "winsound.h"

#include "runworld_fake.h"
#include "soundfixture_fake.h"
#include "soundseam.h"
#include "tzsound_fake.h"
#include "tzsoundchannel.h"
#include "tzsoundmutex.h"
#include "urlhash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// Fixture over the recording sources. TearDown empties the table before kinds is destroyed, so no
// sound outlives the fake that counts it, and turns sound back on because the switch is
// process-wide.
struct Interface : testing::Test {
    FakeSoundKinds kinds;
    void TearDown() override {
        TzSoundChannel::instance().deleteAll();
        qeWinSoundSetSoundOn(1);
    }
    bool logged(const std::string &line) const {
        return std::find(kinds.log.begin(), kinds.log.end(), line) != kinds.log.end();
    }
};

// A record as a Sound node fills it.
Qe3dSoundSource source(int mediaType, QeUrlHash *url) {
    // The zeroed start time, length and loop flag mean a start from 0 ms unless a test fills them
    // in.
    Qe3dSoundSource s{};
    s.kind = QE_SOUND_KIND_VRML2;
    s.mediaType = mediaType;
    s.url = url;
    s.pitch = 1.0f;
    s.gain = 0.5f;
    s.pan = -0.25f;
    s.channel = -1;
    return s;
}

// A cache entry whose file is already here.
struct Entry {
    // hash points into these strings, so an Entry must not be copied or moved: the pointers would
    // still lead to the old one's buffers.
    std::string url, file;
    QeUrlHash hash{};
    Entry(const char *u, const std::string &f) : url(u), file(f) {
        hash.url = url.data();
        hash.absUrl = url.data();
        hash.localFilename = file.data();
        hash.mimeType = 14;
    }
};

TEST_F(Interface, TheTableHoldsTwentyOneSoundsAndReusesFreedSlots) {
    // Indices run from 0 to 20, handed out in order while the table fills.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(qeWinSoundOpenWaveFile("a.wav"), i);
    EXPECT_EQ(qeWinSoundOpenWaveFile("a.wav"), -1); // the 22nd
    EXPECT_EQ(kinds.live, 21);                      // the refused one was destroyed
    EXPECT_EQ(qeWinSoundClose(3), 0);
    EXPECT_EQ(qeWinSoundOpenWaveFile("a.wav"), 3);
    EXPECT_EQ(qeWinSoundClose(21), -1);
    EXPECT_EQ(qeWinSoundClose(-1), -1);
    TzSoundChannel::instance().deleteAll();
    EXPECT_EQ(kinds.live, 0);
    // Five live, index 3 closed: the next sound gets 3.
    for (int i = 0; i < 5; ++i)
        qeWinSoundOpenWaveFile("a.wav");
    EXPECT_EQ(qeWinSoundClose(3), 0);
    EXPECT_EQ(qeWinSoundOpenWaveStream(), 3);
    // The stream opened on the first output format, 22,050 Hz, with a buffer of 1000 ms.
    EXPECT_TRUE(logged("stream:open(22050,1000)"));
    // Indices that name no sound are answered without touching anything.
    EXPECT_EQ(qeWinSoundPlay(7), -1);
    EXPECT_EQ(qeWinSoundIsDone(7), 1);
    EXPECT_EQ(qeWinSoundWrite(7, "x", 1), -1);
    EXPECT_EQ(qeWinSoundPlay(3), 0);
    EXPECT_EQ(qeWinSoundIsDone(3), 0);
    EXPECT_EQ(qeWinSoundWrite(3, "abcd", 4), 0);
    EXPECT_TRUE(logged("stream:write(4)"));
}

TEST_F(Interface, AFailedLoadLeavesNothingBehind) {
    // Makes the fake's load fail, so both the open by name and the start of a record must delete
    // the source they made.
    kinds.loadResult = 0;
    EXPECT_EQ(qeWinSoundOpenWaveFile("a.wav"), -1);
    Entry e("file:///tmp/x.wav", writeTempFile("x.wav", "RIFF"));
    Qe3dSoundSource s = source(1, &e.hash);
    EXPECT_EQ(qeWinSoundStart(&s), -1);
    EXPECT_EQ(s.channel, -1);
    EXPECT_EQ(kinds.live, 0);
    EXPECT_EQ(TzSoundChannel::instance().count(), 0);
}

TEST_F(Interface, StartSetsUpTheSourceFromItsOffsetUnderTheLock) {
    // The clock counts milliseconds: 1,000,000,000 ms is 1,000,000 s, the unit of startTime.
    FakeClock clock(1000000000);
    Entry e("file:///tmp/y.wav", writeTempFile("y.wav", "RIFF"));
    Qe3dSoundSource s = source(1, &e.hash);
    s.loop = 1;
    s.startTime = 1000000 - 25; // 25 s ago
    // 25 s into rounds of 10 s is 5 s into the third, hence setPosition(5000) below.
    s.soundLength = 10;
    ASSERT_EQ(qeWinSoundStart(&s), 0);
    EXPECT_EQ(s.channel, 0);
    const std::vector<std::string> want = {"wave:load(" + e.file + ")",
                                           "wave:setLoop(1)",
                                           "wave:setPosition(5000)",
                                           "wave:setVolume(0.5)",
                                           "wave:setFrequency(1)",
                                           "wave:setPan(-0.25)",
                                           "wave:play"};
    // Comparing the whole log also fixes the order, with play last, and rules out any further
    // call.
    EXPECT_EQ(kinds.log, want);
    EXPECT_TRUE(kinds.lockHeldInCall);
    EXPECT_EQ(qeWinSoundIsFinished(&s), 0);
    EXPECT_EQ(qeWinSoundGetStreamTime(&s), 120);
    s.gain = 0.75f;
    EXPECT_EQ(qeWinSoundSetVolume(&s), 0);
    EXPECT_TRUE(logged("wave:setVolume(0.75)"));
    // Stopping destroys the sound outside the lock (its destructor takes it).
    EXPECT_EQ(qeWinSoundStop(&s), 0);
    EXPECT_EQ(s.channel, -1);
    EXPECT_TRUE(logged("wave:destroy held=0"));
    EXPECT_EQ(qeWinSoundIsFinished(&s), 1);
    EXPECT_EQ(qeWinSoundGetStreamTime(&s), 0);
    EXPECT_EQ(qeWinSoundSetVolume(&s), -1);
    // Without a duration, and for other kinds, the sound starts at 0.
    kinds.log.clear();
    s.soundLength = 0;
    ASSERT_EQ(qeWinSoundStart(&s), 0);
    EXPECT_TRUE(logged("wave:setPosition(0)"));
    // A start time far in the past still gives a place within the sound.
    qeWinSoundStop(&s);
    kinds.log.clear();
    s.soundLength = 10;
    // About 1e300 s have elapsed, far beyond an int; only the remainder by 10 may be converted.
    s.startTime = -1e300;
    ASSERT_EQ(qeWinSoundStart(&s), 0);
    const auto position =
        std::find_if(kinds.log.begin(), kinds.log.end(),
                     [](const std::string &l) { return l.rfind("wave:setPosition(", 0) == 0; });
    ASSERT_NE(position, kinds.log.end());
    // 17 is the length of "wave:setPosition(", and stoi stops at the closing bracket.
    const int ms = std::stoi(position->substr(17));
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 10000);
    EXPECT_EQ(ms % 1000, 0);
}

TEST_F(Interface, WhatDoesNotStart) {
    Entry e("file:///tmp/z.mod", writeTempFile("z.mod", "M.K."));
    Qe3dSoundSource s = source(3, &e.hash);
    qeWinSoundSetSoundOn(0); // sound off: success, nothing made
    // The switch is tested first, so neither the file nor the media type matters.
    EXPECT_EQ(qeWinSoundStart(&s), 0);
    EXPECT_EQ(s.channel, -1);
    EXPECT_EQ(kinds.made, 0);
    EXPECT_EQ(qeWinSoundSetSoundOn(1), 0);
    s.mediaType = 4; // no source for it
    // Sound is on and the file exists, so the failure comes from the media type alone.
    EXPECT_EQ(qeWinSoundStart(&s), -1);
    EXPECT_EQ(s.channel, -1);
    Entry gone("file:///nonexistent/a.wav", "/nonexistent/a.wav");
    Qe3dSoundSource missing = source(1, &gone.hash);
    // The fake's loads succeed here, so it is the missing file that ends the start.
    EXPECT_EQ(qeWinSoundStart(&missing), -1);
    EXPECT_EQ(qeWinSoundStart(nullptr), -1);
    EXPECT_EQ(qeWinSoundStop(nullptr), -1);
    EXPECT_EQ(qeWinSoundIsFinished(nullptr), 1);
    EXPECT_EQ(qeWinSoundGetStreamTime(nullptr), -1);
    // A stream needs no file and opens on the output format.
    Qe3dSoundSource stream = source(5, nullptr);
    EXPECT_EQ(qeWinSoundStart(&stream), 0);
    EXPECT_TRUE(logged("stream:open(22050,1000)"));
    EXPECT_EQ(qeWinSoundWriteStream(&stream, "abc", 3), 0);
    EXPECT_TRUE(logged("stream:write(3)"));
}

TEST_F(Interface, DurationsOfSoundFiles) {
    WaveSpec w;
    w.rate = 8000;
    // 40,000 bytes at 16,000 bytes a second are 2.5 s; 2,500 / 1000 + 1 gives the 3 below.
    w.data = std::string(8000 * 2 * 5 / 2, '\0'); // 2,500 ms
    Entry wav("file:///tmp/d.wav", writeTempFile("d.wav", waveBytes(w)));
    EXPECT_EQ(qeWinSoundGetDuration(&wav.hash), 3);
    Entry text("file:///tmp/d.txt", writeTempFile("d.txt", "hello"));
    // No reader handles this extension, so the length stays -1 and -1 / 1000 + 1 is 1.
    EXPECT_EQ(qeWinSoundGetDuration(&text.hash), 1);
    Entry broken("file:///tmp/e.wav", writeTempFile("e.wav", "RIFFxxxxWAVE"));
    EXPECT_EQ(qeWinSoundGetDuration(&broken.hash), 1);
    Entry own("dizoza://server/clip", writeTempFile("own", "x"));
    // The file exists, but the scheme is refused before it is looked at.
    EXPECT_EQ(qeWinSoundGetDuration(&own.hash), -1);
    Entry song("file:///tmp/s.mod", writeTempFile("s.mod", "M.K."));
    kinds.lengthMs = 61500;
    // 61,500 / 1000 drops to 61, plus one.
    EXPECT_EQ(qeWinSoundGetDuration(&song.hash), 62);
    EXPECT_EQ(kinds.live, 0);
    EXPECT_EQ(qeWinSoundGetDuration(nullptr), -1);
    // Registered, it is how the scene model preloads a clip.
    qeWinSoundRegister();
    EXPECT_EQ(qeSFpreloadSound(&wav.hash), 3);
    qeWinSoundSetLoadSound(0);
    EXPECT_EQ(qeWinSoundGetLoadSound(), 0);
    // Put back by hand, since TearDown restores only the sound switch.
    EXPECT_EQ(qeWinSoundSetLoadSound(1), 0);
    // Takes the registered functions away again, so later tests do not run through them.
    qeSetSoundSeam(nullptr);
}

TEST(SoundOutputFormat, FollowsRateAndBits) {
    qeWinSoundSetOutputFormat(44100, 16);
    // Fetched once and read after both changes, which works because the format is overwritten in
    // place.
    const WAVEFORMATEX *f = qeWinSoundGetOutputFormat();
    EXPECT_EQ(f->nChannels, 2);
    EXPECT_EQ(f->nBlockAlign, 4);
    EXPECT_EQ(f->nAvgBytesPerSec, 176400u);
    // One zero is enough, and the 16 is ignored. This also puts back the format the stream tests
    // expect.
    qeWinSoundSetOutputFormat(0, 16);
    EXPECT_EQ(f->nSamplesPerSec, 22050u);
    EXPECT_EQ(f->nAvgBytesPerSec, 44100u);
    EXPECT_EQ(f->wBitsPerSample, 8);
}

TEST_F(Interface, EngineStartsAndStopsTheModPlayerAndEveryChannel) {
    EXPECT_EQ(qeWinSoundInit(), 0);
    EXPECT_EQ(kinds.modInits, 1);
    qeWinSoundOpenWaveFile("a.wav");
    qeWinSoundOpenWaveFile("b.wav");
    // Both sounds are still open here; the shutdown itself has to destroy them, outside the lock.
    EXPECT_EQ(qeWinSoundTerm(), 0);
    EXPECT_EQ(kinds.modTerms, 1);
    EXPECT_EQ(kinds.live, 0);
    EXPECT_TRUE(logged("wave:destroy held=0"));
}

// Threads opening and closing sounds at once never share or lose a slot.
TEST_F(Interface, TheTableIsSafeAcrossThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                // Each of the 4 threads holds at most one sound, far below the 21 slots, so the
                // table does not fill up here.
                const int index = qeWinSoundOpenWaveFile("a.wav");
                if (index >= 0) qeWinSoundPlay(index), qeWinSoundClose(index);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(TzSoundChannel::instance().count(), 0);
    EXPECT_EQ(kinds.live, 0);
}

} // namespace
