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

uint64_t qeCalendarMs() {
    auto *now = source.load();
    if (now != steadyMs) return now();
    // Taken once: from then on the calendar follows the monotonic clock.
    static const uint64_t offset = [] {
        using namespace std::chrono;
        const auto epochMs =
            duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        return static_cast<uint64_t>(epochMs) - steadyMs();
    }();
    return offset + steadyMs();
}

uint64_t qeClockMs() {
    return source.load()();
}

void qeSetClockSource(uint64_t (*nowMs)()) {
    source.store(nowMs ? nowMs : steadyMs);
}
