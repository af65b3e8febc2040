// runworld_fake.h: a running world for tests of the world runtime: a world
// made by qeNewWorld, current through an instance of the recording front end,
// with a clock the test sets and steps (no test sleeps).
#pragma once

#include "frontend_fake.h"
#include "instance.h"
#include "world.h"

#include <cstdint>

// The clock of qeClockMs and qeGetCurrentFtime while it lives (one at a time).
struct FakeClock {
    explicit FakeClock(uint64_t startMs); // milliseconds since 1970
    ~FakeClock();                         // the real clock again
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;
    void set(uint64_t ms);       // now is ms
    void advance(uint64_t ms);   // now moves on by ms
    uint64_t now() const;        // now
};

struct RunWorld {
    FakeFrontEnd fe;       // records log lines
    QeInstance instance{}; // the current instance, showing world
    FakeClock clock;       // starts at 1,000,000 s
    QeWorld *world;        // from qeNewWorld("test.wrl"), current

    RunWorld();
    ~RunWorld(); // deletes the world; the frame timing back to none
    RunWorld(const RunWorld &) = delete;
    RunWorld &operator=(const RunWorld &) = delete;
    // Whether a log line equal to text was written.
    bool logged(const char *text) const;
};
