// qeclock.h: the one source of "now" for time-outs, in milliseconds of a
// monotonic clock.
//
// Everything that measures how long something has waited asks here, so a test
// can set its own source and step time without sleeping.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, never going backwards.
uint64_t qeClockMs();
// Makes nowMs the source of qeClockMs; null restores the monotonic clock.
void qeSetClockSource(uint64_t (*nowMs)());
