// Speed of the field natives on a virtual machine started as the tests start
// it: a scalar read and write of a Script field, and an MFVec3f of 1,000
// values to Java and back.
#include "funmf.h"
#include "jffield.h"
#include "jfnative.h"
#include "jvmtest_fake.h"
#include "mwscript.h"
#include "qejf.h"
#include "vrml.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A Script with an SFFloat field, and the handles Java would hold.
struct Scene {
    QeMwScript *script = nullptr;
    int32_t scriptH = 0, speedH = 0;
    Scene() {
        qeTestStartJava();
        qeTestUseJava(true);
        script = qeGFnewQeMwScript("Bench.class", 2, 0, 0);
        const float speed = 1.0f;
        qeGFaddScriptField(script, "speed", qeGEsfFloat, &speed);
        scriptH = qeJFnodeHandle(&script->node);
        speedH = qeJFfieldHandle(qeGFlookupScriptField(script, "speed"), script);
    }
    ~Scene() { qeGFdeleteQeMwScript(script); }
};

Scene &scene() {
    static Scene s;
    return s;
}

void GetValueOfAnSFFloat(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            native_dazu_diri_QeApi_getValue(nullptr, nullptr, qeGEsfFloat, s.speedH, 2));
}
BENCHMARK(GetValueOfAnSFFloat);

void SetValueValueOfAnSFFloat(benchmark::State &state) {
    Scene &s = scene();
    double v = 0;
    for (auto _ : state)
        native_dazu_diri_QeApi_setValueValue(nullptr, nullptr, qeGEsfFloat, v += 1, s.scriptH,
                                             s.speedH, 2);
}
BENCHMARK(SetValueValueOfAnSFFloat);

void MFVec3fToJavaAndBack(benchmark::State &state) {
    scene();
    JRIEnv *env = qeJFgetEnv();
    std::vector<QeSFVec3f> values(1000, QeSFVec3f{1, 2, 3});
    QeMFVec3f mf{};
    mf.count = static_cast<int32_t>(values.size());
    mf.values = values.data();
    for (auto _ : state) {
        QeJFLocalFrame frame(env);
        jref array = qeJFfieldToJavaObject(qeGEmfVec3f, &mf);
        void *back = qeJFallocqeObject(qeGEmfVec3f, array, 1, -1);
        qeJFfreeFieldValue(qeGEmfVec3f, back);
    }
}
BENCHMARK(MFVec3fToJavaAndBack)->Unit(benchmark::kMicrosecond);

} // namespace
