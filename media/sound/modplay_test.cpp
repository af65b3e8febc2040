// Tests of the MOD song loader and player on tiny MOD files written byte by
// byte, over a driver that records what the player asks: file layouts and
// sample descriptors, failures that claim nothing, timing, row effects,
// hostile songs, seeking and song ends.
#include "modfixture_fake.h"
#include "modplay.h"
#include "modplayer.h"
#include "soundfixture_fake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

// The player started with a recording driver; songs freed at the end.
struct Mod : testing::Test {
    RecordingModDriver driver;
    std::vector<QeModSong *> held;
    void SetUp() override { qeModInit(); }
    void TearDown() override {
        for (QeModSong *s : held)
            qeModFree(s);
        qeModTerm();
    }
    // The song of spec, loaded; null (and a failure) when it does not load.
    QeModSong *load(const ModSpec &spec, const char *name = "song.mod") {
        QeModSong *song = nullptr;
        const int st = qeModLoad(writeTempFile(name, modBytes(spec)).c_str(), &song);
        EXPECT_EQ(st, 0) << std::hex << st;
        if (song) held.push_back(song);
        return song;
    }
    int loadStatus(const ModSpec &spec) {
        QeModSong *song = nullptr;
        const int st = qeModLoad(writeTempFile("bad.mod", modBytes(spec)).c_str(), &song);
        if (song) held.push_back(song);
        return st;
    }
    // Starts the song and plays its first tick (its first row).
    void startAndPlayRow(QeModSong *s) {
        qeModStart(s);
        qeModAdvance(s, 0);
        driver.log.clear();
        ASSERT_EQ(qeModAdvance(s, 40000), 0); // 960,000 units: one tick
    }
    // Plays rows (speed ticks each) of 20 ms ticks.
    void playTicks(QeModSong *s, int ticks) {
        for (int i = 0; i < ticks; ++i)
            ASSERT_EQ(qeModAdvance(s, 20000), 0);
    }
};

// One playable sample of a square wave, 4 channels, songLength patterns in order.
ModSpec plainSong(int patterns = 1) {
    ModSpec spec;
    spec.samples.push_back({64, 0, 48, 0, 0, squareWave(128, 16)});
    spec.songLength = patterns;
    spec.patterns = patterns;
    for (int p = 0; p < patterns; ++p)
        spec.orders.push_back(static_cast<uint8_t>(p));
    return spec;
}

// ---- loading ----

TEST_F(Mod, SignaturesGiveChannelsSamplesAndLayout) {
    const struct {
        const char *signature;
        int channels, samples, patternBytes, oldFormat;
    } cases[] = {
        {"M.K.", 4, 31, 1024, 0}, {"FLT8", 8, 31, 2048, 0}, {"6CHN", 6, 31, 1536, 0},
        {"8CHN", 8, 31, 2048, 0}, {"abcd", 4, 15, 1024, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signature);
        ModSpec spec = plainSong(2);
        spec.signature = c.signature;
        spec.orders = {1, 0};
        spec.set(1, 0, 0, {1, 428, 0xC, 0x20}); // marks the second pattern's first cell
        QeModSong *s = load(spec);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->channels, c.channels);
        EXPECT_EQ(s->samples, c.samples);
        EXPECT_EQ(s->oldFormat, c.oldFormat);
        EXPECT_EQ(s->patterns, 2);
        EXPECT_EQ(s->patternBytes, 2 * c.patternBytes);
        EXPECT_EQ(s->order[0], 1) << "orders read from where the layout has them";
        EXPECT_EQ(s->pattern[1][1], 428 & 0xff) << "patterns read from where the layout has them";
        EXPECT_EQ(s->pattern[1][3], 0x20);
        EXPECT_EQ(s->sample[1].data[2], 100) << "sample data after the patterns";
        qeModFree(s);
        held.clear();
    }
}

