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

// A walking step of a person whose way is barred by a wall, among 1,000
// boxes: the rays of the wall test, the floor under the move and the
// person's collision with the scene.
void BM_WalkStepAgainstAWallAmongBoxes(benchmark::State &state) {
    FakeNavWorld n;
    for (int i = 0; i < 1000; ++i) {
        const float x = float(i % 40) * 3 - 60, z = float(i / 40) * 3 - 100;
        n.s.box(nullptr, {x, 0, z}, {x + 1, 1, z + 1});
    }
    n.s.box(nullptr, {-50, -1, -50}, {50, 0, 50}); // the floor
    n.s.box(nullptr, {-5, 0, 8}, {5, 3, 8.4f});    // the wall ahead
    n.addPerson(0, 1.6f, 9);
    qeNavSetCollisionAndWalk(1, 1);
    n.world()->navigationSpeed = 2;
    n.press(0x26); // Up
    for (auto _ : state) {
        n.clock.advance(20);
        qeNavStep();
    }
}
BENCHMARK(BM_WalkStepAgainstAWallAmongBoxes)->Unit(benchmark::kMicrosecond);
