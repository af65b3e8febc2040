// navstep_bench.cpp: navigation's per-event and per-frame work: a walk
// drag's mouse move, and a step of that walk.
#include "navmouse.h"
#include "navstep.h"
#include "navworld_fake.h"
#include "soundseam.h"

#include <benchmark/benchmark.h>

namespace {

void BM_WalkDragMouseMove(benchmark::State &state) {
    FakeNavWorld n;
    n.addPerson(0, 1.5f, 10);
    qeSetSoundSeam(nullptr); // the footsteps as a world without sound objects plays them
    qeNavButtonDown(nullptr, 0, 100, 400, 0);
    int y = 300;
    for (auto _ : state) {
        qeNavMouseMove(nullptr, 100, y);
        y = y == 300 ? 301 : 300;
    }
}
BENCHMARK(BM_WalkDragMouseMove);

void BM_WalkStep(benchmark::State &state) {
    FakeNavWorld n;
    n.addPerson(0, 1.5f, 10);
    qeNavButtonDown(nullptr, 0, 100, 400, 0);
    qeNavMouseMove(nullptr, 90, 250);
    for (auto _ : state)
        qeNavStep();
}
BENCHMARK(BM_WalkStep);

} // namespace
