// Speed of one wave-out mixing pass: 8 playing sounds (22,050 Hz mono, 8-bit
// through a table kernel and 16-bit at 44,100 Hz through the general
// converter, half each) mixed into one 200 ms chunk of the 22,050 Hz 16-bit
// stereo output, with each source's 200 ms written into its ring first.
// Wanted: under 0.5 ms.
#include "qedsound.h"
#include "tzsoundbufwavedevice.h"
#include "tzsoundmutex.h"
#include "winsound.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void mixEightSoundsIntoAChunk(benchmark::State &state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("QE_DSOUND", "off", 1);
    qeWinSoundSetOutputFormat(22050, 16);
    qeDSoundInit();
    const TzWaveFormat formats[2] = {{1, 22050, 22050, 1, 8}, {1, 44100, 88200, 2, 16}};
    std::vector<std::unique_ptr<TzSoundBuf>> sources;
    std::vector<std::unique_ptr<TzSoundBufWaveDevice>> devices;
    std::vector<uint8_t> block(88200 / 5);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    for (int i = 0; i < 8; ++i) {
        sources.emplace_back(new TzSoundBuf(2000));
        sources.back()->setFormat(&formats[i % 2]);
        sources.back()->setLength(2000);
        devices.emplace_back(new TzSoundBufWaveDevice(sources.back().get()));
        if (!devices.back()->open(2000)) {
            state.SkipWithError("no wave-out device");
            return;
        }
        devices.back()->setVolume(0.8);
        devices.back()->setPan(i / 4.0 - 1.0);
        devices.back()->play();
    }
    TzSoundBufWaveDevice &first = *devices.front();
    for (auto _ : state) {
        for (auto &s : sources)
            s->write(block.data(), s->msToBytes(200));
        TzSoundLock hold;
        first.prepareChunk();
        for (auto &d : devices)
            d->refill();
        benchmark::DoNotOptimize(first.data());
    }
    devices.clear();
    qeWinSoundSetOutputFormat(0, 0);
}
BENCHMARK(mixEightSoundsIntoAChunk)->Unit(benchmark::kMicrosecond);

} // namespace
