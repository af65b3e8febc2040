// Speed of the 3-D sound system's tick: 100 spatialised Sound sources around
// the listener, each attenuated, panned and ranked, the four loudest wave
// sounds kept playing on recording sources. Wanted: under 200 us.
#include "snd3d.h"

#include "camera.h"
#include "objworld_fake.h"
#include "soundobj.h"
#include "tzsound_fake.h"
#include "tzsoundchannel.h"
#include "urlhash.h"
#include "vrml.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Times the per-tick update with 100 listed sources. The seam is filled and set first, then the
// world is made current for sound, because new records are listed for the world current at that
// moment. The empty file gives the URL entry a local file to point at. The timed loop holds
// nothing but the update, so set-up and clean-up do not count.
void updateHundredSounds(benchmark::State &state) {
    FakeSoundKinds kinds;
    FakeObjWorld w;
    QeSoundSeam seam{};
    qeFill3dSoundSeam(&seam);
    qeFillSoundObjSeam(&seam);
    qeSetSoundSeam(&seam);
    std::string file = "/tmp/qe-snd3d-bench.wav", url = "file:///tmp/qe-snd3d-bench.wav";
    if (FILE *f = std::fopen(file.c_str(), "wb")) std::fclose(f);
    QeUrlHash entry{};
    entry.url = entry.absUrl = url.data();
    entry.localFilename = file.data();
    QeCameraTable cameras{};
    cameras.pDefaultCamera = w.add(qeGEvrmlViewpoint);
    w.world.cameraTable = &cameras;
    qeSoundSetWorld(&w.world);
    std::vector<Qe3dSoundSource *> sounds;
    for (int i = 0; i < 100; ++i) {
        Qe3dSoundSource *s = qeSFnewQe3dSoundSource();
        s->kind = QE_SOUND_KIND_VRML2;
        s->mediaType = QE_SOUND_MEDIA_WAVE;
        s->url = &entry;
        s->playState = QE_SOUND_TO_PLAY;
        s->fields.minFront = s->fields.minBack = 5;
        s->fields.maxFront = s->fields.maxBack = 40;
        s->fields.direction = {std::cos(i * 0.7f), 0, std::sin(i * 0.7f)};
        // Distances run from 1 to 30. Source 3 stands at 4, inside the inner reach of 5, and has
        // full gain; source 29 stands at 30 and is faded, yet within 40.
        s->wrt.t = {std::cos(i * 0.37f) * (1 + i % 30), 0, std::sin(i * 0.37f) * (1 + i % 30)};
        sounds.push_back(s);
    }
    for (auto _ : state)
        qeSF3dSoundUpdate(&w.world);
    // Each record leaves the list before its world is detached.
    for (Qe3dSoundSource *s : sounds)
        qeSFdeleteQe3dSoundSource(s);
    qeSoundDetachWorld();
    TzSoundChannel::instance().deleteAll();
    w.world.cameraTable = nullptr;
    qeSetSoundSeam(nullptr);
    std::remove(file.c_str());
}
BENCHMARK(updateHundredSounds)->Unit(benchmark::kMicrosecond);

} // namespace
