// Tests of the MOD output driver over the real sound buffers (SDL's dummy
// driver): what volume, pan and frequency reach a buffer, one buffer per
// sample and channel and all of them released, notes restarting, silent
// channels where no buffer could be made; and the MOD source playing a song
// through the engine, looping back to its start.
#include "modfixture_fake.h"
#include "modplay.h"
#include "modplayer.h"
#include "qedmod.h"
#include "qedsound.h"
#include "soundfixture_fake.h"
#include "tzsoundkinds.h"
#include "tzsoundmodfile.h"
#include "tzsoundmutex.h"
#include "tzsoundsources.h"
#include "tzmodplayer.h"
#include "winsound.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A song of 4 channels and n playable samples of bytes each (a square wave),
// the first looping over its whole length.
ModSpec samplesSong(int n, int bytes = 400) {
    ModSpec spec;
    for (int i = 0; i < n; ++i)
        spec.samples.push_back({bytes / 2, 0, 64, 0, i == 0 ? bytes / 2 : 0, squareWave(bytes, 32)});
    spec.orders = {0};
    return spec;
}

struct Driver : testing::Test {
    std::unique_ptr<ScopedEnv> dsound = std::make_unique<ScopedEnv>("QE_DSOUND", "on");
    std::vector<QeModSong *> held;
    const QeModDriver &d = qeDModSoundBuffers();
    void SetUp() override {
        ASSERT_EQ(qeDSoundInit(), 0);
        qeModInit();
        qeSetModDriver(&qeDModSoundBuffers());
    }
    void TearDown() override {
        for (QeModSong *s : held)
            qeModFree(s);
        qeModTerm();
        qeSetModDriver(nullptr);
        while (qeDSoundGetRefCount() > 0)
            qeDSoundRelease();
    }
    QeModSong *load(const ModSpec &spec) {
        QeModSong *song = nullptr;
        EXPECT_EQ(qeModLoad(writeTempFile("driver.mod", modBytes(spec)).c_str(), &song), 0);
        if (song) held.push_back(song);
        return song;
    }
    static IDirectSoundBuffer *buffer(QeModSong *s, int sample, int channel) {
        return s->sample[sample].driver ? s->sample[sample].driver->buffer[channel] : nullptr;
    }
};

TEST_F(Driver, VolumePanAndFrequencyReachTheBuffer) {
    QeModSong *s = load(samplesSong(1));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(d.selectSample(s, 2, 1), 0);
    IDirectSoundBuffer *b = buffer(s, 1, 2);
    ASSERT_NE(b, nullptr);
    const struct { int volume, db; } volumes[] = {{64, -600}, {32, -1202}, {1, -4212}, {0, -10000}};
    for (const auto &v : volumes) {
        EXPECT_EQ(qeDModVolumeDb(v.volume), v.db);
        ASSERT_EQ(d.setVolume(s, 2, v.volume), 0);
        EXPECT_EQ(b->volume, v.db) << v.volume;
    }
    const struct { int pan, db; } pans[] = {{64, 0}, {32, -954}, {96, 954}, {0, -10000}, {128, 10000}};
    for (const auto &p : pans) {
        EXPECT_EQ(qeDModPanDb(p.pan), p.db);
        ASSERT_EQ(d.setPan(s, 2, p.pan), 0);
        EXPECT_EQ(b->pan, p.db) << p.pan;
    }
    ASSERT_EQ(d.setFrequency(s, 2, 2121507), 0);
    EXPECT_EQ(b->frequency, 8287u);
    // The values stay with the channel for the next sample it plays.
    ASSERT_EQ(d.selectSample(s, 2, 0), 0);
    ASSERT_EQ(d.setVolume(s, 2, 32), 0);
    ASSERT_EQ(d.setPan(s, 2, 32), 0);
    ASSERT_EQ(d.setFrequency(s, 2, 11025 << 8), 0);
    ASSERT_EQ(d.selectSample(s, 2, 1), 0);
    EXPECT_EQ(b->volume, -1202);
    EXPECT_EQ(b->pan, -954);
    EXPECT_EQ(b->frequency, 11025u);
}

