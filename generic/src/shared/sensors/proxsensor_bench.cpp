// proxsensor_bench.cpp: the per-step test of a world's ProximitySensors.
#include "proxsensor.h"
#include "sensorleaf_fake.h"
#include "shapeworld_fake.h"
#include "vrml.h"

#include <benchmark/benchmark.h>

namespace {

// 1,000 sensors in a row, the viewer standing in one of them.
void BM_InvokeProximitySensors(benchmark::State &state) {
    FakeSensorDeleters deleters;
    FakeShapeWorld s;
    FakeCameraView view{&s.w.world};
    for (int i = 0; i < 1000; ++i) {
        QeObj *obj = s.group(qeGEvrmlProximitySensor);
        FakeShapeWorld::move(obj, float(i) * 4 - 2000, 0, 10);
        QeProximitySensor *leaf = qeGFnewQeProximitySensor();
        qeGFinitQeProximitySensor(leaf, {0, 0, 0}, {2, 2, 2}, 1);
        s.withLeaf(obj, leaf);
        qeGFaddProximitySensor(&s.w.world, obj);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(qeGFinvokeProximitySensor(&s.w.world));
}
BENCHMARK(BM_InvokeProximitySensors)->Unit(benchmark::kMicrosecond);

} // namespace
