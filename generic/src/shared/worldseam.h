// worldseam.h: what a world's creation and teardown need of the renderer side:
// the camera table with its default camera, and the per-world rendering record.
//
// The camera and renderer modules register their functions here; until they
// do, a world gets no camera table and no rendering record, and creating or
// deleting them succeeds without doing anything.
#pragma once

struct QeWorld;

// The registered functions; a null member keeps its default (in brackets).
struct QeWorldSeam {
    int (*setCameraTable)(QeWorld *world);      // make the camera table; 0 or -1 [0, none]
    int (*deleteCameraTable)(QeWorld *world);   // delete it; -1 keeps it [0]
    int (*freeRenderingRecord)(QeWorld *world); // free the rendering record; -1 keeps it [0]
};

// Installs the functions (null members keep the defaults); null restores every
// default.
void qeSetWorldSeam(const QeWorldSeam *seam);
// The functions in force.
const QeWorldSeam &qeWorldSeam();
