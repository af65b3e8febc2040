// Replays the committed seeds of the shared-world client's fuzzer (server
// streams after the login: objects from files in and outside the world's
// folder, control codes, redirects, broken packets) through its entry in the
// normal build, under this build's sanitizers.
#include "fuzzseeds.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientFuzz, SeedsReplayCleanly) {
    qeReplayFuzzSeeds(QE_FUZZ_CORPUS);
}

} // namespace
