// wrlcheck_bench.cpp: the load of a large face set through the checking
// tool's load (the plug-in's world load without a renderer): one
// IndexedFaceSet of a grid of quads. At 1000 x 1250 quads the set has
// 5,000,000 coordIndex entries and 1,251,251 points in a 52 MB file; at ten
// times the rows, 50,000,000 entries in 600 MB, loaded in a child whose
// address space is capped, so that it shows the load either finishing or
// leaving the set out as out of memory, never ending the process. Items are
// coordIndex entries; "peak_MB" is the peak resident memory of the load.
//
// Names and fan-out: worlds of n DEF'd interpolators, alone and each routed
// from one TimeSensor, at n = 20,000, 40,000 and 80,000: the read and build
// stays linear in n (the names' table grows with them, and the check for a
// repeated route looks the sender's routes up in an index, not one by one).
// Each load runs in a child of its own, timed from the fork to its end.
//
// PROTO instances: worlds of n instances of one PROTO, each given a
// Transform in its MFNode field, and the same with the Transform DEF'd and
// USE'd again in each value, at n = 10,000 and 40,000: an instance finds its
// declaration, and a USE its DEF, without a walk back over the nodes read
// before, so the read and build stays linear in n.
//
// Routes' memory: a world of TimeSensors and interpolators with a million
// distinct ROUTE statements between them, loaded in a child, against the same
// world without them; "bytes_per_route" is the difference of the two loads'
// peak resident memory per route, "text_per_route" the bytes of a statement.
#include "wrlcheck.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kColumns = 1000; // quads in a row
constexpr int kRows = 1250;    // rows of quads: 5 entries a quad make 5,000,000

// A new temporary file for a world, its path in *path; open for writing, or
// null when it could not be made.
std::FILE *newWorldFile(std::string *path) {
    char name[] = "/tmp/qe_bench_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return nullptr;
    *path = name;
    return fdopen(fd, "w");
}

// The generated world on disk, written once and removed at exit.
struct GridWorld {
    std::string path; // the temporary file
    explicit GridWorld(int rows = kRows) {
        std::FILE *f = newWorldFile(&path);
        if (!f) return;
        std::fputs("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                   "coord Coordinate { point [\n", f);
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= kColumns; ++x)
                std::fprintf(f, "%d %d 0,%c", x, y, x == kColumns ? '\n' : ' ');
        std::fputs("] }\ncoordIndex [\n", f);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < kColumns; ++x) {
                const int a = y * (kColumns + 1) + x;
                std::fprintf(f, "%d %d %d %d -1%c", a, a + 1, a + kColumns + 2, a + kColumns + 1,
                             x + 1 == kColumns ? '\n' : ' ');
            }
        std::fputs("] } }\n", f);
        std::fclose(f);
    }
    ~GridWorld() { std::remove(path.c_str()); }
};

void BM_LoadFiveMillionCoordIndex(benchmark::State &state) {
    static const GridWorld world;
    for (auto _ : state) {
        std::string out, err;
        if (wrlCheckRun({world.path}, &out, &err) != 0) state.SkipWithError(err.c_str());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.SetItemsProcessed(state.iterations() * int64_t(kColumns) * kRows * 5);
}
BENCHMARK(BM_LoadFiveMillionCoordIndex)->Unit(benchmark::kSecond)->Iterations(1);

// The address space the child loading fifty million entries may take: the
// machine's memory is shared, and the point is the behaviour at the limit.
// An address-sanitized build reserves far more address space than it uses,
// so it runs without the cap.
constexpr rlim_t kChildSpace = rlim_t(4) << 30;

void BM_LoadFiftyMillionCoordIndex(benchmark::State &state) {
    static const GridWorld world(kRows * 10);
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
            const rlimit cap{kChildSpace, kChildSpace};
            setrlimit(RLIMIT_AS, &cap);
#endif
            std::string out, err;
            const int status = wrlCheckRun({world.path}, &out, &err);
            // 0: loaded; 1: the set was left out as out of memory; 2: another failure.
            _exit(status != 0 ? 2 : out.find("out of memory") != std::string::npos ? 1 : 0);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
            state.SkipWithError("no child");
            return;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) {
            state.SkipWithError("the load ended the process or failed");
            return;
        }
        state.counters["leftOut"] = WEXITSTATUS(status);
        state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kColumns) * kRows * 50);
}
BENCHMARK(BM_LoadFiftyMillionCoordIndex)->Unit(benchmark::kSecond)->Iterations(1);

// A world of kSources TimeSensors and kSources interpolators, with routes
// from each sensor to the first routesPerSource interpolators.
constexpr int kSources = 1000;

struct RouteWorld {
    std::string path;   // the temporary file
    long textBytes = 0; // bytes of its ROUTE statements
    explicit RouteWorld(int routesPerSource) {
        std::FILE *f = newWorldFile(&path);
        if (!f) return;
        std::fputs("#VRML V2.0 utf8\n", f);
        for (int i = 0; i < kSources; ++i)
            std::fprintf(f, "DEF T%d TimeSensor {} DEF I%d ScalarInterpolator {}\n", i, i);
        for (int i = 0; i < kSources; ++i)
            for (int j = 0; j < routesPerSource; ++j) {
                const int n =
                    std::fprintf(f, "ROUTE T%d.fraction_changed TO I%d.set_fraction\n", i, j);
                textBytes += n > 0 ? n : 0;
            }
        std::fclose(f);
    }
    ~RouteWorld() { std::remove(path.c_str()); }
};