TEST_F(Mod, SampleDescriptorsSayWhatPlays) {
    ModSpec spec = plainSong();
    spec.samples = {
        {1, 0, 64, 0, 0, ""},      // 1 word: no data
        {200, 0, 64, 100, 50, ""}, // loops from word 100 for 50 words
        {200, 0, 64, 0, 0, ""},    // plain
        {150, 0, 64, 100, 200, ""}, // a loop past the data ends with the data
        {150, 0, 64, 150, 10, ""},  // a loop starting at the end is none
        {150, 0, 64, 10, 1, ""},    // a repeat of one word is none
    };
    QeModSong *s = load(spec);
    ASSERT_NE(s, nullptr);
    const struct {
        int flags, playLength, loopStart;
    } want[] = {{0, 0, 0}, {53, 300, 200}, {37, 400, 0}, {53, 300, 200}, {37, 300, 0}, {37, 300, 0}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(s->sample[i + 1].flags, want[i].flags);
        EXPECT_EQ(s->sample[i + 1].playLength, want[i].playLength);
        EXPECT_EQ(s->sample[i + 1].playLengthCopy, want[i].playLength);
        EXPECT_EQ(s->sample[i + 1].loopStart, want[i].loopStart);
        EXPECT_EQ(s->sample[i + 1].data == nullptr, want[i].flags == 0);
    }
    EXPECT_EQ(s->sampleBytes, 2 * (1 + 200 + 200 + 150 + 150 + 150));
}

TEST_F(Mod, FailedLoadsClaimNoSlotAndHoldNothing) {
    const ModSpec good = plainSong();
    ModSpec noLength = good;
    noLength.songLength = 0;
    ModSpec negativeLength = good;
    negativeLength.songLength = 0x80;
    ModSpec cutHead = good;
    cutHead.cutAt = 1000;
    ModSpec cutSample = good;
    cutSample.cutAt = long(modBytes(good).size()) - 1; // its sample is longer than the file
    const struct {
        const char *what;
        const ModSpec *spec;
        int status;
    } cases[] = {
        {"song length 0", &noLength, 0x20008},
        {"song length negative", &negativeLength, 0x20008},
        {"file cut in its head", &cutHead, 0x20002},
        {"sample longer than the file", &cutSample, 0x20002},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadStatus(*c.spec), c.status);
    }
    QeModSong *song = nullptr;
    EXPECT_EQ(qeModLoad("/nonexistent/nowhere.mod", &song), 0x20001);
    EXPECT_EQ(song, nullptr);
    // Every slot is still free: 50 songs load, the 51st finds none.
    const std::string file = writeTempFile("fifty.mod", modBytes(good));
    for (int i = 0; i < QE_MOD_SLOTS; ++i) {
        ASSERT_EQ(qeModLoad(file.c_str(), &song), 0) << i;
        held.push_back(song);
    }
    EXPECT_EQ(qeModLoad(file.c_str(), &song), 0x20000);
    EXPECT_EQ(song, nullptr);
    ASSERT_EQ(qeModFree(held.back()), 0);
    EXPECT_EQ(qeModFree(held.back()), 0x50000) << "a song freed twice";
    EXPECT_EQ(qeModStart(held.back()), 0x50000) << "a freed song is played no more";
    EXPECT_EQ(qeModAdvance(held.back(), 20000), 0x50000);
    held.pop_back();
    EXPECT_EQ(qeModFree(nullptr), 0x50000);
    EXPECT_EQ(qeModLoad(file.c_str(), &song), 0) << "a freed slot is free again";
    held.push_back(song);
}

TEST_F(Mod, OnePatternSongsAndUnplayableOrdersLoad) {
    ModSpec zeros = plainSong();
    zeros.orders.assign(128, 0);
    QeModSong *s = load(zeros);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->patterns, 1);
    EXPECT_EQ(qeModLength(s), 8); // 64 rows of 120 ms

    ModSpec high = plainSong();
    high.orders.assign(128, 0xFF); // every entry counts as negative: no pattern at all
    high.patterns = 0;
    QeModSong *none = load(high, "none.mod");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->patterns, 0);
    EXPECT_EQ(qeModLength(none), 0);
    qeModStart(none);
    EXPECT_EQ(qeModAdvance(none, 100000), 0);
    EXPECT_EQ(qeModState(none), 0) << "ends at once";
}

TEST_F(Mod, TheEndOfThePlayerGivesBackSongsStillLoaded) {
    QeModSong *s = load(plainSong());
    ASSERT_NE(s, nullptr);
    held.clear(); // left loaded: the leak check sees whether its data went back
    qeModTerm();
    EXPECT_EQ(qeModInUse(s), 0);
    EXPECT_EQ(s->block, nullptr);
}

