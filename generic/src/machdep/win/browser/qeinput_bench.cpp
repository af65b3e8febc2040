// Benchmarks of a mouse move on the 3-D view of a world of 1,000 boxes: the
// pick alone, and the whole move (pick, cursor, the three sensor requests).
#include "framerun_fake.h"
#include "instance.h"
#include "qeinput.h"
#include "qetask.h"
#include "qethread.h"
#include "rftransfer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A 10 x 10 x 10 block of boxes in front of the viewer.
std::string thousandBoxes() {
    std::string w = "#VRML V2.0 utf8\nViewpoint { position 0 0 30 }\n";
    for (int i = 0; i < 1000; ++i)
        w += "Transform { translation " + std::to_string(i % 10 - 5) + " " +
             std::to_string(i / 10 % 10 - 5) + " " + std::to_string(-(i / 100)) +
             " children Shape { geometry Box { size 0.5 0.5 0.5 } } }\n";
    return w;
}

struct Loaded {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    Loaded() {
        f.deliver(npp, f.write("boxes.wrl", thousandBoxes()));
        f.waitLoaded(inst);
        f.tick(inst, 2);
        qeSelectInstance(inst);
    }
};

Loaded &world() {
    static auto *loaded = new Loaded; // one load for both; kept to the end
    return *loaded;
}

const LPARAM centre = LPARAM(96 << 16 | 128);

void BM_PickOf1000Boxes(benchmark::State &state) {
    Loaded &w = world();
    QePickResult r{};
    if (qePickupQeShape(w.inst->currentWorld, 128, 96, &r) != 0 || !r.object)
        state.SkipWithError(("nothing picked in the middle of the view; load state " +
                             std::to_string(w.inst->loadState) + ", pick " +
                             std::to_string(qePickupQeShape(w.inst->currentWorld, 128, 96, &r)))
                                .c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(qePickupQeShape(w.inst->currentWorld, 128, 96, &r));
}
BENCHMARK(BM_PickOf1000Boxes);

void BM_MouseMoveOver1000Boxes(benchmark::State &state) {
    Loaded &w = world();
    QeMouseState *m = qeGetMouseState(w.inst);
    HWND view = static_cast<HWND>(w.inst->viewWindow->hwnd);
    long time = 0;
    for (auto _ : state) {
        qeMouseMoved(m, 0, centre, ++time);
        qeWFpointerOver(view, WM_MOUSEMOVE, 0, centre, time);
        state.PauseTiming(); // the task thread's share is its own
        w.f.waitIdle(w.inst);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MouseMoveOver1000Boxes);

} // namespace
