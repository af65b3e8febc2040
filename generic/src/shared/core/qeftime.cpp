// qeftime.cpp: the current time stamp.
#include "qeftime.h"

#include "qeclock.h"

// Splits a single clock reading, so both fields agree: 1234567 ms gives 1234 and 567.
void qeGetCurrentFtime(QeFtime *stamp) {
    if (!stamp) return;
    const uint64_t ms = qeCalendarMs();
    stamp->seconds = static_cast<int32_t>(ms / 1000);
    stamp->milliseconds = static_cast<int32_t>(ms % 1000);
}
