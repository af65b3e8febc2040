// Benchmarks of the numeric MF readers, the reader's hot path: one large
// MFVec3f (a coordinate list), MFColor (a grid's colours) and MFInt32 (an
// index list) read from disk through the scanner into a node that keeps them.
// Items are the numbers read, so items per second are values per second.
#include "funmf.h"
#include "pfclass.h"
#include "pflex.h"
#include "pfnodelist.h"
#include "pfread.h"
#include "pfsfnode.h"
#include "vrml.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kVectors = 300000;  // vectors of the MFVec3f text
constexpr int kIndices = 1000000; // numbers of the MFInt32 text

std::string vectorList() {
    std::string text = "[\n";
    for (int i = 0; i < kVectors; ++i)
        text += "  " + std::to_string(i * 0.125) + " " + std::to_string(-i % 1000) + " 3e-1,\n";
    return text + "]\n";
}

// Colours as a generated grid world writes them: short decimals of up to six
// digits, the form that is read straight from the scanner's buffer.
std::string colorList() {
    std::string text = "[\n";
    char element[64];
    for (int i = 0; i < kVectors; ++i) {
        std::snprintf(element, sizeof element, "%g %g 0.5,\n", (i % 699) / 699.0,
                      (i / 699) / 699.0);
        text += element;
    }
    return text + "]\n";
}

std::string indexList() {
    std::string text = "[\n";
    for (int i = 0; i < kIndices; i += 4)
        text += "  " + std::to_string(i) + ", " + std::to_string(i + 1) + ", " +
                std::to_string(i + 2) + ", -1,\n";
    return text + "]\n";
}

// A value text on disk, written once and removed at exit.
struct ValueFile {
    std::string path; // the temporary file
    explicit ValueFile(const std::string &text) {
        char name[] = "/tmp/qe_field_bench_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
        std::ofstream(path, std::ios::binary) << text;
    }
    ~ValueFile() { std::remove(path.c_str()); }
};

// The node takes the value and frees it, as a node record replacing its list
// would.
int keepAndDrop(VpNodeList *, VpFieldList *field) {
    if (field->type == qeGEmfVec3f) qeGFclearMFVec3f(static_cast<QeMFVec3f *>(field->value));
    if (field->type == qeGEmfColor) qeGFclearMFColor(static_cast<QeMFColor *>(field->value));
    if (field->type == qeGEmfInt32) qeGFclearMFInt32(static_cast<QeMFInt32 *>(field->value));
    return 0;
}

void readValue(benchmark::State &state, const std::string &path, int type, int64_t numbers) {
    VpNodeClass keeper{};
    keeper.setField = keepAndDrop;
    qePFregisterNodeClass(qeGEvrmlCoordinate, &keeper);
    VpNodeList node{};
    node.type = qeGEvrmlCoordinate;
    node.dialect = qePEversion20;
    char name[] = "point";
    for (auto _ : state) {
        qePFyyreset();
        qePFyyopen(path.c_str());
        VpFieldList field;
        qePFinitFieldList(&field);
        field.kind = qePEkindExposedField;
        field.type = static_cast<uint32_t>(type);
        field.name = name;
        if (qePFreadField(&node, &field) != 0) state.SkipWithError("the value did not read");
        qePFyyclose();
    }
    qePFclearNodeClasses();
    state.SetItemsProcessed(state.iterations() * numbers);
}

void BM_ReadMFVec3f(benchmark::State &state) {
    static const ValueFile file(vectorList());
    readValue(state, file.path, qeGEmfVec3f, int64_t(kVectors) * 3);
}
BENCHMARK(BM_ReadMFVec3f)->Unit(benchmark::kMillisecond);

void BM_ReadMFColor(benchmark::State &state) {
    static const ValueFile file(colorList());
    readValue(state, file.path, qeGEmfColor, int64_t(kVectors) * 3);
}
BENCHMARK(BM_ReadMFColor)->Unit(benchmark::kMillisecond);

void BM_ReadMFInt32(benchmark::State &state) {
    static const ValueFile file(indexList());
    readValue(state, file.path, qeGEmfInt32, kIndices);
}
BENCHMARK(BM_ReadMFInt32)->Unit(benchmark::kMillisecond);

} // namespace
