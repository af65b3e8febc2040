// Speed of the device's callback: 8 playing buffers (16-bit mono at 22,050
// Hz, one at another frequency) mixed into 1,024 frames of the 22,050 Hz
// 16-bit stereo output. Wanted: under 100 us.
#include "dsound.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void mixEightBuffers(benchmark::State &state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    IDirectSound *device = nullptr;
    if (DirectSoundCreate(nullptr, &device, nullptr) != DS_OK) {
        state.SkipWithError("no device");
        return;
    }
    WAVEFORMATEX out{1, 2, 22050, 88200, 4, 16, 0}, in{1, 1, 22050, 44100, 2, 16, 0};
    qeDsSetMixFormat(&out);
    std::vector<IDirectSoundBuffer *> buffers(8);
    for (size_t i = 0; i < buffers.size(); ++i) {
        DSBUFFERDESC desc{20, 0, 44100, 0, &in};
        device->CreateSoundBuffer(&desc, &buffers[i], nullptr);
        buffers[i]->SetVolume(-300);
        buffers[i]->SetPan(static_cast<int32_t>(i) * 500 - 2000);
        if (i == 3) buffers[i]->SetFrequency(30000);
        buffers[i]->Play(0, 0, DSBPLAY_LOOPING);
    }
    std::vector<uint8_t> stream(1024 * 4);
    for (auto _ : state) {
        qeDsMix(stream.data(), static_cast<int>(stream.size()));
        benchmark::DoNotOptimize(stream.data());
    }
    for (IDirectSoundBuffer *b : buffers)
        b->Release();
    device->Release();
}
BENCHMARK(mixEightBuffers);

} // namespace
