// soundfixture_fake.h: sound files and sound checks for tests: RIFF WAVE
// bytes with any head (good or broken), AVI files muxed with libavformat,
// tones, and a reader of what SDL's disk driver wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a WAVE file says of itself; each field as written, however wrong.
struct WaveSpec {
    uint32_t fmtSize = 16; // size of the "fmt " chunk (16, 18, 40 ...)
    uint16_t tag = 1;      // 1 PCM
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint32_t avgBytes = 0; // 0: rate x align
    uint16_t align = 0;    // 0: channels x bits / 8
    uint16_t bits = 16;
    std::string data;       // the data chunk's bytes
    int64_t dataSize = -1;  // the size its head says; -1: data's size
    bool listChunk = false; // an odd-sized "LIST" chunk before "fmt "
};
std::string waveBytes(const WaveSpec &spec);
// A path for a file named name in this test process's own temporary folder
// (removed when the process ends).
std::string tempPath(const char *name);
// Writes bytes to a new file there; its path.
std::string writeTempFile(const char *name, const std::string &bytes);

// n frames of a sine of hz at rate as 16-bit mono samples at amplitude.
std::string toneS16(int n, double hz, int rate, int amplitude = 12000);

// What the one audio stream of a hand-made AVI file says of itself (8-bit
// mono PCM at 8,000 Hz), each field as written, however wrong: its head's
// time scale, rate and length (in time units of scale / rate seconds), and
// sample size (0: each packet is one time unit); its packets of bytes each
// (the data of packet i are bytes i * 7 + j); and a JUNK chunk of junkBytes
// before them, which makes the file larger than its sound.
struct AviAudioSpec {
    uint32_t scale = 1, rate = 8000, length = 400, sampleSize = 1;
    int packets = 4, bytes = 100;
    int junkBytes = 0;
};
std::string aviAudioBytes(const AviAudioSpec &spec);

// An AVI file with streams video streams (raw 4x4 pictures) and one PCM
// audio stream placed after audioAfter of them; false when it cannot be made.
bool writeAvi(const std::string &path, int videoStreams, int audioAfter, int channels, int rate,
              int bits, const std::string &pcm);

// An AVI file of one raw video stream at fps frames a second, each frame of
// width x height filled with one colour (R, G, B); bytes (when not 0) cuts
// the file to that many bytes. False when it cannot be made.
struct AviColour {
    uint8_t r, g, b;
};
bool writeColourAvi(const std::string &path, int fps, const std::vector<AviColour> &frames,
                    int width, int height, size_t bytes = 0);

// Counts the times a file is opened from its construction on (inotify): a
// test of code that must leave a file alone.
struct OpenCount {
    explicit OpenCount(const std::string &path);
    ~OpenCount();
    int count() const; // opens since the construction; -1 when it cannot watch
    OpenCount(const OpenCount &) = delete;
    OpenCount &operator=(const OpenCount &) = delete;
    int fd; // the inotify descriptor
};

// Sets an environment variable (null: unsets it) for a scope.
struct ScopedEnv {
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
    std::string name, old; // the variable and its value before
    bool had;              // whether it was set before
};

// 16-bit stereo frames read from a raw file (what the disk driver wrote).
struct StereoCapture {
    std::vector<int16_t> left, right;
    // The frames from the first to the last one that is not silent.
    StereoCapture sounding() const;
    static double rms(const std::vector<int16_t> &v);
    // Sign changes of the channel per frame.
    static double crossingsPerFrame(const std::vector<int16_t> &v);
};
StereoCapture readStereoS16(const std::string &path);
