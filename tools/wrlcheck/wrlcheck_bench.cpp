// wrlcheck_bench.cpp: the load of a large face set through the checking
// tool's load (the plug-in's world load without a renderer): one
// IndexedFaceSet of a 1000 x 1250 grid of quads, 5,000,000 coordIndex
// entries and 1,251,251 points in a 52 MB file. Items are coordIndex entries;
// "peak_MB" is the process's peak resident memory after the load.
#include "wrlcheck.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kColumns = 1000; // quads in a row
constexpr int kRows = 1250;    // rows of quads: 5 entries a quad make 5,000,000

// The generated world on disk, written once and removed at exit.
struct GridWorld {
    std::string path; // the temporary file
    GridWorld() {
        char name[] = "/tmp/qe_bigfaces_bench_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
        std::FILE *f = std::fopen(path.c_str(), "w");
        if (!f) return;
        std::fputs("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                   "coord Coordinate { point [\n", f);
        for (int y = 0; y <= kRows; ++y)
            for (int x = 0; x <= kColumns; ++x)
                std::fprintf(f, "%d %d 0,%c", x, y, x == kColumns ? '\n' : ' ');
        std::fputs("] }\ncoordIndex [\n", f);
        for (int y = 0; y < kRows; ++y)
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

} // namespace
