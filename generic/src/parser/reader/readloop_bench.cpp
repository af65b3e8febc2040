// Benchmark of the reader loop over a generated world of several megabytes
// made of what real worlds are mostly made of at the statement level: nested
// Transforms and Groups of Shapes with appearances, DEF and USE, read into
// parse nodes through the test classes (which take and drop the values).
// Reports the bytes read per second.
#include "pfclass_fake.h"
#include "pflex.h"
#include "pfloop.h"
#include "pfnodelist.h"
#include "pfread.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string shape(int n) {
    std::string s = "      DEF S" + std::to_string(n) +
                    " Shape {\n"
                    "        appearance Appearance { material Material {"
                    " diffuseColor 0.8 0.2 0.1 } }\n";
    s += n % 2 ? "        geometry Cone { height 2.5 bottomRadius 1 side TRUE }\n"
               : "        geometry Box { size 1 2 3 }\n";
    return s + "      }\n";
}

std::string makeWorld(size_t minBytes) {
    std::string w = "#VRML V2.0 utf8\n# generated test world\n";
    int shapes = 0;
    for (int t = 0; w.size() < minBytes; ++t) {
        w += "DEF T" + std::to_string(t) +
             " Transform {\n  translation 1.5 -2.25 3e-1\n  rotation 0 1 0 1.57\n  children [\n";
        for (int g = 0; g < 4; ++g) {
            w += "    Group { bboxSize -1 -1 -1 children [\n";
            for (int s = 0; s < 4; ++s)
                w += shape(shapes++);
            w += "      Transform { scale 2 2 2 children USE S" + std::to_string(shapes - 1) +
                 " }\n    ] }\n";
        }
        w += "  ]\n}\n";
    }
    return w;
}

// The generated world on disk, made once and removed at exit.
struct WorldFile {
    std::string path; // the temporary file
    size_t bytes = 0; // its size
    WorldFile() {
        char name[] = "/tmp/qe_readloop_bench_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
        std::string text = makeWorld(8u << 20);
        bytes = text.size();
        std::ofstream(path, std::ios::binary) << text;
    }
    ~WorldFile() { std::remove(path.c_str()); }
};

const WorldFile &worldFile() {
    static const WorldFile file;
    return file;
}

void BM_ReadWorld(benchmark::State &state) {
    const WorldFile &file = worldFile();
    FakeClasses classes;
    classes.record = false;
    qePFregisterReaderLoop();
    size_t nodes = 0;
    for (auto _ : state) {
        qePFyyreset();
        qePFresetVRMLVersionType();
        qePFresetVpNodeList();
        qePFsetNodeFlag(0);
        qePFyyopen(file.path.c_str());
        if (qePFreadLoop(qePEloopFile) != 0) state.SkipWithError("the world did not read");
        qePFyyclose();
        state.PauseTiming();
        nodes = 0;
        for (VpNodeList *n = qePFgetHeadVpNodeList(); n; n = n->next)
            ++nodes;
        qePFfreeVpNodeList(qePFgetTailVpNodeList());
        state.ResumeTiming();
    }
    qePFresetVpNodeList();
    qePFsetReaderSeams(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ReadWorld)->Unit(benchmark::kMillisecond);

} // namespace
