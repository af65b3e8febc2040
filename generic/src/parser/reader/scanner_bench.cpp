// Benchmarks of the scanner over a generated world of several megabytes:
// mostly coordinate and index lists, as in the large worlds the reader must
// load in well under a second, with names, DEF/USE, strings and comments.
#include "pflex.h"
#include "pfnodelist.h"
#include "pfutil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string makeWorld(size_t minBytes) {
    std::string w = "#VRML V2.0 utf8\n# generated test world\n";
    for (int shape = 0; w.size() < minBytes; ++shape) {
        w += "DEF S" + std::to_string(shape) + " Transform {\n  translation 1.5 -2.25 3e-1\n";
        w += "  children [ Shape {\n    appearance Appearance { material Material {"
             " diffuseColor 0.8 0.2 0.1 } }\n";
        w += "    geometry IndexedFaceSet {\n      coord Coordinate { point [\n";
        for (int p = 0; p < 200; ++p)
            w += "        " + std::to_string(p * 0.125) + " " + std::to_string(-p * 0.5) + " " +
                 std::to_string(p % 17) + ",\n";
        w += "      ] }\n      coordIndex [\n";
        for (int f = 0; f < 100; ++f)
            w += "        " + std::to_string(f) + ", " + std::to_string(f + 1) + ", " +
                 std::to_string(f + 2) + ", -1,\n";
        w += "      ]\n    } } # shape " + std::to_string(shape) + "\n  ]\n}\n";
        w += "Anchor { url \"http://example.org/world" + std::to_string(shape) +
             ".wrl\" children USE S" + std::to_string(shape) + " }\n";
    }
    return w;
}

// The generated world on disk, made once and removed at exit.
struct WorldFile {
    std::string path; // the temporary file
    WorldFile() {
        char name[] = "/tmp/qe_scan_bench_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
        std::ofstream(path, std::ios::binary) << makeWorld(8u << 20);
    }
    ~WorldFile() { std::remove(path.c_str()); }
};

const std::string &worldFile() {
    static const WorldFile file;
    return file.path;
}

size_t fileSize(const std::string &path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<size_t>(in.tellg());
}

// Scans the whole file; convert also turns every number into its value, as the
// field readers do.
template <bool convert> void scanWorld(benchmark::State &state) {
    const std::string &path = worldFile();
    size_t tokens = 0;
    for (auto _ : state) {
        qePFyyreset();
        qePFresetVRMLVersionType();
        qePFyyopen(path.c_str());
        const char *text;
        uint32_t length, line;
        for (unsigned code; (code = qePFyylex(&text, &length, &line)) != qePElexEOF && code;) {
            ++tokens;
            if constexpr (convert) {
                if (code == qePElexFLT) {
                    float f;
                    qePFatoiFloat(text, &f);
                    benchmark::DoNotOptimize(f);
                } else if (code == qePElexDEC || code == qePElexHEX) {
                    int32_t i;
                    qePFatoiInt32(text, &i);
                    benchmark::DoNotOptimize(i);
                }
            }
        }
        qePFyyclose();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
    state.counters["tokens"] =
        static_cast<double>(tokens) / static_cast<double>(state.iterations());
}

void BM_ScanWorld(benchmark::State &state) {
    scanWorld<false>(state);
}
BENCHMARK(BM_ScanWorld)->Unit(benchmark::kMillisecond);

void BM_ScanWorldAndConvertNumbers(benchmark::State &state) {
    scanWorld<true>(state);
}
BENCHMARK(BM_ScanWorldAndConvertNumbers)->Unit(benchmark::kMillisecond);

} // namespace
