// rffaceset_bench.cpp: building a large indexed face set, as the load of a
// big world does: a 100 x 100 grid of quads over shared coordinates.
#include "rfbuild.h"
#include "rffaceset.h"
#include "rfleaf_fake.h"

#include <benchmark/benchmark.h>

static void BM_BuildLargeIndexedFaceSet(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<QeSFVec3f> points;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            points.push_back({float(x), 0, float(z)});
    std::vector<std::vector<int>> faces;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const int k = z * (n + 1) + x;
            faces.push_back({k, k + n + 1, k + n + 2, k + 1});
        }
    FakeRenderWorld r;
    QeObj *obj = fakeFaceSet(r, points, faces);
    for (auto _ : state) {
        benchmark::DoNotOptimize(qeRwSetIndexedFaceSet(obj));
        state.PauseTiming();
        qeRenderDestructPartInViewer(obj);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_BuildLargeIndexedFaceSet)->Arg(100);
