// Tests of the sound sources over the real buffer chain, device lists and
// output devices: the MOD source over a recording player, the lists and their
// timers, the device buffer's settings, the wave-out mixing pass, sounds
// heard through SDL's disk driver on both paths, and the engine lock under
// load.
#include "qedsound.h"
#include "soundfixture_fake.h"
#include "tzmodplayer_fake.h"
#include "tzsoundbufdirectsound.h"
#include "tzsoundbuffile.h"
#include "tzsoundbuflist.h"
#include "tzsoundbufwavedevice.h"
#include "tzsounddevicelist.h"
#include "tzsoundmodfile.h"
#include "tzsoundmutex.h"
#include "tzsoundtimer.h"
#include "tzsoundsources.h"
#include "tzsoundchannel.h"
#include "tzsoundkinds.h"
#include "waveout.h"
#include "winsound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The engine with its own sources, on the path asked for ("on": the device
// buffers, "off": wave-out).
struct Engine : testing::Test {
    std::unique_ptr<ScopedEnv> path;
    void usePath(const char *dsound) {
        path.reset(); // the variable as it was, before it is set again
        path = std::make_unique<ScopedEnv>("QE_DSOUND", dsound);
        qeWinSoundInit();
        qeRegisterSoundSources();
    }
    void TearDown() override {
        qeWinSoundTerm();
        qeSetSoundSourceKinds(nullptr);
        qeWinSoundSetOutputFormat(0, 0);
    }
};

// A WAVE file of ms of a constant 16-bit mono value at 22,050 Hz.
std::string levelWave(const char *name, int16_t value, int ms) {
    WaveSpec w;
    w.rate = 22050;
    for (int i = 0; i < 22050 * ms / 1000; ++i)
        w.data += std::string(reinterpret_cast<const char *>(&value), 2);
    return writeTempFile(name, waveBytes(w));
}

// ---- MOD songs ----

struct ModSongs : Engine {
    FakeModPlayer player;
    void SetUp() override { usePath("on"); }
};

TEST_F(ModSongs, SettingsBecomePlayerValues) {
    TzSoundModFile song;
    ASSERT_EQ(song.load("song.mod"), 1);
    const struct {
        void (TzSoundModFile::*set)(double);
        double value;
        const char *call;
    } cases[] = {
        {&TzSoundModFile::setVolume, 1.0, "volume(64)"}, {&TzSoundModFile::setVolume, 0.5, "volume(32)"},
        {&TzSoundModFile::setPan, -1.0, "pan(0)"},       {&TzSoundModFile::setPan, 0.0, "pan(64)"},
        {&TzSoundModFile::setPan, 1.0, "pan(128)"},      {&TzSoundModFile::setFrequency, 1.0, "speed(100)"},
    };
    for (const auto &c : cases) {
        player.log.clear();
        (song.*c.set)(c.value);
        ASSERT_FALSE(player.log.empty());
        EXPECT_EQ(player.log[0], c.call);
    }
    player.log.clear();
    song.setPosition(1999);
    EXPECT_EQ(player.log, std::vector<std::string>{"seek(1)"});
    EXPECT_EQ(song.length(), 7000);
}

TEST_F(ModSongs, TheListAdvancesEachEntryEveryTickAndLoopsStartAgain) {
    TzSoundModFileList *list = TzSoundModFileList::instance();
    EXPECT_EQ(list->timer().periodMs(), 20);
    auto *song = new TzSoundModFile;
    ASSERT_EQ(song->load("song.mod"), 1);
    EXPECT_EQ(list->timer().isRunning(), 1);
    list->timer().stop(); // the test ticks by hand
    list->add(song);      // twice: updated twice a tick
    song->play();
    player.log.clear();
    {
        TzSoundLock hold;
        list->tick();
    }
    EXPECT_EQ(player.count("advance(20000)"), 2);
    // The song ends: a plain one stops, a looping one starts again from 0.
    player.advanceStatus = 1;
    {
        TzSoundLock hold;
        list->tick();
    }
    EXPECT_EQ(song->isPlaying(), 0);
    song->setLoop(1);
    player.log.clear();
    {
        TzSoundLock hold;
        list->tick();
    }
    EXPECT_EQ(player.count("seek(0)"), 2);
    EXPECT_EQ(song->isPlaying(), 1);
    delete song; // both entries leave
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(player.songs, 0);
}

TEST_F(ModSongs, NoSongLoadsWithoutTheDeviceBuffers) {
    usePath("off");
    TzSoundModFile song;
    EXPECT_EQ(song.load("song.mod"), 0);
    EXPECT_EQ(player.count("load"), 0);
}

