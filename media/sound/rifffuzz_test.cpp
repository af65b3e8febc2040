// Replays the committed fuzz seeds of the RIFF wave reader through its fuzz
// entry in the normal build, under this build's sanitizers.
#include "fuzzseeds.h"

#include <gtest/gtest.h>

namespace {

TEST(RiffFuzz, SeedsReplayCleanly) {
    qeReplayFuzzSeeds(QE_FUZZ_CORPUS);
}

} // namespace
