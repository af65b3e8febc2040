// rfcamera_bench.cpp: the per-frame work of the renderer: the transform flush
// of moved objects, the level-of-detail pass and one offscreen frame.
#include "objtrans.h"
#include "qealloc.h"
#include "rfcamera.h"
#include "rfframe.h"
#include "rftransfer.h"
#include "rfworld_fake.h"
#include "objext.h"
#include "vrml.h"
#include "world.h"

#include <benchmark/benchmark.h>

// Times whole offscreen frames in which 10 of the 50 quads move and 30 level-of-detail objects
// wait their turn. All objects are built before the timed loop, so only moving and drawing count.
// With at most ten such objects examined per frame, one round over the 30 takes at least three
// iterations.
static void BM_FrameWithMovesAndLods(benchmark::State &state) {
    FakeRenderWorld r;
    std::vector<QeObj *> quads;
    for (int i = 0; i < 50; ++i)
        quads.push_back(r.quad(1, 0, 0, 0.1f, float(-i)));
    for (int i = 0; i < 30; ++i) {
        QeObj *lod = r.w.add(qeGEvrmlLOD);
        auto *rec = qeNew<QeLOD>();
        rec->range.count = 1;
        rec->range.values = qeNew<float>(1);
        rec->range.values[0] = 100;
        qeRegisterObjExtension(lod, QE_EXT_LOD, rec);
        r.w.add(qeGEvrmlGroup, lod);
        r.w.add(qeGEvrmlGroup, lod);
        qeAddQeObjToQeMFObj(&r.world()->lodObjs, lod);
    }
    float x = 0;
    for (auto _ : state) {
        // The growing offset gives the quads a new translation each time, so no iteration repeats
        // the previous one's position.
        x += 0.01f;
        const QeSFVec3f t{x, 0, 0};
        for (int i = 0; i < 10; ++i)
            setQeObjTranslation(quads[i], &t);
        benchmark::DoNotOptimize(qeRenderShowWorld(r.world()));
    }
}
BENCHMARK(BM_FrameWithMovesAndLods);