// ---- device lists ----

TEST_F(Engine, ListsTickWhileTheyHoldADeviceAndTakeOutEveryEntry) {
    usePath("off");
    // Asked for before any wave-out device opened: one chunk's period all the same.
    TzSoundDeviceListWaveDevice *wave = TzSoundDeviceListWaveDevice::instance();
    EXPECT_EQ(wave->timer().periodMs(), 200);
    TzSoundDeviceListDirectSound *ds = TzSoundDeviceListDirectSound::instance();
    EXPECT_EQ(ds->timer().periodMs(), 40);
    TzSoundBuf source(2000);
    TzSoundBufWaveDevice a(&source), b(&source);
    for (TzSoundDeviceList *list : {static_cast<TzSoundDeviceList *>(wave),
                                    static_cast<TzSoundDeviceList *>(ds)}) {
        list->add(&a);
        EXPECT_EQ(list->timer().isRunning(), 1);
        list->add(&a);
        list->add(&b);
        EXPECT_EQ(list->count(), 3);
        list->remove(&a);
        EXPECT_EQ(list->count(), 1);
        list->remove(&b);
        EXPECT_EQ(list->timer().isRunning(), 0);
    }
}

// Each path makes the list of its own kind only.
TEST_F(Engine, ADevicePathMakesNoListOfTheOtherKind) {
    const struct {
        const char *dsound;
        int (*own)();
        int (*other)();
    } paths[] = {{"on", TzSoundDeviceListDirectSound::exists, TzSoundDeviceListWaveDevice::exists},
                 {"off", TzSoundDeviceListWaveDevice::exists, TzSoundDeviceListDirectSound::exists}};
    const std::string file = levelWave("level.wav", 1000, 100);
    for (const auto &p : paths) {
        if (p.other()) continue; // made by an earlier test of this process
        usePath(p.dsound);
        const int index = qeWinSoundOpenWaveFile(file.c_str());
        ASSERT_GE(index, 0);
        EXPECT_EQ(p.own(), 1);
        EXPECT_EQ(p.other(), 0);
        qeWinSoundClose(index);
        qeWinSoundTerm();
        return; // the first path's list exists now; the other is seen in its own process
    }
}

// ---- the device buffer ----

TEST_F(Engine, DeviceBufferSettingsInHundredthsOfADecibelAndHertz) {
    usePath("on");
    TzSoundBufFile file;
    WaveSpec w;
    w.bits = 8;
    w.data = std::string(22050, '\x80');
    ASSERT_EQ(file.load(writeTempFile("mono8.wav", waveBytes(w)).c_str()), 1);
    TzSoundBufDirectSound device(&file);
    ASSERT_EQ(device.open(2000), 1);
    IDirectSoundBuffer *b = device.handle();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(device.size() % device.chunkBytes(), 0);
    const struct {
        void (TzSoundBufDevice::*set)(double);
        double value;
        int32_t IDirectSoundBuffer::*field;
        int32_t expected;
    } cases[] = {
        {&TzSoundBufDevice::setVolume, 0.0, &IDirectSoundBuffer::volume, -10000},
        {&TzSoundBufDevice::setVolume, 0.5, &IDirectSoundBuffer::volume, -602},
        {&TzSoundBufDevice::setVolume, 2.0, &IDirectSoundBuffer::volume, 0},
        {&TzSoundBufDevice::setPan, 0.5, &IDirectSoundBuffer::pan, 954},
        {&TzSoundBufDevice::setPan, -0.5, &IDirectSoundBuffer::pan, -954},
        {&TzSoundBufDevice::setPan, 1.0, &IDirectSoundBuffer::pan, 10000},
    };
    for (const auto &c : cases) {
        (device.*c.set)(c.value);
        EXPECT_EQ(b->*c.field, c.expected) << c.value;
    }
    device.setFrequency(0.5);
    EXPECT_EQ(b->frequency, 11025u);
    device.setFrequency(1.0);
    EXPECT_EQ(b->frequency, 22050u);
    // A value equal to the last one set leaves the buffer alone: it is not
    // asked again (the buffer's own value, changed behind the device, stays).
    b->volume = -123;
    b->pan = 77;
    b->frequency = 8000;
    device.setVolume(2.0);
    device.setPan(1.0);
    device.setFrequency(1.0);
    EXPECT_EQ(b->volume, -123);
    EXPECT_EQ(b->pan, 77);
    EXPECT_EQ(b->frequency, 8000u);
    device.setVolume(0.5);
    EXPECT_EQ(b->volume, -602);
}

