// Benchmark of the labels' share of a frame: fifty labels of twelve
// characters over one object, placed through the camera and drawn into a
// 640 x 480 view, in a running frame.
#include "framerun_fake.h"
#include "frontend.h"
#include "instance.h"
#include "qelabelwin.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_FiftyLabelsPlacedAndDrawn(benchmark::State &state) {
    FrameRun f;
    NPP npp = f.open(640, 480);
    QeInstance *inst = FrameRun::record(npp);
    f.deliver(npp, f.write("box.wrl", "#VRML V2.0 utf8\nShape { geometry Box { size 2 2 2 } }\n"));
    if (!f.waitLoaded(inst)) {
        state.SkipWithError("the world did not load");
        return;
    }
    f.tick(inst, 2);
    qeSelectInstance(inst);
    QeObj *box = nullptr;
    QeTopObjList *cursor = inst->currentWorld->topObjHead;
    while (QeObj *o = qeGetNextTopObject(&cursor))
        if (qeHasShapeLeaf(o)) box = o;
    for (int i = 0; i < 50; ++i) {
        QeLabel *label = qeLabelWinCreate(box, nullptr, inst->scouterStyle, 2);
        qeLabelWinSetText(label, ("label no. " + std::to_string(10 + i)).c_str());
        qeLabelWinSetAnchoring(label, i % 3);
        qeLabelWinSetFlags(label, QE_LABEL_FOLLOW);
    }
    std::vector<uint32_t> pixels(640 * 480);
    QeDC *dc = qeWinCreatePixelDC(pixels.data(), 640, 480, 640);
    for (auto _ : state) {
        qeLabelWinUpdateAll();
        qeLabelWinDrawAll(dc);
    }
    qeWinDeletePixelDC(dc);
    qeLabelWinTermInstance(inst);
}
BENCHMARK(BM_FiftyLabelsPlacedAndDrawn)->Unit(benchmark::kMicrosecond);

} // namespace