// Loads the world in a child, as a user's browser meets it: each load starts
// from a fresh heap, not from one that earlier loads of the run left behind.
// True when the child loaded it and installed the routes expected; what the
// child used in *usage.
bool loadInChild(const std::string &path, long routes, rusage *usage) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::string out, err;
        const bool loaded =
            wrlCheckRun({path}, &out, &err) == 0 &&
            out.find(" routes=" + std::to_string(routes) + " ") != std::string::npos;
        _exit(loaded ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && wait4(pid, &status, 0, usage) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The peak resident bytes of a child that loads the world; -1 when it failed
// or did not install the routes expected.
long peakOfLoad(const std::string &path, long routes) {
    rusage usage{};
    return loadInChild(path, routes, &usage) ? usage.ru_maxrss * 1024L : -1;
}

void BM_RoutesMemory(benchmark::State &state) {
    static const RouteWorld without(0), with(1000);
    const long routes = long(kSources) * 1000;
    for (auto _ : state) {
        const long base = peakOfLoad(without.path, 0), loaded = peakOfLoad(with.path, routes);
        if (base < 0 || loaded < 0) {
            state.SkipWithError("a load failed");
            return;
        }
        state.counters["bytes_per_route"] = double(loaded - base) / double(routes);
        state.counters["text_per_route"] = double(with.textBytes) / double(routes);
        state.counters["ratio"] = double(loaded - base) / double(with.textBytes);
    }
    state.SetItemsProcessed(state.iterations() * routes);
}
BENCHMARK(BM_RoutesMemory)->Unit(benchmark::kSecond)->Iterations(1);

// n DEF'd interpolators, each routed from one TimeSensor when routed.
struct NamedWorld {
    std::string path; // the temporary file
    NamedWorld(int n, bool routed) {
        std::FILE *f = newWorldFile(&path);
        if (!f) return;
        std::fputs("#VRML V2.0 utf8\nDEF T TimeSensor { loop TRUE }\n", f);
        for (int i = 0; i < n; ++i)
            std::fprintf(f, "DEF I%d ScalarInterpolator { key [ 0 1 ] keyValue [ 0 1 ] }\n", i);
        for (int i = 0; routed && i < n; ++i)
            std::fprintf(f, "ROUTE T.fraction_changed TO I%d.set_fraction\n", i);
        std::fclose(f);
    }
    ~NamedWorld() { std::remove(path.c_str()); }
};

// The wall time of a child's load of the world; negative when it failed or
// did not install the routes expected.
double timedLoad(const std::string &path, long routes) {
    const auto start = std::chrono::steady_clock::now();
    rusage usage{};
    if (!loadInChild(path, routes, &usage)) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void loadNamed(benchmark::State &state, bool routed) {
    const int n = static_cast<int>(state.range(0));
    const NamedWorld world(n, routed);
    for (auto _ : state) {
        const double seconds = timedLoad(world.path, routed ? n : 0);
        if (seconds < 0) {
            state.SkipWithError("the world did not load whole");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

// Each load timed in its child, at 20,000, 40,000 and 80,000 nodes: a
// reading that stays linear takes twice the time for twice the nodes.
void inChildAtThreeSizes(benchmark::internal::Benchmark *b) {
    b->UseManualTime()->Arg(20000)->Arg(40000)->Arg(80000);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void BM_LoadDefNames(benchmark::State &state) {
    loadNamed(state, false);
}
BENCHMARK(BM_LoadDefNames)
    ->Apply(inChildAtThreeSizes);

void BM_LoadFannedRoutes(benchmark::State &state) {
    loadNamed(state, true);
}
BENCHMARK(BM_LoadFannedRoutes)
    ->Apply(inChildAtThreeSizes);

// n instances of a PROTO with an MFNode field, each given a Transform (DEF'd
// and USE'd again in the value when named).
struct InstanceWorld {
    std::string path; // the temporary file
    InstanceWorld(int n, bool named) {
        std::FILE *f = newWorldFile(&path);
        if (!f) return;
        std::fputs("#VRML V2.0 utf8\n"
                   "PROTO Holder [ field MFNode kids [ ] ] { Group { children IS kids } }\n",
                   f);
        for (int i = 0; i < n; ++i)
            if (named)
                std::fprintf(f, "Holder { kids [ DEF T%d Transform { } USE T%d ] }\n", i, i);
            else
                std::fputs("Holder { kids [ Transform { } ] }\n", f);
        std::fclose(f);
    }
    ~InstanceWorld() { std::remove(path.c_str()); }
};

// range(0) instances; range(1) 1 when each value DEFs and USEs its node.
void BM_LoadProtoInstances(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const InstanceWorld world(n, state.range(1) != 0);
    for (auto _ : state) {
        const double seconds = timedLoad(world.path, 0);
        if (seconds < 0) {
            state.SkipWithError("the world did not load whole");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LoadProtoInstances)
    ->ArgNames({"instances", "defUse"})
    ->ArgsProduct({{10000, 40000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
