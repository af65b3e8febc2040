// Benchmarks of the event cascade, which runs for every event of every tick:
// one send through a chain of routes, one send fanned out to many receivers,
// and one send to a node shown in many places (each use is set). The setters
// do nothing, so the figures are the cascade's own. Also the building of one
// node's routes to many receivers, as a world's ROUTEs are read.
#include "cascade.h"
#include "event.h"
#include "frontend_fake.h"
#include "node.h"
#include "nodefield.h"
#include "nodeuse.h"
#include "vrml.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

int acceptField(QeNode *, int, int, void *) {
    return 0;
}

// Nodes of one world with a setter that accepts everything.
struct Scene {
    FakeFrontEnd fe;
    QeWorld world{};
    std::vector<QeNode> nodes;
    QeMwEvent event{};

    explicit Scene(int n) : nodes(static_cast<size_t>(n)) {
        qeGFregisterNodeFieldAccess(qeGEvrmlTransform, acceptField, nullptr);
        for (QeNode &node : nodes) {
            qeGFinitQeNode(&node, qeGEvrmlTransform, nullptr);
            node.world = &world;
        }
        qeGFinitQeMwEvent(&event);
        const QeSFVec3f v{1, 2, 3};
        qeGFsetEventValue(&event, qeGEsfVec3f, &v);
    }
    ~Scene() {
        qeGFclearQeMwEvent(&event);
        for (QeNode &node : nodes)
            qeGFclearQeNode(&node);
        qeGFregisterNodeFieldAccess(qeGEvrmlTransform, nullptr, nullptr);
    }
    void route(int from, int to) {
        const QeRoute r{nullptr, qeGEfieldTranslation, &nodes[static_cast<size_t>(to)],
                        nullptr, qeGEfieldTranslation, qeGEsfVec3f};
        qeGFcopyAndAddRoute(&nodes[static_cast<size_t>(from)].routes, &r);
    }
    void send(benchmark::State &state) {
        for (auto _ : state) {
            event.name = nullptr;
            event.fieldId = qeGEfieldTranslation;
            benchmark::DoNotOptimize(qeGFsendEvent(&nodes[0], &event));
        }
        state.SetItemsProcessed(state.iterations() * (static_cast<int64_t>(nodes.size()) - 1));
    }
};

void BM_SendAlongChain(benchmark::State &state) {
    Scene scene(static_cast<int>(state.range(0)) + 1);
    for (int i = 0; i + 1 < static_cast<int>(scene.nodes.size()); ++i)
        scene.route(i, i + 1);
    scene.send(state);
}
BENCHMARK(BM_SendAlongChain)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

void BM_SendFanOut(benchmark::State &state) {
    Scene scene(static_cast<int>(state.range(0)) + 1);
    for (int i = 1; i < static_cast<int>(scene.nodes.size()); ++i)
        scene.route(0, i);
    scene.send(state);
}
BENCHMARK(BM_SendFanOut)->Arg(16)->Arg(256);

// Items: the uses set, the receiver's own included.
void BM_SendToUses(benchmark::State &state) {
    Scene scene(static_cast<int>(state.range(0)) + 1);
    scene.route(0, 1);
    for (size_t i = 2; i < scene.nodes.size(); ++i)
        qeGFlinkUse(&scene.nodes[1], &scene.nodes[i]);
    scene.send(state);
}
BENCHMARK(BM_SendToUses)->Arg(1)->Arg(16)->Arg(256);

// n routes added to one node and dropped: linear in n.
void BM_AddRoutesFromOneNode(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    Scene scene(2);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            scene.route(0, 1);
        qeGFclearQeMFRoute(&scene.nodes[0].routes);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_AddRoutesFromOneNode)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

} // namespace
