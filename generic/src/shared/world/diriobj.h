// diriobj.h: moving an object and telling the shared world: the change is
// applied to the object, then its world rotation and position go to the
// shared-world server through the sender slot. Until the shared-world
// client's sender is registered the slot sends nothing.
//
// Panels and Java threads move objects while the task thread runs the world
// and the 3-D view draws it: the change is made inside the guard the client
// registers (the instance's object lock, unless the caller holds it).
#pragma once

#include "qevec.h"

struct QeObj;

// qeObjectRotate (obj, r, coordsys, combine), then diriSendObjRotTrans (obj); 0.
int diriRotateObjAndSend(QeObj *obj, const QeMat3 *r, int coordsys, int combine);
// qeObjectRotateTrans (obj, m, coordsys, combine), then diriSendObjRotTrans
// (obj); 0.
int diriRotateTransObjAndSend(QeObj *obj, const QeRotateTrans *m, int coordsys, int combine);
// qeObjectTranslate (obj, v, coordsys, combine), then diriSendObjRotTrans
// (obj); 0.
int diriSetObjTranslationAndSend(QeObj *obj, const QeSFVec3f *v, int coordsys, int combine);
// Hands the object to the registered sender (connected, with a shared id: an
// application message with its world rotation and position); nothing without one.
void diriSendObjRotTrans(QeObj *obj);
// Registers the sender; null for none.
void diriSetObjRotTransSender(void (*sender)(QeObj *obj));
// Registers the guard around a change: lock answers 1 when it took a lock,
// which unlock then gives back; nulls for none.
void diriSetObjChangeGuard(int (*lock)(QeObj *obj), void (*unlock)(QeObj *obj));
