// Benchmarks of the kit's event delivery: an event raised five levels below
// the component that consumes it.
#include "qealloc.h"
#include "qewtcomp.h"

#include <benchmark/benchmark.h>

namespace {

int consumeAtTop(QeWTComponent *c, QeWTEvent *) {
    return c->parent ? 0 : 1;
}

void BM_DispatchUpFiveLevels(benchmark::State &state) {
    QeWTComponent levels[6] = {};
    for (int i = 0; i < 6; ++i) {
        qeUFinitComponentWT(&levels[i], i ? &levels[i - 1] : nullptr, 0, 0, 10, 10, nullptr);
        levels[i].kind = QE_WT_PANEL;
        qeUFsetEventHandlerWT(&levels[i], consumeAtTop);
    }
    QeWTEvent event{0, QE_WT_EV_TICK, 0, 0, 0, 0, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(qeUFdispatchEventWT(&levels[5], &event));
}
BENCHMARK(BM_DispatchUpFiveLevels);

} // namespace
