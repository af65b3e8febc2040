// render_offscreen_bench.cpp: reading and first picture of a large world, the
// grid world of gridworld.h at three sizes, written once per size. Every run
// is a child process, so that its peak memory (the child's maximum resident
// set) belongs to that run alone; the time is the child's wall time from
// start to exit, and cpuSec its processor time (user and system), the figure
// to compare on a busy machine.
#include "gridworld.h"
#include "render_offscreen.h"
#include "wrlcheck.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

// The grid world of n x n points, written once per size.
const std::string &gridWorld(int n) {
    static std::map<int, std::string> files;
    std::string &path = files[n];
    if (!path.empty()) return path;
    path = "/tmp/render-offscreen-bench-" + std::to_string(getpid()) + "-" + std::to_string(n) +
           ".wrl";
    writeGridWorld(path, n);
    return path;
}

void removeWorlds() {
    for (int n : {200, 400, 700})
        std::remove(("/tmp/render-offscreen-bench-" + std::to_string(getpid()) + "-" +
                     std::to_string(n) + ".wrl")
                        .c_str());
}

struct ChildCost {
    double seconds = 0; // wall time
    double cpu = 0;     // user and system seconds
    double peakMiB = 0; // maximum resident set
};

double secondsOf(const timeval &t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Runs job in a child and measures it. False when it failed.
bool inChild(const std::function<int()> &job, ChildCost *cost) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(job() == 0 ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    cost->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost->cpu = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    cost->peakMiB = double(usage.ru_maxrss) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void run(benchmark::State &state, const std::function<int(const std::string &)> &job) {
    const int n = int(state.range(0));
    const std::string &world = gridWorld(n);
    ChildCost cost;
    double cpu = 0;
    for (auto _ : state) {
        if (!inChild([&] { return job(world); }, &cost)) {
            state.SkipWithError("the world was not read or drawn");
            return;
        }
        state.SetIterationTime(cost.seconds);
        cpu += cost.cpu;
    }
    const double faces = double(n - 1) * double(n - 1);
    state.counters["faces"] = faces;
    state.counters["peakMiB"] = cost.peakMiB;
    state.counters["cpuSec"] = cpu / double(state.iterations());
    state.counters["us/face"] = benchmark::Counter(
        faces * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Reading: the world checker's read of the file into a world.
void BM_ReadGrid(benchmark::State &state) {
    run(state, [](const std::string &world) {
        std::string out;
        return wrlCheckRun({world}, &out);
    });
}
BENCHMARK(BM_ReadGrid)->Arg(200)->Arg(400)->Arg(700)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// First picture: read, build the renderer's scene and draw one frame.
void BM_FirstPicture(benchmark::State &state) {
    run(state, [](const std::string &world) {
        std::string out;
        const std::string image = "/tmp/render-offscreen-bench-" + std::to_string(getpid()) + ".ppm";
        const int status = renderOffscreenRun({world, image}, &out);
        std::remove(image.c_str());
        return status;
    });
}
BENCHMARK(BM_FirstPicture)->Arg(200)->Arg(400)->Arg(700)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

const int cleanUp = std::atexit(removeWorlds);

} // namespace