// A stream has no length, and neither loops nor seeks: what was written
// stays waiting as it was.
TEST_F(Engine, AStreamHasNoLengthAndNoPlaceToGoTo) {
    qeWinSoundSetOutputFormat(22050, 16);
    usePath("on");
    const int index = qeWinSoundOpenWaveStream();
    ASSERT_GE(index, 0);
    const std::string second(22050 * 4, '\0'); // 1 s of 16-bit stereo
    ASSERT_EQ(qeWinSoundWrite(index, second.data(), static_cast<int>(second.size())), 0);
    TzSoundChannel::instance().with(index, [](TzSound *s) {
        const int waiting = s->lockedBufferedTime();
        EXPECT_GT(waiting, 0);
        s->lockedSetLoop(1);
        s->lockedSetPosition(500);
        EXPECT_EQ(s->lockedBufferedTime(), waiting);
        EXPECT_EQ(s->lockedLength(), -1);
    });
    qeWinSoundClose(index);
}

// A timer started twice runs once: one stop ends its ticks. Stopping a
// stopped timer does nothing, and it starts again after.
TEST(SoundTimer, StartsOnceAndStopsOnce) {
    struct Counter : TzSoundListElement {
        std::atomic<int> ticks{0};
        void tick() override { ++ticks; }
    } counter;
    TzSoundTimer timer(&counter, 5);
    auto ticksPass = [&](int more) {
        const int want = counter.ticks + more;
        for (int waited = 0; counter.ticks < want && waited < 5000; waited += 5)
            std::this_thread::sleep_for(5ms);
        return counter.ticks >= want;
    };
    timer.stop();
    EXPECT_EQ(timer.isRunning(), 0);
    timer.start();
    timer.start();
    ASSERT_TRUE(ticksPass(3));
    timer.stop();
    const int stopped = counter.ticks;
    std::this_thread::sleep_for(50ms); // ten periods
    EXPECT_EQ(counter.ticks, stopped) << "a second timer ticks on";
    timer.stop();
    timer.start();
    EXPECT_TRUE(ticksPass(2));
    timer.stop();
}

// ---- the wave-out mixing pass ----

struct WaveOutPass : Engine {
    void SetUp() override {
        qeWinSoundSetOutputFormat(22050, 16);
        usePath("off");
    }
    TzSoundDeviceListWaveDevice *list() { return TzSoundDeviceListWaveDevice::instance(); }
    void tick() {
        TzSoundLock hold;
        list()->tick();
    }
};

TEST_F(WaveOutPass, TwoSoundsAreSummedIntoOneChunk) {
    const int a = qeWinSoundOpenWaveFile(levelWave("a.wav", 1000, 1000).c_str());
    const int b = qeWinSoundOpenWaveFile(levelWave("b.wav", 2000, 1000).c_str());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(TzSoundBufWaveDevice::headerCount(), 10); // of 200 ms
    EXPECT_EQ(TzSoundBufWaveDevice::lowMsShared(), 200);
    EXPECT_EQ(list()->timer().periodMs(), 200);
    list()->timer().stop(); // the test ticks by hand
    qeWinSoundPlay(a);
    qeWinSoundPlay(b);
    tick(); // two chunks queued, one counted as played
    EXPECT_EQ(qeWaveOutCounts().written, 2);
    EXPECT_EQ(TzSoundBufWaveDevice::inFlight(), 17640); // a chunk: 200 ms of 16-bit stereo
    const auto *chunk = reinterpret_cast<const int16_t *>(TzSoundBufWaveDevice::ring());
    for (int i : {0, 1, 8819, 8820, 17639}) // both chunks, first to last sample
        EXPECT_EQ(chunk[i], 3000) << i;
    // Nothing playing: nothing written, one chunk less in flight all the same.
    qeWinSoundClose(a);
    TzSoundChannel::instance().with(b, [](TzSound *s) { s->lockedStop(); });
    tick();
    EXPECT_EQ(qeWaveOutCounts().written, 2);
    EXPECT_EQ(TzSoundBufWaveDevice::inFlight(), 0);
    qeWinSoundClose(b);
    EXPECT_EQ(TzSoundBufWaveDevice::openCount(), 0);
    EXPECT_EQ(TzSoundBufWaveDevice::isDeviceOpen(), 0);
    // The last device gone, the next opens the device in the output format
    // of now: a chunk of 200 ms of 8-bit stereo at 11,025 Hz.
    qeWinSoundSetOutputFormat(11025, 8);
    const int c = qeWinSoundOpenWaveFile(levelWave("c.wav", 1000, 1000).c_str());
    ASSERT_GE(c, 0);
    EXPECT_EQ(TzSoundBufWaveDevice::isDeviceOpen(), 1);
    list()->timer().stop();
    qeWinSoundPlay(c);
    tick();
    EXPECT_EQ(TzSoundBufWaveDevice::inFlight(), 4410);
    qeWinSoundClose(c);
}

