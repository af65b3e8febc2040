// Tests of the wave readers: RIFF WAVE files good and broken, the sound of
// AVI files, and the choice between them.
#include "soundfixture_fake.h"
#include "tzsoundfactory.h"
#include "tzsoundreaderavi.h"
#include "tzsoundreaderriff.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::string bytesOf(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(i * 7);
    return s;
}

TEST(RiffReader, OpensPcmAndTellsItsFormatAndLength) {
    WaveSpec w;
    w.channels = 2;
    w.rate = 44100;
    w.data = std::string(22050 * 4, '\0');
    w.listChunk = true; // a chunk before "fmt " is passed over, padding and all
    TzSoundReaderRiff r(writeTempFile("good.wav", waveBytes(w)).c_str());
    ASSERT_EQ(r.open(), 1);
    EXPECT_EQ(r.format(), (TzWaveFormat{2, 44100, 176400, 4, 16}));
    EXPECT_EQ(r.dataBytes(), 22050 * 4);
    EXPECT_EQ(r.dataFrames(), 22050);
    EXPECT_EQ(r.length(), 500);
    EXPECT_EQ(r.seekByTime(10), 1764);
    EXPECT_EQ(r.framePosition(), 441);
}

TEST(RiffReader, ReadsInBlocksToTheEnd) {
    WaveSpec w;
    w.data = bytesOf(5096);
    TzSoundReaderRiff r(writeTempFile("blocks.wav", waveBytes(w)).c_str());
    char buf[4096];
    EXPECT_EQ(r.read(buf, 4096), -1); // not open
    ASSERT_EQ(r.open(), 1);
    EXPECT_EQ(r.read(buf, 4096), 4096);
    EXPECT_EQ(std::string(buf, 4096), w.data.substr(0, 4096));
    EXPECT_EQ(r.read(buf, 4096), 1000);
    EXPECT_EQ(std::string(buf, 1000), w.data.substr(4096));
    EXPECT_EQ(r.read(buf, 4096), 0);
    EXPECT_EQ(r.seek(100), 100);
    EXPECT_EQ(r.read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), w.data.substr(100, 4));
    EXPECT_EQ(r.seek(-5), 0); // held to the data
    EXPECT_EQ(r.seek(1 << 30), 5096);
    EXPECT_EQ(r.read(buf, 4096), 0);
}

TEST(RiffReader, DataLongerThanTheFileIsCutToTheFile) {
    WaveSpec w;
    w.data = bytesOf(1000);
    w.dataSize = 1 << 30;
    TzSoundReaderRiff r(writeTempFile("long.wav", waveBytes(w)).c_str());
    ASSERT_EQ(r.open(), 1);
    EXPECT_EQ(r.dataBytes(), 1000);
    char buf[4096];
    EXPECT_EQ(r.read(buf, 4096), 1000);
    EXPECT_EQ(r.read(buf, 4096), 0);
}

TEST(RiffReader, RefusesWhatItCannotPlay) {
    struct Bad {
        const char *what;
        WaveSpec spec;
    };
    auto with = [](auto change) {
        WaveSpec w;
        w.data = bytesOf(64);
        change(w);
        return w;
    };
    const Bad bad[] = {
        {"40-byte extensible fmt", with([](WaveSpec &w) { w.fmtSize = 40; })},
        {"compressed", with([](WaveSpec &w) { w.tag = 2; })},
        {"0 channels", with([](WaveSpec &w) { w.channels = 0; })},
        {"3 channels", with([](WaveSpec &w) { w.channels = 3; })},
        {"rate 0", with([](WaveSpec &w) { w.rate = 0; })},
        {"rate 99", with([](WaveSpec &w) { w.rate = 99; })},
        {"4,000,000,000 a second", with([](WaveSpec &w) { w.rate = 4000000000u; })},
        {"200,001 a second", with([](WaveSpec &w) { w.rate = 200001; })},
        {"4,000,000,000 bytes a second", with([](WaveSpec &w) { w.avgBytes = 4000000000u; })},
        {"12 bits", with([](WaveSpec &w) { w.bits = 12; })},
        {"block of 3 for 16-bit mono", with([](WaveSpec &w) { w.align = 3; })},
    };
    for (const Bad &b : bad) {
        TzSoundReaderRiff r(writeTempFile("bad.wav", waveBytes(b.spec)).c_str());
        EXPECT_EQ(r.open(), 0) << b.what;
        char buf[16];
        EXPECT_EQ(r.read(buf, 16), -1) << b.what;
    }
    // Broken files: every cut of a good one, and other bytes.
    WaveSpec w;
    w.data = bytesOf(8);
    const std::string good = waveBytes(w);
    const size_t dataStart = good.size() - 8;
    for (size_t n = 0; n < dataStart; ++n) {
        TzSoundReaderRiff r(writeTempFile("cut.wav", good.substr(0, n)).c_str());
        EXPECT_EQ(r.open(), 0) << "cut at " << n;
    }
    TzSoundReaderRiff text(writeTempFile("text.wav", "hello, this is not a sound").c_str());
    EXPECT_EQ(text.open(), 0);
    TzSoundReaderRiff missing("/nonexistent/x.wav");
    EXPECT_EQ(missing.open(), 0);
    TzSoundReaderRiff nameless(nullptr);
    EXPECT_EQ(nameless.fileName(), nullptr);
    EXPECT_EQ(nameless.open(), 0);
}