// ---- timing ----

TEST_F(Mod, TicksFollowSpeedAndTempo) {
    QeModSong *s = load(plainSong());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->driver, nullptr); // the recording driver makes no record
    qeModStart(s);
    ASSERT_EQ(qeModAdvance(s, 20000), 0);
    EXPECT_EQ(s->accumulator, 480000);
    EXPECT_EQ(s->row, 0) << "no tick yet: the test is strictly greater";
    ASSERT_EQ(qeModAdvance(s, 20000), 0);
    EXPECT_EQ(s->accumulator, 480000);
    EXPECT_EQ(s->row, 1);
    EXPECT_EQ(s->phase, 2);
    // A row every 120 ms: 1.2 s later ten more rows have played.
    playTicks(s, 60);
    EXPECT_EQ(s->row, 11);
    // At half speed half as many.
    qeModSetSpeed(s, 50);
    playTicks(s, 60);
    EXPECT_EQ(s->row, 16);
}

TEST_F(Mod, FrequencyFollowsPeriodFinetuneAndSpeed) {
    QeModSong *s = load(plainSong());
    ASSERT_NE(s, nullptr);
    QeModChannel c{};
    c.sample = 1;
    c.period = 428;
    EXPECT_EQ(qeModFrequency(s, c), 2121507);
    EXPECT_EQ(qeModFrequency(s, c) >> 8, 8287);
    c.period = 214;
    EXPECT_EQ(qeModFrequency(s, c), 4243014);
    c.period = 0;
    EXPECT_EQ(qeModFrequency(s, c), 0);
    s->header[1].finetune = 0x0F; // -1 eighth of a semitone
    c.period = 428;
    EXPECT_NEAR(qeModFrequency(s, c), 2121507 * std::pow(2.0, -1 / 96.0), 1);
    s->speedPercent = 10000;
    c.period = 30;
    EXPECT_GT(qeModFrequency(s, c), 0) << "saturates instead of overflowing";
}

// ---- rows and effects ----

TEST_F(Mod, RowEffectsSetSpeedTempoVolumeAndJumps) {
    struct Case {
        const char *what;
        int effect, param, row; // the cell (channel 0, pattern 0)
        int speed, tickLength, volume, orderAfter, rowAfter;
    } cases[] = {
        {"F20 speed 32", 0xF, 0x20, 0, 32, 480000, 48, 0, 1},
        {"F21 tempo 33", 0xF, 0x21, 0, 6, 1818181, 48, 0, 1},
        {"F00 speed 1", 0xF, 0x00, 0, 1, 480000, 48, 0, 1},
        {"C50 volume 64", 0xC, 0x50, 0, 6, 480000, 64, 0, 1},
        {"C30 volume 48", 0xC, 0x30, 0, 6, 480000, 48, 0, 1},
        {"C10 volume 16", 0xC, 0x10, 0, 6, 480000, 16, 0, 1},
        {"B05 on the last row", 0xB, 0x05, 63, 6, 480000, 48, 5, 0},
        {"D12", 0xD, 0x12, 0, 6, 480000, 48, 1, 12},
        {"D99 breaks to the last row", 0xD, 0x99, 0, 6, 480000, 48, 1, 63},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ModSpec spec = plainSong(7);
        spec.set(0, c.row, 0, {1, 428, c.effect, c.param});
        QeModSong *s = load(spec);
        ASSERT_NE(s, nullptr);
        qeModStart(s);
        ASSERT_EQ(qeModAdvance(s, 0), 0);
        s->row = c.row; // straight to the cell's row
        ASSERT_EQ(qeModAdvance(s, 40000), 0);
        EXPECT_EQ(s->speed, c.speed);
        EXPECT_EQ(s->tickLength, c.tickLength);
        EXPECT_EQ(s->channel[0].volume, c.volume);
        EXPECT_EQ(s->orderPos, c.orderAfter);
        EXPECT_EQ(s->row, c.rowAfter);
        qeModFree(s);
        held.clear();
    }
}

