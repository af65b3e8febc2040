// worldsvc.h: what a world's creation and teardown need of parts built over
// the world runtime: the script language's per-world state, the navigation
// context, 3-D sound, the shared-world client's active objects, the front
// end's sync queue and the PROTO record of a PROTO body's world.
//
// Each of those parts registers its functions here at start-up; until it
// does, a harmless default stands in: no script state is made, no navigation
// context or sound world exists, and the lists are emptied without anyone to
// tell. Registrations add up: each keeps what others registered before.
#pragma once

struct QeProto;
struct QeWorld;

// The registered functions; a null member leaves the one in force.
struct QeWorldServices {
    int (*scriptInit)(QeWorld *world, int language); // make the script state; 0 or -1 [0, none]
    int (*scriptTerm)(QeWorld *world, int language); // free it; 0 or nonzero [0]
    void (*navFreeContext)(QeWorld *world);          // free the navigation context [forget it]
    int (*soundSetWorld)(QeWorld *world);            // the world of 3-D sound, or null; 0 [0]
    void (*clearActiveObjList)(QeWorld *world);      // drop the shared objects [free the cells]
    int (*removeAllSyncQueue)(QeWorld *world);       // refuse and wake the waiting requests
                                                     // [close the queue, free the cells]
    void (*deleteProto)(QeProto *proto);             // free a PROTO body's record [none: no
                                                     // world holds one without PROTO records]
};

// Takes over the non-null members of services; null restores every default.
void qeSetWorldServices(const QeWorldServices *services);
// The functions in force.
const QeWorldServices &qeWorldServices();
