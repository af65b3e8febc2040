// idcounter.h: the object id counters of the calling thread's instance: a
// stack of five ranges out of which new objects take their ids.
//
// The loader resets the counters before each world, so ordinary objects get
// the null id; shared-world code pushes a range of its own and takes fixed
// ids from it while it builds server-managed objects, then pops it.
#pragma once

#include "qeobj.h"

// Every slot back to {mode 1, range 0-0, next 0, fixed}; slot 0 is current.
void qeResetIdCounter();
// The current slot hands out *start to *end (mode as given, fixed): 0; -1
// with nothing changed when *start is a valid id above *end, or without an
// instance.
int qeSetupIdCounter(const QeId *start, const QeId *end, int mode);
// Sets up the next slot and makes it current: 0; -1 (the current slot stays)
// when four slots are already pushed or the setup is refused.
int qePushIdCounter(const QeId *start, const QeId *end, int mode);
// Makes the slot below current: 0; -1 at slot 0.
int qePopIdCounter();
// The next id of the current slot: 0 with *id the null id (fixed slot, or no
// instance), 0 with the next id, -1 with the null id (on-request slot and not
// forced, or nothing left), -6 with the null id (next outside the range).
int qeNewQeId(QeId *id, int force);
// The next fixed id: a slot not yet fixed becomes fixed and starts over at its
// range start. 0, or -1 without an instance.
int qeGetNextFixedQeId(QeId *id);
// 1 when the two ids are equal.
int qeEqualQeId(const QeId *a, const QeId *b);
