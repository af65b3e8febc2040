// Tests of the tunables a program starts again with: the large pages are
// added to what the user set, and a tunable already named (the user's own
// choice, or the program's first start) means no second start, so that a
// program never starts itself over and over.
#include "largepages.h"

#include <gtest/gtest.h>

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

} // namespace
