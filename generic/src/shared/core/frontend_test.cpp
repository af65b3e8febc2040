// frontend_test.cpp: the busy counter of the current instance and its lock.
#include "frontend.h"

#include "frontend_fake.h"
#include "instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(BusyCounter, RaisesLowersAndNeverGoesBelowZero) {
    FakeFrontEnd fe;
    QeInstance inst{};
    fe.instance = &inst;
    qeSetCriticalSection(1);
    EXPECT_EQ(qeGetCriticalSection(), 1);
    qeSetCriticalSection(0);
    qeSetCriticalSection(0); // unmatched: traced, ignored
    EXPECT_EQ(inst.busy, 0);
    EXPECT_EQ(qeGetCriticalSection(), 0);
    ASSERT_FALSE(fe.traces.empty());
    EXPECT_EQ(fe.traces.back(), "qeSetCriticalSection: busy counter is already 0\n");
}

// The counter is guarded by the critical-section count lock itself: while
// another thread holds it (as the menu's updater does to read another
// instance's counter), a raise waits, and it lands once the lock is free.
TEST(BusyCounter, ARaiseWaitsWhileTheCountLockIsHeld) {
    FakeFrontEnd fe;
    QeInstance inst{};
    fe.instance = &inst;
    std::atomic<bool> started{false}, raised{false};
    qeLockCriticalSectionCount();
    std::thread raiser([&] {
        started = true;
        qeSetCriticalSection(1);
        raised = true;
    });
    while (!started)
        std::this_thread::yield();
    // Long enough for an unguarded raise to land on any machine's scheduler.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!raised && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_FALSE(raised) << "raised under another thread's lock";
    qeUnlockCriticalSectionCount();
    raiser.join();
    EXPECT_TRUE(raised);
    EXPECT_EQ(qeGetCriticalSection(), 1);
}
