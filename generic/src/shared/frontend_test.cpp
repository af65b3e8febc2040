// frontend_test.cpp: the busy counter of the current instance.
#include "frontend.h"

#include "frontend_fake.h"
#include "instance.h"

#include <gtest/gtest.h>

// Drives the counter of the instance set in fe: a raise and its lower bring it back to 0, and one
// more lower leaves it at 0 and adds a trace.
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