TEST(AviReader, OpensTheFirstAudioStreamOfAMuxedFile) {
    const std::string pcm = toneS16(11025 * 2, 440, 11025).substr(0, 11025 * 4); // 1 s stereo
    const std::string path = tempPath("muxed.avi");
    ASSERT_TRUE(writeAvi(path, 2, 1, 2, 11025, 16, pcm));
    std::unique_ptr<TzSoundReader> r(TzSoundFactory::createReader(path.c_str()));
    ASSERT_NE(dynamic_cast<TzSoundReaderAvi *>(r.get()), nullptr);
    ASSERT_EQ(r->open(), 1);
    EXPECT_EQ(static_cast<TzSoundReaderAvi *>(r.get())->streamIndex(), 1);
    EXPECT_EQ(r->format(), (TzWaveFormat{2, 11025, 44100, 4, 16}));
    EXPECT_EQ(r->dataFrames(), 11025);
    EXPECT_EQ(r->length(), 1000);
    std::string all;
    char buf[3000];
    for (int n; (n = r->read(buf, sizeof buf)) > 0;)
        all.append(buf, n);
    EXPECT_EQ(all, pcm);
    // Seeking by time lands on a whole frame and reads from there.
    EXPECT_EQ(r->seekByTime(250), 11024); // 11,025 bytes, down to a frame
    ASSERT_EQ(r->read(buf, 400), 400);
    EXPECT_EQ(std::string(buf, 400), pcm.substr(11024, 400));
    EXPECT_EQ(r->seek(4), 4);
    ASSERT_EQ(r->read(buf, 8), 8);
    EXPECT_EQ(std::string(buf, 8), pcm.substr(4, 8));
}

TEST(AviReader, AudioAsTheFifthStreamIsNotFound) {
    const std::string path = tempPath("fifth.avi");
    ASSERT_TRUE(writeAvi(path, 4, 4, 1, 8000, 8, std::string(800, '\x80')));
    TzSoundReaderAvi r(path.c_str());
    EXPECT_EQ(r.open(), 0);
    const std::string fourth = tempPath("fourth.avi");
    ASSERT_TRUE(writeAvi(fourth, 4, 3, 1, 8000, 8, std::string(800, '\x80')));
    TzSoundReaderAvi ok(fourth.c_str());
    ASSERT_EQ(ok.open(), 1);
    EXPECT_EQ(ok.format(), (TzWaveFormat{1, 8000, 8000, 1, 8}));
    EXPECT_EQ(ok.dataBytes(), 800);
}

// Everything read from a position on, in blocks, at most cap bytes.
std::string readFrom(TzSoundReader &r, int byte, size_t cap = 1 << 20) {
    r.seek(byte);
    std::string all;
    char buf[4096];
    for (int n; all.size() < cap && (n = r.read(buf, sizeof buf)) > 0;)
        all.append(buf, size_t(n));
    return all;
}

