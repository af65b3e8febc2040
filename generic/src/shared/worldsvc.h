// worldsvc.h: what a world's creation and teardown need of parts built over
// the world runtime: the script language's per-world state, the navigation
// context, 3-D sound, the shared-world client's active objects and the front
// end's sync queue.
//
// Each of those parts registers its functions here at start-up; until it
// does, a harmless default stands in: no navigation context or sound world
// exists, and the sync queue is emptied without anyone to tell. The script
// state and the active-object list are the core's own from the start.
// Registrations add up: each keeps what others registered before.
#pragma once

struct QeWorld;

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
};

// Takes over the non-null members of services; null restores every default.
void qeSetWorldServices(const QeWorldServices *services);
// The functions in force.
const QeWorldServices &qeWorldServices();