TEST_F(Mod, ANoteSelectsItsSampleAndPlaysAtItsPitch) {
    ModSpec spec = plainSong();
    spec.set(0, 0, 1, {1, 428, 0, 0});
    QeModSong *s = load(spec);
    ASSERT_NE(s, nullptr);
    startAndPlayRow(s);
    EXPECT_EQ(driver.log, (std::vector<std::string>{"select(1,1)", "volume(1,48)",
                                                     "frequency(1,2121507)", "on(1,0)"}));
    EXPECT_EQ(s->channel[1].ready, 1);
    // The next note of the same sample only sets and triggers it again.
    driver.log.clear();
    qeModStop(s);
    ASSERT_EQ(qeModAdvance(s, 0), 0);
    EXPECT_EQ(driver.log, (std::vector<std::string>{"off(1)"})) << "stop notes off what plays";
}

// A pan asked for before the song plays reaches every channel, so that its
// first notes are heard where the song stands.
TEST_F(Mod, PanReachesChannelsThatHaveNotPlayedYet) {
    QeModSong *s = load(plainSong());
    ASSERT_NE(s, nullptr);
    qeModSetPan(s, 0);
    qeModStart(s);
    ASSERT_EQ(qeModAdvance(s, 0), 0);
    EXPECT_EQ(driver.count("pan(0,0)"), 1) << "32 + 2 x 0 - 128, held to 0";
    EXPECT_EQ(driver.count("pan(1,0)"), 1);
    qeModSetPan(s, 128);
    ASSERT_EQ(qeModAdvance(s, 0), 0);
    EXPECT_EQ(driver.count("pan(0,128)"), 1);
    EXPECT_EQ(driver.count("pan(2,128)"), 1);
}

TEST_F(Mod, NoteCutAndDelayActOnTheirTicks) {
    ModSpec spec = plainSong();
    spec.set(0, 0, 0, {1, 428, 0xE, 0xC0}); // EC0: cut on tick 1
    spec.set(0, 0, 2, {1, 214, 0xE, 0xD3}); // ED3: the note waits for tick 3
    QeModSong *s = load(spec);
    ASSERT_NE(s, nullptr);
    startAndPlayRow(s);
    EXPECT_EQ(driver.count("on(0,0)"), 1);
    EXPECT_EQ(driver.countPrefix("on(2"), 0) << "a delayed note waits";
    driver.log.clear();
    playTicks(s, 1); // tick 1
    EXPECT_EQ(driver.count("volume(0,0)"), 1) << "EC0 cuts on tick 1";
    EXPECT_EQ(driver.countPrefix("on(2"), 0);
    playTicks(s, 2); // ticks 2, 3
    EXPECT_EQ(driver.count("on(2,0)"), 1) << "ED3 plays on tick 3";
    EXPECT_EQ(driver.count("frequency(2,4243014)"), 1);
}

TEST_F(Mod, SlidesMoveThePeriodTickByTick) {
    ModSpec spec = plainSong();
    spec.set(0, 0, 0, {1, 428, 0x1, 0x04});  // slide up 4 a tick
    spec.set(0, 0, 1, {1, 400, 0x0, 0x00});  // then tone portamento to 428 by 10 on row 1
    spec.set(0, 1, 1, {0, 428, 0x3, 0x0A});
    spec.set(0, 0, 2, {1, 428, 0xA, 0x02}); // volume down 2 a tick
    QeModSong *s = load(spec);
    ASSERT_NE(s, nullptr);
    startAndPlayRow(s);
    playTicks(s, 5);
    EXPECT_EQ(s->channel[0].period, 428 - 5 * 4);
    EXPECT_EQ(s->channel[2].volume, 48 - 5 * 2);
    playTicks(s, 1); // row 1
    EXPECT_EQ(s->channel[1].period, 400) << "the target is not played at once";
    playTicks(s, 2);
    EXPECT_EQ(s->channel[1].period, 420);
    playTicks(s, 3);
    EXPECT_EQ(s->channel[1].period, 428) << "without passing the target";
}

// ---- hostile songs ----

