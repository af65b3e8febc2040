// Benchmarks of the object transform work done per frame and per event:
// reading a world transform from the cache, recomputing a stale chain after
// its root moved, setting a field, and a move in world coordinates.
#include "gfobj.h"
#include "objtrans.h"
#include "vrml.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A chain of depth objects, each turned and moved a little against its parent.
struct Chain {
    std::vector<QeObj *> objs;
    explicit Chain(int depth) {
        for (int i = 0; i < depth; ++i) {
            QeObj *obj = qeGFnewQeObj(qeGEvrmlTransform, "Transform");
            if (!objs.empty()) qeAddChild(objs.back(), obj);
            const QeSFVec3f t = {0.1f * i, 1, 0};
            const QeSFRotation r = {0, 1, 0, 0.2f};
            setQeObjTranslation(obj, &t);
            setQeObjRotation(obj, &r);
            objs.push_back(obj);
        }
    }
    ~Chain() { qeGFdeleteQeObjWithChildrenAndLeaves(objs.front()); }
    QeObj *root() const { return objs.front(); }
    QeObj *leaf() const { return objs.back(); }
};

void BM_WorldTransformCached(benchmark::State &state) {
    Chain chain(8);
    QeRotateTrans out;
    getQeObjWRT(&out, chain.leaf());
    for (auto _ : state)
        benchmark::DoNotOptimize(getQeObjWRT(&out, chain.leaf()));
}
BENCHMARK(BM_WorldTransformCached);

void BM_WorldTransformAfterRootMove(benchmark::State &state) {
    Chain chain(static_cast<int>(state.range(0)));
    QeRotateTrans out;
    const QeSFVec3f step = {0.001f, 0, 0};
    for (auto _ : state) {
        qeObjectTranslate(chain.root(), &step, QE_COORD_PARENT, 1);
        benchmark::DoNotOptimize(getQeObjWRT(&out, chain.leaf()));
    }
}
BENCHMARK(BM_WorldTransformAfterRootMove)->Arg(2)->Arg(8)->Arg(32);

void BM_SetTranslation(benchmark::State &state) {
    Chain chain(4);
    QeSFVec3f t = {0, 0, 0};
    for (auto _ : state) {
        t.x += 0.001f;
        benchmark::DoNotOptimize(setQeObjTranslation(chain.leaf(), &t));
    }
}
BENCHMARK(BM_SetTranslation);

void BM_MoveInWorld(benchmark::State &state) {
    Chain chain(8);
    const QeSFVec3f at = {1, 2, 3};
    for (auto _ : state)
        benchmark::DoNotOptimize(qeObjectTranslate(chain.leaf(), &at, QE_COORD_WORLD, 0));
}
BENCHMARK(BM_MoveInWorld);

} // namespace
