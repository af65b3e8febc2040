// qediriupcall_bench.cpp: the server's Sys2 and rotation-and-translation
// packets handled for one avatar of a world of 50 shared avatars, each a
// plain object moved directly.
#include "qediriupcall.h"

#include "codec.h"
#include "frontend_fake.h"
#include "instance.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// The handlers take only a packet and its size, so the world has to be reachable without an
// argument: front end to instance to current world, with a link back from world to instance.
struct Crowd {
    FakeFrontEnd fe;
    QeInstance *inst = new QeInstance{};
    QeWorld *world = qeNewWorld("file:///bench.wrl");
    Crowd() {
        fe.instance = inst;
        inst->currentWorld = world;
        world->instance = inst;
        // Ids 1000 to 1049; both benchmarks aim at 1025, from the middle of the range. An id
        // outside it would time the not-found path, which answers -1.
        for (QeId id = 1000; id < 1050; ++id) {
            QeObj *obj = nullptr;
            qeNewQeObj(world, &obj, 1);
            qeAddTopObject(obj, nullptr);
            qeObjAssignId(obj, &id);
        }
    }
    ~Crowd() {
        // The instance lets go of the world before the world is deleted, and goes last itself
        // because the world points to it.
        inst->currentWorld = nullptr;
        qeDeleteWorld(world);
        delete inst;
    }
};

void BM_UpcallSys2(benchmark::State &state) {
    Crowd c;
    uint8_t p[DIRI_MAX_PACKET];
    float pos[3] = {1, 2, 3};
    const int n = diriPackSys2(p, sizeof p, 2, 77, 1025, pos, 1);
    for (auto _ : state) {
        p[13] ^= 1; // another position each time
        benchmark::DoNotOptimize(diriUpcallSys2(p, n));
    }
}
BENCHMARK(BM_UpcallSys2);

void BM_UpcallRotTrans(benchmark::State &state) {
    Crowd c;
    uint8_t p[DIRI_MAX_PACKET] = {};
    const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {1, 2, 3};
    // Both headers come before the body, and n is the length of the whole packet. The transform is
    // absolute, so repeating the same packet leaves the object at (1, 2, 3).
    diriPackHeader(p, sizeof p, 0, 2, 77);
    diriPackApplHeader(p, sizeof p, 1025);
    const int n = diriPackRotTrans(p, sizeof p, rot, t);
    for (auto _ : state)
        benchmark::DoNotOptimize(diriUpcallRotTrans(p, n));
}
BENCHMARK(BM_UpcallRotTrans);

} // namespace
