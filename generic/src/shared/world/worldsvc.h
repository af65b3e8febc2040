// worldsvc.h: what a world's creation and teardown need of parts built over
// the world runtime: the script language's per-world state, the navigation
// context, 3-D sound, the shared-world client's active objects and the front
// end's sync queue; and what a world file may tune of its navigation.
//
// Each of those parts registers its functions here at start-up; until it
// does, a harmless default stands in: no navigation context or sound world
// exists, and the sync queue is emptied without anyone to tell. The script
// state and the active-object list are the core's own from the start.
// Registrations add up: each keeps what others registered before.
#pragma once

#include <cstdint>

struct QeWorld;

// What a world file asks of the acceleration of mouse and key navigation (its
// Dazu_NavigationInfo): the declaration marks the world's tuning declared, and
// each given value replaces the one in force.
struct QeNavTuning {
    int32_t declaration;      // 1 for the file's declaration, 0 for an instance
    int32_t hasThreshold;     // 1 when threshold is given
    float threshold;          // drag distance in pixels past which the response grows faster
    int32_t hasThresholdTime; // 1 when thresholdTime is given
    float thresholdTime;      // hold time in ms after which the speed keeps growing
};

// The registered functions; a null member leaves the one in force.
struct QeWorldServices {
    int (*scriptInit)(QeWorld *world, int language); // make the script state [qeScriptInit]
    int (*scriptTerm)(QeWorld *world, int language); // free it; 0 or nonzero [qeScriptTerm]
    void (*navFreeContext)(QeWorld *world);          // free the navigation context [forget it]
    int (*soundSetWorld)(QeWorld *world);            // the world of 3-D sound, or null; 0 [0]
    void (*clearActiveObjList)(QeWorld *world);      // drop the shared objects [qeClearActiveObjList]
    int (*removeAllSyncQueue)(QeWorld *world);       // refuse and wake the waiting requests
                                                     // [close the queue, free the cells]
    void (*navInit)(QeWorld *world);                 // make or reset the navigation context
                                                     // after a camera joins [none]
    // Tunes the world's navigation context: -1 without a context (nothing
    // changes), else the declared switch before the call. A declaration is
    // applied to an undeclared context only, an instance to a declared one
    // only. [-1]
    int (*navTune)(QeWorld *world, const QeNavTuning *tuning);
};

// Takes over the non-null members of services; null restores every default.
void qeSetWorldServices(const QeWorldServices *services);
// The functions in force.
const QeWorldServices &qeWorldServices();
