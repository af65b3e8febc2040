// navplace.h: putting the object navigation moves (the user's person) at a
// pose: the eye lands on the pose's place, the body turns to the pose's
// heading kept level, and the eye takes the pose's rotation, whose tilt
// navigation keeps from then on (in the world's navigation context, made
// when missing).
#pragma once

struct QeObj;
struct QeRotateTrans;

// Places obj so that its world's active camera takes the pose. 0, or -1 for
// a null object or pose, or an object without a world or active camera.
int qeNavPlaceObject(QeObj *obj, const QeRotateTrans *pose);
