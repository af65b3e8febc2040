// Tests of the clean-up hook tables and the time stamp.
#include "qeclock.h"
#include "qeftime.h"
#include "qehook.h"
#include "world.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> order;
template <int N> void hook() {
    order.push_back(N);
}
template <int N> void worldHook(QeWorld *w) {
    // Adds 100 only if the world passed in points to itself, so 102 means hook 2 ran and was given
    // the right world.
    order.push_back(N + (w->self == w ? 100 : 0));
}

TEST(Hooks, TenFitAndTheyRunLastFirst) {
    qeInitHooks();
    order.clear();
    const QeHookFn fns[] = {hook<0>, hook<1>, hook<2>, hook<3>, hook<4>,
                            hook<5>, hook<6>, hook<7>, hook<8>, hook<9>};
    for (QeHookFn fn : fns)
        ASSERT_EQ(qeAddHook(fn), 0);
    // The ten slots are taken, so the eleventh is refused and 10 is absent from the order checked
    // below.
    EXPECT_EQ(qeAddHook(hook<10>), -1);
    qeCallHooks();
    EXPECT_EQ(order, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    qeCallHooks(); // running does not empty the table
    EXPECT_EQ(order.size(), 20u);
    // The table is process-wide: emptied here so that these hooks do not stay registered after the
    // test.
    qeInitHooks();
}

TEST(Hooks, WorldHooksAreTheWorldsAndGetIt) {
    QeWorld world{};
    world.self = &world;
    qeInitWorldHooks(&world);
    order.clear();
    ASSERT_EQ(qeAddWorldHook(&world, worldHook<1>), 0);
    ASSERT_EQ(qeAddWorldHook(&world, worldHook<2>), 0);
    qeCallWorldHooks(&world);
    EXPECT_EQ(order, (std::vector<int>{102, 101}));
}

uint64_t fixedClock() {
    // 3723999 ms is 3723 * 1000 + 999, so seconds and milliseconds get different values and a
    // mix-up would show.
    return 3723999;
}

TEST(TimeStamp, SplitsTheClockIntoSecondsAndMilliseconds) {
    qeSetClockSource(fixedClock);
    QeFtime stamp{};
    qeGetCurrentFtime(&stamp);
    // Puts the real clock back before the checks, as the source is process-wide.
    qeSetClockSource(nullptr);
    EXPECT_EQ(stamp.seconds, 3723);
    EXPECT_EQ(stamp.milliseconds, 999);
}

} // namespace
