// Benchmark of a chat line of another avatar reaching the multi-user window:
// queued as the handler does, then shown at the tick (the chat log, kept at
// its 300 paragraphs, and the speech label over the avatar, re-texted).
#include "framerun_fake.h"
#include "frontend.h"
#include "instance.h"
#include "objfind.h"
#include "qelabelwin.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qemuwin.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Connected {
    FrameRun f;
    NPP npp = f.open(320, 240);
    QeInstance *inst = FrameRun::record(npp);
    QeObj *bob = nullptr; // the speaking avatar: the world's box
    Connected() {
        f.deliver(npp, f.write("box.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }\n"));
        f.waitLoaded(inst);
        f.tick(inst, 2);
        qeSelectInstance(inst);
        qeUFshowMultiUserWindow(inst);
        QeTopObjList *cursor = inst->currentWorld->topObjHead;
        while (QeObj *o = qeGetNextTopObject(&cursor))
            if (qeHasShapeLeaf(o)) bob = o;
        QeId id = 601;
        qeObjAssignId(bob, &id);
        qeSetQeObjName(bob, "bob");
    }
};

// The object labels of the running frame show the speech label.
void chat_bench(benchmark::State &state) {
    static auto *c = new Connected; // one plug-in for the whole run
    qeSelectInstance(c->inst);
    if (!c->bob) {
        state.SkipWithError("the world did not load");
        return;
    }
    const std::string line = "bob: " + std::string(75, 'w'); // 80 characters
    for (int i = 0; i < 400; ++i) { // the log full: each line lets its oldest go
        qeUFchatAddText(c->bob, line.c_str());
        qeUFshowWaitingChat(c->inst);
    }
    if (!qeLabelWinFind(c->bob, QE_MU_SPEECH_KIND)) state.SkipWithError("no speech label");
    for (auto _ : state) {
        qeUFchatAddText(c->bob, line.c_str());
        qeUFshowWaitingChat(c->inst);
    }
}
BENCHMARK(chat_bench)->Unit(benchmark::kMicrosecond);

} // namespace
