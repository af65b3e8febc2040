// Replays the committed fuzz seeds of the body-file and bookmark readers
// through their fuzz entry in the normal build, under this build's
// sanitizers, with an installation folder of their own.
#include "fuzzseeds.h"
#include "tempdir_fake.h"

#include <gtest/gtest.h>

namespace {

TEST(ReaderFuzz, SeedsReplayCleanly) {
    TempDir home;
    EnvGuard qeHome("QE_HOME", home.path.c_str());
    qeReplayFuzzSeeds(QE_FUZZ_CORPUS);
}

} // namespace
