// Tests of the device binding: the probe, the shared device object and its
// references, the buffer calls and their clamps, and what the device plays
// (captured through SDL's disk driver).
#include "qedsound.h"
#include "frontend_fake.h"
#include "qewinver.h"
#include "soundfixture_fake.h"
#include "tzsoundmutex.h"
#include "winsound.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Sets an environment variable for a scope.
struct Env {
    std::string name, old;
    bool had;
    Env(const char *n, const char *value) : name(n) {
        const char *o = std::getenv(n);
        had = o != nullptr;
        if (o) old = o;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~Env() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

WAVEFORMATEX mono16(uint32_t rate) {
    return WAVEFORMATEX{1, 1, rate, rate * 2, 2, 16, 0};
}

struct Binding : testing::Test {
    void SetUp() override { ASSERT_EQ(qeDSoundInit(), 0); }
    void TearDown() override {
        while (qeDSoundGetRefCount() > 0)
            qeDSoundRelease();
        qeWinSoundSetOutputFormat(0, 0);
    }
};

TEST_F(Binding, ProbeCountsThePrimaryDriverAndEachDevice) {
    EXPECT_EQ(qeDSoundGetDeviceCount(), 2); // the dummy driver reports one device
    EXPECT_EQ(qeDSoundIsAvailable(), 1);
    {
        Env none("SDL_AUDIODRIVER", "nosuch"); // only the primary driver is listed
        EXPECT_EQ(qeDSoundInit(), 0);
        EXPECT_EQ(qeDSoundGetDeviceCount(), 1);
        EXPECT_EQ(qeDSoundIsAvailable(), 0);
        EXPECT_STRNE(qeDsAudioError(), "");
        EXPECT_EQ(qeDSoundTerm(), 0);
        Env on("QE_DSOUND", "on");
        qeDSoundInit();
        EXPECT_EQ(qeDSoundIsAvailable(), 1);
    }
    {
        Env off("QE_DSOUND", "off");
        EXPECT_EQ(qeDSoundInit(), -1);
        EXPECT_EQ(qeDSoundIsAvailable(), 0);
    }
    EXPECT_EQ(qeWinGetPlatform(), 3);
}

TEST_F(Binding, BuffersShareOneDeviceByReference) {
    const WAVEFORMATEX f = mono16(22050);
    IDirectSoundBuffer *a = qeDSoundCreateBuffer(&f, 4096, 0);
    IDirectSoundBuffer *b = qeDSoundCreateBuffer(&f, 4096, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(qeDSoundGetRefCount(), 2);
    IDirectSoundBuffer *copy = qeDSoundDuplicateBuffer(a);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->data, a->data); // the same samples
    EXPECT_EQ(qeDSoundGetRefCount(), 3);
    EXPECT_EQ(qeDSoundReleaseBuffer(copy), 0);
    EXPECT_EQ(qeDSoundReleaseBuffer(a), 0);
    EXPECT_EQ(qeDSoundGetRefCount(), 1); // still open for b
    EXPECT_EQ(qeDSoundReleaseBuffer(b), 0);
    EXPECT_EQ(qeDSoundGetRefCount(), 0); // freed
    EXPECT_EQ(qeDSoundRelease(), -1);
    // A failed create or duplicate gives its reference back.
    const WAVEFORMATEX bad{1, 3, 22050, 0, 6, 16, 0};
    EXPECT_EQ(qeDSoundCreateBuffer(&bad, 4096, 0), nullptr);
    EXPECT_EQ(qeDSoundCreateBuffer(nullptr, 4096, 0), nullptr);
    EXPECT_EQ(qeDSoundDuplicateBuffer(nullptr), nullptr);
    EXPECT_EQ(qeDSoundGetRefCount(), 0);
    EXPECT_EQ(qeDSoundReleaseBuffer(nullptr), -1);
}

TEST_F(Binding, CallsAreClampedAndNullSafe) {
    const WAVEFORMATEX f = mono16(22050);
    IDirectSoundBuffer *b = qeDSoundCreateBuffer(&f, 4096, 0);
    ASSERT_NE(b, nullptr);
    const struct { int hz, want; } freqs[] = {{50, 100}, {200000, 100000}, {44100, 44100}};
    for (const auto &c : freqs) {
        EXPECT_EQ(qeDSoundSetFrequency(b, c.hz), 0);
        EXPECT_EQ(b->frequency, static_cast<uint32_t>(c.want)) << c.hz;
    }
    EXPECT_EQ(qeDSoundSetPan(b, -20000), 0);
    EXPECT_EQ(b->pan, -10000);
    EXPECT_EQ(qeDSoundSetVolume(b, -602), 0);
    EXPECT_EQ(b->volume, -602);
    EXPECT_EQ(qeDSoundPlay(b, 2), 0); // only exactly 1 loops
    EXPECT_EQ(qeDSoundGetStatus(b), uint32_t{DSBSTATUS_PLAYING});
    EXPECT_EQ(qeDSoundPlayFrom(b, 100, 1), 0);
    EXPECT_EQ(qeDSoundGetStatus(b), uint32_t{DSBSTATUS_PLAYING | DSBSTATUS_LOOPING});
    EXPECT_EQ(qeDSoundStop(b), 0);
    EXPECT_EQ(qeDSoundGetStatus(b), 0u);
    EXPECT_EQ(qeDSoundSetPosition(b, 202), 0);
    EXPECT_EQ(qeDSoundGetPosition(b), 202);
    // Null buffers: failure without a call.
    EXPECT_EQ(qeDSoundSetFrequency(nullptr, 100), -1);
    EXPECT_EQ(qeDSoundPlay(nullptr, 0), -1);
    EXPECT_EQ(qeDSoundGetPosition(nullptr), -1);
    EXPECT_EQ(qeDSoundGetStatus(nullptr), 0u);
    EXPECT_EQ(qeDSoundReleaseBuffer(b), 0);
}

TEST_F(Binding, WritesWrapPastTheEnd) {
    const WAVEFORMATEX f{1, 1, 8000, 8000, 1, 8, 0};
    IDirectSoundBuffer *b = qeDSoundCreateBuffer(&f, 8, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(qeDSoundWrite(b, "abcdef", 5, 6), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(b->data->bytes), 8), "def\x80\x80"
                                                                        "abc");
    EXPECT_EQ(qeDSoundWrite(b, "123456789", 0, 9), -1); // longer than the buffer
    EXPECT_EQ(qeDSoundWrite(b, "1", 8, 1), -1);         // starts past the end
    EXPECT_EQ(qeDSoundReleaseBuffer(b), 0);
}

// ---- what is heard: the disk driver writes what the device plays ----

struct Heard : testing::Test {
    std::string path;
    std::unique_ptr<Env> driver, file, delay;
    void SetUp() override {
        path = tempPath((std::string("heard-") +
                         testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw")
                            .c_str());
        driver = std::make_unique<Env>("SDL_AUDIODRIVER", "disk");
        file = std::make_unique<Env>("SDL_DISKAUDIOFILE", path.c_str());
        delay = std::make_unique<Env>("SDL_DISKAUDIODELAY", "5"); // faster than real time
        qeWinSoundSetOutputFormat(22050, 16);
        ASSERT_EQ(qeDSoundInit(), 0);
        ASSERT_EQ(qeDSoundIsAvailable(), 1);
    }
    void TearDown() override {
        while (qeDSoundGetRefCount() > 0)
            qeDSoundRelease();
        qeWinSoundSetOutputFormat(0, 0);
    }
    // Plays a looping tone of hz (22,050 Hz mono) with the settings for ms;
    // what was heard while it sounded.
    StereoCapture play(double hz, int volume, int pan, int frequency, int ms,
                       void (*during)() = nullptr) {
        const WAVEFORMATEX f = mono16(22050);
        const std::string tone = toneS16(22050, hz, 22050);
        IDirectSoundBuffer *b = qeDSoundCreateBuffer(&f, static_cast<uint32_t>(tone.size()), 0);
        EXPECT_NE(b, nullptr);
        if (!b) return {};
        qeDSoundWrite(b, tone.data(), 0, static_cast<uint32_t>(tone.size()));
        qeDSoundSetVolume(b, volume);
        qeDSoundSetPan(b, pan);
        if (frequency) qeDSoundSetFrequency(b, frequency);
        qeDSoundPlay(b, 1);
        if (during) during();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        qeDSoundStop(b);
        qeDSoundReleaseBuffer(b); // the last reference: the device closes
        return readStereoS16(path).sounding();
    }
};

TEST_F(Heard, PanFullLeftIsSilentOnTheRight) {
    const StereoCapture c = play(441, 0, -10000, 0, 200);
    ASSERT_GT(c.left.size(), 2000u);
    EXPECT_GT(StereoCapture::rms(c.left), 5000);
    EXPECT_EQ(StereoCapture::rms(c.right), 0);
}

TEST_F(Heard, SixDecibelsDownIsAboutHalf) {
    const double full = StereoCapture::rms(play(441, 0, 0, 0, 150).left);
    const double half = StereoCapture::rms(play(441, -602, 0, 0, 150).left);
    ASSERT_GT(full, 5000);
    EXPECT_NEAR(half / full, 0.5, 0.03);
}

TEST_F(Heard, DoubleFrequencyDoublesTheZeroCrossings) {
    const double normal = StereoCapture::crossingsPerFrame(play(441, 0, 0, 0, 150).left);
    const double fast = StereoCapture::crossingsPerFrame(play(441, 0, 0, 44100, 150).left);
    ASSERT_GT(normal, 0.02);
    EXPECT_NEAR(fast / normal, 2.0, 0.1);
}

TEST_F(Heard, OutputFlowsWhileTheEngineLockIsHeld) {
    static std::string *watched;
    static uintmax_t grownWhileHeld;
    watched = &path;
    grownWhileHeld = 0;
    const StereoCapture c = play(441, 0, 0, 0, 0, [] {
        TzSoundMutex::lock();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto before = std::filesystem::file_size(*watched);
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
        grownWhileHeld = std::filesystem::file_size(*watched) - before;
        TzSoundMutex::unlock();
    });
    EXPECT_GT(grownWhileHeld, 22050u * 4 / 10); // well over a tenth of a second of sound
    EXPECT_GT(StereoCapture::rms(c.left), 5000);
}

} // namespace

// ---- the start-up's probe ----

namespace {

std::atomic<bool> deviceAnswers{false}; // the slow device layer may answer now

// A device layer slow to answer: it lists its devices once told to, or after
// five seconds, so that a start-up that waits for it is seen waiting.
HRESULT slowList(LPDSENUMCALLBACKA callback, void *context) {
    for (int i = 0; i < 5000 && !deviceAnswers; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return DirectSoundEnumerateA(callback, context);
}

// The sound engine's start-up returns while the device layer has not
// answered, without the device; once it answers, the device is there, or
// with no device the one line saying so stands.
TEST(Probe, TheStartUpNeverWaitsForTheDevice) {
    struct Case {
        const char *driver; // SDL's audio driver
        int available;      // the device once the probe answered
        bool told;          // "No sound can be played" logged
    };
    for (const Case c : {Case{"dummy", 1, false}, Case{"nosuch", 0, true}}) {
        SCOPED_TRACE(c.driver);
        Env driver("SDL_AUDIODRIVER", c.driver);
        FakeFrontEnd fe;
        deviceAnswers = false;
        qeDSoundSetEnumerator(slowList);
        ASSERT_EQ(qeWinSoundInit(), 0);
        const bool answered = deviceAnswers;
        EXPECT_EQ(qeDSoundIsAvailable(), 0) << "started without the device";
        deviceAnswers = true;
        qeDSoundWaitProbe();
        EXPECT_FALSE(answered);
        EXPECT_EQ(qeDSoundIsAvailable(), c.available);
        const bool told = std::any_of(fe.log.begin(), fe.log.end(), [](const std::string &l) {
            return l.rfind("No sound can be played: ", 0) == 0;
        });
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(qeWinSoundTerm(), 0);
        qeDSoundSetEnumerator(nullptr);
    }
}

// The probe lists the devices on a thread of its own while the host's thread
// opens its windows through SDL: the list starts SDL's audio alone, never
// SDL's event queue, which the windows share (starting and stopping it on
// the probe's thread corrupted the heap now and then). A device that plays
// already goes on playing through the list.
int eventQueueSeen = 0; // SDL_WasInit(SDL_INIT_EVENTS) as each device was listed

int noteEventQueue(void *, const char *, const char *, void *) {
    eventQueueSeen |= int(SDL_WasInit(SDL_INIT_EVENTS));
    return 1;
}

TEST(Probe, TheListLeavesSdlsEventQueueToTheWindows) {
    for (const char *driver : {"dummy", "nosuch"}) {
        SCOPED_TRACE(driver);
        Env sdlDriver("SDL_AUDIODRIVER", driver);
        ASSERT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u);
        eventQueueSeen = 0;
        EXPECT_EQ(DirectSoundEnumerateA(noteEventQueue, nullptr), DS_OK);
        EXPECT_EQ(eventQueueSeen, 0);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS | SDL_INIT_AUDIO), 0u);
        EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr);
    }
    Env sdlDriver("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(qeDSoundAcquire(), 0);
    ASSERT_NE(SDL_GetCurrentAudioDriver(), nullptr);
    int listed = 0;
    auto count = [](void *, const char *, const char *, void *n) {
        return ++*static_cast<int *>(n), 1;
    };
    EXPECT_EQ(DirectSoundEnumerateA(count, &listed), DS_OK);
    EXPECT_EQ(listed, 2);
    EXPECT_NE(SDL_GetCurrentAudioDriver(), nullptr) << "the playing device was stopped";
    EXPECT_EQ(qeDSoundRelease(), 0);
}

} // namespace
