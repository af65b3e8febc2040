// Benchmarks of the pointing-device sensors, which run for every mouse move:
// one PlaneSensor and one SphereSensor drag step with one route (the setter
// does nothing, so the figure is the step's own), and the sensor search up a
// chain of 32 ancestors.
#include "nodefield.h"
#include "planesensor.h"
#include "qeleaf.h"
#include "routeresolver_fake.h"
#include "sensormachine.h"
#include "shapeworld_fake.h"
#include "spheresensor.h"
#include "vrml.h"

#include <benchmark/benchmark.h>

namespace {

int acceptField(QeNode *, int, int, void *) {
    return 0;
}

// A box under a group with the sensor of that type, its value routed to a
// node whose setter accepts everything, the drag under way.
struct DragScene {
    FakeShapeWorld sw;
    FakeCameraView view{&sw.w.world};
    FakeRouteResolver resolver{{{"translation_changed", qeGEsfVec3f},
                                {"translation", qeGEsfVec3f},
                                {"rotation_changed", qeGEsfRotation},
                                {"rotation", qeGEsfRotation}}};
    QeNode receiver{};
    QeObj *box;

    explicit DragScene(int type) {
        view.width = view.height = 128;
        qeGFregisterNodeFieldAccess(qeGEvrmlTransform, acceptField, nullptr);
        qeGFinitQeNode(&receiver, qeGEvrmlTransform, nullptr);
        receiver.world = &sw.w.world;
        QeObj *group = sw.group(qeGEvrmlGroup);
        QeObj *sensor = sw.group(type, group);
        const bool plane = type == qeGEvrmlPlaneSensor;
        qeAddLeaf(sensor, 0,
                  plane ? static_cast<QeLeaf *>(qeGFnewQePlaneSensor())
                        : static_cast<QeLeaf *>(qeGFnewQeSphereSensor()));
        qeGFaddRoute(&sensor->node, plane ? "translation_changed" : "rotation_changed", &receiver,
                     plane ? "translation" : "rotation");
        box = sw.box(group, {-1, -1, -1}, {1, 1, 1});
    }
    ~DragScene() {
        qeGFregisterNodeFieldAccess(qeGEvrmlTransform, nullptr, nullptr);
        qeGFclearQeNode(&receiver);
    }
};

void BM_PlaneSensorDragStep(benchmark::State &state) {
    DragScene s(qeGEvrmlPlaneSensor);
    QeWorld *w = &s.sw.w.world;
    qeGFfirePlaneSensorWhenMoved(64, 64, s.box, 0, 0, 1, w);
    qeGFfirePlaneSensorWhenPressed(64, 64, s.box, 0, 0, 1, w);
    int x = 64;
    for (auto _ : state) {
        x = x == 90 ? 64 : x + 1;
        qeGFfirePlaneSensorWhenMoved(x, 60, s.box, 0, 0, 1, w);
    }
}
BENCHMARK(BM_PlaneSensorDragStep);

void BM_SphereSensorDragStep(benchmark::State &state) {
    DragScene s(qeGEvrmlSphereSensor);
    QeWorld *w = &s.sw.w.world;
    qeGFfireSphereSensorWhenMoved(64, 64, s.box, 0, 0, 1, w);
    qeGFfireSphereSensorWhenPressed(64, 64, s.box, 0, 0, 1, w);
    int x = 64;
    for (auto _ : state) {
        x = x == 70 ? 58 : x + 1;
        qeGFfireSphereSensorWhenMoved(x, 62, s.box, 0, 0, 1, w);
    }
}
BENCHMARK(BM_SphereSensorDragStep);

// A TouchSensor at the top of a chain of 32 groups, searched from the bottom.
void BM_FindSensorOver32Ancestors(benchmark::State &state) {
    FakeShapeWorld sw;
    QeObj *top = sw.group(qeGEvrmlGroup);
    sw.group(qeGEvrmlTouchSensor, top);
    QeObj *obj = top;
    for (int i = 0; i < 32; ++i)
        obj = sw.group(qeGEvrmlTransform, obj);
    for (auto _ : state)
        benchmark::DoNotOptimize(qeGFfindSensorObj(obj, qeGEvrmlTouchSensor));
}
BENCHMARK(BM_FindSensorOver32Ancestors);

} // namespace