TEST_F(Mod, OrdersThatNameNoPatternEndTheSongThere) {
    for (uint8_t bad : {uint8_t(0x80), uint8_t(0xFF)}) {
        SCOPED_TRACE(int(bad));
        ModSpec spec = plainSong(2);
        spec.songLength = 3;
        spec.orders = {0, bad, 1};
        spec.set(0, 0, 0, {1, 428, 0xD, 0x00}); // leave pattern 0 at once
        QeModSong *s = load(spec);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->patterns, 2);
        EXPECT_EQ(qeModLength(s), 1) << "the walk ends there too";
        startAndPlayRow(s);
        EXPECT_EQ(s->orderPos, 1);
        playTicks(s, 6);
        EXPECT_EQ(qeModState(s), 0);
        EXPECT_EQ(s->orderPos, 1);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(driver.count("off(" + std::to_string(ch) + ")"), 1) << ch;
        qeModFree(s);
        held.clear();
    }
}

TEST_F(Mod, SampleNumbersPastTheSamplesAreIgnored) {
    ModSpec spec = plainSong();
    spec.signature = "none"; // 15 samples
    spec.set(0, 0, 0, {20, 428, 0, 0});
    QeModSong *s = load(spec);
    ASSERT_NE(s, nullptr);
    startAndPlayRow(s);
    EXPECT_EQ(s->channel[0].sample, 0);
    EXPECT_EQ(driver.countPrefix("on("), 0);
}

// ---- seeking and the song's end ----

TEST_F(Mod, ASeekPlaysSilentlyThenRestoresEveryChannel) {
    ModSpec spec = plainSong(2);
    spec.set(0, 0, 0, {1, 428, 0, 0});
    spec.set(0, 20, 3, {1, 214, 0xC, 0x20});
    QeModSong *s = load(spec);
    ASSERT_NE(s, nullptr);
    startAndPlayRow(s);
    driver.log.clear();
    qeModSeek(s, 3);
    ASSERT_EQ(qeModAdvance(s, 0), 0);
    ASSERT_EQ(driver.log.size(), 16u) << "four calls per channel, nothing before";
    EXPECT_EQ(driver.log[0], "select(0,1)");
    EXPECT_EQ(driver.log[12], "select(3,1)");
    EXPECT_EQ(driver.log[13], "volume(3,32)");
    EXPECT_EQ(driver.log[15], "frequency(3,4243014)");
    EXPECT_EQ(s->orderPos, 0);
    EXPECT_EQ(s->row, 25); // 3 s = 149 ticks: rows 0 to 24 have begun
    EXPECT_EQ(qeModState(s), 1);
}

TEST_F(Mod, ASeekPastALoopingSongsLengthReturnsAtOnce) {
    ModSpec spec = plainSong();
    spec.set(0, 10, 0, {1, 428, 0xB, 0x00}); // back to the start for ever
    QeModSong *s = load(spec);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(qeModLength(s), 2); // 11 rows of 120 ms
    startAndPlayRow(s);
    const auto before = std::chrono::steady_clock::now();
    qeModSeek(s, 1000000);
    ASSERT_EQ(qeModAdvance(s, 0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(qeModState(s), 0) << "past its length the song has ended";
    EXPECT_EQ(driver.count("off(0)"), 1);
    qeModSeek(s, 1);
    ASSERT_EQ(qeModAdvance(s, 0), 0);
    EXPECT_EQ(qeModState(s), 1) << "within its length it plays on";
}

TEST_F(Mod, ASongEndsByItselfWithEveryChannelNotedOff) {
    QeModSong *s = load(plainSong());
    ASSERT_NE(s, nullptr);
    startAndPlayRow(s);
    playTicks(s, 63 * 6); // up to the last row's first tick
    EXPECT_EQ(qeModState(s), 1);
    EXPECT_EQ(s->orderPos, 1);
    playTicks(s, 1);
    EXPECT_EQ(qeModState(s), 0);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(driver.count("off(" + std::to_string(ch) + ")"), 1);
}

TEST_F(Mod, DriverFailureEndsPlaying) {
    ModSpec spec = plainSong();
    spec.set(0, 0, 0, {1, 428, 0, 0});
    QeModSong *s = load(spec);
    ASSERT_NE(s, nullptr);
    qeModStart(s);
    qeModAdvance(s, 0);
    driver.answer = -1;
    EXPECT_EQ(qeModAdvance(s, 40000), 0x40000);
    EXPECT_EQ(qeModState(s), 0);
    driver.answer = 0;
    EXPECT_EQ(qeModAdvance(nullptr, 20000), 0x50000);
    EXPECT_EQ(qeModAdvance(s, -1), 0x50000);
}

} // namespace
