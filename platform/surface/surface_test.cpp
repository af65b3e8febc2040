// Tests of the offscreen surface's timers.
#include "surface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Calls {
    std::vector<int> seen; // tags of the calls, in order
};

struct Tag {
    Calls *calls; // where to record
    int tag;      // what to record
    QeSurface *surface;
    bool killSelf; // kill timer 1 when called
};

void record(void *data) {
    Tag *t = static_cast<Tag *>(data);
    t->calls->seen.push_back(t->tag);
    if (t->killSelf) qeSurfaceKillTimer(t->surface, 1);
}

TEST(SurfaceTimers, FireAtTheirPeriodOncePerRun) {
    QeSurface s;
    qeSurfaceInit(&s, 640, 480);
    Calls c;
    Tag fast{&c, 20, &s, false}, slow{&c, 50, &s, false};
    ASSERT_EQ(qeSurfaceSetTimer(&s, 1, 20, record, &fast), 0);
    ASSERT_EQ(qeSurfaceSetTimer(&s, 2, 50, record, &slow), 0);
    for (uint64_t now = 10; now <= 100; now += 10)
        qeSurfaceRunTimers(&s, now);
    // 20 ms timer at 20, 40, 60, 80, 100; 50 ms timer at 50, 100.
    EXPECT_EQ(c.seen, (std::vector<int>{20, 20, 50, 20, 20, 20, 50}));
    // A run long after: one call each, no catching up.
    c.seen.clear();
    EXPECT_EQ(qeSurfaceRunTimers(&s, 1000), 2);
}

TEST(SurfaceTimers, KillStopsATimerEvenFromItsOwnCall) {
    QeSurface s;
    qeSurfaceInit(&s, 1, 1);
    Calls c;
    Tag once{&c, 1, &s, true};
    ASSERT_EQ(qeSurfaceSetTimer(&s, 1, 20, record, &once), 0);
    qeSurfaceRunTimers(&s, 20);
    qeSurfaceRunTimers(&s, 40);
    EXPECT_EQ(c.seen, std::vector<int>{1});
    EXPECT_EQ(qeSurfaceKillTimer(&s, 1), -1);
}

TEST(SurfaceTimers, RefusesBadTimersAndAFullSurface) {
    QeSurface s;
    qeSurfaceInit(&s, 1, 1);
    Calls c;
    Tag t{&c, 0, &s, false};
    EXPECT_EQ(qeSurfaceSetTimer(&s, 0, 20, record, &t), -1);
    EXPECT_EQ(qeSurfaceSetTimer(&s, 1, 0, record, &t), -1);
    EXPECT_EQ(qeSurfaceSetTimer(&s, 1, 20, nullptr, &t), -1);
    EXPECT_EQ(qeSurfaceSetTimer(nullptr, 1, 20, record, &t), -1);
    for (unsigned id = 1; id <= QE_SURFACE_TIMERS; ++id)
        EXPECT_EQ(qeSurfaceSetTimer(&s, id, 20, record, &t), 0);
    EXPECT_EQ(qeSurfaceSetTimer(&s, 99, 20, record, &t), -1);
    EXPECT_EQ(qeSurfaceSetTimer(&s, 3, 40, record, &t), 0); // re-setting an id takes no slot
}

} // namespace
