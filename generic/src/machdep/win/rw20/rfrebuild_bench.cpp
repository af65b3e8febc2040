// rfrebuild_bench.cpp: a route reshaping a drawn shape: the field setter
// destroys the renderer's part and builds it again, every event. A Sphere's
// radius, and the spine of an Extrusion of 100 points.
#include "geomfield.h"
#include "leafnew.h"
#include "mwshap.h"
#include "rfbuild.h"
#include "rfworld_fake.h"
#include "vrml.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

static void BM_SphereRadiusRebuilt(benchmark::State &state) {
    FakeRenderWorld r;
    QeObj *obj = r.w.add(qeGEvrmlSphere);
    qeAddLeaf(obj, 0, qeNewSphere());
    qeRenderConstructPartInViewer(obj);
    float radius = 1;
    for (auto _ : state) {
        radius = radius > 2 ? 1 : radius + 0.01f;
        benchmark::DoNotOptimize(
            qeGFsetSphereField(&obj->node, qeGEfieldRadius, qeGEsfFloat, &radius));
    }
}
BENCHMARK(BM_SphereRadiusRebuilt)->Unit(benchmark::kMicrosecond);

static void BM_ExtrusionSpineRebuilt(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    FakeRenderWorld r;
    QeObj *obj = r.w.add(qeGEvrmlExtrusion);
    QeMwExtrusion *e = qeGFnewQeMwExtrusion();
    const QeSFVec2f square[] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    qeGFinitMFVec2f(&e->crossSection, 5);
    for (int i = 0; i < 5; ++i)
        e->crossSection.values[i] = square[i];
    std::vector<QeSFVec3f> points(n);
    QeMFVec3f spine{};
    spine.count = n;
    spine.values = points.data();
    qeAddLeaf(obj, 0, e);
    qeGFsetExtrusionField(&obj->node, qeGEfieldSpine, qeGEmfVec3f, &spine);
    qeRenderConstructPartInViewer(obj);
    float phase = 0;
    for (auto _ : state) {
        state.PauseTiming();
        phase += 0.1f;
        for (int i = 0; i < n; ++i) // a spiral that turns a little every event
            points[i] = {std::cos(phase + i * 0.2f), i * 0.1f, std::sin(phase + i * 0.2f)};
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            qeGFsetExtrusionField(&obj->node, qeGEfieldSet_spine, qeGEmfVec3f, &spine));
    }
}
BENCHMARK(BM_ExtrusionSpineRebuilt)->Arg(100)->Unit(benchmark::kMillisecond);
