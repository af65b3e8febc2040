// Replays the committed fuzz seeds of the MOD loader and player (the tiny
// songs of its tests) through its fuzz entry in the normal build, under this
// build's sanitizers.
#include "fuzzseeds.h"

#include <gtest/gtest.h>

extern "C" int qeModFuzzOne(const uint8_t *data, size_t size);

namespace {

TEST(ModFuzz, SeedsReplayCleanly) {
    qeReplayFuzzSeeds(QE_FUZZ_CORPUS_MODFUZZ, qeModFuzzOne);
}

} // namespace
