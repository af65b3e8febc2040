// Tests of the current world: the calling thread's instance decides.
#include "frontend_fake.h"
#include "instance.h"
#include "world.h"

#include <gtest/gtest.h>

namespace {

TEST(CurrentWorld, IsTheWorldOfTheCallingThreadsInstance) {
    FakeFrontEnd fe;
    EXPECT_EQ(qeGetCurrentWorld(), nullptr); // no instance
    QeInstance inst{};
    fe.instance = &inst;
    EXPECT_EQ(qeGetCurrentWorld(), nullptr); // no world loaded
    QeWorld world{};
    inst.currentWorld = &world;
    EXPECT_EQ(qeGetCurrentWorld(), &world);
}

} // namespace
