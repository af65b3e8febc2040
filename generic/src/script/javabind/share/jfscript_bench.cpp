// Speed of one event through a Java Script node on a virtual machine started
// as the tests start it: the eventIn's value set, the event queued and
// processed, and the script's processEvent reading the value and setting an
// eventOut.
#include "jfscript.h"
#include "jvmtest_fake.h"
#include "mwscript.h"
#include "qejf.h"
#include "vrml.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void AnEventToProcessEventThatSetsAnEventOut(benchmark::State &state) {
    if (!qeTestStartJava()) {
        state.SkipWithError("no Java virtual machine");
        return;
    }
    qeTestUseJava(true);
    QeMwScript *script = qeGFnewQeMwScript("BenchProbe.class", 2, 0, 0);
    qeGFaddScriptEventIn(script, "set_value", qeGEsfFloat);
    qeGFaddScriptEventOut(script, "moveTo", qeGEsfVec3f);
    QeMwScriptField *in = qeGFlookupScriptEventIn(script, "set_value");
    if (!qeJFinstantiateScriptClass(script->url, script)) {
        state.SkipWithError("BenchProbe did not start");
        qeGFdeleteQeMwScript(script);
        return;
    }
    float value = 0;
    double stamp = 0;
    for (auto _ : state) {
        value += 1;
        stamp += 0.02;
        qeGFsetScriptEventInValue(in, &value);
        qeJFinvokeScriptMethod(script, "set_value", in, &stamp);
    }
    qeGFdeleteQeMwScript(script);
}
BENCHMARK(AnEventToProcessEventThatSetsAnEventOut)->Unit(benchmark::kMicrosecond);

} // namespace
