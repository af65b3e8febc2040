// Benchmarks of the transform work done per frame and per event: composing
// and inverting transforms, moving points, and reading fields back.
#include "qert.h"
#include "qevec.h"

#include <benchmark/benchmark.h>

namespace {

// Builds scale (1, 2, 3), then rotation, then translation (4, 5, 6): qeRTcomposeInto puts its
// first argument after what rt already holds. The shift comes last, so the rotation and scale
// leave it as it is. The axis (1, 2, 3) need not be unit, because the conversion normalises it.
QeRotateTrans sample() {
    QeRotateTrans rt, r, t;
    const QeSFVec3f s{1, 2, 3}, tr{4, 5, 6};
    const QeSFRotation rot{1, 2, 3, 0.9f};
    qeRTfromScale(&s, &rt);
    qeGFconvQeSFRotationToQeRotateTrans(&rot, &r);
    qeRTfromTranslation(&tr, &t);
    qeRTcomposeInto(&r, &rt);
    qeRTcomposeInto(&t, &rt);
    return rt;
}

void BM_RTcompose(benchmark::State &state) {
    const QeRotateTrans a = sample(), b = sample();
    QeRotateTrans out;
    for (auto _ : state) {
        qeRTcompose(&a, &b, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RTcompose);

void BM_RTinvert(benchmark::State &state) {
    const QeRotateTrans a = sample();
    QeRotateTrans out;
    for (auto _ : state) {
        // The result code and the matrix both go to DoNotOptimize, so the compiler cannot drop the
        // inversion as unused work.
        benchmark::DoNotOptimize(qeRTinvert(&a, &out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RTinvert);

void BM_RTtransformPoints(benchmark::State &state) {
    const QeRotateTrans a = sample();
    QeSFVec3f pts[1024];
    for (int i = 0; i < 1024; ++i)
        pts[i] = {float(i), float(-i), 0.5f};
    for (auto _ : state) {
        qeRTtransformPoints(1024, &a, pts, pts);
        benchmark::DoNotOptimize(pts);
    }
    // One iteration moves the whole array of 1024 points, so the reported rate is in points, not
    // in calls.
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RTtransformPoints);

void BM_RTdecompose(benchmark::State &state) {
    const QeRotateTrans a = sample();
    const QeSFVec3f center{0.5f, 0, 0};
    const QeSFRotation so{0, 0, 1, 0.3f};
    QeSFVec3f tr, sc;
    QeSFRotation rot;
    for (auto _ : state) {
        // The check and the decomposition are timed as a pair.
        benchmark::DoNotOptimize(qeRTisDecomposable(&a, &so));
        qeRTdecompose(&a, &center, &so, &tr, &rot, &sc);
        benchmark::DoNotOptimize(rot);
    }
}
BENCHMARK(BM_RTdecompose);

} // namespace
