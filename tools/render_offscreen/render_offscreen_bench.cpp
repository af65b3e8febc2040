// render_offscreen_bench.cpp: reading and first picture of a large world, the
// grid world of gridworld.h at three sizes, written once per size, and the
// whole start of the programs on a small world and a large one, and many
// shapes showing one picture through one mask. Every run
// is a child process, so that its peak memory (the child's maximum resident
// set) belongs to that run alone; the time is the child's wall time from
// start to exit, and cpuSec its processor time (user and system), the figure
// to compare on a busy machine. The child starts with the benchmark's own
// pages (startMiB); own/file is the peak without them, over the file.
#include "gridworld.h"
#include "render_offscreen.h"
#include "wrlcheck.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char **environ;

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

size_t fileBytes(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

struct ChildCost {
    double seconds = 0;  // wall time
    double cpu = 0;      // user and system seconds
    double peakMiB = 0;  // maximum resident set
    double startMiB = 0; // resident set before the job: the benchmark's own pages
    double faults = 0;   // page faults that made a new page (minor faults)
};

// The calling process's resident set, in MiB.
double residentMiB() {
    long pages = 0, resident = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double secondsOf(const timeval &t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Runs job in a child and measures it. False when it failed.
bool inChild(const std::function<int()> &job, ChildCost *cost) {
    // The child tells what it held at its start through a page it shares.
    void *shared = mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return false;
    auto *startMiB = static_cast<double *>(shared);
    *startMiB = 0;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        munmap(shared, sizeof(double));
        return false;
    }
    if (pid == 0) {
        *startMiB = residentMiB();
        _exit(job() == 0 ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    cost->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost->cpu = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    cost->peakMiB = double(usage.ru_maxrss) / 1024.0;
    cost->startMiB = *startMiB;
    munmap(shared, sizeof(double));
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
    state.counters["fileMiB"] = double(fileBytes(world)) / (1 << 20);
    state.counters["peak/file"] = cost.peakMiB * (1 << 20) / double(fileBytes(world));
    // What the job itself added, without the benchmark's pages the child
    // started with.
    state.counters["startMiB"] = cost.startMiB;
    state.counters["own/file"] =
        (cost.peakMiB - cost.startMiB) * (1 << 20) / double(fileBytes(world));
    state.counters["cpuSec"] = cpu / double(state.iterations());
    state.counters["us/face"] =
        benchmark::Counter(faces * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Reading: the world checker's read of the file into a world. MBps is the
// file's megabytes over the child's processor time, to set beside
// BM_FromCharsOnTheGrid's.
void BM_ReadGrid(benchmark::State &state) {
    run(state, [](const std::string &world) {
        std::string out;
        return wrlCheckRun({world}, &out);
    });
    if (state.counters["cpuSec"] > 0)
        state.counters["MBps"] =
            double(fileBytes(gridWorld(int(state.range(0))))) / 1e6 / state.counters["cpuSec"];
}
BENCHMARK(BM_ReadGrid)
    ->Arg(200)
    ->Arg(400)
    ->Arg(700)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The machine's own pace on the same text: every number of the grid world
// converted by std::from_chars (the coordinates and colours as floats, the
// indices as integers), the separators stepped over, from memory. The
// reader's MBps beside this one says how far it is from the machine's limit.
void BM_FromCharsOnTheGrid(benchmark::State &state) {
    std::string text;
    if (std::FILE *f = std::fopen(gridWorld(int(state.range(0))).c_str(), "rb")) {
        char block[1 << 16];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            text.append(block, n);
        std::fclose(f);
    }
    const size_t indices = text.find("coordIndex");
    double sum = 0;
    for (auto _ : state) {
        const char *p = text.data(), *end = p + text.size();
        const char *ints = text.data() + (indices == std::string::npos ? text.size() : indices);
        while (p < end) {
            const char c = *p;
            if (c != '-' && c != '.' && (c < '0' || c > '9')) {
                ++p;
                continue;
            }
            if (p >= ints) {
                int v = 0;
                p = std::from_chars(p, end, v).ptr;
                sum += v;
            } else {
                float v = 0;
                p = std::from_chars(p, end, v).ptr;
                sum += v;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["MBps"] = benchmark::Counter(
        double(text.size()) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FromCharsOnTheGrid)->Arg(700)->Unit(benchmark::kMillisecond);

// First picture: read, build the renderer's scene and draw one frame.
void BM_FirstPicture(benchmark::State &state) {
    run(state, [](const std::string &world) {
        std::string out;
        const std::string image =
            "/tmp/render-offscreen-bench-" + std::to_string(getpid()) + ".ppm";
        const int status = renderOffscreenRun({world, image}, &out);
        std::remove(image.c_str());
        return status;
    });
}
BENCHMARK(BM_FirstPicture)
    ->Arg(200)
    ->Arg(400)
    ->Arg(700)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Shapes showing one picture through one mask: n VRML 1.0 cubes, each with
// a TransparentTexture2 of the same 512 x 512 picture and mask (masked 1),
// or a Texture2 of the picture alone (masked 0), read and drawn once in a
// child. The masked shapes share one masked copy of the picture, so they
// cost about what the plain ones do; a copy and a mask read for every shape
// once cost five times the memory and more than ten times the time.
constexpr int kPictureSide = 512;

// A 24-bit BMP of the side, each pixel from fn(x, y) as 0xRRGGBB.
bool writeBmp(const std::string &path, int side, std::uint32_t (*fn)(int x, int y)) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const std::uint32_t rowBytes = std::uint32_t(side) * 3, image = rowBytes * std::uint32_t(side);
    unsigned char header[54] = {'B', 'M'};
    const auto put = [&header](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<unsigned char>(v >> 8 * i);
    };
    put(2, 54 + image);
    put(10, 54);
    put(14, 40);
    put(18, std::uint32_t(side));
    put(22, std::uint32_t(side));
    header[26] = 1;  // planes
    header[28] = 24; // bits per pixel
    put(34, image);
    std::fwrite(header, 1, sizeof header, f);
    std::vector<unsigned char> row(rowBytes);
    for (int y = side - 1; y >= 0; --y) { // the bottom row first
        for (int x = 0; x < side; ++x) {
            const std::uint32_t c = fn(x, y);
            row[size_t(x) * 3] = static_cast<unsigned char>(c);
            row[size_t(x) * 3 + 1] = static_cast<unsigned char>(c >> 8);
            row[size_t(x) * 3 + 2] = static_cast<unsigned char>(c >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

// The world of n cubes in rows of 20, and its picture and mask beside it,
// written once per size and kind.
const std::string &maskedWorld(int n, bool masked) {
    static std::map<std::pair<int, bool>, std::string> files;
    std::string &path = files[{n, masked}];
    if (!path.empty()) return path;
    const std::string dir = "/tmp/render-offscreen-bench-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    writeBmp(dir + "/picture.bmp", kPictureSide, [](int x, int y) {
        return std::uint32_t((x * 255 / kPictureSide) << 16 | (y & 255));
    });
    writeBmp(dir + "/mask.bmp", kPictureSide,
             [](int x, int y) { return (x / 32 + y / 32) % 2 ? 0xffffffu : 0u; });
    path = dir + "/cubes-" + std::to_string(n) + (masked ? "-masked" : "-plain") + ".wrl";
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return path;
    std::fputs("#VRML V1.0 ascii\nSeparator {\n  PerspectiveCamera { position 0 0 60 }\n", f);
    const char *texture = masked ? "TransparentTexture2 { filename \"picture.bmp\" "
                                   "maskFilename \"mask.bmp\" }"
                                 : "Texture2 { filename \"picture.bmp\" }";
    for (int i = 0; i < n; ++i)
        std::fprintf(f, "  Separator { Translation { translation %d %d 0 } %s Cube { } }\n",
                     (i % 20) * 3 - 30, (i / 20) * 3 - 15, texture);
    std::fputs("}\n", f);
    std::fclose(f);
    return path;
}

void removeMaskedWorlds() {
    std::filesystem::remove_all("/tmp/render-offscreen-bench-" + std::to_string(getpid()));
}

void BM_MaskedShapes(benchmark::State &state) {
    const int n = int(state.range(0));
    const bool masked = state.range(1) != 0;
    const std::string &world = maskedWorld(n, masked);
    const std::string image = world + ".ppm";
    const auto draw = [&] {
        std::string out;
        return renderOffscreenRun({world, image}, &out);
    };
    ChildCost cost;
    double cpu = 0;
    for (auto _ : state) {
        if (!inChild(draw, &cost)) {
            state.SkipWithError("the world was not read or drawn");
            return;
        }
        state.SetIterationTime(cost.seconds);
        cpu += cost.cpu;
    }
    std::remove(image.c_str());
    state.counters["peakMiB"] = cost.peakMiB;
    state.counters["ownMiB"] = cost.peakMiB - cost.startMiB;
    state.counters["cpuSec"] = cpu / double(state.iterations());
}
// shapes, masked (1) or plain (0).
BENCHMARK(BM_MaskedShapes)
    ->ArgsProduct({{200}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A program's whole run as a person starts it, from its start to its exit:
// the libraries loaded, the world read and its first picture drawn. The
// small world is the bundled example, whose time is mostly the start-up; the
// grid worlds are where large pages pay. The third argument starts the
// program with the C library's large pages kept off (GLIBC_TUNABLES
// glibc.malloc.hugetlb=0, 0), or lets it choose (1): it starts itself again
// with them for a large world only.
enum { RENDER_OFFSCREEN, VRHOST };
const char *const kSmallWorld = QE_SOURCE_DIR "/examples/hello.wrl";

// The command line of the program for the world.
std::vector<std::string> commandOf(int program, const std::string &world,
                                   const std::string &image) {
    if (program == VRHOST)
        return {VRHOST_PROGRAM, "--headless", "--no-java", "--ticks", "0", world};
    return {RENDER_OFFSCREEN_PROGRAM, world, image};
}

// The environment of the run: ours, with the C library's large pages kept
// off or left to the program (not what this benchmark started with).
std::vector<std::string> environmentOf(bool programChooses) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("GLIBC_TUNABLES=", 0) != 0) env.emplace_back(*e);
    if (!programChooses) env.emplace_back("GLIBC_TUNABLES=glibc.malloc.hugetlb=0");
    return env;
}

std::vector<char *> pointersTo(std::vector<std::string> &strings) {
    std::vector<char *> out;
    for (std::string &s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts the command and waits for it; false when it failed.
bool runProgram(std::vector<std::string> command, std::vector<std::string> env, ChildCost *cost) {
    const std::vector<char *> argv = pointersTo(command), envp = pointersTo(env);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    if (devNull >= 0) {
        posix_spawn_file_actions_adddup2(&quiet, devNull, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&quiet, devNull, STDERR_FILENO);
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (devNull >= 0) close(devNull);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    cost->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost->cpu = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    cost->peakMiB = double(usage.ru_maxrss) / 1024.0;
    cost->faults = double(usage.ru_minflt);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ProgramStart(benchmark::State &state) {
    const int program = int(state.range(0)), n = int(state.range(1));
    const std::string world = n ? gridWorld(n) : std::string(kSmallWorld);
    const std::string image = "/tmp/render-offscreen-bench-" + std::to_string(getpid()) + ".ppm";
    ChildCost cost;
    double cpu = 0, faults = 0;
    for (auto _ : state) {
        if (!runProgram(commandOf(program, world, image), environmentOf(state.range(2) != 0),
                        &cost)) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(cost.seconds);
        cpu += cost.cpu;
        faults += cost.faults;
    }
    std::remove(image.c_str());
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["cpuSec"] = cpu / runs;
    state.counters["pageFaults"] = faults / runs;
    state.counters["peakMiB"] = cost.peakMiB;
}
// program (0 render_offscreen, 1 vrhost), world (0 the small one, else the
// grid of n x n points), the C library's large pages (0 off, 1 the program's choice).
BENCHMARK(BM_ProgramStart)
    ->ArgsProduct({{RENDER_OFFSCREEN}, {0, 400, 700}, {0, 1}})
    ->ArgsProduct({{VRHOST}, {0}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

const int cleanUp = std::atexit(removeWorlds);
const int cleanUpMasked = std::atexit(removeMaskedWorlds);

} // namespace