// A pass that finds one chunk left in flight, the low mark exactly, tops the
// queue up again: pass after pass the device never runs dry.
TEST_F(WaveOutPass, APassWithOneChunkLeftQueuesTheNext) {
    const int a = qeWinSoundOpenWaveFile(levelWave("a.wav", 1000, 2000).c_str());
    ASSERT_GE(a, 0);
    list()->timer().stop(); // the test ticks by hand
    qeWinSoundPlay(a);
    const int chunk = 17640; // 200 ms of 16-bit stereo at 22,050 Hz
    ASSERT_EQ(TzSoundBufWaveDevice::lowMsShared(), 200);
    for (int pass = 1; pass <= 4; ++pass) {
        tick();
        EXPECT_EQ(qeWaveOutCounts().written, pass + 1) << "pass " << pass;
        EXPECT_EQ(TzSoundBufWaveDevice::inFlight(), chunk) << "pass " << pass;
    }
    qeWinSoundClose(a);
}

TEST_F(WaveOutPass, AFailedFirstOpenLeavesTheNextSoundToOpenTheDevice) {
    const std::string file = levelWave("c.wav", 1000, 500);
    {
        ScopedEnv broken("SDL_AUDIODRIVER", "nosuch");
        EXPECT_EQ(qeWinSoundOpenWaveFile(file.c_str()), -1);
        EXPECT_EQ(TzSoundBufWaveDevice::openCount(), 0);
        EXPECT_EQ(qeWinSoundOpenWaveFile(file.c_str()), -1); // still none: no crash
    }
    const int index = qeWinSoundOpenWaveFile(file.c_str());
    ASSERT_GE(index, 0);
    EXPECT_EQ(TzSoundBufWaveDevice::isDeviceOpen(), 1);
    EXPECT_EQ(TzSoundBufWaveDevice::headerCount(), 10);
    qeWinSoundClose(index);
    EXPECT_EQ(TzSoundBufWaveDevice::isDeviceOpen(), 0);
}

// ---- heard ----

struct Played : Engine {
    std::string out = tempPath(
        (std::string("heard-") + testing::UnitTest::GetInstance()->current_test_info()->name() +
         ".raw")
            .c_str());
    ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv file{"SDL_DISKAUDIOFILE", out.c_str()};
};

// A sound that ends plays whole, then silence, and the sound is done.
TEST_F(Played, ASoundPlaysOutThenStopsOnEitherPath) {
    for (const char *dsound : {"on", "off"}) {
        SCOPED_TRACE(dsound);
        qeWinSoundSetOutputFormat(22050, 16);
        usePath(dsound);
        WaveSpec w;
        w.data = toneS16(22050 * 3 / 10, 441, 22050); // 300 ms
        const int index = qeWinSoundOpenWaveFile(writeTempFile("tone.wav", waveBytes(w)).c_str());
        ASSERT_GE(index, 0);
        ASSERT_EQ(qeWinSoundPlay(index), 0);
        EXPECT_EQ(qeWinSoundIsDone(index), 0);
        int waited = 0;
        for (; waited < 5000 && !qeWinSoundIsDone(index); waited += 20)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(qeWinSoundIsDone(index), 1);
        EXPECT_LT(waited, 3000); // at most the device buffer's 2 s of silence after it
        qeWinSoundClose(index);
        qeWinSoundTerm();
        const StereoCapture c = readStereoS16(out).sounding();
        EXPECT_NEAR(double(c.left.size()), 22050 * 3 / 10, 400);
        EXPECT_NEAR(StereoCapture::crossingsPerFrame(c.left), 2.0 * 441 / 22050, 0.002);
    }
}

