// Replays the committed fuzz seeds through the fuzz entry in the normal
// build, so that every seed (the fixtures of both converters) runs under the
// sanitizers of this build too.
#include "frontend_fake.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

TEST(ImageFuzz, SeedsReplayCleanly) {
    FakeFrontEnd fe; // takes the log lines of the refused seeds
    int seeds = 0;
    for (const auto &entry : std::filesystem::directory_iterator(QE_IMAGE_CORPUS)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        ++seeds;
    }
    EXPECT_GT(seeds, 0) << "no seeds in " << QE_IMAGE_CORPUS;
}

} // namespace
