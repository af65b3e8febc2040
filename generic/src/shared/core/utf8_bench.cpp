// Benchmark of the UTF-8 decoder on the text worlds carry: Japanese mixed
// with ASCII, as descriptions and strings are written.
#include "utf8.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void decodeMixedText(benchmark::State &state) {
    std::string text;
    while (text.size() < 64 * 1024)
        text += "Transform { children [ Shape { geometry Text { string \"\xE3\x81\x82\xE3\x81\x84"
                "\xE3\x81\x86 room\" } } ] }\n";
    std::vector<uint8_t> out(2 * text.size());
    QeUtf8State converter{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(qeUtf8ToUcs2(&converter, reinterpret_cast<const uint8_t *>(text.data()),
                                              text.size(), out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(decodeMixedText);

} // namespace
