// Benchmark of entering the URLs of a long list (an avatar list of a world,
// one URL a line) into a world's cache: each is made absolute, looked for and
// added. The cache grows with its entries, so the time per URL stays flat
// from a hundred URLs to a hundred thousand.
#include "frontend_fake.h"
#include "urlhash.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_EnterAListOfUrls(benchmark::State &state) {
    FakeFrontEnd fe;
    std::vector<std::string> lines;
    for (int64_t i = 0; i < state.range(0); ++i)
        lines.push_back("avtwrl/avatar" + std::to_string(i) + ".wrl");
    for (auto _ : state) {
        QeHash *table = nullptr;
        qeNewUrlHash(QE_URL_HASH_SIZE, &table);
        QeUrlHash *list =
            qeNewUrlHashEntry(table, "http://h/world/avatars.txt", nullptr, 0, QE_URL_NO_BASE);
        for (const std::string &line : lines)
            benchmark::DoNotOptimize(qeNewUrlHashEntry(table, line.c_str(), nullptr, 0, list));
        qeDeleteUrlHash(table);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnterAListOfUrls)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