// PCM data handed in as a stream is heard once enough of it has come.
TEST_F(Played, AStreamIsHeardOnEitherPath) {
    for (const char *dsound : {"on", "off"}) {
        SCOPED_TRACE(dsound);
        qeWinSoundSetOutputFormat(22050, 16);
        usePath(dsound);
        const int index = qeWinSoundOpenWaveStream(); // in the output format
        ASSERT_GE(index, 0);
        const std::string mono = toneS16(22050, 441, 22050); // 1 s, more than the high mark
        std::string stereo;
        for (size_t i = 0; i + 1 < mono.size(); i += 2)
            stereo += mono.substr(i, 2) + mono.substr(i, 2);
        ASSERT_EQ(qeWinSoundWrite(index, stereo.data(), static_cast<int>(stereo.size())), 0);
        ASSERT_EQ(qeWinSoundPlay(index), 0);
        std::this_thread::sleep_for(1500ms);
        qeWinSoundClose(index);
        qeWinSoundTerm();
        const StereoCapture c = readStereoS16(out).sounding();
        EXPECT_NEAR(double(c.left.size()), 22050, 600);
        EXPECT_NEAR(StereoCapture::crossingsPerFrame(c.right), 2.0 * 441 / 22050, 0.002);
    }
}

// ---- the engine lock ----

TEST(SoundLock, TryLockGivesUpAtOnceWhileTheLockIsHeld) {
    TzSoundMutex::lock();
    std::atomic<int> result{-1};
    std::chrono::steady_clock::duration took{};
    std::thread([&] {
        const auto start = std::chrono::steady_clock::now();
        result = TzSoundMutex::tryLock();
        took = std::chrono::steady_clock::now() - start;
    }).join();
    EXPECT_EQ(result, 1);
    EXPECT_LT(took, 50ms); // not the 100 ms it may wait for a lock that is free
    TzSoundMutex::unlock();
    EXPECT_EQ(TzSoundMutex::tryLock(), 0);
    TzSoundMutex::unlock();
}

// A lock handed from one thread to another that waited for it still counts
// as held: a tick gives up at once instead of waiting behind it.
TEST(SoundLock, ALockPassedToAWaitingThreadStillTurnsATickAway) {
    TzSoundMutex::lock();
    std::atomic<int> taken{0}, release{0};
    std::thread waiter([&] {
        TzSoundMutex::lock(); // waits for the main thread's unlock
        taken = 1;
        while (!release)
            std::this_thread::sleep_for(1ms);
        TzSoundMutex::unlock();
    });
    std::this_thread::sleep_for(20ms); // the waiter is in its wait
    TzSoundMutex::unlock();
    while (!taken)
        std::this_thread::sleep_for(1ms);
    int result = -1;
    std::chrono::steady_clock::duration took{};
    std::thread([&] {
        const auto start = std::chrono::steady_clock::now();
        result = TzSoundMutex::tryLock();
        took = std::chrono::steady_clock::now() - start;
    }).join();
    EXPECT_EQ(result, 1);
    EXPECT_LT(took, 50ms);
    release = 1;
    waiter.join();
    EXPECT_EQ(TzSoundMutex::isHeld(), 0);
}

// Sounds opened, played and closed over and over while every timer ticks.
TEST_F(ModSongs, ManyCyclesWhileEveryTimerRuns) {
    const std::string file = levelWave("cycle.wav", 500, 300);
    const int looping = qeWinSoundOpenWaveFile(file.c_str()); // keeps the lists going
    ASSERT_GE(looping, 0);
    TzSoundChannel::instance().with(looping, [](TzSound *s) {
        s->lockedSetLoop(1);
        s->lockedPlay();
    });
    auto *song = qeSoundSourceKinds().newModFile();
    ASSERT_EQ(song->lockedLoad("song.mod"), 1);
    song->lockedPlay();
    EXPECT_EQ(TzSoundBufList::instance()->timer().isRunning(), 1);
    EXPECT_EQ(TzSoundDeviceListDirectSound::instance()->timer().isRunning(), 1);
    EXPECT_EQ(TzSoundModFileList::instance()->timer().isRunning(), 1);
    for (int i = 0; i < 1000; ++i) {
        const int index = i % 2 ? qeWinSoundOpenWaveFile(file.c_str()) : qeWinSoundOpenWaveStream();
        ASSERT_GE(index, 0) << i;
        qeWinSoundPlay(index);
        qeWinSoundWrite(index, "\x01\x02\x03\x04", 4);
        ASSERT_EQ(qeWinSoundClose(index), 0);
    }
    delete song;
    qeWinSoundClose(looping);
    EXPECT_EQ(TzSoundBufList::instance()->timer().isRunning(), 0);
    EXPECT_EQ(TzSoundDeviceListDirectSound::instance()->timer().isRunning(), 0);
    EXPECT_EQ(TzSoundModFileList::instance()->timer().isRunning(), 0);
}

} // namespace
