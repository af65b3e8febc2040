// One paint of the world's window as the host runs it, for a world of 100,000
// lit triangles in a 640x480 window: the 3-D view's paint (the plug-in draws
// the world through OSMesa into the window's pixels) and the present of the
// window's picture on the screen.
//
// Headless by default: the screen is SDL's dummy driver, so the present is
// the copy into the window's surface without a display. For the figure on
// X11: SDL_VIDEODRIVER=x11 xvfb-run -a build/bin/vrhost_bench.
#include "browser.h"
#include "urlfetch.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr int columns = 250, rows = 200; // quads of the sheet: two triangles each
constexpr int triangles = columns * rows * 2;

// A waved sheet filling the default view, as one indexed face set.
std::string sheetWorld() {
    std::string w = "#VRML V2.0 utf8\nShape {\n"
                    "  appearance Appearance { material Material { diffuseColor 0.3 0.6 0.9 } }\n"
                    "  geometry IndexedFaceSet { solid FALSE\n    coord Coordinate { point [\n";
    char line[96];
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            const float x = -4.0f + 8.0f * float(i) / columns, y = -3.0f + 6.0f * float(j) / rows;
            std::snprintf(line, sizeof line, "%.4f %.4f %.4f,\n", x, y,
                          0.3f * std::sin(x * 2.0f) * std::cos(y * 2.0f));
            w += line;
        }
    w += "    ] }\n    coordIndex [\n";
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int a = j * (columns + 1) + i, b = a + 1, c = a + columns + 2,
                      d = a + columns + 1;
            std::snprintf(line, sizeof line, "%d %d %d -1 %d %d %d -1\n", a, b, c, a, c, d);
            w += line;
        }
    return w + "    ]\n  }\n}\n";
}

// The plug-in with the world loaded in one instance, for the whole program.
struct Stage {
    HostBrowser browser;
    HostInstance *instance = nullptr;
    std::string file = "/tmp/vrhost-bench-" + std::to_string(getpid()) + ".wrl";
    std::string error; // why the stage could not be set, empty when it stands

    Stage() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        std::ofstream(file) << sheetWorld();
        hostFetchGlobalInit();
        browser.headless = false;
        if (hostLoadPlugin(&browser, QE_PLUGIN_LIBRARY, &error) != 0 ||
            hostStartPlugin(&browser, &error) != 0)
            return;
        instance = hostNewInstance(&browser, NP_FULL, 640, 480, &error);
        std::string url = hostUrlOfArgument(file, &error);
        if (!instance || url.empty() || hostStreamFile(&browser, instance, url, file, &error) != 0)
            return;
        while (hostLoadState(instance) == 3) {
            hostTick(&browser);
            std::this_thread::sleep_for(std::chrono::milliseconds(HOST_TICK_MS));
        }
        if (hostLoadState(instance) != 2) error = "the world was not loaded";
    }
    ~Stage() {
        hostStop(&browser);
        hostFetchGlobalTerm();
        unlink(file.c_str());
    }
};

void BM_PaintTheWorldsWindow(benchmark::State &state) {
    static Stage stage;
    if (!stage.error.empty()) {
        state.SkipWithError(stage.error.c_str());
        return;
    }
    std::string why;
    state.SetLabel(hostOnScreen(&stage.browser, stage.instance, &why) ? "render + present"
                                                                      : "render only: " + why);
    for (auto _ : state) {
        InvalidateRect(stage.instance->hwnd, nullptr, 1);
        hostPump(&stage.browser);
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_PaintTheWorldsWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
