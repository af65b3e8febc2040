// raypick_bench.cpp: picking through a world of 1,000 box shapes, each a
// top object of six faces. Along a row listed from far to near every box is
// nearer than the last hit, so each one runs its face test (the worst
// order); across a 10 x 100 field the ray meets one box and the rest are
// culled by their boxes.
#include "raypick.h"

#include "boundcube.h"
#include "shapeworld_fake.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kBoxes = 1000;

void pickThrough(benchmark::State &state, FakeShapeWorld &s, QeSFVec3f p0, QeSFVec3f p1) {
    for (auto _ : state) {
        float best = -1.0f;
        QeLeaf *leaf = nullptr;
        int index = 0;
        QeSFVec3f hit;
        benchmark::DoNotOptimize(
            qeIntersectLineAndTopObjs(&s.w.world, &p0, &p1, &best, &leaf, &index, &hit));
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}

void BM_PickAlongARowFarToNear(benchmark::State &state) {
    FakeShapeWorld s;
    for (int k = kBoxes - 1; k >= 0; --k)
        s.box(nullptr, {-0.5f, -0.5f, 2.0f * k}, {0.5f, 0.5f, 2.0f * k + 1});
    pickThrough(state, s, {0.1f, 0.2f, -5}, {0.1f, 0.2f, -4});
}
BENCHMARK(BM_PickAlongARowFarToNear)->Unit(benchmark::kMicrosecond);

void BM_PickDownOnAField(benchmark::State &state) {
    FakeShapeWorld s;
    for (int k = 0; k < kBoxes; ++k) {
        const float x = 2.0f * float(k % 100), z = 2.0f * float(k / 100);
        s.box(nullptr, {x, 0, z}, {x + 1, 1, z + 1});
    }
    pickThrough(state, s, {100.5f, 10, 10.5f}, {100.5f, 9, 10.5f});
}
BENCHMARK(BM_PickDownOnAField)->Unit(benchmark::kMicrosecond);

} // namespace
