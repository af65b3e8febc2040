// Benchmarks of what each frame and each chat line cost the browser thread:
// the 3-D panel's overlays over a 640 x 480 view with twenty people on the
// radar, and a 200-character line appended to a full log window.
#include "frontend.h"
#include "instance.h"
#include "qemain3d.h"
#include "qemainpanel.h"
#include "qemainsvc.h"
#include "qewtframe.h"
#include "qewtlogwin.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Shared by the overlay benchmark, which places these people, and visitPeople, which hands them to
// the radar.
std::vector<QeObj> people(20);

// Ignores the world it is given and passes the radar the address of each entry in people, so the
// list must not be resized during a visit.
void visitPeople(QeWorld *, QeWTRadarVisit visit, void *data) {
    for (QeObj &o : people)
        visit(&o, data);
}

void BM_PanelOverlays640x480(benchmark::State &state) {
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 640, 480, nullptr);
    qeUFinitWT();
    QeInstance inst{};
    QeWorld world{};
    QeObj me{};
    // The braces zeroed the whole matrix; ones at 0, 4 and 8, the diagonal of a 3 x 3, make it the
    // identity rotation.
    me.localRT.r.m[0] = me.localRT.r.m[4] = me.localRT.r.m[8] = 1;
    world.personRoot = &me;
    for (size_t i = 0; i < people.size(); ++i) {
        people[i].localRT = me.localRT;
        // A circle of radius 20 on the ground plane, one radian between neighbours: person 0
        // stands at (20, 0, 0), person 1 near (10.8, 0, 16.8).
        people[i].localRT.t = {float(20 * std::cos(i)), 0, float(20 * std::sin(i))};
    }
    qeUFsetRadarPeopleWT(visitPeople);
    QeMainServices shared{};
    // With diriState and radarShown below, this meets the conditions for painting the radar;
    // without them the loop would time a frame that lacks it.
    shared.isMultiUserWorld = [](QeWorld *) { return 1; };
    qeSetMainServices(&shared);
    inst.currentWorld = &world;
    inst.diriState = 2;
    inst.radarShown = 1;
    inst.loadState = 2;
    inst.loadPhase = 2, inst.loadTotal = 100, inst.loadProgress = 40, inst.loadPendingTextures = 50;
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 640, 480, &inst);
    QeMainPanel *panel = qeUFcreateMainPanel(frame, &inst);
    inst.mainPanel = panel;
    // The message call below names no panel, so the instance has to be selected first.
    qeSelectInstance(&inst);
    qeUFshowStatusMessage("Loading file:///somewhere/a/world/of/some/size.wrl", "Center");
    std::vector<uint32_t> pixels(640 * 480);
    // Painting goes into the pixels vector, which must outlive the context.
    QeDC *dc = qeWinCreatePixelDC(pixels.data(), 640, 480, 640);
    for (auto _ : state)
        qeUFuserDraw3DPanel(panel, dc);
    qeWinDeletePixelDC(dc);
    inst.mainPanel = nullptr;
    qeUFdeleteComponentWT(&frame->head);
    qeUFsetRadarPeopleWT(nullptr);
    qeUFtermWT();
    qeWinCloseDisplay(display);
}
BENCHMARK(BM_PanelOverlays640x480)->Unit(benchmark::kMicrosecond);

void BM_LogWindowAppendWhenFull(benchmark::State &state) {
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 400, 300, nullptr);
    qeUFinitWT();
    QeInstance inst{};
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 400, 300, &inst);
    QeWTLogWindow *log = qeUFnewLogWindowWT(&frame->head, 400, 300, "Arial", "Arial", 14, &inst);
    qeUFlogWindowSetTagChar(log, '>');
    std::string line = "guest> ";
    // Starts at 7 characters and grows by 20: ten rounds give 207, which the resize cuts to 200.
    while (line.size() < 200)
        line += "the quick brown fox ";
    line.resize(200);
    // Filled before timing starts, so that the loop measures appends to a full log.
    for (int i = 0; i < 300; ++i)
        qeUFlogWindowAddText(log, line.c_str());
    for (auto _ : state)
        qeUFlogWindowAddText(log, line.c_str());
    // The log goes before the frame that is its parent.
    qeUFdeleteComponentWT(&log->head);
    qeUFdeleteComponentWT(&frame->head);
    qeUFtermWT();
    qeWinCloseDisplay(display);
}
BENCHMARK(BM_LogWindowAppendWhenFull)->Unit(benchmark::kMicrosecond);

} // namespace
