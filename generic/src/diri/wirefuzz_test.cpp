// Replays the committed fuzz seeds through the fuzz entry in the normal
// build, so that every seed (one packet of each kind, and the hostile ones)
// runs under the sanitizers of this build too.
#include "frontend_fake.h"
#include "fuzzseeds.h"

#include <gtest/gtest.h>

namespace {

TEST(WireFuzz, SeedsReplayCleanly) {
    FakeFrontEnd fe; // takes the log lines of dropped streams
    qeReplayFuzzSeeds(QE_FUZZ_CORPUS);
}

} // namespace
