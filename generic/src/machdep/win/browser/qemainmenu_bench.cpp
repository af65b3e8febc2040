// Benchmark of the per-tick upkeep of the frame's items and buttons when
// nothing changed: the Float item and the connect button are looked at, and
// nothing is set or drawn again.
#include "frontend.h"
#include "instance.h"
#include "qemainmenu.h"
#include "qemainpanel.h"
#include "qewtbutton.h"
#include "qewtframe.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PanelRefreshNothingChanged(benchmark::State &state) {
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 320, 240, nullptr);
    qeUFinitWT();
    QeInstance inst{};
    QeMainPanel panel{};
    QeWTFrame *frame = qeUFnewChildFrameWT(nullptr, browser, 320, 240, &inst);
    panel.menu = qeUFnewMainMenu();
    QeWTButton *connect = qeUFnewButtonWT(&frame->head, 60, 20, &inst);
    panel.toolButtons[QE_TOOL_CONNECT] = &connect->head;
    panel.connectState = QE_CONNECT_NO_WORLD;
    inst.mainPanel = &panel;
    inst.loadState = 1;
    qeSelectInstance(&inst);
    qeUFlayoutPanelsNow(&inst);
    for (auto _ : state)
        qeUFrefreshPanelsNow(&inst);
    qeUFdeleteComponentWT(&connect->head);
    qeUFdeleteMainMenu(panel.menu);
    qeUFdeleteComponentWT(&frame->head);
    qeUFtermWT();
    qeWinCloseDisplay(display);
}
BENCHMARK(BM_PanelRefreshNothingChanged);

} // namespace
