// The host's costs for a world's window: one paint of a world of 100,000 lit
// triangles in a 640x480 window (the 3-D view's paint, the plug-in drawing
// the world through OSMesa into the window's pixels, and the present of the
// window's picture on the screen); a tick of a world nothing moves in, in
// each kind of navigation, which should cost next to nothing; and the time
// from a large world's stream to its first frame, which should grow with
// the world as its reading and building do.
//
// Headless by default: the screen is SDL's dummy driver, so the present is
// the copy into the window's surface without a display. For the figure on
// X11: SDL_VIDEODRIVER=x11 xvfb-run -a build/bin/vrhost_bench.
#include "browser.h"
#include "gridworld.h"
#include "largepages.h"
#include "urlfetch.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// It draws as the host program does (largepages.h).
[[maybe_unused]] const bool largePages = (qeStartWithLargePages(), true);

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

// The plug-in with a world loaded in one instance: the file is written by
// write, the ticks run in real time until the load ends.
struct Stage {
    HostBrowser browser;
    HostInstance *instance = nullptr;
    std::string file = "/tmp/vrhost-bench-" + std::to_string(getpid()) + ".wrl";
    std::string error; // why the stage could not be set, empty when it stands
    std::chrono::steady_clock::time_point streamed; // when the world's stream began

    explicit Stage(const std::function<bool(const std::string &)> &write) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (!write(file)) {
            error = "cannot write " + file;
            return;
        }
        hostFetchGlobalInit();
        browser.headless = false;
        if (hostLoadPlugin(&browser, QE_PLUGIN_LIBRARY, &error) != 0 ||
            hostStartPlugin(&browser, &error) != 0)
            return;
        instance = hostNewInstance(&browser, NP_FULL, 640, 480, &error);
        std::string url = hostUrlOfArgument(file, &error);
        streamed = std::chrono::steady_clock::now();
        if (!instance || url.empty() || hostStreamFile(&browser, instance, url, file, &error) != 0)
            return;
        while (hostLoadState(instance) == 3)
            tick();
        if (hostLoadState(instance) != 2) error = "the world was not loaded";
    }
    ~Stage() {
        hostStop(&browser);
        hostFetchGlobalTerm();
        unlink(file.c_str());
    }
    // One tick of the host's, and its 20 ms for the plug-in's threads.
    void tick() {
        hostTick(&browser);
        std::this_thread::sleep_for(std::chrono::milliseconds(HOST_TICK_MS));
    }
};

// The stage of the world named key: the plug-in runs once at a time in a
// process, so a stage of another world ends first. Kept until the next one.
Stage &stageOf(const std::string &key, const std::function<bool(const std::string &)> &write) {
    static std::string shown;
    static std::unique_ptr<Stage> stage;
    if (!stage || shown != key) {
        stage.reset();
        stage = std::make_unique<Stage>(write);
        shown = key;
    }
    return *stage;
}

void BM_PaintTheWorldsWindow(benchmark::State &state) {
    Stage &stage = stageOf("sheet", [](const std::string &file) {
        return bool(std::ofstream(file) << sheetWorld());
    });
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

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The worlds of the idle ticks, after the navigation type.
struct StillWorld {
    const char *name; // the label
    int gridSide;     // points along a side of the grid world; 0: the example's box
    const char *view; // its Viewpoint
};
const StillWorld stillWorlds[] = {
    {"grid 700 from above", 700, "Viewpoint { position 0 2 3 orientation 1 0 0 -0.5 }\n"},
    {"grid 700 from below", 700, "Viewpoint { position 0 -2 3 orientation 1 0 0 0.5 }\n"},
    {"box", 0, "Viewpoint { position 0 0.5 8 }\n"},
};
const char *const navigationTypes[] = {"WALK", "FLY", "EXAMINE", "NONE"};

// A tick of a world nothing moves in, after the ticks that show its first
// picture and let the person settle: the processor time of the whole process
// (every thread of the plug-in's) per tick, and the frames drawn per tick.
void BM_IdleTick(benchmark::State &state) {
    const StillWorld &w = stillWorlds[state.range(0)];
    const char *type = navigationTypes[state.range(1)];
    const std::string head = std::string("NavigationInfo { type \"") + type + "\" }\n" + w.view;
    Stage &stage = stageOf(head + std::to_string(w.gridSide), [&](const std::string &file) {
        if (w.gridSide) return writeGridWorld(file, w.gridSide, head);
        return bool(std::ofstream(file)
                    << "#VRML V2.0 utf8\n" + head +
                           "Shape { appearance Appearance { material Material { } }\n"
                           "  geometry Box { size 2 2 2 } }\n");
    });
    if (!stage.error.empty()) {
        state.SkipWithError(stage.error.c_str());
        return;
    }
    for (int i = 0; i < 150; ++i)
        stage.tick();
    const uint32_t framesBefore = hostFramesDrawn(stage.instance);
    for (auto _ : state) {
        const double before = processorSeconds();
        stage.tick();
        state.SetIterationTime(processorSeconds() - before);
    }
    state.SetLabel(std::string(w.name) + ", " + type);
    state.counters["frames/tick"] =
        double(hostFramesDrawn(stage.instance) - framesBefore) / double(state.iterations());
}
BENCHMARK(BM_IdleTick)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})
    ->UseManualTime()
    ->Iterations(250)
    ->Unit(benchmark::kMillisecond);

// Top-level instances of a PROTO, each holding a small box, on a grid in
// front of the viewer.
std::string instancesWorld(int count) {
    std::string w = "#VRML V2.0 utf8\n"
                    "PROTO Holder [ field MFNode kids [ ] ] { Transform { children IS kids } }\n";
    const int side = int(std::ceil(std::sqrt(double(count))));
    char line[160];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line,
                      "Holder { kids [ Transform { translation %d 0 %d children Shape {\n"
                      "  geometry Box { size 0.5 0.5 0.5 } } } ] }\n",
                      i % side - side / 2, -2 - i / side);
        w += line;
    }
    return w;
}

// From the stream of a world of top-level instances to its first frame once
// loaded, in real time as the host's ticks run, with what the window draws
// while the world comes ("Loading" scrolling over it).
void BM_LoadToTheFirstFrame(benchmark::State &state) {
    const int count = int(state.range(0));
    const std::string world = instancesWorld(count);
    int run = 0;
    for (auto _ : state) {
        Stage &stage =
            stageOf("instances " + std::to_string(count) + " " + std::to_string(run++),
                    [&](const std::string &file) { return bool(std::ofstream(file) << world); });
        if (!stage.error.empty()) {
            state.SkipWithError(stage.error.c_str());
            return;
        }
        // The loaded world's first frame comes at the latest with this tick.
        stage.tick();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - stage.streamed)
                .count());
    }
    state.counters["instances"] = count;
}
BENCHMARK(BM_LoadToTheFirstFrame)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
