// Benchmark of a log line's append to the Messages window's view: an
// 80-character line into a full block of 100 paragraphs (the oldest goes),
// under the log lock, with the view's window to tell, as a worker thread
// appends it. It must stay well under 100 microseconds.
#include "qelogwin.h"
#include "qethread.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_LogLineAppend(benchmark::State &state) {
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND top = qeWinCreateTopLevel(display, nullptr, "", 480, 280, nullptr);
    qeThreadGlobalInit();
    qeLogWinInitClass();
    QeLogWin *view = qeLogWinCreate(top, 100);
    const std::string line(80, 'x');
    for (int i = 0; i < 100; ++i)
        qeLogWinAppend(view, line.c_str(), QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
    int n = 0;
    for (auto _ : state) {
        qeLogWinAppend(view, line.c_str(), QE_TEXT_STYLE_COLOUR, QE_TEXT_STYLE_COLOUR);
        // The window's work waits in the queue; a person's pump takes it.
        if (++n % 64 == 0) {
            state.PauseTiming();
            qeWinPump(display, 0);
            state.ResumeTiming();
        }
    }
    qeLogWinDestroy(view);
    qeLogWinTermClass();
    qeThreadGlobalTerm();
    qeWinCloseDisplay(display);
}
BENCHMARK(BM_LogLineAppend);

} // namespace
