// Benchmark of a chat line of another avatar reaching the multi-user window:
// queued as the handler does, then shown at the tick (the chat log, kept at
// its 300 paragraphs, and the speech label over the avatar).
#include "framerun_fake.h"
#include "frontend.h"
#include "instance.h"
#include "objfind.h"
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
    QeObj *bob = nullptr;
    Connected() {
        f.deliver(npp, f.write("box.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }\n"));
        f.waitLoaded(inst);
        f.tick(inst, 2);
        qeSelectInstance(inst);
        qeUFshowMultiUserWindow(inst);
        qeNewQeObj(inst->currentWorld, &bob, 1);
        qeAddTopObject(bob, nullptr);
        QeId id = 601;
        qeObjAssignId(bob, &id);
        qeSetQeObjName(bob, "bob");
    }
};

int label = 0; // the one speech label of the stand-in labels
QeSpeechLabelHost labels() {
    QeSpeechLabelHost h{};
    h.find = [](QeObj *) -> void * { return label ? &label : nullptr; };
    h.retext = [](void *, const char *text, int) { benchmark::DoNotOptimize(text); };
    h.create = [](QeObj *, const char *, int, int, int, int) -> void * {
        label = 1;
        return &label;
    };
    return h;
}

void chat_bench(benchmark::State &state) {
    static auto *c = new Connected; // one plug-in for the whole run
    const QeSpeechLabelHost host = labels();
    qeUFsetSpeechLabelHost(&host);
    qeSelectInstance(c->inst);
    const std::string line = "bob: " + std::string(75, 'w'); // 80 characters
    for (int i = 0; i < 400; ++i) { // the log full: each line lets its oldest go
        qeUFchatAddText(c->bob, line.c_str());
        qeUFshowWaitingChat(c->inst);
    }
    for (auto _ : state) {
        qeUFchatAddText(c->bob, line.c_str());
        qeUFshowWaitingChat(c->inst);
    }
    qeUFsetSpeechLabelHost(nullptr);
}
BENCHMARK(chat_bench)->Unit(benchmark::kMicrosecond);

} // namespace
