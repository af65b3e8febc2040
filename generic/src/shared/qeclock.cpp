// qeclock.cpp: the monotonic clock and its replaceable source.
#include "qeclock.h"

#include <atomic>
#include <chrono>

namespace {

uint64_t steadyMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Read by any thread that checks a time-out.
std::atomic<uint64_t (*)()> source{steadyMs};

} // namespace

uint64_t qeClockMs() {
    return source.load()();
}

void qeSetClockSource(uint64_t (*nowMs)()) {
    source.store(nowMs ? nowMs : steadyMs);
}
