// Replays the committed fuzz seeds through the fuzz entry in the normal
// build, so that every seed (the fixtures of both converters) runs under the
// sanitizers of this build too.
#include "frontend_fake.h"
#include "fuzzseeds.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageFuzz, SeedsReplayCleanly) {
    FakeFrontEnd fe; // takes the log lines of the refused seeds
    qeReplayFuzzSeeds(QE_FUZZ_CORPUS);
}

} // namespace
