// qeclock.h: the one source of "now" for time-outs, in milliseconds of a
// monotonic clock, and the calendar time carried on by it.
//
// Everything that measures how long something has waited asks here, so a test
// can set its own source and step time without sleeping.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, never going backwards.
uint64_t qeClockMs();
// Makes nowMs the source of qeClockMs and qeCalendarMs; null restores the
// monotonic clock.
void qeSetClockSource(uint64_t (*nowMs)());
// Milliseconds since 1970, for time stamps and VRML times: the calendar time of
// the first reading carried on by the monotonic clock, so that due times never
// go backwards when the system's calendar is set. Under a source set by
// qeSetClockSource, that source's value itself.
uint64_t qeCalendarMs();
