// Benchmarks of the wake-up pass, which runs on every 20 ms tick of every
// instance: a pass with nothing due (the common case: one comparison at the
// head), a pass that runs and re-arms periodic handlers, and a pass that
// ticks TimeSensors inside their cycles.
#include "frametime.h"
#include "node.h"
#include "qeclock.h"
#include "timeout.h"
#include "timesensor.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

uint64_t nowMs = 1000000000;
uint64_t readNow() {
    return nowMs;
}

int keepGoing(QeNode *, QeObjEvent *, const char *) {
    return 0;
}

// A world with n nodes, each with one periodic handler of the interval.
struct Timers {
    QeWorld *world;
    std::vector<QeNode> nodes;
    explicit Timers(int n, uint32_t interval) : nodes(static_cast<size_t>(n)) {
        qeSetClockSource(readNow);
        qeSetTimerValues(0, 0, 0);
        world = qeNewWorld("bench.wrl");
        for (QeNode &node : nodes) {
            node.world = world;
            qeAddTimeOutHandler(&node, nullptr, interval, QE_TIMEOUT_NATIVE,
                                reinterpret_cast<const void *>(keepGoing), nullptr,
                                QE_TIMEOUT_PERIODIC);
        }
    }
    ~Timers() {
        qeDeleteWorld(world);
        qeSetClockSource(nullptr);
    }
};

void BM_WakeUpNothingDue(benchmark::State &state) {
    Timers t(static_cast<int>(state.range(0)), 3600 * 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(qeWakeUpTask(t.world));
}
BENCHMARK(BM_WakeUpNothingDue)->Arg(10)->Arg(1000);

void BM_WakeUpPeriodicDue(benchmark::State &state) {
    Timers t(static_cast<int>(state.range(0)), 20);
    for (auto _ : state) {
        nowMs += 20;
        benchmark::DoNotOptimize(qeWakeUpTask(t.world));
    }
}
BENCHMARK(BM_WakeUpPeriodicDue)->Arg(10)->Arg(100);

void BM_WakeUpTimeSensorTicks(benchmark::State &state) {
    Timers t(0, 0);
    const double start = 0, stop = 0, interval = 1.0e6;
    for (int i = 0; i < state.range(0); ++i)
        qeGFaddTimeSensor(t.world, qeGFnewQeTimeSensor(&start, &stop, &interval, 1, 1));
    qeWakeUpTask(t.world); // every sensor enters its (long) cycle
    for (auto _ : state) {
        nowMs += 20;
        benchmark::DoNotOptimize(qeWakeUpTask(t.world));
    }
}
BENCHMARK(BM_WakeUpTimeSensorTicks)->Arg(10)->Arg(100);

} // namespace
