// Benchmark of one OrientationInterpolator step: two keys to quaternions,
// the interpolation and the way back to axis and angle.
#include "qequat.h"

#include <benchmark/benchmark.h>

namespace {

void BM_QuatInterpolateKeys(benchmark::State &state) {
    const double axis0[3] = {0, 1, 0}, axis1[3] = {1, 1, 0};
    double t = 0, axis[3], angle;
    for (auto _ : state) {
        QeQuat q0, q1, q;
        qeQuatFromRotation(&q0, axis0, 0.5);
        qeQuatFromRotation(&q1, axis1, 2.0);
        qeQuatSlerp(&q, &q0, &q1, t, 0);
        qeQuatToRotation(axis, &angle, &q);
        benchmark::DoNotOptimize(angle);
        t = t < 1 ? t + 0.001 : 0;
    }
}
BENCHMARK(BM_QuatInterpolateKeys);

} // namespace
