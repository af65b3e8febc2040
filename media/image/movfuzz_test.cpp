// Replays the committed seeds of the movie path's fuzzer through its entry in
// the normal build: good AVI movies and sounds, and downloads that name other
// files.
#include "frontend_fake.h"
#include "fuzzseeds.h"

#include <gtest/gtest.h>

extern "C" int qeMovieFuzzOne(const uint8_t *data, size_t size);

namespace {

TEST(MovieFuzz, SeedsReplayCleanly) {
    FakeFrontEnd fe; // takes the log lines of the refused seeds
    qeReplayFuzzSeeds(QE_FUZZ_CORPUS_MOVFUZZ, qeMovieFuzzOne);
}

} // namespace