// An AVI file's head may claim any length and any times: the reader gives no
// more than the packets hold, read whole or from any position, and a length
// no longer than theirs when the file could not hold the claimed one.
TEST(AviReader, GivesNoMoreThanThePacketsHoldWhateverTheHeadClaims) {
    std::string held; // the four packets of 100 bytes every case holds
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 100; ++j)
            held += static_cast<char>(i * 7 + j);
    struct Case {
        const char *what;
        AviAudioSpec spec;
        int frames; // the length the reader tells
    };
    auto with = [](auto change) {
        AviAudioSpec a;
        change(a);
        return a;
    };
    const Case cases[] = {
        {"a true head", with([](AviAudioSpec &) {}), 400},
        {"2,000,000,000 packets of 1,000 s", with([](AviAudioSpec &a) {
             a.scale = 1000, a.rate = 1, a.length = 2000000000u, a.sampleSize = 0;
         }),
         400},
        {"no length", with([](AviAudioSpec &a) { a.length = 0, a.sampleSize = 0; }), 400},
        // A length the file could hold, over packets each said to last 100 ms
        // (800 frames) that hold 100: the times lie past the bytes.
        {"packets of 100 ms in a large file", with([](AviAudioSpec &a) {
             a.scale = 1, a.rate = 10, a.length = 50, a.sampleSize = 0, a.junkBytes = 100000;
         }),
         40000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeTempFile("claims.avi", aviAudioBytes(c.spec));
        TzSoundReaderAvi r(path.c_str());
        ASSERT_EQ(r.open(), 1);
        EXPECT_EQ(r.format(), (TzWaveFormat{1, 8000, 8000, 1, 8}));
        EXPECT_EQ(r.dataFrames(), c.frames);
        EXPECT_EQ(readFrom(r, 0), held);
        // From any position: what lies from there on, or less, never more.
        for (int at : {1, 99, 100, 250, 399, 400, 480, 20000, r.dataBytes() / 2}) {
            const std::string rest = readFrom(r, at);
            EXPECT_LE(rest.size(), held.size() - std::min<size_t>(size_t(at), held.size()))
                << "from " << at;
            if (c.frames == 400 && at < 400)
                EXPECT_TRUE(rest == held.substr(size_t(at)))
                    << "from " << at << ": " << rest.size();
        }
    }
}

// A downloaded sound whose bytes are a playlist or a list of files naming a
// sound of the user's opens nothing: the named file is never read.
TEST(AviReader, ADownloadThatNamesOtherFilesOpensNone) {
    const std::string secret = tempPath("secret.avi");
    ASSERT_TRUE(writeAvi(secret, 0, 0, 1, 8000, 8, std::string(800, '\x80')));
    ASSERT_EQ(TzSoundReaderAvi(secret.c_str()).open(), 1);
    const std::string lists[] = {
        "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile://" + secret + "\n#EXT-X-ENDLIST\n",
        "ffconcat version 1.0\nfile '" + secret + "'\n",
    };
    for (const std::string &list : lists) {
        SCOPED_TRACE(list);
        const std::string sound = writeTempFile("sound.wav", list);
        OpenCount opens(secret);
        std::unique_ptr<TzSoundReader> r(TzSoundFactory::createReader(sound.c_str()));
        EXPECT_EQ(r->open(), 0);
        EXPECT_EQ(opens.count(), 0);
    }
}

TEST(SoundFactory, ChoosesTheReaderByContent) {
    WaveSpec w;
    w.data = bytesOf(16);
    const std::string wav = writeTempFile("named.avi", waveBytes(w)); // the name does not count
    std::unique_ptr<TzSoundReader> r(TzSoundFactory::createReader(wav.c_str()));
    EXPECT_NE(dynamic_cast<TzSoundReaderRiff *>(r.get()), nullptr);
    EXPECT_EQ(r->open(), 1);
    std::unique_ptr<TzSoundReader> junk(
        TzSoundFactory::createReader(writeTempFile("junk.wav", "junk").c_str()));
    EXPECT_NE(dynamic_cast<TzSoundReaderAvi *>(junk.get()), nullptr);
    EXPECT_EQ(junk->open(), 0);
}

} // namespace
