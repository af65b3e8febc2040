// fuzzseeds.h: replays a folder of committed fuzz seeds through the fuzz
// entry linked into a unit-test program, so that every seed also runs under
// the sanitizers of the normal build (qe_fuzz_target() in qe.cmake wires it).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// Each seed must be taken cleanly by fuzzOne, and an empty folder fails: a
// replay of nothing would pass without testing anything. With an extension
// only the files of that extension are seeds (a folder of test worlds that
// holds other files beside them).
inline void qeReplayFuzzSeeds(const char *corpus, int (*fuzzOne)(const uint8_t *, size_t),
                              const char *extension = nullptr) {
    int seeds = 0;
    for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
        if (extension && (!entry.is_regular_file() || entry.path().extension() != extension))
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        EXPECT_EQ(fuzzOne(bytes.data(), bytes.size()), 0);
        ++seeds;
    }
    EXPECT_GT(seeds, 0) << "no seeds in " << corpus;
}

// The same through the folder's own entry.
inline void qeReplayFuzzSeeds(const char *corpus) {
    qeReplayFuzzSeeds(corpus, LLVMFuzzerTestOneInput);
}
