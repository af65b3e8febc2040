// Speed of the MOD player: one advance of 20 ms (one tick) of an 8-channel
// song with an effect on every channel of every row, against the silent
// driver, so that the player's own work is measured (wanted: under 10 us).
#include "modfixture_fake.h"
#include "modplay.h"
#include "modplayer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

void advanceEightChannels(benchmark::State &state) {
    // Tick effects of every kind, one per channel, notes on every fourth row.
    const ModCell effects[8] = {
        {0, 0, 0x0, 0x37}, {0, 0, 0x1, 0x02}, {0, 0, 0x3, 0x04}, {0, 0, 0x4, 0x46},
        {0, 0, 0x6, 0x01}, {0, 0, 0x7, 0x48}, {0, 0, 0xA, 0x10}, {0, 0, 0xE, 0x93},
    };
    ModSpec spec;
    spec.signature = "FLT8";
    spec.samples.push_back({256, 0, 64, 0, 256, squareWave(512, 32)});
    for (int row = 0; row < 64; ++row)
        for (int ch = 0; ch < 8; ++ch) {
            ModCell c = effects[ch];
            if (row % 4 == 0) c.sample = 1, c.period = 300 + 40 * ch;
            spec.set(0, row, ch, c);
        }
    spec.set(0, 63, 0, {0, 0, 0xB, 0x00}); // round again for ever
    char file[] = "/tmp/qe_modbench_XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0) {
        state.SkipWithError("no file for the song");
        return;
    }
    close(fd);
    std::ofstream(file, std::ios::binary) << modBytes(spec);
    qeModInit();
    QeModSong *song = nullptr;
    const int loaded = qeModLoad(file, &song);
    unlink(file);
    if (loaded != 0) {
        state.SkipWithError("the song does not load");
        return;
    }
    qeModStart(song);
    qeModAdvance(song, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(qeModAdvance(song, 20000));
    if (qeModState(song) != 1) state.SkipWithError("the song stopped");
    qeModFree(song);
    qeModTerm();
}
BENCHMARK(advanceEightChannels);

} // namespace
