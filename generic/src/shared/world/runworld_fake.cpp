// runworld_fake.cpp: the running world and clock of world-runtime tests.
#include "runworld_fake.h"

#include "frametime.h"
#include "nodename.h"
#include "qeclock.h"
#include "qeflags.h"

#include <algorithm>
#include <string>

namespace {

// Kept outside the class because the clock source is a plain function with no object to read from;
// two FakeClocks would share this value.
uint64_t fakeNow = 0; // what the fake clock answers

uint64_t readFake() {
    return fakeNow;
}

} // namespace

FakeClock::FakeClock(uint64_t startMs) {
    fakeNow = startMs;
    qeSetClockSource(readFake);
}

FakeClock::~FakeClock() {
    qeSetClockSource(nullptr);
}

void FakeClock::set(uint64_t ms) {
    fakeNow = ms;
}

void FakeClock::advance(uint64_t ms) {
    fakeNow += ms;
}

uint64_t FakeClock::now() const {
    return fakeNow;
}

RunWorld::RunWorld() : clock(1000000000) {
    qeResetFlags();
    fe.instance = &instance;
    qeSetTimerValues(0, 0, 0);
    world = qeNewWorld("test.wrl");
    instance.currentWorld = world;
}

RunWorld::~RunWorld() {
    // Runs while the clock, instance and front end still exist, as members are destroyed only
    // after this body.
    qeDeleteWorld(world);
    // Ends only when the pops have emptied this instance's tables, so fe.instance must still point
    // to it.
    while (instance.nameTables)
        qeGFpopNodeNameTable();
    qeSetTimerValues(0, 0, 0);
}

bool RunWorld::logged(const char *text) const {
    // Compares whole lines: a text that is only part of a line does not count.
    return std::find(fe.log.begin(), fe.log.end(), std::string(text)) != fe.log.end();
}
