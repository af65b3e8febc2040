// Tests of the semaphores and events: ceilings, timed waits, manual reset.
#include "qesync.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Semaphore, NeverCountsAboveItsCeilingAndTimesOut) {
    QeSemaphore *s = qeNewSemaphore(0, 1);
    EXPECT_EQ(qeSemaphoreWaitFor(s, 1), 0);
    qeSemaphoreRelease(s);
    qeSemaphoreRelease(s); // already at its ceiling
    EXPECT_EQ(qeSemaphoreWaitFor(s, 1), 1);
    EXPECT_EQ(qeSemaphoreWaitFor(s, 1), 0);
    std::thread other([s] { qeSemaphoreRelease(s); }); // released by another thread
    qeSemaphoreWait(s);
    other.join();
    qeDeleteSemaphore(s);
}

TEST(Event, StaysSignalledForEveryWaiterUntilReset) {
    QeEvent *e = qeNewEvent();
    EXPECT_EQ(qeWaitEventFor(e, 1), 0);
    qeSetEvent(e);
    EXPECT_EQ(qeWaitEventFor(e, 1), 1);
    qeWaitEvent(e);
    qeResetEvent(e);
    EXPECT_EQ(qeWaitEventFor(e, 1), 0);
    qeDeleteEvent(e);
}

} // namespace
