// Speed of the node-class natives on a virtual machine started as the tests
// start it: a move of an object called from Java (a script's loop of
// qe.Transform.translate), and a diffuse colour set on a box's Shape (six
// face leaves).
#include "gfobj.h"
#include "jfnative.h"
#include "jfshape.h"
#include "jvmtest_fake.h"
#include "leafnew.h"
#include "mwshap.h"
#include "qejf.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "vrml.h"

#include <benchmark/benchmark.h>

namespace {

// A box object with its Shape record, and the handles Java would hold.
struct Scene {
    QeObj *box = nullptr;
    QeMwShape *shape = nullptr;
    int32_t boxH = 0, shapeH = 0;
    Scene() {
        qeTestStartJava();
        qeTestUseJava(true);
        box = qeGFnewQeObj(qeGEvrmlTransform, "Transform");
        qeAddLeaf(box, 0, qeNewCubeFaces());
        shape = qeGFnewQeMwShape();
        qeGFattachShapeToOwner(box, shape);
        boxH = qeJFnodeHandle(&box->node);
        shapeH = qeJFnodeHandle(&shape->base.node);
    }
    ~Scene() {
        qeGFdetachShapeFromOwner(box, shape);
        qeGFdeleteQeMwShape(shape);
        qeFreeQeObjTree(box);
    }
};

Scene &scene() {
    static Scene s;
    return s;
}

enum { MOVES = 1000 }; // moves a Java loop makes per iteration

void TranslateFromJava(benchmark::State &state) {
    Scene &s = scene();
    JRIEnv *env = qeJFgetEnv();
    for (auto _ : state)
        qeJFcallStaticMethod4(env, "dazu/test/ShapeProbe", "moveMany", "(II)V", s.boxH, MOVES, 0, 0);
    // Seconds per move.
    state.counters["per_move"] = benchmark::Counter(
        MOVES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(TranslateFromJava)->Unit(benchmark::kMillisecond);

void SetColorOnABox(benchmark::State &state) {
    Scene &s = scene();
    JRIEnv *env = qeJFgetEnv();
    QeJFLocalFrame frame(env);
    const float red[3] = {1, 0, 0};
    jref colour = qeJFnewArrayOf(env, QE_JF_FLOAT, red, 3);
    for (auto _ : state)
        native_dazu_diri_QeApi_setColor(nullptr, nullptr, s.shapeH, 2, colour);
}
BENCHMARK(SetColorOnABox)->Unit(benchmark::kMicrosecond);

} // namespace
