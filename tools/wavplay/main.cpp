// wavplay: plays a sound file through the sound engine's wave reader and
// output device, once, from start to end.
//
//   wavplay [--volume N] [--pan N] [--frequency HZ] [--rate HZ --bits 8|16] FILE
//
// Volume and pan are in hundredths of a decibel (volume -10,000..0; pan
// -10,000 left only .. 10,000 right only); the frequency plays the data at
// another rate; rate and bits set the device's output format (stereo).
// Exits 0 when the file was played, 1 when it could not be, 2 on a usage error.
#include "qedsound.h"
#include "tzsoundfactory.h"
#include "tzsoundreader.h"
#include "winsound.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Options {
    int volume = 0;         // hundredths of a decibel
    int pan = 0;            // hundredths of a decibel
    int frequency = 0;      // Hz; 0: the file's own
    int rate = 0, bits = 0; // the output format; 0: the engine's first
    const char *file = nullptr;
};

int usage() {
    std::fprintf(stderr, "usage: wavplay [--volume N] [--pan N] [--frequency HZ] "
                         "[--rate HZ --bits 8|16] FILE\n");
    return 2;
}

bool parse(int argc, char **argv, Options &o) {
    const struct {
        const char *name;
        int Options::*field;
    } numbers[] = {{"--volume", &Options::volume},
                   {"--pan", &Options::pan},
                   {"--frequency", &Options::frequency},
                   {"--rate", &Options::rate},
                   {"--bits", &Options::bits}};
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        for (const auto &n : numbers)
            if (!std::strcmp(argv[i], n.name) && i + 1 < argc) {
                o.*n.field = std::atoi(argv[++i]);
                known = true;
            }
        if (known) continue;
        if (argv[i][0] == '-' || o.file) return false;
        o.file = argv[i];
    }
    return o.file != nullptr;
}

// Reads the whole sound into a new device buffer; null when it cannot.
IDirectSoundBuffer *loadBuffer(TzSoundReader &reader) {
    const WAVEFORMATEX format = reader.format().toWaveFormatEx();
    const int size = reader.dataBytes();
    if (size <= 0) return nullptr;
    IDirectSoundBuffer *buffer = qeDSoundCreateBuffer(&format, static_cast<uint32_t>(size), 0);
    if (!buffer) return nullptr;
    std::vector<char> block(65536);
    int at = 0;
    for (int n; at < size && (n = reader.read(block.data(), int(block.size()))) > 0; at += n)
        qeDSoundWrite(buffer, block.data(), static_cast<uint32_t>(at), static_cast<uint32_t>(n));
    return buffer;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    if (!parse(argc, argv, o)) return usage();
    qeWinSoundSetOutputFormat(o.rate, o.bits);
    if (qeDSoundInit() != 0 || !qeDSoundIsAvailable()) {
        std::fprintf(stderr, "wavplay: no sound device (%s)\n", qeDsAudioError());
        return 1;
    }
    std::unique_ptr<TzSoundReader> reader(TzSoundFactory::createReader(o.file));
    if (!reader || !reader->open()) {
        std::fprintf(stderr, "wavplay: %s: not a sound file that can be played\n", o.file);
        return 1;
    }
    IDirectSoundBuffer *buffer = loadBuffer(*reader);
    if (!buffer) {
        std::fprintf(stderr, "wavplay: %s: the device took no buffer (%s)\n", o.file,
                     qeDsAudioError());
        return 1;
    }
    qeDSoundSetVolume(buffer, o.volume);
    qeDSoundSetPan(buffer, o.pan);
    if (o.frequency) qeDSoundSetFrequency(buffer, o.frequency);
    const TzWaveFormat &f = reader->format();
    std::printf("wavplay: playing %s: %d ms, %u channel(s), %u Hz, %u bits\n", o.file,
                reader->length(), f.channels, f.samplesPerSec, f.bitsPerSample);
    std::fflush(stdout);
    qeDSoundPlay(buffer, 0);
    // Until the device reaches the end (with a margin for a slow device).
    const auto limit =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(reader->length() * 4 + 2000);
    while (qeDSoundGetStatus(buffer) & DSBSTATUS_PLAYING &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    qeDSoundReleaseBuffer(buffer);
    std::printf("wavplay: done\n");
    return 0;
}
