// qeftime.h: the time stamp of timers and events, seconds since 1970 read from
// the system's one clock (qeclock.h), so that tests can step it.
#pragma once

#include <cstdint>

// A moment in seconds and milliseconds.
struct QeFtime {
    int32_t seconds;      // whole seconds since 1970
    int32_t milliseconds; // 0-999
};

// Fills *stamp with the current time.
void qeGetCurrentFtime(QeFtime *stamp);
