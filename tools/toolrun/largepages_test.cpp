// Tests of the tunables a program starts again with: the large pages are
// added to what the user set, and a tunable already named (the user's own
// choice, or the program's first start) means no second start, so that a
// program never starts itself over and over.
#include "largepages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(LargePages, TheTunableIsAddedOnceAndTheUsersChoiceStands) {
    struct Case {
        const char *current; // GLIBC_TUNABLES as found
        const char *start;   // what to start again with; "" for no new start
    } cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=1", ""},
        {"glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", ""},
    };
    for (const Case &c : cases) {
        const std::string start = qeTunablesWithLargePages(c.current);
        EXPECT_EQ(start, c.start) << (c.current ? c.current : "(none)");
        // What a new start sets is never started again.
        if (!start.empty()) {
            EXPECT_EQ(qeTunablesWithLargePages(start.c_str()), "");
        }
    }
}

// Only a world file of a megabyte or more is worth a second start; a small
// one, a folder, a missing file and a world from the network are not.
TEST(LargePages, OnlyALargeWorldFileStartsAgain) {
    const std::string dir = testing::TempDir();
    const std::string small = dir + "largepages-small.wrl", large = dir + "largepages-large.wrl";
    std::FILE *f = std::fopen(small.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("#VRML V2.0 utf8\n", f);
    std::fclose(f);
    ASSERT_TRUE((f = std::fopen(large.c_str(), "wb")));
    const std::string block(kQeLargePagesWorldBytes, ' ');
    std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
    struct Case {
        std::string world; // as the command line names it
        bool pays;         // a second start with large pages
    } cases[] = {
        {large, true},
        {"file://" + large, true},
        {small, false},
        {"file://" + small, false},
        {dir, false},
        {dir + "largepages-none.wrl", false},
        {"http://example.invalid/big.wrl", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qeWorldPaysForLargePages(c.world.c_str()), c.pays) << c.world;
    EXPECT_FALSE(qeWorldPaysForLargePages(nullptr));
    std::remove(small.c_str());
    std::remove(large.c_str());
}

} // namespace
