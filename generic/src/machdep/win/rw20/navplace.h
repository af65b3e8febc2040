// navplace.h: putting the object navigation moves (the user's person) at a
// pose: the eye lands on the pose's place, the body turns to the pose's
// heading kept level, and the eye takes the pose's rotation, whose tilt
// navigation keeps from then on (in the world's navigation context, made
// when missing); and the level pose that faces an object from beside it.
#pragma once

#include "funsf.h"

struct QeObj;
struct QeRotateTrans;

// Places obj so that its world's active camera takes the pose. 0, or -1 for
// a null object or pose, or an object without a world or active camera.
int qeNavPlaceObject(QeObj *obj, const QeRotateTrans *pose);
// The pose of an eye at offset from obj, offset given along obj's heading
// on the world's floor (x to its side, y up, z where it heads, whatever way
// it is tilted or rolled), that stands level and looks straight at obj: the
// place next to a person that one's view is taken to. 0, or -1 for a null
// object, offset or pose, or an object without a world.
int qeNavPoseFacing(QeObj *obj, const QeSFVec3f *offset, QeRotateTrans *pose);
