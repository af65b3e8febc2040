// Benchmarks of the interpolators, which run for every fraction of every
// running TimeSensor each tick: a ColorInterpolator sending along one route
// to a receiver that takes the value and does nothing, and a
// CoordinateInterpolator blending a point array with nobody listening.
#include "frontend_fake.h"
#include "mwintp.h"
#include "nodefield.h"
#include "qealloc.h"
#include "vrml.h"
#include "world.h"

#include <benchmark/benchmark.h>

namespace {

// Returning 0 counts as a successful delivery, so the time measured is that of the key search, the
// blend and the way along the route, with no work of a receiver in it.
int acceptField(QeNode *, int, int, void *) {
    return 0;
}

// An interpolator of n keys 0 .. 1 whose values are made by valueAt(key, element).
template <class MF>
QeMwInterpolator *makeInterpolator(int type, int n, int perKey, int (*init)(MF *, int),
                                   typename MF::Element (*valueAt)(int, int)) {
    QeMwInterpolator *record = qeGFnewQeMwInterpolator(type);
    QeMFFloat keys{};
    qeGFinitMFFloat(&keys, n);
    MF values{};
    init(&values, n * perKey);
    for (int i = 0; i < n; ++i) {
        // Spaces the keys evenly: n = 4 gives 0, 1/3, 2/3 and 1. n must be at least 2, since n = 1
        // would divide 0 by 0.
        keys.values[i] = static_cast<float>(i) / static_cast<float>(n - 1);
        for (int j = 0; j < perKey; ++j)
            values.values[i * perKey + j] = valueAt(i, j);
    }
    // Both setters copy into the record, so the local lists can be freed straight after.
    qeGFsetInterpolatorKeys(record, &keys);
    qeGFsetInterpolatorValues(record, getValuesType(type), &values);
    qeGFclearMFFloat(&keys);
    qeFree(values.values);
    return record;
}

struct Scene {
    FakeFrontEnd fe;
    QeWorld world{};
    QeNode receiver{};
    QeMwInterpolator *record = nullptr;

    Scene() {
        qeGFregisterNodeFieldAccess(qeGEvrmlTransform, acceptField, nullptr);
        qeGFinitQeNode(&receiver, qeGEvrmlTransform, nullptr);
    }
    ~Scene() {
        // The record goes before the receiver because its route points at it; a scene without a
        // record passes null, which the deleter accepts.
        qeGFdeleteQeMwInterpolator(record);
        qeGFclearQeNode(&receiver);
        qeGFregisterNodeFieldAccess(qeGEvrmlTransform, nullptr, nullptr);
    }
    void route(int dataType) {
        // The world is set by hand instead of joining its interpolator list, so the destructor can
        // delete the record without leaving a list cell that points to it.
        record->node.world = &world;
        const QeRoute r{nullptr, qeGEfieldValue_changed, &receiver, nullptr, qeGEfieldTranslation,
                        dataType};
        qeGFcopyAndAddRoute(&record->node.routes, &r);
    }
    void run(benchmark::State &state) {
        float f = 0;
        for (auto _ : state) {
            // The fraction climbs in steps of 0.001 to about 1 and then restarts at 0, so a long
            // run visits all the intervals and not just the cheap first one.
            f = f >= 1 ? 0 : f + 0.001f;
            benchmark::DoNotOptimize(sendOutValueEvent(record, f));
        }
    }
};

void BM_ColorInterpolatorSend(benchmark::State &state) {
    Scene scene;
    scene.record = makeInterpolator<QeMFColor>(
        qeGEvrmlColorInterpolator, static_cast<int>(state.range(0)), 1, qeGFinitMFColor,
        [](int i, int) { return QeSFColor{static_cast<float>(i & 1), 0.5f, 0}; });
    scene.route(qeGEsfColor);
    scene.run(state);
}
// Keys are searched from the first, so 16 keys against 2 shows what the longer search costs.
BENCHMARK(BM_ColorInterpolatorSend)->Arg(2)->Arg(16);

void BM_CoordinateInterpolatorBlend(benchmark::State &state) {
    Scene scene;
    scene.record = makeInterpolator<QeMFVec3f>(
        qeGEvrmlCoordinateInterpolator, 4, static_cast<int>(state.range(0)), qeGFinitMFVec3f,
        [](int i, int j) {
            return QeSFVec3f{static_cast<float>(i), static_cast<float>(j), 0};
        });
    // No route was added, so the cost is almost wholly that of blending range(0) points.
    scene.run(state);
}
BENCHMARK(BM_CoordinateInterpolatorBlend)->Arg(100)->Arg(1000);

} // namespace
