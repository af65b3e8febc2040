// Speed of the PCM conversion: a table kernel over a tick's share of 4,410
// frames (wanted: under 20 us), and the general converter over 8,820 16-bit
// stereo frames at 44,100 Hz onto the 22,050 Hz 16-bit stereo output
// (wanted: under 60 us).
#include "wavecnv.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void tableKernel(benchmark::State &state) {
    const QeWaveConverter conv =
        qeWaveCnvSelect(TzWaveFormat{1, 22050, 22050, 1, 8}, TzWaveFormat{2, 22050, 44100, 2, 8});
    std::vector<uint8_t> src(4410), out(4410 * 2, 128);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 13);
    for (auto _ : state) {
        qeWaveCnvMix(conv, out.data(), src.data(), 4410, 200, 64);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(tableKernel);

void generalConverter(benchmark::State &state) {
    const QeWaveConverter conv = qeWaveCnvSelect(TzWaveFormat{2, 44100, 176400, 4, 16},
                                                 TzWaveFormat{2, 22050, 88200, 4, 16});
    std::vector<int16_t> src(8820 * 2), out(4410 * 2, 0);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<int16_t>(i * 977);
    for (auto _ : state) {
        qeWaveCnvMix(conv, out.data(), src.data(), 8820, 200, -64);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(generalConverter);

} // namespace
