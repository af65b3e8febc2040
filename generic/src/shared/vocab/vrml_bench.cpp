// Benchmarks of the vocabulary's name lookups, which the reader makes for every
// field and node name of a world, against the linear strcmp scan they replace.
#include "vrml.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The names are copied into strings up front, so the timed loops only read ready C strings and pay
// nothing for building them.
std::vector<std::string> fieldNames() {
    std::vector<std::string> names;
    // Starts at 2 because ids 0 and 1 have no name, and a std::string must not be built from a
    // null pointer.
    for (int id = 2; id < qeGEfieldCount; ++id)
        names.emplace_back(qeGFgetFieldName(id));
    names.emplace_back("notAFieldName"); // a miss now and then
    return names;
}

std::vector<std::string> nodeNames() {
    std::vector<std::string> names;
    // Some ids in the range, such as 39, have no name and are skipped.
    for (int id = 1; id <= qeGEvrmlMax; ++id)
        if (const char *n = qeGFgetVrmlTypeName(id)) names.emplace_back(n);
    names.emplace_back("WWWInline");
    names.emplace_back("MyProtoType");
    return names;
}

// The lookup the tables replace: compare against every name in id order.
int linearFieldId(const char *name) {
    // The cost grows with the id: "translation", id 138, takes 137 comparisons, and a miss runs
    // through the whole range before returning 0.
    for (int id = 2; id < qeGEfieldCount; ++id)
        if (std::strcmp(qeGFgetFieldName(id), name) == 0) return id;
    return 0;
}

void BM_FieldIdByName(benchmark::State &state) {
    const auto names = fieldNames();
    size_t i = 0;
    for (auto _ : state) {
        // The result is otherwise unused; DoNotOptimize keeps the compiler from dropping the
        // lookup.
        benchmark::DoNotOptimize(qeGFgetFieldIdByName(names[i].c_str()));
        // Wraps with a compare, which keeps a division out of the timed loop.
        if (++i == names.size()) i = 0;
    }
    // One lookup an iteration, so the reported items per second are lookups per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FieldIdByName);

void BM_FieldIdByNameLinearScan(benchmark::State &state) {
    // Same names in the same order as BM_FieldIdByName, so the two rates can be compared directly.
    const auto names = fieldNames();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(linearFieldId(names[i].c_str()));
        if (++i == names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FieldIdByNameLinearScan);

void BM_NodeTypeByName(benchmark::State &state) {
    const auto names = nodeNames();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qeGFgetVrmlTypeByName(names[i].c_str()));
        if (++i == names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NodeTypeByName);

void BM_EventFieldId(benchmark::State &state) {
    const char *events[] = {"set_translation", "translation_changed", "fraction_changed",
                            "set_scale", "children"};
    // Receives the reduced name; the longest event here, "translation_changed", needs 20 bytes
    // with its terminator.
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qeGFgetEventFieldId(qeGEvrmlTransform, events[i], buffer));
        if (++i == std::size(events)) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventFieldId);

} // namespace