TEST_F(Driver, EverySampleHasABufferPerChannelAndFreeReleasesThemAll) {
    const int before = qeDSoundGetRefCount();
    QeModSong *s = load(samplesSong(10));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(qeDSoundGetRefCount() - before, 40);
    IDirectSoundBuffer *looping = buffer(s, 1, 0);
    ASSERT_NE(looping, nullptr);
    EXPECT_EQ(looping->data->size, 400u) << "the buffer holds the sample to its loop end";
    EXPECT_EQ(looping->data->bytes[0], 128) << "the first two bytes are silence";
    EXPECT_EQ(looping->data->bytes[2], 100 + 128) << "signed data made unsigned";
    EXPECT_EQ(s->sample[1].driver->loop, 1);
    EXPECT_EQ(s->sample[2].driver->loop, 0);
    EXPECT_EQ(buffer(s, 2, 3)->data, buffer(s, 2, 0)->data) << "duplicates share the data";
    ASSERT_EQ(qeModFree(s), 0);
    held.clear();
    EXPECT_EQ(qeDSoundGetRefCount(), before);
}

TEST_F(Driver, ANoteOnAPlayingChannelStopsAndRestartsItsBuffer) {
    QeModSong *s = load(samplesSong(2, 60000));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(d.selectSample(s, 0, 2), 0);
    ASSERT_EQ(d.noteOn(s, 0, 50000), 0);
    IDirectSoundBuffer *b = buffer(s, 2, 0);
    EXPECT_GE(qeDSoundGetPosition(b), 50000);
    EXPECT_TRUE(b->playing);
    EXPECT_FALSE(b->looping);
    ASSERT_EQ(d.noteOn(s, 0, 0), 0);
    EXPECT_LT(qeDSoundGetPosition(b), 50000) << "started again from the offset";
    EXPECT_TRUE(b->playing);
    ASSERT_EQ(d.selectSample(s, 0, 1), 0);
    EXPECT_FALSE(b->playing) << "another sample stops the one playing";
    ASSERT_EQ(d.noteOn(s, 0, 0), 0);
    EXPECT_TRUE(buffer(s, 1, 0)->looping);
    ASSERT_EQ(d.noteOff(s, 0), 0);
    EXPECT_FALSE(buffer(s, 1, 0)->playing);
}

// Without an output device no buffer can be made: the song loads and plays
// through to its end on silent channels.
TEST_F(Driver, SamplesWithoutBuffersPlayAsSilentChannels) {
    ScopedEnv none("SDL_AUDIODRIVER", "nosuch");
    ModSpec spec = samplesSong(2);
    for (int ch = 0; ch < 4; ++ch)
        spec.set(0, 0, ch, {1 + ch % 2, 428, 0xA, 0x01});
    QeModSong *s = load(spec);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(buffer(s, 1, 0), nullptr);
    qeModStart(s);
    int ticks = 0;
    while (qeModState(s) == 1 || ticks == 0) {
        ASSERT_EQ(qeModAdvance(s, 20000), 0) << ticks;
        ASSERT_LT(++ticks, 1000);
    }
    EXPECT_GT(ticks, 63 * 6);
    EXPECT_EQ(s->channel[1].ready, 1);
}

// ---- the MOD source over the real player ----

struct ModSource : testing::Test {
    ScopedEnv dsound{"QE_DSOUND", "on"};
    void SetUp() override {
        qeRegisterSoundSources();
        qeRegisterModPlayer();
        qeWinSoundInit();
    }
    void TearDown() override {
        qeWinSoundTerm();
        qeSetSoundSourceKinds(nullptr);
        qeSetModPlayer(nullptr);
        qeSetModDriver(nullptr);
    }
};

TEST_F(ModSource, ALoopingSongStartsAgainFromItsFirstOrder) {
    ModSpec spec = samplesSong(1);
    spec.set(0, 0, 0, {1, 428, 0, 0});
    spec.set(0, 1, 0, {0, 0, 0xD, 0x00}); // two rows, then the end
    const std::string file = writeTempFile("looping.mod", modBytes(spec));
    TzSoundModFile song;
    ASSERT_EQ(song.load(file.c_str()), 1);
    EXPECT_EQ(song.length(), 1000);
    RecordingModDriver driver; // what the player asks from here on
    TzSoundLock hold;          // the list's timer waits: the test ticks
    song.setLoop(1);
    song.play();
    for (int i = 0; i < 40; ++i) // 800 ms: more than three rounds of 240 ms
        song.update(20);
    EXPECT_GE(driver.count("on(0,0)"), 3);
    EXPECT_GE(driver.count("off(0)"), 2) << "each round ends with every channel off";
    EXPECT_EQ(song.isPlaying(), 1);
    song.setLoop(0);
    for (int i = 0; i < 20; ++i)
        song.update(20);
    EXPECT_EQ(song.isPlaying(), 0) << "without the loop it ends";
}

} // namespace
