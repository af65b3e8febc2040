// Tests of the multimedia timers: periods run, a kill waits for a callback in
// flight, a callback may kill its own event, and the shutdown joins them all.
#include "mmtimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Probe {
    std::atomic<int> calls{0};   // callbacks run
    std::atomic<int> inside{0};  // 1 while one runs
    std::atomic<unsigned> id{0}; // the event, for a callback that kills itself
    int sleepMs = 0;             // how long each callback takes
    bool killSelf = false;       // the first callback kills its event
};

void probe(unsigned, unsigned, uintptr_t user, uintptr_t, uintptr_t) {
    auto *p = reinterpret_cast<Probe *>(user);
    p->inside = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(p->sleepMs));
    ++p->calls;
    if (p->killSelf) EXPECT_EQ(timeKillEvent(p->id), TIMERR_NOERROR);
    p->inside = 0;
}

template <class F> bool waitFor(F done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
    return done();
}

TEST(MmTimer, APeriodicEventRunsUntilKilled) {
    Probe p;
    const unsigned id = timeSetEvent(10, 5, probe, reinterpret_cast<uintptr_t>(&p), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(qeTimeEventCount(), 1);
    EXPECT_TRUE(waitFor([&] { return p.calls >= 3; }));
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    const int after = p.calls;
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(p.calls, after);
    EXPECT_EQ(qeTimeEventCount(), 0);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO); // killed already
    EXPECT_EQ(timeSetEvent(0, 0, probe, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 5, nullptr, 0, TIME_PERIODIC), 0u);
}

TEST(MmTimer, AKillWaitsForTheCallbackInFlight) {
    Probe p;
    p.sleepMs = 80;
    const unsigned id = timeSetEvent(5, 2, probe, reinterpret_cast<uintptr_t>(&p), TIME_PERIODIC);
    ASSERT_TRUE(waitFor([&] { return p.inside == 1; }));
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_EQ(p.inside, 0); // it had ended before the kill returned
}

TEST(MmTimer, ACallbackKillsItsOwnEventAndTheShutdownJoinsEveryThread) {
    Probe self, other;
    self.killSelf = true;
    self.id = timeSetEvent(5, 2, probe, reinterpret_cast<uintptr_t>(&self), TIME_PERIODIC);
    timeSetEvent(5, 2, probe, reinterpret_cast<uintptr_t>(&other), TIME_PERIODIC);
    ASSERT_TRUE(waitFor([&] { return self.calls == 1 && other.calls > 0; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(qeTimeEventCount(), 1);
    qeTimeKillAll();
    EXPECT_EQ(qeTimeEventCount(), 0);
    const int after = other.calls;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(other.calls, after);
}

} // namespace
